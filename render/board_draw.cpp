#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "rules/board.h"

namespace {

using namespace geo;

// The window pixels a cell's stones, shadows and marks can touch.
constexpr Rect kCellReach{0, 0, kCellW + kRightShadow.w, kCellH + kBottomShadow.h};
static_assert(kMarkDX + kMarker.w <= kCellReach.w && kMarkDY + kMarker.h <= kCellReach.h);
static_assert(kMarkDX + kPathMark.w <= kCellReach.w && kMarkDY + kPathMark.h <= kCellReach.h);

// Path marks can lie on the ring of cells around the board.
bool InRing(CPoint p) { return p.x >= -1 && p.x <= kCols && p.y >= -1 && p.y <= kRows; }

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

// The shadows reach at most one cell further right and down.
static_assert(kBottomShadow.w <= 2 * kCellW && kBottomShadow.h <= kCellH);
static_assert(kRightShadow.h <= 2 * kCellH && kRightShadow.w <= kCellW);

// For each cell, the highest layer whose picture is copied over the whole cell
// (-1: none). Whatever an earlier drawing put there is overwritten by it.
struct Cover {
  signed char top[kRows][kCols];
  // A copy onto cell (col, row) at layer `layer` or above comes later than a
  // drawing at `layer` of a cell before it; off the board nothing covers.
  bool Over(int col, int row, int layer) const {
    return col < kCols && row < kRows && top[row][col] >= layer;
  }
};

Cover Covers(const CBoard& b) {
  Cover c;
  const CBitmap& sheet = b.m_bmStones;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col) {
      c.top[row][col] = -1;
      if (sheet.IsEmpty()) continue;
      for (int layer = kLayers - 1; layer >= 0; --layer) {
        const unsigned code = b.m_pLayer[layer][col + kCols * row];
        if (code == 0) continue;
        int sx, sy;
        b.SpriteOrigin(int(code), kStoneSheetX, kStoneSheetY[layer], layer, sx, sy);
        // A picture partly off the sheet is copied in part only.
        if (sx >= 0 && sy >= 0 && sx + kCellW <= sheet.Width() && sy + kCellH <= sheet.Height())
          c.top[row][col] = static_cast<signed char>(layer);
        break;
      }
    }
  return c;
}

}  // namespace

void CBoard::RebuildBackBuffer(CDC* dc) {
  if (!EnsureBackBuffer(m_pBackBuffer, dc)) return;
  if (m_bmBack.Width() < kBackW || m_bmBack.Height() < kBackH) {
    DrawWholeBitmap(dc, &m_bmBack, &m_palBack, 0, 0);
  } else {
    // A cell that a stone's picture covers whole gets that copy later: the
    // background is left out there, the same pixels for less copying.
    const Cover cover = Covers(*this);
    auto band = [&](int x, int y, int w, int h) { DrawSprite(dc, &m_bmBack, &m_palBack, x, y, w, h, x, y); };
    band(0, 0, m_bmBack.Width(), kBoardY);
    for (int row = 0; row < kRows; ++row) {
      int from = 0;  // where the run of background on this row starts
      for (int col = 0; col <= kCols; ++col) {
        if (col < kCols && cover.top[row][col] < 0) continue;
        const int to = col < kCols ? CellX(col) : m_bmBack.Width();
        if (to > from) band(from, CellY(row), to - from, kCellH);
        from = CellX(col) + kCellW;
      }
    }
    band(0, CellY(kRows), m_bmBack.Width(), m_bmBack.Height() - CellY(kRows));
  }
  DrawLayers(dc);
  // The back buffer now shows the board as it stands, without path marks.
  m_shown.DrawnWhole(*this);
}

void CBoard::CShownBoard::DrawnWhole(const CBoard& board) {
  m_known = true;
  static_assert(sizeof m_cells == sizeof board.m_pLayer);
  std::memcpy(m_cells, board.m_pLayer, sizeof m_cells);
  m_mark = board.m_ptMark;
  for (auto& r : m_marked)
    for (bool& m : r) m = false;
}

void CBoard::CShownBoard::PathMarkDrawn(CPoint p) {
  if (InRing(p))
    m_marked[p.y + 1][p.x + 1] = true;
  else
    m_known = false;  // a mark no cell stands for: redraw all next time
}

bool CBoard::CShownBoard::Differences(const CBoard& board, bool (&dirty)[kRows + 2][kCols + 2]) const {
  if (!m_known) return false;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col)
      for (int layer = 0; layer < kLayers; ++layer)
        if (m_cells[layer][row][col] != board.m_pLayer[layer][col + kCols * row]) dirty[row + 1][col + 1] = true;
  // The marker: where it was and where it is now.
  const CPoint marks[] = {m_mark, board.m_ptMark};
  if (marks[0].x != marks[1].x || marks[0].y != marks[1].y) {
    for (CPoint p : marks) {
      if (p.x == -1 || p.y == -1) continue;  // no marker
      if (!InRing(p)) return false;
      dirty[p.y + 1][p.x + 1] = true;
    }
  }
  // The path marks drawn, and those a redraw draws.
  for (int row = 0; row < kRows + 2; ++row)
    for (int col = 0; col < kCols + 2; ++col)
      if (m_marked[row][col]) dirty[row][col] = true;
  for (int i = 0; i < board.m_nPathLen && i < kPathCap; ++i) {
    if (!InRing(board.m_path[i])) return false;
    dirty[board.m_path[i].y + 1][board.m_path[i].x + 1] = true;
  }
  return true;
}

