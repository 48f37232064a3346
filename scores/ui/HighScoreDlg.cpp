#include "scores/ui/HighScoreDlg.h"

#include <cstdio>

CHighScoreDlg::CHighScoreDlg(CWnd* pParent) : CDialog(IDD_HIGHSCORE, pParent) {}

void CHighScoreDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SCORELIST, m_list);
}

BOOL CHighScoreDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.InsertColumn(0, "", LVCFMT_CENTER, 10);
  m_list.InsertColumn(1, "Score", LVCFMT_CENTER, 50);
  m_list.InsertColumn(2, "Player", LVCFMT_CENTER, 120);
  SortTable();
  RefillList();
  return TRUE;
}

void CHighScoreDlg::RefillList() {
  if (!m_list.HasWindow()) return;
  m_list.DeleteAllItems();
  for (int row = 0; row < kSlots; ++row) {
    HighScoreEntry* e = m_pEntry[row + 1];
    if (!e) break;
    m_list.InsertItem(row, "", 0);
    char score[16];
    std::snprintf(score, sizeof score, "%d", e->nScore);
    m_list.SetItemText(row, 1, score);
    m_list.SetItemText(row, 2, e->szName);
    if (e == m_pCurrent)
      m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

void CHighScoreDlg::OnClose() {
  m_bShown = 0;
  CDialog::OnClose();
}
