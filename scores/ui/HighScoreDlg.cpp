#include "scores/ui/HighScoreDlg.h"

#include <cstdio>

CHighScoreDlg::CHighScoreDlg(CWnd* pParent) : CDialog(IDD_HIGHSCORE, pParent) {}

void CHighScoreDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SCORELIST, m_list);
}

BOOL CHighScoreDlg::Create(UINT nIDTemplate, CWnd* pParent) {
  m_bSortedAtCreate = false;
  if (!CDialog::Create(nIDTemplate, pParent)) return FALSE;
  // Built later: a sort then would undo the bar of every sort in between
  // (the lowest score a pass saw, which may since have gone to slot 15).
  if (!m_list.HasWindow()) {
    SortTable();
    m_bSortedAtCreate = true;
  }
  return TRUE;
}

BOOL CHighScoreDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.InsertColumn(0, "", LVCFMT_CENTER, 10);
  m_list.InsertColumn(1, "Score", LVCFMT_CENTER, 50);
  m_list.InsertColumn(2, "Player", LVCFMT_CENTER, 120);
  if (!m_bSortedAtCreate) SortTable();
  m_bSortedAtCreate = false;
  RefillList();
  return TRUE;
}

void CHighScoreDlg::RefillList() {
  if (!m_list.HasWindow()) return;
  int rows = 0;
  while (rows < kSlots && m_pEntry[rows + 1]) ++rows;
  // A score that changes, the usual case while a game runs, rewrites only the
  // cells that differ: no row is made again and nothing is laid out anew, so
  // only those cells are painted. Fewer rows, or a list scrolled away from its
  // top, is filled afresh as it always was.
  const bool keep = m_list.GetItemCount() <= rows && m_list.GetTopIndex() == 0;
  if (!keep) m_list.DeleteAllItems();
  constexpr UINT kMarks = LVIS_SELECTED | LVIS_FOCUSED;
  for (int row = 0; row < rows; ++row) {
    const HighScoreEntry* e = m_pEntry[row + 1];
    if (row >= m_list.GetItemCount()) m_list.InsertItem(row, "", 0);
    char score[16];
    std::snprintf(score, sizeof score, "%d", e->nScore);
    if (m_list.GetItemText(row, 1) != score) m_list.SetItemText(row, 1, score);
    if (m_list.GetItemText(row, 2) != e->szName) m_list.SetItemText(row, 2, e->szName);
    const UINT marks = e == m_pCurrent ? kMarks : 0;
    if (m_list.GetItemState(row, kMarks) != marks) m_list.SetItemState(row, marks, kMarks);
  }
}

void CHighScoreDlg::OnClose() {
  m_bShown = 0;
  CDialog::OnClose();
}
