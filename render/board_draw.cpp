#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "render/path_marks.h"
#include "rules/board.h"

namespace {

using namespace geo;

// The window pixels a cell's stones, shadows and marks can touch.
constexpr Rect kCellReach{0, 0, kCellW + kRightShadow.w, kCellH + kBottomShadow.h};
static_assert(kMarkDX + kMarker.w <= kCellReach.w && kMarkDY + kMarker.h <= kCellReach.h);
static_assert(kMarkDX + kPathMark.w <= kCellReach.w && kMarkDY + kPathMark.h <= kCellReach.h);

// Path marks can lie on the ring of cells around the board.
bool InRing(CPoint p) { return p.x >= -1 && p.x <= kCols && p.y >= -1 && p.y <= kRows; }

// Whether a row of the ring-extended grid has a cell set: a few loads, not a library call.
template <std::size_t N>
inline bool AnyIn(const bool (&row)[N]) {
  static_assert(N == kCols + 2 && N <= 24);
  std::uint64_t a = 0, b = 0, c = 0;
  std::memcpy(&a, row, 8);
  std::memcpy(&b, row + 8, 8);
  std::memcpy(&c, row + 16, N - 16);
  return (a | b | c) != 0;
}

// Creates the back buffer on first use; false when there is none to draw into.
bool EnsureBackBuffer(std::unique_ptr<COffscreenDC>& back, CDC* window) {
  if (!back) {
    // Without memory for the picture the board is simply not drawn.
    try {
      // Its rows below the window's are never shown: kept aside till something looks.
      back = std::make_unique<COffscreenDC>(kBackW, kBackH, window, 0xFFFFFF, kWindowH);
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

// Rows outside [rowFrom, rowTo] are left as covered by nothing.
Cover Covers(const CBoard& b, int rowFrom = 0, int rowTo = kRows - 1) {
  Cover c;
  std::memset(c.top, -1, sizeof c.top);
  const CBitmap& sheet = b.m_bmStones;
  for (int row = std::max(rowFrom, 0); row <= std::min(rowTo, kRows - 1); ++row)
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

// Whether a drawing into (x, y, w, h) through dc can change a pixel: dc's
// Reaches, asked for each shadow without a call.
class CReach {
 public:
  explicit CReach(const CDC& dc) : m_clips(dc.ClipRects()) { dc.GetClipBox(&m_box); }
  bool operator()(int x, int y, int w, int h) const {
    const int l = std::max(x, m_box.left), t = std::max(y, m_box.top);
    const int r = std::min(x + w, m_box.right), b = std::min(y + h, m_box.bottom);
    if (r <= l || b <= t) return false;
    if (m_clips.empty()) return true;
    for (const CRect& c : m_clips)
      if (std::max(l, c.left) < std::min(r, c.right) && std::max(t, c.top) < std::min(b, c.bottom)) return true;
    return false;
  }
  // Sets the cells whose stone with its shadows it reaches: the columns and
  // the rows each part of the drawable area meets.
  void Cells(bool (&reached)[kRows][kCols]) const {
    auto part = [&](const CRect& c) {
      const int l = std::max(c.left, m_box.left), t = std::max(c.top, m_box.top);
      const int r = std::min(c.right, m_box.right), b = std::min(c.bottom, m_box.bottom);
      if (r <= l || b <= t) return;
      for (int row = 0; row < kRows; ++row) {
        if (CellY(row) >= b || CellY(row) + kCellReach.h <= t) continue;
        for (int col = 0; col < kCols; ++col)
          if (CellX(col) < r && CellX(col) + kCellReach.w > l) reached[row][col] = true;
      }
    };
    if (m_clips.empty()) return part(m_box);
    for (const CRect& c : m_clips) part(c);
  }

 private:
  const std::vector<CRect>& m_clips;
  CRect m_box;
};

// The three layer passes and the marker, with what later copies cover.
void DrawCells(CBoard& b, CDC* dc, const Cover& cover) {
  const CReach reaches(*b.m_pBackBuffer);
  // A redraw limited to a few cells passes over the others without a transfer.
  bool reached[kRows][kCols] = {};
  reaches.Cells(reached);
  int rowFrom = kRows, rowTo = -1, colFrom = kCols, colTo = -1;
  for (int row = 0; row < kRows; ++row)
    for (int col = 0; col < kCols; ++col)
      if (reached[row][col]) {
        rowFrom = std::min(rowFrom, row), rowTo = std::max(rowTo, row);
        colFrom = std::min(colFrom, col), colTo = std::max(colTo, col);
      }
  // The shadow pictures, whole or split where they pass into the next cell.
  const int belowW = std::min(kCellW, kBottomShadow.w), besideH = std::min(kCellH, kRightShadow.h);
  auto shadow = [&](int x, int y, int w, int h, int sx, int sy) {
    if (reaches(x, y, w, h)) b.DrawTransparent(dc, x, y, w, h, sx, sy);
  };
  for (int layer = 0; layer < kLayers; ++layer) {
    for (int row = rowFrom; row <= rowTo; ++row) {
      for (int col = colFrom; col <= colTo; ++col) {
        const unsigned code = b.m_pLayer[layer][col + kCols * row];
        if (code == 0 || !reached[row][col]) continue;
        const int ox = CellX(col), oy = CellY(row);
        if (cover.top[row][col] <= layer) {
          int sx, sy;
          b.SpriteOrigin(int(code), kStoneSheetX, kStoneSheetY[layer], layer, sx, sy);
          // The stones are drawn with the background's palette, the one realised on screen.
          b.DrawSprite(dc, &b.m_bmStones, &b.m_palBack, ox, oy, kCellW, kCellH, sx, sy);
        }
        // The bottom shadow: below this cell, then one cell on; both parts
        // left to draw go in one transfer, the same pixels for one call.
        const bool below = !cover.Over(col, row + 1, layer);
        const bool belowOn = kBottomShadow.w > belowW && !cover.Over(col + 1, row + 1, layer);
        if (below)
          shadow(ox, oy + kCellH, belowOn ? kBottomShadow.w : belowW, kBottomShadow.h, kBottomShadow.x,
                 kBottomShadow.y);
        else if (belowOn)
          shadow(ox + belowW, oy + kCellH, kBottomShadow.w - belowW, kBottomShadow.h, kBottomShadow.x + belowW,
                 kBottomShadow.y);
        // The right shadow: beside this cell, then one row down, likewise.
        const bool beside = !cover.Over(col + 1, row, layer);
        const bool besideOn = kRightShadow.h > besideH && !cover.Over(col + 1, row + 1, layer);
        if (beside)
          shadow(ox + kCellW, oy, kRightShadow.w, besideOn ? kRightShadow.h : besideH, kRightShadow.x,
                 kRightShadow.y);
        else if (besideOn)
          shadow(ox + kCellW, oy + besideH, kRightShadow.w, kRightShadow.h - besideH, kRightShadow.x,
                 kRightShadow.y + besideH);
      }
    }
  }
  if (b.m_ptMark.x != -1 && b.m_ptMark.y != -1)
    b.DrawTransparent(dc, CellX(b.m_ptMark.x) + kMarkDX, CellY(b.m_ptMark.y) + kMarkDY, kMarker.w, kMarker.h,
                      kMarker.x, kMarker.y);
}

// The rows of cells whose stones, shadows or background a drawing through dc
// can reach, and the row after them, whose covers the shadows look at.
void ReachedRows(const CDC& dc, int& from, int& to) {
  CRect box;
  dc.GetClipBox(&box);
  if (dc.HasClipRects()) {
    CRect all;
    for (const CRect& r : dc.ClipRects()) all = UnionRects(all, r);
    box = IntersectRects(box, all);
  }
  from = kRows, to = -1;
  for (int row = 0; row < kRows; ++row)
    if (CellY(row) < box.bottom && CellY(row) + kCellReach.h > box.top) from = std::min(from, row), to = row + 1;
}

}  // namespace

void CBoard::RebuildBackBuffer(CDC* dc) {
  if (!EnsureBackBuffer(m_pBackBuffer, dc)) return;
  int rowFrom, rowTo;
  ReachedRows(*m_pBackBuffer, rowFrom, rowTo);
  const Cover cover = Covers(*this, rowFrom, rowTo);
  if (m_bmBack.Width() < kBackW || m_bmBack.Height() < kBackH) {
    DrawWholeBitmap(dc, &m_bmBack, &m_palBack, 0, 0);
  } else {
    // A cell that a stone's picture covers whole gets that copy later: the
    // background is left out there, the same pixels for less copying.
    const CReach reaches(*m_pBackBuffer);
    auto band = [&](int x, int y, int w, int h) {
      if (reaches(x, y, w, h)) DrawSprite(dc, &m_bmBack, &m_palBack, x, y, w, h, x, y);
    };
    band(0, 0, m_bmBack.Width(), kBoardY);
    // Rows not reached: their covers are not known, and no band there shows.
    for (int row = std::max(rowFrom, 0); row <= std::min(rowTo, kRows - 1); ++row) {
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
  DrawCells(*this, dc, cover);
  // The back buffer now shows the board as it stands, without path marks.
  m_shown.DrawnWhole(*this);
}

void CBoard::CShownBoard::DrawnWhole(const CBoard& board) {
  m_known = true;
  static_assert(sizeof m_cells == sizeof board.m_pLayer);
  std::memcpy(m_cells, board.m_pLayer, sizeof m_cells);
  m_mark = board.m_ptMark;
}

bool CBoard::CShownBoard::Differences(const CBoard& board, bool (&dirty)[kRows + 2][kCols + 2],
                                      bool (&marker)[kRows + 2][kCols + 2]) const {
  if (!m_known) return false;
  for (int layer = 0; layer < kLayers; ++layer)
    for (int row = 0; row < kRows; ++row) {
      // Most rows are as they were: one compare each.
      const unsigned char* now = board.m_pLayer[layer] + kCols * row;
      if (std::memcmp(m_cells[layer][row], now, kCols) == 0) continue;
      for (int col = 0; col < kCols; ++col)
        if (m_cells[layer][row][col] != now[col]) dirty[row + 1][col + 1] = true;
    }
  // The marker: where it was and where it is now.
  const CPoint marks[] = {m_mark, board.m_ptMark};
  if (marks[0].x != marks[1].x || marks[0].y != marks[1].y) {
    for (CPoint p : marks) {
      if (p.x == -1 || p.y == -1) continue;  // no marker
      if (!InRing(p)) return false;
      if (!dirty[p.y + 1][p.x + 1]) marker[p.y + 1][p.x + 1] = true;
    }
  }
  return true;
}

void CBoard::CShownBoard::MarksInto(std::uint64_t window) {
  if (window == m_window) return;
  m_window = window;
  m_stray = false;
  for (auto& r : m_marks)
    for (Mark& m : r) m = Mark::Unknown;
}

bool CBoard::CShownBoard::MarkDifferences(const CBoard& board, std::uint64_t window,
                                          bool (&dirty)[kRows + 2][kCols + 2]) const {
  if (window == 0 || window != m_window || m_stray) return false;
  bool want[kRows + 2][kCols + 2] = {};
  for (int i = 0; i < board.m_nPathLen && i < kPathCap; ++i) {
    if (!InRing(board.m_path[i])) return false;
    want[board.m_path[i].y + 1][board.m_path[i].x + 1] = true;
  }
  static constexpr Mark kNone[kCols + 2] = {};
  for (int row = 0; row < kRows + 2; ++row) {
    // A row without a mark shown or to show: nothing differs there.
    if (std::memcmp(m_marks[row], kNone, sizeof kNone) == 0 && !AnyIn(want[row]))
      continue;
    for (int col = 0; col < kCols + 2; ++col) {
      const Mark m = m_marks[row][col];
      if (m == Mark::Unknown || (m == Mark::Shown) != want[row][col]) dirty[row][col] = true;
    }
  }
  return true;
}

namespace {

using Grid = bool[CBoard::kRows + 2][CBoard::kCols + 2];

// One rectangle per run of set cells along a row of the ring-extended grid,
// each cell standing for `part` of it; false when more than cap.
bool AddRuns(const Grid& cells, const Rect& part, CRect* out, int cap, int& n) {
  for (int row = 0; row < kRows + 2; ++row) {
    if (!AnyIn(cells[row])) continue;
    for (int col = 0; col < kCols + 2; ++col) {
      if (!cells[row][col]) continue;
      int end = col;
      while (end + 1 < kCols + 2 && cells[row][end + 1]) ++end;
      if (n == cap) return false;
      const int y = CellY(row - 1) + part.y;
      out[n++] = CRect{CellX(col - 1) + part.x, y, CellX(end - 1) + part.x + part.w, y + part.h};
      col = end;
    }
  }
  return true;
}

// Where a cell's path mark and its selection marker go within it.
constexpr Rect kMarkPlace{kMarkDX, kMarkDY, kPathMark.w, kPathMark.h};
constexpr Rect kMarkerPlace{kMarkDX, kMarkDY, kMarker.w, kMarker.h};

}  // namespace

int CBoard::ChangedRects(CRect* out, int cap, const CBitmap* window, CChangedParts* parts) const {
  // The cells whose stones the back buffer draws again go whole (their
  // shadows reach the next ones); where only the marker or a mark comes or
  // goes, its place alone.
  Grid cells = {}, marker = {}, marks = {};
  if (!m_pBackBuffer || !window || !m_shown.Differences(*this, cells, marker) ||
      !m_shown.MarkDifferences(*this, window->Serial(), marks))
    return -1;
  for (int row = 0; row < kRows + 2; ++row) {
    if (!AnyIn(marks[row]) || (!AnyIn(cells[row]) && !AnyIn(marker[row]))) continue;
    for (int col = 0; col < kCols + 2; ++col)
      if (cells[row][col] || marker[row][col]) marks[row][col] = false;
  }
  static_assert(kMarker.w >= kPathMark.w && kMarker.h >= kPathMark.h, "a marker's place holds a mark's");
  // A mark coming where the window shows the back buffer alone is drawn
  // over it: the place needs no copy of the back buffer first.
  Grid over = {};
  if (parts)
    for (int row = 0; row < kRows + 2; ++row) {
      if (!AnyIn(marks[row])) continue;
      for (int col = 0; col < kCols + 2; ++col)
        if (marks[row][col] && m_shown.GetMark(col, row) == CShownBoard::Mark::None) {
          over[row][col] = true;
          marks[row][col] = false;
        }
    }
  int n = 0;
  if (!AddRuns(cells, kCellReach, out, cap, n) || !AddRuns(marker, kMarkerPlace, out, cap, n)) return -1;
  const int back = n;
  if (!AddRuns(marks, kMarkPlace, out, cap, n)) return -1;
  const int before = n;
  if (!AddRuns(over, kMarkPlace, out, cap, n)) return -1;
  if (parts) {
    parts->backRects = back;
    parts->marksOverRects = n - before;
    std::memcpy(parts->marksOver, over, sizeof over);
  }
  return n;
}

void CBoard::UpdateBackBuffer(CDC* dc) {
  CRect rects[2 * (kRows + 2) * (kCols + 2)];
  Grid cells = {}, marker = {};
  int n = 0;
  if (!m_pBackBuffer || !m_shown.Differences(*this, cells, marker) ||
      !AddRuns(cells, kCellReach, rects, int(std::size(rects)), n) ||
      !AddRuns(marker, kMarkerPlace, rects, int(std::size(rects)), n))
    return RebuildBackBuffer(dc);
  RedrawBackBuffer(dc, rects, n);
}

void CBoard::RedrawBackBuffer(CDC* dc, const CRect* rects, int n) {
  if (n == 0 || !m_pBackBuffer) return;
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
  DrawCells(*this, dc, Covers(*this));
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

void CBoard::DrawPathMarks(CDC*) {
  if (!m_pBackBuffer || m_nPathLen <= 0) return;
  DrawPathMarksOver(m_pBackBuffer.get());
  m_shown.Forget();  // the marks stay there until it is drawn whole again
}

void CBoard::DrawPathMarksOver(CDC* dc) {
  if (!dc || m_nPathLen <= 0) return;
  const CBitmap* into = dc->GetCurrentBitmap();
  // A refresh copies a few places: a mark elsewhere would draw nothing, and
  // the runs are looked for only once a mark reaches.
  const CMaskRuns* runs = nullptr;
  bool looked = false;
  for (int i = 0; i < m_nPathLen && i < kPathCap; ++i) {
    const int x = CellX(m_path[i].x) + kMarkDX, y = CellY(m_path[i].y) + kMarkDY;
    if (!dc->Reaches(CRect{x, y, x + kPathMark.w, y + kPathMark.h})) continue;
    if (!looked) runs = into ? PathMarkRuns(*this, into->Format()) : nullptr, looked = true;
    DrawPathMarkAt(*this, dc, x, y, runs);
  }
}

CDC* CBoard::Lend(CBitmap* bm) {
  if (!m_dcSource.IsValid()) m_dcSource.CreateCompatibleDC(nullptr);
  m_dcSource.SelectObject(bm);
  return &m_dcSource;
}
