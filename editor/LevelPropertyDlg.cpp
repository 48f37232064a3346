/*
 * Runs the level property dialog straight on the board: it fills the fields from the board, writes
 * each difficulty choice back as it is made, and writes the time only on OK. Any change rebuilds
 * one shared report from the board's cells, the difficulties and the typed time, and the checker's
 * figures and warnings are shown from it. A change of difficulty also starts a series of trial
 * deals anew. A timer then solves that series one deal per tick, adding to running totals, until
 * the limit is reached or the dialog closes.
 */
#include "editor/LevelPropertyDlg.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "rules/board.h"
#include "platform/base/files.h"
#include "tools/levelcheck/check.h"

namespace {

// Control ids of one layer's row. The tables are indexed by layer in the same order as the board's
// m_pLayer, so a row's index serves for both.
struct LayerRow {
  UINT stones, pairs, quads, difficulty;
};
constexpr UINT kDealt[3][3] = {
    {IDC_DEALT_SLOTS_LO, IDC_DEALT_PAIRS_LO, IDC_DEALT_QUADS_LO},
    {IDC_DEALT_SLOTS_MID, IDC_DEALT_PAIRS_MID, IDC_DEALT_QUADS_MID},
    {IDC_DEALT_SLOTS_HI, IDC_DEALT_PAIRS_HI, IDC_DEALT_QUADS_HI},
};
constexpr LayerRow kRows[3] = {
    {IDC_STONES_LO, IDC_PAIRS_LO, IDC_QUADS_LO, IDC_DIFF_LO},
    {IDC_STONES_MID, IDC_PAIRS_MID, IDC_QUADS_MID, IDC_DIFF_MID},
    {IDC_STONES_HI, IDC_PAIRS_HI, IDC_QUADS_HI, IDC_DIFF_HI},
};

// The longest int, -2147483648, takes 12 bytes with its terminator, so 16 hold any value.
void SetNumber(CWnd& field, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  field.SetWindowText(text);
}

}  // namespace

// The report is refilled in place and is also what the dealer measures. The dealer is made at the
// first deal and kept when the totals start again.
struct CLevelPropertyDlg::CDealState {
  levelcheck::LevelReport report;
  levelcheck::DealFigures deals;
  std::unique_ptr<levelcheck::CDealer> dealer;
};

CLevelPropertyDlg::CLevelPropertyDlg(CWnd* pParent)
    : CDialog(IDD_LEVELPROPERTY, pParent), m_pBoard(nullptr), m_pDeals(std::make_unique<CDealState>()) {}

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
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) DDX_Control(pDX, kDealt[i][j], m_edDealt[i][j]);
  DDX_Control(pDX, IDC_LEVEL_WARNINGS, m_lbWarnings);
  DDX_Control(pDX, IDC_DEALS_CLEARED, m_stCleared);
}

CLevelPropertyDlg::~CLevelPropertyDlg() { StopDeals(); }

BOOL CLevelPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pBoard) return TRUE;
  for (int i = 0; i < 3; ++i) SetNumber(m_edStones[i], m_pBoard->CountStones(m_pBoard->m_pLayer[i]));
  for (int i = 0; i < 3; ++i) {
    m_cbDifficulty[i].SetCurSel(m_pBoard->m_nDifficulty[i]);
    OnSelChange(i);
  }
  // Must come before the last ShowDealFigures, which reads the time back from this field.
  SetNumber(m_edTime, m_pBoard->m_nLevelTime);
  // Starts the deals' timer: they are solved between the dialog's other work,
  // never holding it up.
  ShowDealFigures();
  return TRUE;
}

void CLevelPropertyDlg::OnControlNotify(UINT nID, UINT nCode) {
  // The time's warnings follow what is typed; the deals do not depend on it.
  if (nCode == EN_CHANGE && nID == IDC_LEVELTIME) return ShowDealFigures(true);
  if (nCode == CBN_SELCHANGE) {
    for (int i = 0; i < 3; ++i)
      if (nID == kRows[i].difficulty) return OnSelChange(i);
  }
  CDialog::OnControlNotify(nID, nCode);
}

// Splits the layer's stones at the chosen difficulty and stores the choice on the board before the
// figures are refreshed, since ShowDealFigures takes the difficulties from there.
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
  // The last of the dealt fields stands for all of them: without its window there is nowhere to
  // show the figures.
  if (m_edDealt[2][2].HasWindow()) ShowDealFigures();
}

// Text without a leading number gives 0, and whatever follows the digits is ignored: "90s" gives
// 90.
int CLevelPropertyDlg::TypedTime() {
  char text[254];
  m_edTime.GetWindowText(text, sizeof text);
  // Digits beyond the int range give the largest time there is.
  return LeadingInt(text);
}

