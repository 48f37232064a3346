// "Game Over": the statistics of the game that ended, and the player's name.
#pragma once
#include "platform/ui/ui.h"
#include "res/resource.h"

class CGameOverDlg : public CDialog {
 public:
  explicit CGameOverDlg(CWnd* pParent = nullptr);

  void SetResults(int pairs, int matchTime, int score, int nameEnabled);
  BOOL OnInitDialog() override;
  void OnOK() override;

  CStatic m_stTime;
  CStatic m_stScore;
  CStatic m_stPairs;
  CEdit m_edName;
  int m_nPairsFound = 0;
  int m_nMatchTime = 0;
  int m_nFinalScore = 0;
  int m_bNameEnabled = 0;
  char m_szPlayerName[256] = {};

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
