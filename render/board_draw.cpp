#include <memory>
#include <new>

#include "rules/board.h"

namespace {

using namespace geo;

// Copies a block of src into dst, realising pal on the window first where the
// device works with palettes.
void CopyInto(CDC* window, CDC* dst, CBitmap* src, CPalette* pal, int x, int y, int w, int h,
              int sx, int sy) {
  CDC mem;
  mem.CreateCompatibleDC(window);
  CBitmap* old = mem.SelectObject(src);
  if (pal && !pal->IsEmpty() && window && (window->GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) {
    window->SelectPalette(pal, false);
    window->RealizePalette();
  }
  dst->BitBlt(x, y, w, h, &mem, sx, sy, SRCCOPY);
  mem.SelectObject(old);
  mem.DeleteDC();
}

// Creates the back buffer on first use; false when there is none to draw into.
bool EnsureBackBuffer(std::unique_ptr<COffscreenDC>& back, CDC* window) {
  if (!back) {
    // Without memory for the picture the board is simply not drawn.
    try {
      back = std::make_unique<COffscreenDC>(kBackW, kBackH, window, 0xFFFFFF);
    } catch (const std::bad_alloc&) {
      back.reset();
    }
    if (back && (!back->m_pBitmap || back->m_pBitmap->IsEmpty())) back.reset();
  }
  return back != nullptr;
}

}  // namespace

void CBoard::RebuildBackBuffer(CDC* dc) {
  if (!EnsureBackBuffer(m_pBackBuffer, dc)) return;
  DrawWholeBitmap(dc, &m_bmBack, &m_palBack, 0, 0);
  DrawLayers(dc);
}

void CBoard::DrawLayers(CDC* dc) {
  if (!EnsureBackBuffer(m_pBackBuffer, dc)) return;
  for (int layer = 0; layer < 3; ++layer) {
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        const unsigned code = GetCell(col, row, layer);
        if (code == 0) continue;
        const int ox = CellX(col), oy = CellY(row);
        int sx, sy;
        SpriteOrigin(int(code), kStoneSheetX, kStoneSheetY[layer], layer, sx, sy);
        // The stones are drawn with the background's palette, the one realised on screen.
        DrawSprite(dc, &m_bmStones, &m_palBack, ox, oy, kCellW, kCellH, sx, sy);
        DrawTransparent(dc, ox, oy + kCellH, kBottomShadow.w, kBottomShadow.h, kBottomShadow.x,
                        kBottomShadow.y);
        DrawTransparent(dc, ox + kCellW, oy, kRightShadow.w, kRightShadow.h, kRightShadow.x,
                        kRightShadow.y);
      }
    }
  }
  if (m_ptMark.x != -1 && m_ptMark.y != -1)
    DrawTransparent(dc, CellX(m_ptMark.x) + kMarkDX, CellY(m_ptMark.y) + kMarkDY, kMarker.w,
                    kMarker.h, kMarker.x, kMarker.y);
}

void CBoard::SpriteOrigin(int code, int bx, int by, int layer, int& sx, int& sy) const {
  if (code == kWallCode) {
    sx = kWallSheetX;
    sy = kWallSheetY[layer == 0 ? 0 : layer == 1 ? 1 : 2];  // any other layer: the top one
    return;
  }
  sx = bx + kStonePitchX * (code % 16);
  sy = by + kStonePitchY * (code / 16);
}

void CBoard::DrawSprite(CDC* dc, CBitmap* src, CPalette* pal, int x, int y, int w, int h, int sx,
                        int sy) {
  if (!m_pBackBuffer || !src || src->IsEmpty()) return;
  CopyInto(dc, m_pBackBuffer.get(), src, pal, x, y, w, h, sx, sy);
}

void CBoard::DrawWholeBitmap(CDC* dc, CBitmap* src, CPalette* pal, int x, int y) {
  if (!m_pBackBuffer || !src || src->IsEmpty()) return;
  CopyInto(dc, m_pBackBuffer.get(), src, pal, x, y, src->Width(), src->Height(), 0, 0);
}

void CBoard::DrawPathMarks(CDC* dc) {
  for (int i = 0; i < m_nPathLen && i < kPathCap; ++i)
    DrawTransparent(dc, CellX(m_path[i].x) + kMarkDX, CellY(m_path[i].y) + kMarkDY, kPathMark.w,
                    kPathMark.h, kPathMark.x, kPathMark.y);
}