void CLevelPropertyDlg::ShowDealFigures(bool keepDeals) {
  // The layout as a level file keeps it, with the board's properties.
  CLevel& lv = m_pDeals->report.level;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 96; ++i) {
      const unsigned char c = m_pBoard->m_pLayer[k][i];
      lv.m_cells[k][i] = geo::GridCode(c);
    }
    lv.m_nDifficulty[k] = m_pBoard->m_nDifficulty[k];
  }
  // The time as typed, which the board takes only on OK.
  lv.m_nTime = m_edTime.HasWindow() ? TypedTime() : m_pBoard->m_nLevelTime;
  // The report is reused from call to call, so the last check's warnings and layer figures are
  // emptied first.
  m_pDeals->report.warnings.clear();
  for (auto& f : m_pDeals->report.layers) f = levelcheck::LayerFigures{};
  m_pDeals->report.number = m_pBoard->m_nLevel;
  m_pDeals->report.read = true;
  levelcheck::CheckLevel(*m_pBoard, m_pDeals->report);
  for (int k = 0; k < 3; ++k) {
    SetNumber(m_edDealt[k][0], m_pDeals->report.layers[k].slots);
    SetNumber(m_edDealt[k][1], m_pDeals->report.layers[k].pairs);
    SetNumber(m_edDealt[k][2], m_pDeals->report.layers[k].quads);
  }
  m_lbWarnings.ResetContent();
  if (m_pDeals->report.warnings.empty()) m_lbWarnings.AddString("none");
  for (const std::string& w : m_pDeals->report.warnings) m_lbWarnings.AddString(w.c_str());
  if (keepDeals) return;
  // Zeroing the totals also takes the seeds back to the first, as each seed is the count of deals
  // plus one.
  m_pDeals->deals = levelcheck::DealFigures{};
  ShowCleared();
  // Solving starts again, also after the timer ended with the last layout's deals.
  if (HasWindow()) SetTimer(kDealTimer, 0);
}

// Returns false at once for a layout without stones, so the timer does not run on for nothing.
bool CLevelPropertyDlg::StepDeals(int n) {
  int stones = 0;
  for (const auto& f : m_pDeals->report.layers) stones += f.slots;
  for (; n > 0 && stones > 0 && m_pDeals->deals.deals < kDeals; --n) {
    if (!m_pDeals->dealer) m_pDeals->dealer = std::make_unique<levelcheck::CDealer>(1);
    m_bDealt = true;
    // One seed a deal, so that every run of the dialog shows the same deals.
    const levelcheck::DealFigures one =
        m_pDeals->dealer->Measure(m_pDeals->report, 1, unsigned(m_pDeals->deals.deals + 1), CSolver::kDefaultBound);
    m_pDeals->deals.deals += one.deals;
    m_pDeals->deals.cleared += one.cleared;
    m_pDeals->deals.stuck += one.stuck;
    m_pDeals->deals.undecided += one.undecided;
  }
  ShowCleared();
  return stones > 0 && m_pDeals->deals.deals < kDeals;
}

// The percentage is rounded to the nearest whole by adding half the divisor: 2 of 3 gives (200 +
// 1) / 3 = 67. The branch for no deals comes first and keeps the division from a zero divisor.
void CLevelPropertyDlg::ShowCleared() {
  int stones = 0;
  for (const auto& f : m_pDeals->report.layers) stones += f.slots;
  char text[160];
  const levelcheck::DealFigures& d = m_pDeals->deals;
  if (stones == 0)
    std::snprintf(text, sizeof text, "No stones to deal.");
  else if (d.deals == 0)
    std::snprintf(text, sizeof text, "Deals cleared: solving...");
  else
    std::snprintf(text, sizeof text, "Deals cleared: %d of %d (%d%%)%s%s", d.cleared, d.deals,
                  (100 * d.cleared + d.deals / 2) / d.deals, d.undecided ? ", some undecided" : "",
                  d.deals < kDeals ? ", solving..." : "");
  m_stCleared.SetWindowText(text);
}

void CLevelPropertyDlg::OnTimer(UINT nIDEvent) {
  if (nIDEvent == kDealTimer && !StepDeals(1)) KillTimer(kDealTimer);
  CDialog::OnTimer(nIDEvent);
}

// Runs on OK, on Cancel and again from the destructor, where the window may be gone. Clearing
// m_bDealt keeps the later call from seeding a second time.
void CLevelPropertyDlg::StopDeals() {
  if (HasWindow()) KillTimer(kDealTimer);
  // The deals seeded the generator the game deals with; a fresh seed as at start.
  if (m_bDealt) std::srand(unsigned(std::time(nullptr)));
  m_bDealt = false;
}

void CLevelPropertyDlg::OnCancel() {
  StopDeals();
  CDialog::OnCancel();
}

// The difficulties are already on the board, so only the time is left to store.
void CLevelPropertyDlg::OnOK() {
  if (m_pBoard) m_pBoard->m_nLevelTime = TypedTime();
  StopDeals();
  CDialog::OnOK();
}
