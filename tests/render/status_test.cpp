#include <gtest/gtest.h>

#include <string>

#include "tests/render/sheet_fixture.h"

using namespace rendertest;

namespace {

constexpr COLORREF kWindowFill = RGB(9, 9, 9);

// A 640 x 400 window surface and its context.
struct Window {
  CBitmap surface;
  CDC dc;
  Window() {
    surface.CreateColor(640, 400);
    dc.AttachBitmap(&surface);
    dc.FillSolidRect(0, 0, 640, 400, kWindowFill);
  }
  COLORREF At(int x, int y) const { return dc.GetPixel(x, y); }
  // The digits shown from (x, y), one letter per 16-pixel slot; '.' for no digit.
  std::string Digits(int x, int y, int slots) const {
    std::string s;
    for (int i = 0; i < slots; ++i) {
      char c = '.';
      for (int d = 0; d < 10; ++d)
        if (At(x + 16 * i, y) == DigitColor(d) && At(x + 16 * i + 15, y + 13) == DigitColor(d))
          c = char('0' + d);
      s += c;
    }
    return s;
  }
};

}  // namespace

TEST(Status, NumbersShowTheirDigitsWithLeadingZeros) {
  struct Case {
    int value, digits;
    const char* shown;  // one slot more than the digits, which must stay empty
  };
  const Case cases[] = {
      {42, 4, "0042."}, {0, 3, "000."},  {999, 3, "999."}, {5, 1, "5."},
      {7, 0, "."},      {7, -2, "."},    {1234567, 7, "1234567."},
      {2147483647, 12, "002147483647."},
      // Out of range: the leading part saturates at 9, a negative value shows zeros.
      {12345, 4, "9345."}, {-7, 2, "00."}, {-2147483647 - 1, 3, "000."},
  };
  auto board = MakeBoard();
  for (const auto& c : cases) {
    Window w;
    board->DrawNumber(&w.dc, 20, 200, c.value, c.digits);
    const int slots = int(std::string(c.shown).size());
    EXPECT_EQ(w.Digits(20, 200, slots), c.shown) << c.value << " in " << c.digits;
    EXPECT_EQ(w.At(19, 200), kWindowFill);
    EXPECT_EQ(w.At(20, 214), kWindowFill);
  }
}

TEST(Status, NumbersAreClippedAtTheWindowEdge) {
  auto board = MakeBoard();
  Window w;
  board->DrawNumber(&w.dc, 600, 385, 1234, 1 << 30);
  EXPECT_EQ(w.Digits(600, 385, 2), "00");
  EXPECT_EQ(w.At(639, 398), DigitColor(0));
}

TEST(Status, StripPhaseOnePicksTheFirstPictureEveryOtherPhaseTheSecond) {
  auto board = MakeBoard();
  for (int phase : {0, 1, 2, -1}) {
    Window w;
    board->DrawStrip(&w.dc, phase);
    const COLORREF want = phase == 1 ? kStrip1 : kStripOther;
    EXPECT_EQ(w.At(0, 384), want) << phase;
    EXPECT_EQ(w.At(639, 398), want) << phase;
    EXPECT_EQ(w.At(0, 383), kWindowFill) << phase;
    EXPECT_EQ(w.At(639, 399), kWindowFill) << phase;
  }
}

TEST(Status, NothingIsDrawnWithoutASpriteSheet) {
  CBoard board;
  Window w;
  board.DrawStrip(&w.dc, 1);
  board.DrawNumber(&w.dc, 0, 385, 12, 2);
  for (std::uint32_t px : w.surface.Pixels()) ASSERT_EQ(px, Raw(kWindowFill));
}
