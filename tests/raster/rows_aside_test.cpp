// Rows kept aside (the bottom of the back buffer and of the background, which
// no window shows) give every drawing and every look the pixels of a bitmap
// that keeps none, and cost no memory while nothing looks at them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/raster/dib.h"
#include "tests/common/bmp.h"

namespace {

// A 24-bit picture of w x h, decoded with its rows from asideFrom on kept aside.
std::vector<std::uint8_t> Picture(int w, int h, std::uint32_t seed) {
  return dibtest::MakeDib({.width = w, .height = h, .bits = 24},
                          [seed](int x, int y) { return (std::uint32_t(x * 7 + y * 131) * 2654435761u ^ seed) & 0xFFFFFF; });
}
void Decode(CBitmap& bm, const std::vector<std::uint8_t>& dib, int asideFrom) {
  ASSERT_TRUE(CreateDIBitmap(bm, dib.data(), dib.size(), 40, false, asideFrom));
}

// The same drawings on bitmaps that keep rows aside and on plain ones.
struct World {
  std::unique_ptr<COffscreenDC> back;
  CBitmap bg, mask;
  CDC bgDC, maskDC;
  World(int w, int h, int backAside, const std::vector<std::uint8_t>& dib, int bgAside, const CBitmap& maskBits) {
    back = std::make_unique<COffscreenDC>(w, h, nullptr, 0xFFFFFF, backAside);
    Decode(bg, dib, bgAside);
    mask = maskBits;
    bgDC.CreateCompatibleDC(nullptr);
    bgDC.SelectObject(&bg);
    maskDC.CreateCompatibleDC(nullptr);
    maskDC.SelectObject(&mask);
  }
};

void ExpectSamePixels(const CBitmap& a, const CBitmap& b, const char* what, int round) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      ASSERT_EQ(a.RawPixel(x, y), b.RawPixel(x, y)) << what << " at " << x << "," << y << ", round " << round;
}

}  // namespace

TEST(RowsAside, EveryDrawingAndLookGivesThePixelsOfAPlainBitmap) {
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    const int w = pick(8, 48), h = pick(4, 40);
    const int aside = pick(0, h);
    // Mostly a background that keeps the same rows aside; now and then other rows or another height.
    const int bgH = pick(0, 3) ? h : pick(1, 48);
    const int bgAside = pick(0, 3) ? aside - (h - bgH) : pick(0, bgH);
    const auto dib = Picture(w, bgH, rng());
    CBitmap maskBits;
    maskBits.CreateMonochrome(w, bgH);
    for (int y = 0; y < bgH; ++y)
      for (int x = 0; x < w; ++x) maskBits.SetRawPixel(x, y, rng() & 1);
    World kept(w, h, aside, dib, bgAside, maskBits), plain(w, h, CBitmap::kNoRowsAside, dib, CBitmap::kNoRowsAside, maskBits);
    ASSERT_EQ(kept.back->m_pBitmap->RowsAsideFrom(), aside);
    for (int op = pick(1, 12); op > 0; --op) {
      const int kind = pick(0, 7);
      int x = pick(-4, w), y = pick(-4, h), cw = pick(1, w + 4), ch = pick(1, h + 4);
      int sx = pick(-4, w), sy = pick(-4, bgH);
      if (kind <= 1) {  // the rebuild's bottom band: whole rows down to the bottom
        x = sx = 0, cw = w, y = pick(0, h - 1), ch = h - y, sy = y - (h - bgH);
      }
      std::vector<CRect> clip;
      if (pick(0, 3) == 0)
        for (int n = pick(1, 3); n > 0; --n) {
          const int cx = pick(-2, w), cy = pick(-2, h);
          clip.push_back(CRect{cx, cy, cx + pick(1, w), cy + pick(1, h)});
        }
      for (World* wd : {&kept, &plain}) {
        COffscreenDC& dc = *wd->back;
        dc.SetClipRects(clip.data(), int(clip.size()));
        const COLORREF c = COLORREF(std::uint32_t(round * 7919 + op * 104729) & 0xFFFFFF);
        switch (kind) {
          case 0:
          case 1:
          case 2: dc.BitBlt(x, y, cw, ch, &wd->bgDC, sx, sy, SRCCOPY); break;
          case 3: dc.BitBlt(x, y, cw, ch, &wd->bgDC, sx, sy, op % 2 ? SRCAND : SRCPAINT); break;
          case 4: dc.FillSolidRect(x, y, cw, ch, c); break;
          case 5: dc.FillSolidRect(0, y < 0 ? 0 : y, w, h, c); break;  // down to the bottom
          case 6: dc.MaskedBlt(x, y, cw, ch, &wd->maskDC, &wd->bgDC, sx, sy); break;
          default: wd->back->m_pBitmap->SetRawPixel(x, y, c); break;
        }
        dc.SetClipRects(nullptr, 0);
      }
      // A look at one pixel makes nothing.
      const int px = pick(0, w - 1), py = pick(0, h - 1);
      ASSERT_EQ(kept.back->m_pBitmap->RawPixel(px, py), plain.back->m_pBitmap->RawPixel(px, py)) << round;
    }
    // Read by a transfer out of it, copied, and looked at whole.
    CBitmap outKept, outPlain;
    outKept.CreateScreen(w, h);
    outPlain.CreateScreen(w, h);
    CDC ok, op;
    ok.CreateCompatibleDC(nullptr);
    op.CreateCompatibleDC(nullptr);
    ok.SelectObject(&outKept);
    op.SelectObject(&outPlain);
    const int top = pick(0, h);
    ok.BitBlt(0, top, w, h, kept.back.get(), 0, top, SRCCOPY);
    op.BitBlt(0, top, w, h, plain.back.get(), 0, top, SRCCOPY);
    ExpectSamePixels(outKept, outPlain, "copied out", round);
    const CBitmap copy = *kept.back->m_pBitmap;
    ExpectSamePixels(copy, *plain.back->m_pBitmap, "a copy", round);
    ASSERT_EQ(kept.back->m_pBitmap->Pixels(), plain.back->m_pBitmap->Pixels()) << round;
    ASSERT_EQ(kept.bg.Pixels(), plain.bg.Pixels()) << round;
    ASSERT_FALSE(kept.back->m_pBitmap->RowsAreAside());
  }
}

