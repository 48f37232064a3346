// The pictures of the game's moments: the pause cover, the cleared banner and
// the dead-board notice, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "render/overlay.h"

namespace {

constexpr std::uint32_t kStone = 0x808080;

constexpr std::uint32_t Raw(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

struct Window {
  CBitmap bm;
  CDC dc;
  Window() {
    bm.CreateScreen(640, 400);
    dc.AttachBitmap(&bm);
    dc.FillSolidRect(0, 0, 640, 400, RGB(0x80, 0x80, 0x80));
  }
  bool Inside(const CRect& r, int x, int y) const { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
  // Colours met inside r, and whether anything outside r changed.
  std::set<std::uint32_t> Colours(const CRect& r, bool* outsideTouched) const {
    std::set<std::uint32_t> in;
    *outsideTouched = false;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) {
        const std::uint32_t p = bm.RawPixel(x, y);
        if (Inside(r, x, y)) in.insert(p);
        else if (p != kStone) *outsideTouched = true;
      }
    return in;
  }
};

TEST(Overlay, CoversHideEveryStonePixelAndStayInTheirPlace) {
  struct Case {
    const char* name;
    void (*draw)(CDC*);
    CRect where;
    COLORREF ground;
  } cases[] = {
      {"pause", overlay::DrawPauseCover, overlay::kCover, overlay::kCoverColour},
      {"cleared", [](CDC* dc) { overlay::DrawClearedBanner(dc, 42); }, overlay::kCover, overlay::kCoverColour},
      {"dead", overlay::DrawDeadNotice, overlay::kNotice, overlay::kNoticeColour},
  };
  for (const Case& c : cases) {
    Window w;
    c.draw(&w.dc);
    bool outside = false;
    const std::set<std::uint32_t> in = w.Colours(c.where, &outside);
    EXPECT_FALSE(outside) << c.name;
    EXPECT_EQ(in.count(kStone), 0u) << c.name << ": the board must not show through";
    EXPECT_EQ(in, (std::set<std::uint32_t>{Raw(c.ground), Raw(overlay::kTextColour)})) << c.name;
  }
  // The pause cover reaches over every cell, shadow and mark of the board.
  EXPECT_LE(overlay::kCover.left, 64);
  EXPECT_LE(overlay::kCover.top, 70);
  EXPECT_GE(overlay::kCover.right, 579);
  EXPECT_GE(overlay::kCover.bottom, 313);
}

TEST(Overlay, TheBannerShowsTheSecondsAdded) {
  Window a, b, c;
  overlay::DrawClearedBanner(&a.dc, 42);
  overlay::DrawClearedBanner(&b.dc, 47);
  overlay::DrawClearedBanner(&c.dc, 42);
  int differ = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      differ += a.bm.RawPixel(x, y) != b.bm.RawPixel(x, y);
      ASSERT_EQ(a.bm.RawPixel(x, y), c.bm.RawPixel(x, y));
    }
  EXPECT_GT(differ, 0) << "42 and 47 look alike";
}

// "+1 SECONDS" reads wrong: one second is a second.
TEST(Overlay, OneSecondAddedIsASecond) {
  const int cy = (overlay::kCover.top + overlay::kCover.bottom) / 2;
  auto lineLeft = [&](int seconds) {
    Window w;
    overlay::DrawClearedBanner(&w.dc, seconds);
    // Inside the box's frame, which has the text's colour.
    for (int x = overlay::kCover.left + 4; x < overlay::kCover.right - 4; ++x)
      for (int y = cy + 16; y < cy + 40; ++y)
        if (w.bm.RawPixel(x, y) == Raw(overlay::kTextColour)) return x;
    return -1;
  };
  const int one = overlay::TextWidth("+1 SECOND TO THE SCORE", 2);
  const int two = overlay::TextWidth("+2 SECONDS TO THE SCORE", 2);
  ASSERT_GT(two, one);
  EXPECT_EQ(lineLeft(1) - lineLeft(2), two / 2 - one / 2);
  EXPECT_EQ(lineLeft(0), lineLeft(2)) << "no seconds, and many, are seconds";
}

TEST(Overlay, BlockTextDrawsItsGlyphsAtTheScale) {
  Window w;
  // "I" at scale 2: its stem is the middle column, two pixels wide.
  EXPECT_EQ(overlay::DrawBlockText(&w.dc, 10, 10, "I", 2, RGB(255, 0, 0)), 10);
  EXPECT_EQ(w.bm.RawPixel(10 + 4, 10 + 6), 0xFF0000u);
  EXPECT_EQ(w.bm.RawPixel(10 + 5, 10 + 6), 0xFF0000u);
  EXPECT_EQ(w.bm.RawPixel(10 + 0, 10 + 6), kStone);
  EXPECT_EQ(overlay::TextWidth("AB", 1), 11);
  EXPECT_EQ(overlay::TextWidth("", 3), 0);
  // A character the font lacks is a space, never a read outside its table.
  Window blank;
  overlay::DrawBlockText(&blank.dc, 0, 0, "\x7f~", 1, RGB(255, 0, 0));
  bool outside = false;
  blank.Colours(CRect{0, 0, 0, 0}, &outside);
  EXPECT_FALSE(outside);
}

}  // namespace