int CBoard::ChangedRects(CRect* out, int cap) const {
  // Which cells of the ring-extended grid differ, then one rectangle per run of
  // them along a row.
  bool dirty[kRows + 2][kCols + 2] = {};
  if (!m_pBackBuffer || !m_shown.Differences(*this, dirty)) return -1;
  int n = 0;
  for (int row = 0; row < kRows + 2; ++row) {
    for (int col = 0; col < kCols + 2; ++col) {
      if (!dirty[row][col]) continue;
      int end = col;
      while (end + 1 < kCols + 2 && dirty[row][end + 1]) ++end;
      if (n == cap) return -1;
      const int x = CellX(col - 1), y = CellY(row - 1);
      out[n++] = CRect{x, y, CellX(end - 1) + kCellReach.w, y + kCellReach.h};
      col = end;
    }
  }
  return n;
}

void CBoard::UpdateBackBuffer(CDC* dc) {
  CRect rects[2 * (kRows + 2) * (kCols + 2)];
  const int n = ChangedRects(rects, int(std::size(rects)));
  if (n < 0) return RebuildBackBuffer(dc);
  if (n == 0) return;
  // The same drawing as a rebuild, limited to what changed: every pixel inside
  // gets the operations a rebuild gives it, in the same order.
  m_pBackBuffer->SetClipRects(rects, n);
  RebuildBackBuffer(dc);
  m_pBackBuffer->SetClipRects(nullptr, 0);
}

void CBoard::DrawLayers(CDC* dc) {
  if (!EnsureBackBuffer(m_pBackBuffer, dc)) return;
  // What a later copy covers is left out: a stone under a higher one, a shadow
  // under a stone drawn after it. The pixels are those of drawing everything.
  const Cover cover = Covers(*this);
  // A redraw limited to a few cells passes over the others without a transfer.
  bool reached[kRows][kCols];
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col)
      reached[row][col] = m_pBackBuffer->Reaches(
          CRect{CellX(col), CellY(row), CellX(col) + kCellReach.w, CellY(row) + kCellReach.h});
  for (int layer = 0; layer < kLayers; ++layer) {
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        const unsigned code = m_pLayer[layer][col + kCols * row];
        if (code == 0 || !reached[row][col]) continue;
        const int ox = CellX(col), oy = CellY(row);
        if (cover.top[row][col] <= layer) {
          int sx, sy;
          SpriteOrigin(int(code), kStoneSheetX, kStoneSheetY[layer], layer, sx, sy);
          // The stones are drawn with the background's palette, the one realised on screen.
          DrawSprite(dc, &m_bmStones, &m_palBack, ox, oy, kCellW, kCellH, sx, sy);
        }
        // The bottom shadow: below this cell, then one cell on; both parts
        // left to draw go in one transfer, the same pixels for one call.
        const int belowW = std::min(kCellW, kBottomShadow.w);
        const bool below = !cover.Over(col, row + 1, layer);
        const bool belowOn = kBottomShadow.w > belowW && !cover.Over(col + 1, row + 1, layer);
        if (below)
          DrawTransparent(dc, ox, oy + kCellH, belowOn ? kBottomShadow.w : belowW, kBottomShadow.h,
                          kBottomShadow.x, kBottomShadow.y);
        else if (belowOn)
          DrawTransparent(dc, ox + belowW, oy + kCellH, kBottomShadow.w - belowW,
                        kBottomShadow.h, kBottomShadow.x + belowW, kBottomShadow.y);
        // The right shadow: beside this cell, then one row down, likewise.
        const int besideH = std::min(kCellH, kRightShadow.h);
        const bool beside = !cover.Over(col + 1, row, layer);
        const bool besideOn = kRightShadow.h > besideH && !cover.Over(col + 1, row + 1, layer);
        if (beside)
          DrawTransparent(dc, ox + kCellW, oy, kRightShadow.w, besideOn ? kRightShadow.h : besideH,
                          kRightShadow.x, kRightShadow.y);
        else if (besideOn)
          DrawTransparent(dc, ox + kCellW, oy + besideH, kRightShadow.w,
                        kRightShadow.h - besideH, kRightShadow.x, kRightShadow.y + besideH);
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
  if (pal && !pal->IsEmpty() && dc && (dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE)) {
    dc->SelectPalette(pal, false);
    dc->RealizePalette();
  }
  m_pBackBuffer->BitBlt(x, y, w, h, Lend(src), sx, sy, SRCCOPY);
}

void CBoard::DrawWholeBitmap(CDC* dc, CBitmap* src, CPalette* pal, int x, int y) {
  if (!src) return;
  DrawSprite(dc, src, pal, x, y, src->Width(), src->Height(), 0, 0);
}

void CBoard::DrawPathMarks(CDC* dc) {
  for (int i = 0; i < m_nPathLen && i < kPathCap; ++i) {
    DrawTransparent(dc, CellX(m_path[i].x) + kMarkDX, CellY(m_path[i].y) + kMarkDY, kPathMark.w,
                    kPathMark.h, kPathMark.x, kPathMark.y);
    if (m_pBackBuffer) m_shown.PathMarkDrawn(m_path[i]);
  }
}

CDC* CBoard::Lend(CBitmap* bm) {
  if (!m_dcSource.IsValid()) m_dcSource.CreateCompatibleDC(nullptr);
  m_dcSource.SelectObject(bm);
  return &m_dcSource;
}
