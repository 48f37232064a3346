// "Level Property": the level's time and each layer's difficulty, with the
// pairs and quads a deal of the layer would make. Works on the board itself.
#pragma once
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

 private:
  // A choice goes onto the board at once, kept even when the dialog is cancelled.
  void OnSelChange(int layer);
};
