#include "rules/board.h"

using namespace geo;

void CBoard::DrawStrip(CDC* dc, int phase) {
  if (!dc || m_bmStones.IsEmpty()) return;
  const Rect& strip = phase == 1 ? kStripLit : kStripDim;
  dc->BitBlt(0, kStripY, strip.w, strip.h, Lend(&m_bmStones), strip.x, strip.y, SRCCOPY);
}

void CBoard::DrawNumber(CDC* dc, int x, int y, int value, int digits) {
  if (!dc || digits <= 0 || m_bmStones.IsEmpty()) return;
  CDC* sheet = Lend(&m_bmStones);
  const CBitmap* target = dc->GetCurrentBitmap();
  const int right = target ? target->Width() : 0;
  long long shown = 0;
  for (int i = 0; i < digits && x < right; ++i, x += kDigitW) {
    // Place value 10^e; an int has no digit beyond 10^9, so higher places are 0.
    const int e = digits - 1 - i;
    long long d = 0;
    if (e <= 9) {
      long long place = 1;
      for (int k = 0; k < e; ++k) place *= 10;
      d = (value - shown) / place;
      shown += d * place;
    }
    // A value out of range gives a leading digit above 9 or digits below 0: show
    // the nearest picture of the digit row.
    const int pic = d < 0 ? 0 : d > 9 ? 9 : int(d);
    const Rect digit = DigitRect(pic);
    dc->BitBlt(x, y, digit.w, digit.h, sheet, digit.x, digit.y, SRCCOPY);
  }
}
