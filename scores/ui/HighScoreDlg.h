// The "High Score" tool window: the table's rows beside the main window.
#pragma once
#include "platform/ui/ui.h"
#include "render/ui/BackdropListCtrl.h"
#include "res/resource.h"
#include "scores/HighScoreTable.h"

class CHighScoreDlg : public CDialog, public CHighScoreTable {
 public:
  explicit CHighScoreDlg(CWnd* pParent = nullptr);

  // The window's start sorts the table as it is now, also when its widgets
  // are built later, on their first use.
  BOOL Create(UINT nIDTemplate, CWnd* pParent = nullptr) override;
  BOOL OnInitDialog() override;
  void RefillList() override;
  // The close box hides the window and stops it following the main window.
  void OnClose() override;

  CBackdropListCtrl m_list;
  int m_bShown = 0;

 protected:
  // The start's sort ran at Create, before the widgets were built.
  bool m_bSortedAtCreate = false;
  void DoDataExchange(CDataExchange* pDX) override;
};
