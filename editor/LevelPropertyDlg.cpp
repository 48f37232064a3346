#include "editor/LevelPropertyDlg.h"

#include <cstdio>

#include "rules/board.h"
#include "platform/base/files.h"

namespace {

struct LayerRow {
  UINT stones, pairs, quads, difficulty;
};
constexpr LayerRow kRows[3] = {
    {IDC_STONES_LO, IDC_PAIRS_LO, IDC_QUADS_LO, IDC_DIFF_LO},
    {IDC_STONES_MID, IDC_PAIRS_MID, IDC_QUADS_MID, IDC_DIFF_MID},
    {IDC_STONES_HI, IDC_PAIRS_HI, IDC_QUADS_HI, IDC_DIFF_HI},
};

void SetNumber(CWnd& field, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  field.SetWindowText(text);
}

}  // namespace

CLevelPropertyDlg::CLevelPropertyDlg(CWnd* pParent)
    : CDialog(IDD_LEVELPROPERTY, pParent), m_pBoard(nullptr) {}

void CLevelPropertyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LEVELNAME, m_edName);
  DDX_Control(pDX, IDC_LEVELTIME, m_edTime);
  for (int i = 0; i < 3; ++i) {
    DDX_Control(pDX, kRows[i].stones, m_edStones[i]);
    DDX_Control(pDX, kRows[i].pairs, m_edPairs[i]);
    DDX_Control(pDX, kRows[i].quads, m_edQuads[i]);
    DDX_Control(pDX, kRows[i].difficulty, m_cbDifficulty[i]);
  }
  DDX_Control(pDX, IDC_LEVELINFO, m_stInfo);
}

BOOL CLevelPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pBoard) return TRUE;
  for (int i = 0; i < 3; ++i) SetNumber(m_edStones[i], m_pBoard->CountStones(m_pBoard->m_pLayer[i]));
  for (int i = 0; i < 3; ++i) {
    m_cbDifficulty[i].SetCurSel(m_pBoard->m_nDifficulty[i]);
    OnSelChange(i);
  }
  SetNumber(m_edTime, m_pBoard->m_nLevelTime);
  return TRUE;
}

void CLevelPropertyDlg::OnControlNotify(UINT nID, UINT nCode) {
  if (nCode == CBN_SELCHANGE) {
    for (int i = 0; i < 3; ++i)
      if (nID == kRows[i].difficulty) return OnSelChange(i);
  }
  CDialog::OnControlNotify(nID, nCode);
}

void CLevelPropertyDlg::OnSelChange(int layer) {
  if (!m_pBoard) return;
  // Walls count here, as the field beside shows them; the deal takes them out.
  const int n = m_pBoard->CountStones(m_pBoard->m_pLayer[layer]);
  const int d = m_cbDifficulty[layer].GetCurSel();
  int pairs = 0, quads = 0;
  m_pBoard->SplitStones(d, n, pairs, quads);
  m_pBoard->m_nDifficulty[layer] = d;
  SetNumber(m_edPairs[layer], pairs);
  SetNumber(m_edQuads[layer], quads);
}

void CLevelPropertyDlg::OnOK() {
  if (m_pBoard) {
    char text[254];
    m_edTime.GetWindowText(text, sizeof text);
    // Digits beyond the int range give the largest time there is.
    m_pBoard->m_nLevelTime = LeadingInt(text);
  }
  CDialog::OnOK();
}
