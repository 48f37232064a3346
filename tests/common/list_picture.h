// A list control's picture as the screen shows it, read at the control's own
// client coordinates.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "platform/ui/ui.h"

namespace testcommon {

class ListPicture {
 public:
  explicit ListPicture(CWnd& list) : m_list(list), m_widget(list.GetSafeWidget()), m_img(m_widget->grab().toImage()) {}

  COLORREF At(int x, int y) const {
    CPoint p{x, y};
    m_list.ClientToScreen(&p);
    const QColor c = m_img.pixelColor(m_widget->mapFromGlobal(QPoint(p.x, p.y)));
    return RGB(c.red(), c.green(), c.blue());
  }

 private:
  CWnd& m_list;
  QWidget* m_widget;
  QImage m_img;
};

}  // namespace testcommon
