// The floor a start-up is measured against: a bare Qt program that shows one
// frameless 640 x 400 window painting a picture of that size, as the game's
// window does, and nothing else. With --tick it repaints 16 x 16 pixels once
// a second, the floor for a clock's idle processor time.
#include <QApplication>
#include <QTimer>
#include <cstring>

#include "bench/bare_picture.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CBareWindow w(100, 100);
  w.show();
  QTimer tick;
  if (argc > 1 && std::strcmp(argv[1], "--tick") == 0) {
    QObject::connect(&tick, &QTimer::timeout, &w, [&w] { w.update(0, 0, 16, 16); });
    tick.start(1000);
  }
  return app.exec();
}
