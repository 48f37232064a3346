// The floor a start-up is measured against: a bare Qt program that shows one
// frameless 640 x 400 window painting a picture of that size, as the game's
// window does, and nothing else. With --tick it repaints 16 x 16 pixels once
// a second, the floor for a clock's idle processor time.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstring>

namespace {

class CPictureWindow : public QWidget {
 public:
  CPictureWindow() : m_img(640, 400, QImage::Format_RGB32) {
    for (int y = 0; y < m_img.height(); ++y)
      for (int x = 0; x < m_img.width(); ++x) m_img.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(640, 400);
    setAttribute(Qt::WA_OpaquePaintEvent);
    move(100, 100);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, m_img);
  }

 private:
  QImage m_img;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CPictureWindow w;
  w.show();
  QTimer tick;
  if (argc > 1 && std::strcmp(argv[1], "--tick") == 0) {
    QObject::connect(&tick, &QTimer::timeout, &w, [&w] { w.update(0, 0, 16, 16); });
    tick.start(1000);
  }
  return app.exec();
}
