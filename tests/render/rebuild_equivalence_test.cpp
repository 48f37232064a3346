// A rebuild of the back buffer gives the pixels of the plain order of drawing:
// the background, then every stone of every layer with its two shadows (each an
// AND of the mask, then an OR of the sheet), then the marker, one transfer each.
#include <gtest/gtest.h>

#include <random>

#include "tests/render/sheet_fixture.h"

using namespace rendertest;

namespace {

class RebuildEquivalence : public ::testing::Test {
 protected:
  std::mt19937 rng{23};
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  // The fixture sheet with key pixels and stray colours sprinkled over it, so
  // that shadows, marker and stones let parts of what is below show; now and
  // then cut short, so that pictures near its bottom are copied in part.
  void MakeArt(CBoard& b) {
    BuildSheet(b.m_bmStones);
    if (Pick(0, 3) == 0) {
      CBitmap cut;
      cut.CreateColor(640, Pick(150, 398));
      for (int y = 0; y < cut.Height(); ++y)
        for (int x = 0; x < 640; ++x) cut.SetRawPixel(x, y, b.m_bmStones.RawPixel(x, y));
      b.m_bmStones = cut;
    }
    auto sprinkle = [&](int x, int y) {
      b.m_bmStones.SetRawPixel(x, y, Pick(0, 1) ? Raw(kKeyColor) : std::uint32_t(rng()) & 0xFFFFFF);
    };
    for (int n = Pick(0, 4000); n > 0; --n) sprinkle(Pick(0, 639), Pick(0, b.m_bmStones.Height() - 1));
    // Shadows and marker half see-through: what one drawing leaves shows under the next.
    for (const geo::Rect& r : {geo::kBottomShadow, geo::kRightShadow, geo::kMarker})
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
          if (Pick(0, 1)) sprinkle(x, y);
    MakeMask(&b.m_bmStones, &b.m_bmMask, kKeyColor, CPoint{0, 0});
    // A background of either colour format, sometimes smaller than the buffer.
    const bool small = Pick(0, 3) == 0;
    const int w = small ? Pick(1, 640) : 640, h = small ? Pick(1, 480) : 480;
    if (Pick(0, 1))
      b.m_bmBack.CreateColor(w, h);
    else
      b.m_bmBack.CreateScreen(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.m_bmBack.SetRawPixel(x, y, std::uint32_t(rng()) & 0xFFFFFF);
  }

  void RandomBoard(CBoard& b) {
    const int fill = Pick(0, 100);
    for (int l = 0; l < 3; ++l)
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) {
          int code = 0;
          if (Pick(0, 99) < fill) code = Pick(0, 9) == 0 ? 255 : Pick(0, 19) == 0 ? Pick(32, 254) : Pick(1, 31);
          b.SetCell(x, y, l, code);
        }
    const int m = Pick(0, 5);
    b.m_ptMark = m == 0 ? CPoint{-1, -1} : m == 1 ? CPoint{Pick(-2, 17), Pick(-2, 7)} : CPoint{Pick(0, 15), Pick(0, 5)};
  }

  // The plain order of drawing, one transfer at a time, into ref.
  static void Reference(CBoard& b, CDC& ref) {
    CDC sheet, mask, back;
    sheet.CreateCompatibleDC(nullptr);
    mask.CreateCompatibleDC(nullptr);
    back.CreateCompatibleDC(nullptr);
    sheet.SelectObject(&b.m_bmStones);
    mask.SelectObject(&b.m_bmMask);
    back.SelectObject(&b.m_bmBack);
    ref.BitBlt(0, 0, b.m_bmBack.Width(), b.m_bmBack.Height(), &back, 0, 0, SRCCOPY);
    auto transparent = [&](int x, int y, geo::Rect r) {
      ref.BitBlt(x, y, r.w, r.h, &mask, r.x, r.y, SRCAND);
      ref.BitBlt(x, y, r.w, r.h, &sheet, r.x, r.y, SRCPAINT);
    };
    for (int l = 0; l < 3; ++l)
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x) {
          const unsigned code = b.GetCell(x, y, l);
          if (!code) continue;
          int sx, sy;
          b.SpriteOrigin(int(code), geo::kStoneSheetX, geo::kStoneSheetY[l], l, sx, sy);
          ref.BitBlt(CellX(x), CellY(y), geo::kCellW, geo::kCellH, &sheet, sx, sy, SRCCOPY);
          transparent(CellX(x), CellY(y) + geo::kCellH, geo::kBottomShadow);
          transparent(CellX(x) + geo::kCellW, CellY(y), geo::kRightShadow);
        }
    if (b.m_ptMark.x != -1 && b.m_ptMark.y != -1)
      transparent(CellX(b.m_ptMark.x) + geo::kMarkDX, CellY(b.m_ptMark.y) + geo::kMarkDY, geo::kMarker);
  }
};

}  // namespace

TEST_F(RebuildEquivalence, RandomBoardsArtAndClipsGiveThePlainOrdersPixels) {
  for (int round = 0; round < 120; ++round) {
    CBoard b;
    MakeArt(b);
    RandomBoard(b);
    b.RebuildBackBuffer(CDC::GetScreenDC());  // old pixels where a small background leaves them
    RandomBoard(b);
    CBitmap want = *b.m_pBackBuffer->m_pBitmap;
    CDC ref;
    ref.CreateCompatibleDC(nullptr);
    ref.SelectObject(&want);
    ref.SetBkColor(b.m_pBackBuffer->GetBkColor());
    ref.SetTextColor(b.m_pBackBuffer->GetTextColor());
    // Half the rounds limited to a few rectangles, as a partial redraw is.
    std::vector<CRect> clip;
    if (round % 2)
      for (int n = Pick(1, 4); n > 0; --n) {
        const int x = Pick(-20, 600), y = Pick(-20, 440);
        clip.push_back(CRect{x, y, x + Pick(1, 120), y + Pick(1, 90)});
      }
    ref.SetClipRects(clip.data(), int(clip.size()));
    b.m_pBackBuffer->SetClipRects(clip.data(), int(clip.size()));
    Reference(b, ref);
    b.RebuildBackBuffer(CDC::GetScreenDC());
    b.m_pBackBuffer->SetClipRects(nullptr, 0);
    const auto& got = b.m_pBackBuffer->m_pBitmap->Pixels();
    ASSERT_EQ(got.size(), want.Pixels().size());
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], want.Pixels()[i]) << "round " << round << " at " << i % 640 << "," << i / 640;
  }
}
