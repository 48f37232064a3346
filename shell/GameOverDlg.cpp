#include "shell/GameOverDlg.h"

#include <cstdio>

#include "scores/HighScoreTable.h"

CGameOverDlg::CGameOverDlg(CWnd* pParent) : CDialog(IDD_GAMEOVER, pParent) {}

void CGameOverDlg::SetResults(int pairs, int matchTime, int score, int nameEnabled) {
  m_nPairsFound = pairs;
  m_nMatchTime = matchTime;
  m_nFinalScore = score;
  m_bNameEnabled = nameEnabled;
}

void CGameOverDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MATCHTIME, m_stTime);
  DDX_Control(pDX, IDC_SCORE, m_stScore);
  DDX_Control(pDX, IDC_PAIRSFOUND, m_stPairs);
  DDX_Control(pDX, IDC_PLAYERNAME, m_edName);
}

BOOL CGameOverDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  char text[16];
  std::snprintf(text, sizeof text, "%d", m_nPairsFound);
  m_stPairs.SetWindowText(text);
  std::snprintf(text, sizeof text, "%d", m_nMatchTime);
  m_stTime.SetWindowText(text);
  std::snprintf(text, sizeof text, "%d", m_nFinalScore);
  m_stScore.SetWindowText(text);
  m_edName.EnableWindow(m_bNameEnabled == 1 ? TRUE : FALSE);
  // The field holds what the table keeps of a name, so the player sees it as it is stored.
  m_edName.SetLimitText(CHighScoreTable::kNameMax);
  return TRUE;
}

void CGameOverDlg::OnOK() {
  // At most 254 characters and the terminator; the field stops at the 19 the table keeps.
  m_edName.GetWindowText(m_szPlayerName, 255);
  CDialog::OnOK();
}
