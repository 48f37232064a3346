// The hidden "Debug" window: the trace list of the connection search.
#pragma once
#include "platform/ui/ui.h"
#include "res/resource.h"
#include "rules/seams.h"

class CDebugDlg : public CDialog, public CTraceList {
 public:
  explicit CDebugDlg(CWnd* pParent = nullptr);

  void ResetLines() override;
  void AddLine(const char* text) override;
  // Formatted by the list when it is shown: the search traces every cell it tries.
  void AddCellLine(int x, int y) override;

  CListBox m_lbTrace;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
