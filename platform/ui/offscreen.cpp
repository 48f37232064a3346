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
  QBackingStore* store = w->backingStore();
  if (!store || store->size() == w->size()) return;
  store->resize(w->size());
  // Its pages are given at their first touch, which would be the first
  // paint's: touched now. The first show paints the whole window over them.
  store->beginPaint(QRegion(QRect(QPoint(), w->size())));
  if (auto* image = dynamic_cast<QImage*>(store->paintDevice()))
    for (qsizetype at = 0; at < image->sizeInBytes(); at += 4096) image->bits()[at] = 0;
  store->endPaint();
}

void CDialog::DrawOffScreen() {
  if (!qApp || !CreateFromTemplate(m_nIDTemplate, OwnerFor(m_pParentWnd), true)) return;
  OnInitDialog();  // the texts it shows
  DrawWidgetOffScreen(GetSafeWidget());
  WarmGlyphs(GetSafeWidget());
  DestroyWindow();
}
