// What edit mode shows beside the board: the strip with the file, the
// changed-mark and each layer's figures, and on the cell under the pointer
// the layer a click would paint or take off.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/LevelEditor.h"
#include "rules/board.h"
#include "rules/geometry.h"

namespace {

constexpr COLORREF kStripBack = RGB(18, 24, 32);
constexpr COLORREF kStripText = RGB(222, 200, 140);
constexpr COLORREF kStripWarn = RGB(255, 96, 72);
constexpr COLORREF kLayerColour[3] = {RGB(240, 160, 60), RGB(110, 220, 110), RGB(90, 200, 255)};
constexpr COLORREF kTakeOff = RGB(255, 80, 80);
constexpr const char* kLayerName[3] = {"Lo", "Mid", "Hi"};

CFont& StripFont() {
  static CFont font;
  if (font.IsEmpty()) font.CreateFont(11, "Sans", 700);
  return font;
}

CRect CellRect(CPoint cell) {
  return CRect{geo::CellX(cell.x), geo::CellY(cell.y), geo::CellX(cell.x) + geo::kCellW,
               geo::CellY(cell.y) + geo::kCellH};
}

void Frame(CDC* dc, const CRect& r, COLORREF c) {
  dc->FillSolidRect(r.left, r.top, r.Width(), 2, c);
  dc->FillSolidRect(r.left, r.bottom - 2, r.Width(), 2, c);
  dc->FillSolidRect(r.left, r.top, 2, r.Height(), c);
  dc->FillSolidRect(r.right - 2, r.top, 2, r.Height(), c);
}

}  // namespace

CLevelEditor::CLayerFigures CLevelEditor::LayerFigures(int layer) const {
  CLayerFigures f;
  for (int i = 0; i < geo::kCols * geo::kRows; ++i) {
    const unsigned char c = m_rBoard.m_pLayer[layer][i];
    if (c == geo::kWallCode) {
      ++f.nWalls;
      // A stone under a wall never comes to the top.
      for (int lower = 0; lower < layer; ++lower) {
        const unsigned char u = m_rBoard.m_pLayer[lower][i];
        if (u != 0 && u != geo::kWallCode) f.wallOverSlot = true;
      }
    } else if (c != 0) {
      ++f.nSlots;
    }
  }
  // Kind 28 on takes the wall picture's place on the stone sheet.
  const int d = m_rBoard.m_nDifficulty[layer];
  int pairs = 0, quads = 0;
  m_rBoard.SplitStones(d, f.nSlots, pairs, quads);
  f.nKinds = pairs + quads;
  f.offList = d < 0 || d > 3;
  return f;
}

bool CLevelEditor::CLayerFigures::Warns() const {
  return nSlots % 2 != 0 || wallOverSlot || nKinds >= geo::kWallSlotKind || offList;
}

int CLevelEditor::MissingLevelBefore() const {
  const char* slash = std::strrchr(m_szLevelPath, '/');
  const char* name = slash ? slash + 1 : m_szLevelPath;
  // Only N.lvl is a level of its folder, as the game names them.
  const char* end = name;
  while (*end >= '0' && *end <= '9') ++end;
  if (end == name || *name == '0' || end - name > 9 || std::strcmp(end, ".lvl") != 0) return 0;
  const int number = std::atoi(name);
  const std::string dir(m_szLevelPath, std::size_t(name - m_szLevelPath));
  for (int n = 1; n < number; ++n) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dir + std::to_string(n) + ".lvl", ec)) return n;
  }
  return 0;
}

