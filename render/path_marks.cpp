#include "render/path_marks.h"

#include "platform/raster/mask_runs.h"

using namespace geo;

namespace {

// The mask turns into its picture by a white background and black text.
constexpr COLORREF kMaskBk = 0xFFFFFF, kMaskText = 0;

}  // namespace

const CMaskRuns* PathMarkRuns(CBoard& board, PixelFormat f) {
  // One sheet is drawn from at a time; any other is told by its pixels.
  static thread_local CMaskRuns runs[2];  // for the two colour formats
  const CBitmap &mask = board.m_bmMask, &sheet = board.m_bmStones;
  if (mask.IsEmpty() || sheet.IsEmpty() || (f != PixelFormat::Screen && f != PixelFormat::Color) ||
      (sheet.Format() != PixelFormat::Screen && sheet.Format() != PixelFormat::Color))
    return nullptr;
  CMaskRuns& r = runs[f == PixelFormat::Screen ? 1 : 0];
  if (r.Fits(mask, sheet, kPathMark.x, kPathMark.y, kPathMark.w, kPathMark.h, f, kMaskBk, kMaskText)) return &r;
  return r.Make(mask, sheet, kPathMark.x, kPathMark.y, kPathMark.w, kPathMark.h, f, kMaskBk, kMaskText) ? &r
                                                                                                       : nullptr;
}

void DrawPathMarkAt(CBoard& board, CDC* dc, int x, int y, const CMaskRuns* runs) {
  if (!dc || board.m_bmMask.IsEmpty() || board.m_bmStones.IsEmpty()) return;
  if (runs && dc->DrawMaskRuns(x, y, *runs)) return;
  if (!board.m_dcMask.IsValid()) board.m_dcMask.CreateCompatibleDC(nullptr);
  board.m_dcMask.SelectObject(&board.m_bmMask);
  CDC* sheet = board.Lend(&board.m_bmStones);
  // The window's context may hold other colours.
  const COLORREF bk = dc->SetBkColor(kMaskBk), text = dc->SetTextColor(kMaskText);
  dc->MaskedBlt(x, y, kPathMark.w, kPathMark.h, &board.m_dcMask, sheet, kPathMark.x, kPathMark.y);
  dc->SetBkColor(bk);
  dc->SetTextColor(text);
}

void DrawMarksOver(CBoard& board, CDC* dc, const bool (&places)[CBoard::kRows + 2][CBoard::kCols + 2]) {
  const CBitmap* into = dc->GetCurrentBitmap();
  if (!into) return;
  const CMaskRuns* runs = PathMarkRuns(board, into->Format());
  for (int row = 0; row < kRows + 2; ++row)
    for (int col = 0; col < kCols + 2; ++col) {
      if (!places[row][col]) continue;
      DrawPathMarkAt(board, dc, CellX(col - 1) + kMarkDX, CellY(row - 1) + kMarkDY, runs);
      board.m_shown.SetMark(col, row, CBoard::CShownBoard::Mark::Shown);
    }
}
