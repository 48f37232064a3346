#include "render/compose.h"

#include "render/path_marks.h"

using namespace geo;

StatusBand BandFor(bool editing, bool attract, int blink) {
  if (editing) return {true, 0};
  if (attract) return {true, blink};
  return {false, 0};
}

namespace {

// The counters in the order Counters() lists their values.
constexpr Counter kShownCounters[] = {kTimeCounter, kScoreCounter, kBestCounter, kLevelCounter};

}  // namespace

std::array<int, 4> CounterValues(const CBoard& board) {
  return {board.m_nTime, board.m_nScore, board.m_nBest, board.m_nLevelCount};
}

void DrawStatus(CBoard& board, CDC* dc, StatusBand band) {
  if (band.strip) {
    board.DrawStrip(dc, band.phase);
    return;
  }
  DrawChangedCounters(board, dc, nullptr);
}

namespace {

// How much of r drawing through dc reaches.
enum class Reach { None, Part, All };
Reach ReachOf(const CDC* dc, const CRect& r) {
  if (!dc->Reaches(r)) return Reach::None;
  CRect box;
  dc->GetClipBox(&box);
  if (!(IntersectRects(box, r) == r)) return Reach::Part;
  if (!dc->HasClipRects()) return Reach::All;
  for (const CRect& c : dc->ClipRects())
    if (IntersectRects(c, r) == r) return Reach::All;
  return Reach::Part;
}

}  // namespace

namespace {

// Counter i's place in the window.
CRect CounterRect(std::size_t i) {
  const Counter& c = kShownCounters[i];
  return CRect{c.x, kCounterY, c.x + c.digits * kDigitW, kCounterY + kDigitH};
}

// Draws counter i with value now over the picture of was (null: every digit).
void DrawCounter(CBoard& board, CDC* dc, std::size_t i, int now, const int* was) {
  const Counter& c = kShownCounters[i];
  const Reach reach = ReachOf(dc, CounterRect(i));
  if (reach == Reach::None) return;  // the window keeps what it showed there
  if (was)
    board.DrawNumberOver(dc, c.x, kCounterY, now, c.digits, *was);
  else
    board.DrawNumber(dc, c.x, kCounterY, now, c.digits);
  board.m_shownCounters.Drawn(i, now, reach == Reach::All);
}

}  // namespace

void DrawChangedCounters(CBoard& board, CDC* dc, const std::array<int, 4>* before) {
  const std::array<int, 4> now = CounterValues(board);
  auto& shown = board.m_shownCounters;
  // What one window shows says nothing of another.
  shown.Into(dc->GetCurrentBitmap());
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (before && (*before)[i] == now[i]) continue;
    // Without a before the counters' place was drawn over: every digit again.
    DrawCounter(board, dc, i, now[i], before ? shown.Known(i) : nullptr);
  }
}

void CBoard::CShownCounters::Into(const CBitmap* surface) {
  const std::uint64_t picture = surface ? surface->Serial() : 0;
  if (picture == m_picture) return;
  Forget();
  m_picture = picture;
}

bool ComposeWindow(CBoard& board, CDC* dc, bool rebuild, StatusBand band) {
  PrepareBackBuffer(board, dc, rebuild);
  return ShowBackBuffer(board, dc, band);
}

bool ComposeWindowBitmap(CBoard& board, StatusBand band, CBitmap& out) {
  out.CreateColor(kWindowW, kWindowH);
  CDC dc;
  dc.AttachBitmap(&out);
  return ComposeWindow(board, &dc, true, band);
}

void PrepareBackBuffer(CBoard& board, CDC* dc, bool rebuild) {
  if (rebuild) board.UpdateBackBuffer(dc);
}