// The back buffer's and the background's rows below the window's, through a
// rebuild's drawings, a partial one and the copy to the window: still aside,
// their memory never touched, and the right pixels once something looks.
TEST(RowsAside, TheRowsNoWindowShowsStayUntouchedTillLookedAt) {
  const int w = 640, h = 480, shown = 400;
  const auto dib = Picture(w, h, 5);
  COffscreenDC back(w, h, nullptr, 0xFFFFFF, shown);
  CBitmap bg, window;
  Decode(bg, dib, shown);
  window.CreateScreen(w, shown);
  CDC bgDC, windowDC;
  bgDC.CreateCompatibleDC(nullptr);
  bgDC.SelectObject(&bg);
  windowDC.AttachBitmap(&window);
  back.BitBlt(0, 0, w, 70, &bgDC, 0, 0, SRCCOPY);
  back.BitBlt(0, 110, 64, 40, &bgDC, 0, 110, SRCCOPY);
  back.BitBlt(0, 310, w, h - 310, &bgDC, 0, 310, SRCCOPY);
  const CRect clip[] = {{60, 300, 200, 330}, {0, 390, 640, 480}};
  back.SetClipRects(clip, 2);
  back.BitBlt(0, 310, w, h - 310, &bgDC, 0, 310, SRCCOPY);
  back.SetClipRects(clip, 1);
  back.FillSolidRect(0, 250, w, 100, 0x123456);
  back.SetClipRects(nullptr, 0);
  windowDC.BitBlt(0, 0, w, shown, &back, 0, 0, SRCCOPY);
  ASSERT_TRUE(back.m_pBitmap->RowsAreAside());
  ASSERT_TRUE(bg.RowsAreAside());

  // Not one page of either picture's hidden rows is in memory.
  const long page = sysconf(_SC_PAGESIZE);
  for (const CBitmap* bm : {back.m_pBitmap.get(), &bg}) {
    const auto first = reinterpret_cast<std::uintptr_t>(bm->PixelsAbove(0) + std::size_t(shown) * w);
    const auto end = reinterpret_cast<std::uintptr_t>(bm->PixelsAbove(0) + std::size_t(h) * w);
    const std::uintptr_t from = (first + page - 1) / page * page;
    ASSERT_GT(end, from);
    std::vector<unsigned char> in((end - from + page - 1) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(from), end - from, in.data()), 0);
    for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(in[i] & 1, 0) << "page " << i;
  }

  CBitmap plainBg;
  Decode(plainBg, dib, CBitmap::kNoRowsAside);
  for (int y = shown; y < h; ++y)
    for (int x = 0; x < w; x += 7) ASSERT_EQ(back.m_pBitmap->RawPixel(x, y), plainBg.RawPixel(x, y));
  const PixelVector& px = back.m_pBitmap->Pixels();
  for (int y = shown; y < h; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(px[std::size_t(y) * w + x] & 0xFFFFFF, plainBg.RawPixel(x, y));
  EXPECT_EQ(bg.Pixels(), plainBg.Pixels());
}
