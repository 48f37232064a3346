// Writes the program's icon as the PNG sizes of the freedesktop icon theme:
//   tessik_icons OUT_DIR      makes OUT_DIR/hicolor/NxN/apps/tessik.png
// The pixels around the rounded corners (the corner's colour, reached from
// the corner) become transparent. Whole multiples of the drawn size keep
// every pixel a sharp block; the sizes below it are smoothed.
#include <QColor>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <vector>

#include "res/images.h"

namespace {

void ClearCorners(QImage& img) {
  const QRgb key = img.pixel(0, 0);
  std::vector<QPoint> todo{{0, 0}, {img.width() - 1, 0}, {0, img.height() - 1}, {img.width() - 1, img.height() - 1}};
  while (!todo.empty()) {
    const QPoint p = todo.back();
    todo.pop_back();
    if (!img.rect().contains(p) || img.pixel(p) != key) continue;
    img.setPixel(p, qRgba(0, 0, 0, 0));
    todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tessik_icons OUT_DIR\n");
    return 2;
  }
  QImage icon = QImage::fromData(kIcon128, int(kIcon128Size), "BMP").convertToFormat(QImage::Format_ARGB32);
  if (icon.isNull()) {
    std::fprintf(stderr, "tessik_icons: the built-in icon does not read\n");
    return 1;
  }
  ClearCorners(icon);
  bool ok = true;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const bool whole = size % icon.width() == 0;
    const QImage out = icon.scaled(size, size, Qt::IgnoreAspectRatio,
                                   whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    const QString dir = QString("%1/hicolor/%2x%2/apps").arg(argv[1]).arg(size);
    if (!QDir().mkpath(dir) || !out.save(dir + "/tessik.png", "PNG")) {
      std::fprintf(stderr, "tessik_icons: cannot write %s/tessik.png\n", qPrintable(dir));
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