namespace {

using Mark = CBoard::CShownBoard::Mark;

// What the window shows at each mark place from now on, after the back buffer
// was copied into dc and the path's marks drawn over it, both as far as dc
// reaches.
void NoteMarksShown(CBoard& board, const CDC* dc) {
  const CBitmap* picture = dc->GetCurrentBitmap();
  if (!picture || picture->IsEmpty()) return;
  auto& shown = board.m_shown;
  shown.MarksInto(picture->Serial());
  bool want[CBoard::kRows + 2][CBoard::kCols + 2] = {};
  bool stray = false;
  for (int i = 0; i < board.m_nPathLen && i < CBoard::kPathCap; ++i) {
    const CPoint p = board.m_path[i];
    if (p.x < -1 || p.x > kCols || p.y < -1 || p.y > kRows)
      stray = true;
    else
      want[p.y + 1][p.x + 1] = true;
  }
  CRect box;
  dc->GetClipBox(&box);
  const CRect whole{0, 0, picture->Width(), picture->Height()};
  shown.StrayMarks(stray || (shown.HasStrayMarks() && ReachOf(dc, whole) != Reach::All));
  // Each rectangle drawn to holds a place whole (it shows the copy with the
  // marks now) or in part (it shows something of both).
  auto note = [&](const CRect& drawn) {
    if (drawn.IsRectEmpty()) return;
    for (int row = 0; row < kRows + 2; ++row) {
      const int top = CellY(row - 1) + kMarkDY;
      if (top >= drawn.bottom || top + kPathMark.h <= drawn.top) continue;
      for (int col = 0; col < kCols + 2; ++col) {
        const int left = CellX(col - 1) + kMarkDX;
        if (left >= drawn.right || left + kPathMark.w <= drawn.left) continue;
        const bool inside = left >= drawn.left && left + kPathMark.w <= drawn.right && top >= drawn.top &&
                           top + kPathMark.h <= drawn.bottom;
        if (inside)
          shown.SetMark(col, row, want[row][col] ? Mark::Shown : Mark::None);
        else if (shown.GetMark(col, row) != (want[row][col] ? Mark::Shown : Mark::None))
          shown.SetMark(col, row, Mark::Unknown);
      }
    }
  };
  if (!dc->HasClipRects()) return note(box);
  for (const CRect& r : dc->ClipRects()) note(IntersectRects(r, box));
}

// The back buffer's copy with the marks over it, and the band unless null.
bool ShowPicture(CBoard& board, CDC* dc, const StatusBand* band) {
  const bool drawn = board.m_pBackBuffer != nullptr;
  if (drawn) {
    dc->BitBlt(0, 0, kWindowW, kWindowH, board.m_pBackBuffer.get(), 0, 0, SRCCOPY);
    board.DrawPathMarksOver(dc);
    NoteMarksShown(board, dc);
  }
  if (band) DrawStatus(board, dc, *band);
  return drawn;
}

}  // namespace

bool ShowBackBuffer(CBoard& board, CDC* dc, StatusBand band) { return ShowPicture(board, dc, &band); }

namespace {

// Draws the counters whose picture in dc's window differs from their values
// (all of a counter whose picture is not known), only the places that differ,
// and adds those places to out; false when they are more than cap.
bool DrawCountersOverShown(CBoard& board, CDC* dc, CRect* out, int cap, int& n) {
  const std::array<int, 4> now = CounterValues(board);
  auto& shown = board.m_shownCounters;
  shown.Into(dc->GetCurrentBitmap());
  const int right = dc->GetCurrentBitmap() ? dc->GetCurrentBitmap()->Width() : 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const int* was = shown.Known(i);
    if (was && *was == now[i]) continue;
    const Counter& c = kShownCounters[i];
    // The runs of places whose digit changes; a counter not known, whole.
    for (int k = 0; k < c.digits; ++k) {
      if (was && DigitPicture(now[i], c.digits, k) == DigitPicture(*was, c.digits, k)) continue;
      int end = k + 1;
      while (end < c.digits && (!was || DigitPicture(now[i], c.digits, end) != DigitPicture(*was, c.digits, end)))
        ++end;
      if (n == cap) return false;
      out[n++] = IntersectRects(CRect{c.x + k * kDigitW, kCounterY, c.x + end * kDigitW, kCounterY + kDigitH},
                                CRect{0, 0, right, kCounterY + kDigitH});
      k = end;
    }
    DrawCounter(board, dc, i, now[i], was);
  }
  return true;
}

}  // namespace

int RefreshWindow(CBoard& board, CDC* dc, StatusBand band, BandUpdate update) {
  constexpr int kCap = 2 * (CBoard::kRows + 2) * (CBoard::kCols + 2) + 16;
  CRect rects[kCap];
  CBoard::CChangedParts parts;
  int n = board.ChangedRects(rects, kCap - 1, dc->GetCurrentBitmap(), &parts);
  if (n < 0) return -1;
  board.RedrawBackBuffer(dc, rects, parts.backRects);
  const int markRects = parts.marksOverRects;
  // The places where only a mark comes over the back buffer are the last
  // rectangles: they need no copy of it.
  int copied = n - markRects;
  // Over the strip only the whole band is known to show right.
  if (update == BandUpdate::Counters && band.strip) update = BandUpdate::Whole;
  if (update == BandUpdate::Whole) {
    rects[n++] = rects[copied];  // the band before them, the first of them last
    rects[copied++] = CRect{0, kStripY, kWindowW, kWindowH};
  }
  if (copied > 0) {
    dc->SetClipRects(rects, copied);
    ShowPicture(board, dc, update == BandUpdate::Whole ? &band : nullptr);
  }
  if (markRects > 0) {
    dc->SetClipRects(rects + copied, markRects);
    DrawMarksOver(board, dc, parts.marksOver);
  }
  // The counters drawn unheld, over the digits the window shows: only the
  // places that change are drawn, and the counters stay known.
  if (update == BandUpdate::Counters) {
    dc->SetClipRects(nullptr, 0);
    if (!DrawCountersOverShown(board, dc, rects, kCap, n)) return -1;
  }
  dc->SetClipRects(rects, n);
  return n;
}
