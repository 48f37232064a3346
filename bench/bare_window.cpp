// The floor a start-up is measured against: a bare Qt program that shows one
// frameless 640 x 400 window and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.setFixedSize(640, 400);
  w.move(100, 100);
  w.show();
  return app.exec();
}
