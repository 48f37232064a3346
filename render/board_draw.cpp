#include <new>

#include "rules/board.h"

namespace {

constexpr int kBoardX = 64, kBoardY = 70;
constexpr int kCellW = 32, kCellH = 40;
constexpr int kBackW = 640, kBackH = 480;
constexpr int kLayerBaseY[3] = {183, 93, 3};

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
bool EnsureBackBuffer(COffscreenDC*& back, CDC* window) {
  if (!back) {
    // Without memory for the picture the board is simply not drawn.
    try {
      back = new COffscreenDC(kBackW, kBackH, window, 0xFFFFFF);
    } catch (const std::bad_alloc&) {
      back = nullptr;
    }
    if (back && (!back->m_pBitmap || back->m_pBitmap->IsEmpty())) {
      delete back;
      back = nullptr;
    }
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
        const int ox = kBoardX + kCellW * col, oy = kBoardY + kCellH * row;
        int sx, sy;
        SpriteOrigin(int(code), 4, kLayerBaseY[layer], layer, sx, sy);
        // The stones are drawn with the background's palette, the one realised on screen.
        DrawSprite(dc, &m_bmStones, &m_palBack, ox, oy, kCellW, kCellH, sx, sy);
        DrawTransparent(dc, ox, oy + kCellH, 35, 3, 0, 378);
        DrawTransparent(dc, ox + kCellW, oy, 3, 41, 0, 332);
      }
    }
  }
  if (m_ptMark.x != -1 && m_ptMark.y != -1)
    DrawTransparent(dc, kBoardX + kCellW * m_ptMark.x + 4, kBoardY + kCellH * m_ptMark.y + 8, 24,
                    23, 1, 289);
}

void CBoard::SpriteOrigin(int code, int bx, int by, int layer, int& sx, int& sy) const {
  if (code == 255) {
    sx = 459;
    sy = layer == 0 ? 227 : layer == 1 ? 137 : 47;
    return;
  }
  sx = bx + 38 * (code % 16);
  sy = by + 45 * (code / 16);
}

void CBoard::DrawSprite(CDC* dc, CBitmap* src, CPalette* pal, int x, int y, int w, int h, int sx,
                        int sy) {
  if (!m_pBackBuffer || !src || src->IsEmpty()) return;
  CopyInto(dc, m_pBackBuffer, src, pal, x, y, w, h, sx, sy);
}

void CBoard::DrawWholeBitmap(CDC* dc, CBitmap* src, CPalette* pal, int x, int y) {
  if (!m_pBackBuffer || !src || src->IsEmpty()) return;
  CopyInto(dc, m_pBackBuffer, src, pal, x, y, src->Width(), src->Height(), 0, 0);
}

void CBoard::DrawPathMarks(CDC* dc) {
  for (int i = 0; i < m_nPathLen && i < kPathCap; ++i)
    DrawTransparent(dc, kBoardX + kCellW * m_path[i].x + 4, kBoardY + kCellH * m_path[i].y + 8,
                    17, 17, 37, 290);
}
