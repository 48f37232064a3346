// Windows and menus drawn once where nobody sees them, so that the first one
// shown finds the style's images, the fonts, the shaped texts and the glyphs
// it needs already loaded.
#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include "platform/ui/ui_internal.h"

QImage DrawWidgetOffScreen(QWidget* w) {
  if (!w) return {};
  w->ensurePolished();
  for (QWidget* child : w->findChildren<QWidget*>()) child->ensurePolished();
  if (QLayout* l = w->layout()) l->activate();
  if (w->size().isEmpty() || !w->testAttribute(Qt::WA_Resized)) w->resize(w->sizeHint());
  // The window system's back buffer on X: opaque 32-bit pixels at the window's
  // own scale, so that the glyphs go to the cache the real paint reads.
  const qreal dpr = w->devicePixelRatioF();
  QImage image((QSizeF(w->size()) * dpr).toSize(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.setDevicePixelRatio(dpr);
  w->render(&image);
  return image;
}

void CreateNativeAhead(QWidget* w) {
  if (!w || !w->isWindow() || w->isVisible()) return;
  // The window system's window, unmapped, and the memory its pictures go
  // through: the first show then only maps it and paints.
  (void)w->winId();
  if (QBackingStore* store = w->backingStore(); store && store->size() != w->size()) store->resize(w->size());
}

void CDialog::DrawOffScreen() {
  if (!qApp || !CreateFromTemplate(m_nIDTemplate, OwnerFor(m_pParentWnd), true)) return;
  OnInitDialog();  // the texts it shows
  DrawWidgetOffScreen(GetSafeWidget());
  DestroyWindow();
}
