#include "rules/board.h"

#include <cstdlib>
#include <cstring>

#include "rules/seams.h"

CBoard::CBoard() : m_pLayer{}, m_pBlock{} {
  // m_level is constructed before this body runs.
  m_nCells = kCols * kRows;

  m_nLevel = 0;
  m_nPathMark = -1;
  m_bEditMode = 0;
  m_nPathLen = 0;

  // One generator for the deal and the cues that pick a file.
  std::srand(static_cast<unsigned>(g_pfnTime(nullptr)));

  m_bShiftDown = m_bWallKey = 0;
  m_tLastMatch = 0;
  m_nIdle = m_nTimeUsed = m_nTimeGiven = m_nPairs = m_nToGo = 0;
  ClearSelection();

  m_nTime = m_nScore = m_nBest = m_nLevelCount = 0;
  m_nDifficulty[0] = m_nDifficulty[1] = m_nDifficulty[2] = 0;
  m_nLevelTime = 0;
  m_szLevelDir[0] = '\0';
  m_ptA = m_ptB = CPoint{0, 0};
}

void CBoard::ClearSelection() {
  m_ptMark = m_ptSel = CPoint{-1, -1};
  m_nSelKind = -1;
}

CBoard::~CBoard() = default;

static bool OnBoard(int x, int y) {
  return x >= 0 && x < CBoard::kCols && y >= 0 && y < CBoard::kRows;
}

unsigned CBoard::GetCell(int x, int y, int map) const {
  // Off the board reads as occupied or blocked on every map.
  if (!OnBoard(x, y)) return kOffBoard;
  const int i = x + kCols * y;
  if (map >= 0 && map < 3) return m_pLayer[map][i];
  if (map == 3) return m_pBlock[i];
  return 0;
}

void CBoard::SetCell(int x, int y, int map, int value) {
  if (!OnBoard(x, y)) return;
  const int i = x + kCols * y;
  const auto v = static_cast<unsigned char>(value & 0xFF);
  if (map >= 0 && map < 3)
    m_pLayer[map][i] = v;
  else if (map == 3)
    m_pBlock[i] = v;
}

int CBoard::TopLayer(int x, int y) const {
  if (GetCell(x, y, 2) != 0) return 2;
  if (GetCell(x, y, 1) != 0) return 1;
  if (GetCell(x, y, 0) != 0) return 0;
  return -1;
}

void CBoard::RemoveTop(int x, int y) {
  if (!OnBoard(x, y)) return;
  const int t = TopLayer(x, y);
  if (t >= 0) SetCell(x, y, t, 0);
}

void CBoard::ClearLayers() {
  for (auto* layer : m_pLayer) std::memset(layer, 0, m_nCells);
  m_bEditMode = 1;
}

void CBoard::PushPath(int x, int y) {
  // The search never needs more than 36 cells; the cap only guards the array.
  if (m_nPathLen >= kPathCap) return;
  m_path[m_nPathLen] = CPoint{x, y};
  ++m_nPathLen;
}

void CBoard::MarkPath() { m_nPathMark = m_nPathLen; }

void CBoard::RewindPath() { m_nPathLen = m_nPathMark != -1 ? m_nPathMark : 0; }

void CBoard::ForgetMark() { m_nPathMark = -1; }

void CBoard::ClearPath() {
  ForgetMark();
  RewindPath();
}