void CLevelEditor::DrawEditorStrip(CDC* dc) const {
  const CRect strip{0, geo::kStripY, geo::kWindowW, geo::kWindowH};
  dc->FillSolidRect(strip.left, strip.top, strip.Width(), strip.Height(), kStripBack);
  CFont* old = dc->SelectObject(&StripFont());
  dc->SetBkMode(TRANSPARENT);

  char file[300];
  char tail[96] = "";  // the level and the changed-mark, drawn whole after the name
  int missing = 0;
  if (m_szLevelPath[0]) {
    // A file of the level set by its name; one elsewhere with its folder.
    const std::size_t dir = std::strlen(m_rBoard.m_szLevelDir);
    const char* name = m_szLevelPath;
    const char* last = std::strrchr(m_szLevelPath, '/');
    // A chooser names the set's own folder by its full path.
    std::error_code ec;
    const bool inSet = last && std::filesystem::equivalent(std::string(m_szLevelPath, last + 1),
                                                           m_rBoard.m_szLevelDir, ec);
    if (std::strncmp(m_szLevelPath, m_rBoard.m_szLevelDir, dir) == 0 && !std::strchr(m_szLevelPath + dir, '/')) {
      name = m_szLevelPath + dir;
    } else if (inSet) {
      name = last + 1;
    } else if (const char* slash = last) {
      // The folder's name and the file's.
      const char* before = slash;
      while (before > m_szLevelPath && before[-1] != '/') --before;
      name = before;
    }
    std::snprintf(file, sizeof file, "EDITING  %s", name);
    missing = MissingLevelBefore();
    char never[32] = "";
    if (missing) std::snprintf(never, sizeof never, ", never reached: no %d.lvl", missing);
    std::snprintf(tail, sizeof tail, "  (level %d%s)%s", m_rBoard.m_nLevel, never,
                  IsLayoutChanged() ? "  * changed" : "");
  } else {
    std::snprintf(file, sizeof file, "EDITING  new layout, no file yet");
    std::snprintf(tail, sizeof tail, "%s", IsLayoutChanged() ? "  * changed" : "");
  }
  // Per layer, right-aligned from Hi leftwards: slots, walls, and "!" where
  // the checker would warn of the layer (an odd count, a wall over a stone,
  // too many kinds for the stone sheet, a difficulty off the list).
  int right = strip.right - 6;
  for (int layer = 2; layer >= 0; --layer) {
    const CLayerFigures f = LayerFigures(layer);
    const bool warn = f.Warns();
    char walls[24] = "";
    if (f.nWalls) std::snprintf(walls, sizeof walls, " +%d#", f.nWalls);
    char text[64];
    std::snprintf(text, sizeof text, "%s %d%s%s", kLayerName[layer], f.nSlots, walls, warn ? " !" : "");
    const int w = GetTextExtent(dc, text, -1).cx;
    CRect r{right - w, strip.top, right, strip.bottom};
    dc->SetTextColor(warn ? kStripWarn : kLayerColour[layer]);
    DrawText(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    right -= w + 14;
  }

  // A long name is cut short, never the mark that says the layout is unsaved.
  // The figures take the right end; the file has the rest.
  const int leftEdge = strip.left + 6, rightEdge = right;
  const int tailW = tail[0] ? GetTextExtent(dc, tail, -1).cx : 0;
  const int nameW = std::max(0, std::min(GetTextExtent(dc, file, -1).cx, rightEdge - leftEdge - tailW));
  CRect left{leftEdge, strip.top, leftEdge + nameW, strip.bottom};
  dc->SetTextColor(kStripText);
  DrawText(dc, file, -1, &left, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  CRect after{left.right, strip.top, left.right + tailW, strip.bottom};
  if (missing) dc->SetTextColor(kStripWarn);
  if (tail[0]) DrawText(dc, tail, -1, &after, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  dc->SelectObject(old);
}

void CLevelEditor::DrawPointerHint(CDC* dc) const {
  if (m_ptHover.x < 0) return;
  const int top = m_rBoard.TopLayer(m_ptHover.x, m_ptHover.y);
  const bool takeOff = m_rBoard.m_bShiftDown;
  // The layer a press would change: the top one off, or the one above it on.
  const int layer = takeOff ? top : top + 1;
  if (layer < 0 || layer > 2) return;
  const CRect cell = CellRect(m_ptHover);
  const COLORREF c = takeOff ? kTakeOff : kLayerColour[layer];
  Frame(dc, cell, c);
  char tag[16];
  std::snprintf(tag, sizeof tag, "%s%s%s", takeOff ? "-" : "+", kLayerName[layer],
                !takeOff && m_rBoard.m_bWallKey ? "#" : "");
  CFont* old = dc->SelectObject(&StripFont());
  dc->SetBkMode(OPAQUE);
  dc->SetBkColor(kStripBack);
  dc->SetTextColor(c);
  CRect r{cell.left + 2, cell.top + 2, cell.right - 2, cell.top + 15};
  DrawText(dc, tag, -1, &r, DT_CENTER | DT_SINGLELINE);
  dc->SelectObject(old);
}

void CLevelEditor::DrawEditorOverlay(CDC* dc) const {
  if (!m_rBoard.m_bEditMode || !dc) return;
  DrawEditorStrip(dc);
  DrawPointerHint(dc);
}

void CLevelEditor::ShowEditorOverlay() {
  if (!m_rBoard.m_bEditMode || !m_rWnd.HasWindow()) return;
  CClientDC dc(&m_rWnd);
  DrawEditorOverlay(&dc);
}

void CLevelEditor::OnEditorMouseMove(CPoint point) {
  CPoint cell{-1, -1};
  if (m_rBoard.m_bEditMode && point.x >= geo::kBoardX && point.y >= geo::kBoardY) {
    const int x = (point.x - geo::kBoardX) / geo::kCellW, y = (point.y - geo::kBoardY) / geo::kCellH;
    if (x < geo::kCols && y < geo::kRows) cell = CPoint{x, y};
  }
  if (cell.x == m_ptHover.x && cell.y == m_ptHover.y) return;
  ForgetPointerHint();
  m_ptHover = cell;
  ShowEditorOverlay();
}

void CLevelEditor::RefreshPointerHint() {
  if (!m_rBoard.m_bEditMode || m_ptHover.x < 0) return;
  const CPoint cell = m_ptHover;
  ForgetPointerHint();
  m_ptHover = cell;
  ShowEditorOverlay();
}

void CLevelEditor::ForgetPointerHint() {
  if (m_ptHover.x < 0) return;
  const CRect cell = CellRect(m_ptHover);
  m_ptHover = CPoint{-1, -1};
  // The board as the back buffer has it comes back where the hint was.
  if (!m_rBoard.m_pBackBuffer || !m_rWnd.HasWindow()) return;
  CClientDC dc(&m_rWnd);
  dc.BitBlt(cell.left, cell.top, cell.Width(), cell.Height(), m_rBoard.m_pBackBuffer.get(), cell.left, cell.top,
            SRCCOPY);
}
