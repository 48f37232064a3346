/*
 * Ties the IDD_ABOUTBOX template to a dialog that adds no handlers to CDialog's.
 */
#pragma once
#include "platform/ui/ui.h"
#include "res/resource.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};
