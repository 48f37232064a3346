// "Level Property": the level's time and each layer's difficulty, with the
// pairs and quads a split of the layer's occupied cells gives, and beside them
// what the deal really makes (walls left out), the checker's warnings and the
// share of random deals that can be cleared. Works on the board itself.
#pragma once
#include <memory>

#include "platform/ui/ui.h"
#include "res/resource.h"

class CBoard;

class CLevelPropertyDlg : public CDialog {
 public:
  explicit CLevelPropertyDlg(CWnd* pParent = nullptr);

  void SetBoard(CBoard* pBoard) { m_pBoard = pBoard; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnControlNotify(UINT nID, UINT nCode) override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(UINT nIDEvent) override;
  ~CLevelPropertyDlg() override;

  // Solves up to n more deals of the layout, as the dialog's timer does one
  // at a time; false once all are done.
  bool StepDeals(int n);
  static constexpr int kDeals = 60;  // a 90% level clears all of them 2 times in 1000
  static constexpr UINT kDealTimer = 1;
  void OnSelChangeLo() { OnSelChange(0); }
  void OnSelChangeMid() { OnSelChange(1); }
  void OnSelChangeHi() { OnSelChange(2); }

  CBoard* m_pBoard;
  CEdit m_edName;
  CEdit m_edTime;
  // By layer: Lo, Mid, Hi.
  CEdit m_edStones[3];
  CEdit m_edPairs[3];
  CEdit m_edQuads[3];
  CComboBox m_cbDifficulty[3];
  CStatic m_stInfo;
  CEdit m_edDealt[3][3];  // by layer: slots, pairs, quads
  CListBox m_lbWarnings;
  CStatic m_stCleared;
  // The checker's report of the layout and the deals solved so far (kept out
  // of this header: the checker's names meet the toolkit's macros).
  struct CDealState;
  std::unique_ptr<CDealState> m_pDeals;

 private:
  // A choice goes onto the board at once, kept even when the dialog is cancelled.
  void OnSelChange(int layer);
  // The layout and difficulties as they stand: figures, warnings, and the deals anew.
  // keepDeals: only the warnings and figures change, the deals solved stand.
  void ShowDealFigures(bool keepDeals = false);
  // The time field as the level would take it.
  int TypedTime();
  void ShowCleared();
  void StopDeals();
  bool m_bDealt = false;  // deals moved the C library's generator
};
