#include <gtest/gtest.h>

#include <string>

#include "render/compose.h"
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

// Drawn over the picture of the value before, a number comes out as drawn
// afresh, and only the places whose digit changed are drawn.
TEST(Status, ANumberOverTheOneBeforeDrawsOnlyTheChangedPlaces) {
  struct Case {
    int before, value, digits;
    int drawn;  // places drawn, next to each other in every case here
  };
  const Case cases[] = {
      {188, 187, 3, 1}, {190, 189, 3, 2}, {100, 99, 3, 3}, {42, 42, 4, 0},
      {12345, 19345, 4, 0},  // both saturate to 9345
      {-7, -3, 2, 0},        // both show zeros
      {-1, 5, 2, 1},         {9999, 10000, 4, 3},  // 9000: the leading place saturates
      {1, 2147483647, 12, 10},
  };
  auto board = MakeBoard();
  for (const auto& c : cases) {
    Window fresh, over;
    board->DrawNumber(&fresh.dc, 20, 200, c.value, c.digits);
    board->DrawNumber(&over.dc, 20, 200, c.before, c.digits);
    over.dc.ResetBounds();
    board->DrawNumberOver(&over.dc, 20, 200, c.value, c.digits, c.before);
    EXPECT_TRUE(over.surface.Pixels() == fresh.surface.Pixels()) << c.before << " -> " << c.value;
    const CRect b = over.dc.GetBounds();
    EXPECT_EQ(b.IsRectEmpty() ? 0 : b.Width(), 16 * c.drawn) << c.before << " -> " << c.value;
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

// Counters drawn over what the window shows come out as a whole draw of the
// band would draw them, whatever was drawn there before: the strip, a draw
// held to part of a counter, values changed without a draw.
TEST(Status, ChangedCountersMatchAWholeDrawOfTheBand) {
  auto board = MakeBoard();
  Window w;
  // The time and score counters' pixels against a whole draw of the band.
  auto expectCounters = [&](const char* what) {
    Window fresh;
    DrawStatus(*board, &fresh.dc, StatusBand{false, 0});
    for (const geo::Counter& c : {geo::kTimeCounter, geo::kScoreCounter})
      for (int y = geo::kCounterY; y < geo::kCounterY + geo::kDigitH; ++y)
        for (int x = c.x; x < c.x + c.digits * geo::kDigitW; ++x)
          ASSERT_EQ(w.At(x, y), fresh.At(x, y)) << what << " at " << x << "," << y;
  };
  auto change = [&](int time, int score) {
    const std::array<int, 4> before = CounterValues(*board);
    board->m_nTime = time;
    board->m_nScore = score;
    DrawChangedCounters(*board, &w.dc, &before);
  };
  board->m_nTime = 188;
  DrawStatus(*board, &w.dc, StatusBand{false, 0});
  change(187, 0);
  ASSERT_NO_FATAL_FAILURE(expectCounters("a tick"));
  change(190, 1234);
  ASSERT_NO_FATAL_FAILURE(expectCounters("a match"));

  board->m_nTime = 5000;  // behind the window's back: it still shows 190
  change(4999, 1234);
  ASSERT_NO_FATAL_FAILURE(expectCounters("a tick after a change that was not drawn"));

  board->DrawStrip(&w.dc, 1);
  change(4989, 1230);  // not one place in common with the strip
  ASSERT_NO_FATAL_FAILURE(expectCounters("over the strip"));

  // What one window shows is no guide to another.
  {
    Window other;
    const std::array<int, 4> before = CounterValues(*board);
    board->m_nTime = 4988;
    DrawChangedCounters(*board, &other.dc, &before);
    Window fresh;
    DrawStatus(*board, &fresh.dc, StatusBand{false, 0});
    for (int x = geo::kTimeCounter.x; x < geo::kTimeCounter.x + 3 * geo::kDigitW; ++x)
      ASSERT_EQ(other.At(x, geo::kCounterY + 7), fresh.At(x, geo::kCounterY + 7)) << "another window at " << x;
  }
  change(4987, 1230);
  ASSERT_NO_FATAL_FAILURE(expectCounters("back in the first window"));

  // A draw held to the left half of the time's digits leaves the rest unknown.
  const CRect half{geo::kTimeCounter.x, geo::kCounterY, geo::kTimeCounter.x + 24, geo::kCounterY + 14};
  w.dc.SetClipRects(&half, 1);
  change(1111, 1230);
  w.dc.SetClipRects(nullptr, 0);
  change(1110, 1230);
  ASSERT_NO_FATAL_FAILURE(expectCounters("after a clipped draw"));

  // Nor is a new picture made where the old one was, at its very address.
  change(1110, 1232);  // the counters of the old picture known
  w.surface.CreateColor(640, 400);
  w.dc.AttachBitmap(&w.surface);
  w.dc.FillSolidRect(0, 0, 640, 400, kWindowFill);
  change(1109, 1231);  // both counters drawn, their unchanged places too
  ASSERT_NO_FATAL_FAILURE(expectCounters("in a new picture at the old one's address"));
}
