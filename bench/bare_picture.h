// What any Qt program does to show a picture: keep it in an image, draw it.
// The floor both for a repaint and for a whole program's start.
#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

class CBareWindow : public QWidget {
 public:
  CBareWindow(int x, int y) : m_img(640, 400, QImage::Format_RGB32) {
    for (int row = 0; row < m_img.height(); ++row)
      for (int col = 0; col < m_img.width(); ++col)
        m_img.setPixel(col, row, qRgb(col & 255, row & 255, (col ^ row) & 255));
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(640, 400);
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(x, y);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, m_img);
  }

 private:
  QImage m_img;
};
