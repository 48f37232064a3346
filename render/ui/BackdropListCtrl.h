// A report list that draws every row itself over a tiled picture.
#pragma once
#include "platform/ui/ui.h"
#include "res/resource.h"

class CBackdropListCtrl : public CListCtrl {
 public:
  // How much of a selected row the highlight covers.
  enum { HighlightLabel = 0, HighlightAllColumns = 1, HighlightToEdge = 2 };

  // Loads the high-score tile (bitmap 138); creates no window.
  CBackdropListCtrl();
  ~CBackdropListCtrl() override;

  // Replaces the tile and its palette; 0 when the resource cannot be loaded,
  // which leaves a plain owner-drawn list.
  int SetBackdrop(UINT nIDResource);

  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnNotify(WPARAM wParam, NMHDR* pNMHDR, LRESULT* pResult) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  BOOL OnEraseBkgnd(CDC* pDC) override;
  BOOL OnQueryNewPalette() override;
  void OnPaletteChanged(CWnd* pFocusWnd) override;
  void OnPaint() override;

  CPalette m_palBackdrop;
  CBitmap m_bmBackdrop;
  int m_cxBackdrop = 0;
  int m_cyBackdrop = 0;
  int m_nHighlight = HighlightToEdge;

 private:
  // Copies of the tile from origin to the right and bottom of the client area.
  void TileFrom(CDC* pDC, CPoint origin);
  bool HasPaletteDevice(CDC* pDC) const;
  // The picture a paint draws the rows into before they go to the window.
  CBitmap m_bmPaint;
};
