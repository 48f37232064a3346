#include "render/compose.h"
#include "rules/board.h"

using namespace geo;

void CBoard::DrawStrip(CDC* dc, int phase) {
  if (!dc || m_bmStones.IsEmpty()) return;
  m_shownCounters.Forget();  // the strip takes their place
  const Rect& strip = phase == 1 ? kStripLit : kStripDim;
  dc->BitBlt(0, kStripY, strip.w, strip.h, Lend(&m_bmStones), strip.x, strip.y, SRCCOPY);
}

namespace {

// The digit picture of place 10^e of value, the higher places having shown
// `shown` of it (updated).
int PlacePicture(long long value, int e, long long& shown) {
  // An int has no digit beyond 10^9, so higher places are 0.
  long long d = 0;
  if (e <= 9) {
    long long place = 1;
    for (int k = 0; k < e; ++k) place *= 10;
    d = (value - shown) / place;
    shown += d * place;
  }
  // A value out of range gives a leading digit above 9 or digits below 0: show
  // the nearest picture of the digit row.
  return d < 0 ? 0 : d > 9 ? 9 : int(d);
}

}  // namespace

int DigitPicture(int value, int digits, int place) {
  long long shown = 0;
  int pic = 0;
  for (int i = 0; i <= place; ++i) pic = PlacePicture(value, digits - 1 - i, shown);
  return pic;
}

void CBoard::DrawNumber(CDC* dc, int x, int y, int value, int digits) { DrawDigits(dc, x, y, value, digits, nullptr); }

void CBoard::DrawNumberOver(CDC* dc, int x, int y, int value, int digits, int shownBefore) {
  DrawDigits(dc, x, y, value, digits, &shownBefore);
}

void CBoard::DrawDigits(CDC* dc, int x, int y, int value, int digits, const int* before) {
  if (!dc || digits <= 0 || m_bmStones.IsEmpty()) return;
  CDC* sheet = Lend(&m_bmStones);
  const CBitmap* target = dc->GetCurrentBitmap();
  const int right = target ? target->Width() : 0;
  long long shown = 0, shownBefore = 0;
  for (int i = 0; i < digits && x < right; ++i, x += kDigitW) {
    const int e = digits - 1 - i;
    const int pic = PlacePicture(value, e, shown);
    // A place that showed the same picture already is left as it is.
    if (before && PlacePicture(*before, e, shownBefore) == pic) continue;
    const Rect digit = DigitRect(pic);
    dc->BitBlt(x, y, digit.w, digit.h, sheet, digit.x, digit.y, SRCCOPY);
  }
}
