/*
 * Passes trace lines on to a list box member, which holds them.
 */
#include "rules/ui/DebugDlg.h"

CDebugDlg::CDebugDlg(CWnd* pParent) : CDialog(IDD_DEBUG, pParent) { m_pRecords = &m_lbTrace.Records(); }

void CDebugDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TRACE, m_lbTrace);
}

void CDebugDlg::ResetLines() {
  m_lbTrace.ResetContent();  // also the lines kept before its window is built
}

void CDebugDlg::AddLine(const char* text) {
  m_lbTrace.AddString(text);
}

void CDebugDlg::AddCellLine(int x, int y) {
  // Stops the build if a cell line's cap outgrows the list's cap for text it formats later.
  static_assert(kCellLineCap <= CListBox::kFormattedCap);
  m_lbTrace.AddFormatted(FormatCellLine, x, y);
}
