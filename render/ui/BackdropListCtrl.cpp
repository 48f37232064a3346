/*
 * Paints a report list over a tiled bitmap by way of an off-screen picture. OnPaint fills that
 * picture with tiles, has the visible rows drawn into it and copies the part to be repainted,
 * below the header, to the window. DrawItem draws one row in layers, changing the clip region as
 * it goes. SetBackdrop replaces the bitmap, its size and its palette together; while the bitmap is
 * empty, painting and erasing go to CListCtrl and DrawItem fills with the window colour instead of
 * tiles.
 */
#include "render/ui/BackdropListCtrl.h"

#include <algorithm>
#include <cstdint>

CBackdropListCtrl::CBackdropListCtrl() { SetBackdrop(IDB_BACKDROP); }

CBackdropListCtrl::~CBackdropListCtrl() {
  m_palBackdrop.DeleteObject();
  m_bmBackdrop.DeleteObject();
}

int CBackdropListCtrl::SetBackdrop(UINT nIDResource) {
  // The old tile is dropped before the load, so a failure leaves an empty bitmap, which the other
  // methods test for, and zero sizes, which stop TileFrom.
  m_bmBackdrop.DeleteObject();
  m_palBackdrop.DeleteObject();
  m_cxBackdrop = m_cyBackdrop = 0;

  DIBSECTIONINFO info;
  if (!LoadBitmapResource(nIDResource, &m_bmBackdrop, &info)) return 0;
  m_cxBackdrop = m_bmBackdrop.Width();
  m_cyBackdrop = m_bmBackdrop.Height();

  // 64-bit: a 32-bit picture's 2 to the 32 colours must not wrap.
  const std::uint64_t colors =
      info.biClrUsed ? info.biClrUsed : std::uint64_t(1) << std::min(info.biBitCount, 63);
  CDC* screen = CDC::GetScreenDC();
  // An 8-bit picture with biClrUsed 0 counts 256 colours and takes its palette from its own table;
  // a 24-bit one counts 16777216 and gets the halftone palette.
  if (colors > 256) {
    m_palBackdrop.CreateHalftonePalette(screen);
  } else {
    PALETTEENTRY entries[256];
    // The table may hold fewer entries than the header claims, so the smaller count is used; the
    // branch keeps it within the array's 256.
    const int n = int(std::min<std::size_t>(colors, info.colors.size()));
    for (int i = 0; i < n; ++i) entries[i] = info.colors[std::size_t(i)];
    m_palBackdrop.CreatePalette(entries, n);
  }
  return 1;
}

BOOL CBackdropListCtrl::PreCreateWindow(CREATESTRUCT& cs) {
  // Whatever view was asked for, this control draws report rows itself.
  cs.style &= ~(LVS_SMALLICON | LVS_SHOWSELALWAYS);
  cs.style |= LVS_REPORT | LVS_EDITLABELS | LVS_OWNERDRAWFIXED;
  return CListCtrl::PreCreateWindow(cs);
}

BOOL CBackdropListCtrl::OnEraseBkgnd(CDC* pDC) {
  if (!m_bmBackdrop.IsEmpty()) return TRUE;  // OnPaint covers everything below the header
  return CListCtrl::OnEraseBkgnd(pDC);
}

bool CBackdropListCtrl::HasPaletteDevice(CDC* pDC) const {
  return (pDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) && !m_palBackdrop.IsEmpty();
}

void CBackdropListCtrl::TileFrom(CDC* pDC, CPoint origin) {
  // A zero step would keep the loops below from ending.
  if (m_cxBackdrop <= 0 || m_cyBackdrop <= 0) return;
  CRect client;
  GetClientRect(&client);
  CDC tileDC;
  tileDC.CreateCompatibleDC(pDC);
  CBitmap* old = tileDC.SelectObject(&m_bmBackdrop);
  // The origin may lie above or left of the client area when the list is scrolled; the target
  // clips the tiles that stick out.
  for (int x = origin.x; x < client.right; x += m_cxBackdrop)
    for (int y = origin.y; y < client.bottom; y += m_cyBackdrop)
      pDC->BitBlt(x, y, m_cxBackdrop, m_cyBackdrop, &tileDC, 0, 0, SRCCOPY);
  tileDC.SelectObject(old);
}

void CBackdropListCtrl::OnPaint() {
  if (m_bmBackdrop.IsEmpty()) {
    CListCtrl::OnPaint();
    return;
  }
  CPaintDC dc(this);
  if (!dc.HasDC()) return;
  CRect client, header;
  GetClientRect(&client);
  if (CWnd* h = GetHeaderCtrl()) h->GetWindowRect(&header);

  // The header is a window of its own: never paint over it.
  CRect clip;
  dc.GetClipBox(&clip);
  // Just the height of the header's screen rectangle is used, so it needs no conversion to client
  // coordinates.
  if (header.Height() > clip.top) clip.top = header.Height();

  CDC memDC;
  memDC.CreateCompatibleDC(&dc);
  // Kept from paint to paint: the tiles below cover all of it each time, and a
  // picture of this size made and freed on every score change costs its fresh
  // pages and, freed, a flush of every processor's address cache.
  if (m_bmPaint.Width() != client.Width() || m_bmPaint.Height() != client.Height())
    m_bmPaint.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
  CBitmap* oldBitmap = memDC.SelectObject(&m_bmPaint);
  CFont* oldFont = memDC.SelectObject(GetStockFont(DEFAULT_GUI_FONT));
  CPalette* oldPalette = nullptr;
  // Both contexts get the same palette, so that the final copy keeps the colours of the off-screen
  // picture.
  if (HasPaletteDevice(&dc)) {
    dc.SelectPalette(&m_palBackdrop, false);
    dc.RealizePalette();
    oldPalette = memDC.SelectPalette(&m_palBackdrop, false);
  }

  // Tiles go down before the rows, and cover the picture left from the previous paint even where
  // the list has no rows.
  TileFrom(&memDC, CPoint{client.left, client.top});
  DrawVisibleItems(&memDC);

  if (!clip.IsRectEmpty())
    dc.BitBlt(clip.left, clip.top, clip.Width(), clip.Height(), &memDC, clip.left, clip.top, SRCCOPY);
  if (oldPalette) memDC.SelectPalette(oldPalette, false);
  memDC.SelectObject(oldFont);
  // m_bmPaint outlives memDC, so it is released here, ready to be selected again by the next
  // paint.
  memDC.SelectObject(oldBitmap);
}

void CBackdropListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* pDC = lpDrawItemStruct->hDC;
  const int nItem = int(lpDrawItemStruct->itemID);
  // Clip region, colours and background mode all change below; the RestoreDC at the end puts them
  // back for the next row.
  const int saved = pDC->SaveDC();

  LVITEM lvi;
  lvi.mask = LVIF_IMAGE | LVIF_STATE;
  lvi.iItem = nItem;
  lvi.stateMask = 0xFFFF;
  GetItem(&lvi);

  // A drop target is highlighted whether or not the list has the focus; a selected row needs the
  // focus or the style bit.
  const bool bHighlight =
      (lvi.state & LVIS_DROPHILITED) ||
      ((lvi.state & LVIS_SELECTED) && (HasFocus() || (GetStyle() & LVS_SHOWSELALWAYS)));

  CRect rcBounds, rcLabel, rcIcon, rcClient;
  GetItemRect(nItem, &rcBounds, LVIR_BOUNDS);
  GetItemRect(nItem, &rcLabel, LVIR_LABEL);
  GetItemRect(nItem, &rcIcon, LVIR_ICON);
  GetClientRect(&rcClient);
  CRect rcCol = rcBounds;
  const std::string sLabel = GetItemText(nItem, 0);
  const int offset = GetTextExtent(pDC, " ", 1).cx * 2;

  CRect rcHighlight;
  switch (m_nHighlight) {
    case HighlightLabel: {
      // The highlight hugs the text: with a 60-pixel text and an offset of 8 it ends 68 pixels
      // from the label's left, or at the label's right edge if that comes first.
      const int nExt = GetTextExtent(pDC, sLabel.c_str(), -1).cx + offset;
      rcHighlight = rcLabel;
      if (rcLabel.left + nExt < rcLabel.right) rcHighlight.right = rcLabel.left + nExt;
      break;
    }
    case HighlightAllColumns:
      rcHighlight = rcBounds;
      rcHighlight.left = rcLabel.left;
      break;
    case HighlightToEdge:
      rcHighlight = rcBounds;
      rcHighlight.left = rcLabel.left;
      rcHighlight.right = rcClient.right;
      break;
    default:
      rcHighlight = rcLabel;
      break;
  }

  const bool bBackdrop = !m_bmBackdrop.IsEmpty();
  CRgn rgn;
  if (bBackdrop) {
    // This row's strip to the right edge; the last row also takes the rest below it.
    CRect rcClip{lpDrawItemStruct->rcItem.left, lpDrawItemStruct->rcItem.top, rcClient.right,
                 lpDrawItemStruct->rcItem.bottom};
    if (nItem == GetItemCount() - 1) rcClip.bottom = rcClient.bottom;
    rgn.CreateRectRgnIndirect(&rcClip);
    pDC->SelectClipRgn(&rgn);
    // Anchored at row 0, so the pattern scrolls with the rows.
    CRect rcRow0;
    GetItemRect(0, &rcRow0, LVIR_BOUNDS);
    // The whole pattern is laid from row 0 each time and the clip region keeps this row's strip of
    // it, so neighbouring rows join without a seam.
    TileFrom(pDC, CPoint{rcRow0.left, rcRow0.top});
  }

  if (bHighlight) {
    pDC->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    pDC->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
    CBrush brush(GetSysColor(COLOR_HIGHLIGHT));
    pDC->FillRect(&rcHighlight, &brush);
  } else if (!bBackdrop) {
    CBrush brush(GetSysColor(COLOR_WINDOW));
    pDC->FillRect(&rcHighlight, &brush);
  }

  // The label is drawn with DT_NOCLIP, so this region is what keeps it and the images inside the
  // first column.
  rcCol.right = rcCol.left + GetColumnWidth(0);
  rgn.CreateRectRgnIndirect(&rcCol);
  pDC->SelectClipRgn(&rgn);

  if (lvi.state & LVIS_STATEIMAGEMASK) {
    // The state image number is one-based in bits 12 to 15, with 0 for none: 0x2000 gives 2, so
    // picture 1 of the list.
    const int nImage = int((lvi.state & LVIS_STATEIMAGEMASK) >> 12) - 1;
    if (CImageList* pState = GetImageList(LVSIL_STATE))
      pState->Draw(pDC, nImage, CPoint{rcCol.left, rcCol.top}, ILD_TRANSPARENT);
  }
  if (CImageList* pSmall = GetImageList(LVSIL_SMALL)) {
    // Overlay bits have the same position in the item state and in the draw flags, so they pass
    // through unshifted.
    UINT nOvlmask = lvi.state & LVIS_OVERLAYMASK;
    if (bHighlight) nOvlmask |= ILD_BLEND50;
    pSmall->Draw(pDC, lvi.iImage, CPoint{rcIcon.left, rcIcon.top}, ILD_TRANSPARENT | nOvlmask);
  }

  rcLabel.left += offset / 2;
  rcLabel.right -= offset;
  pDC->SetBkMode(TRANSPARENT);
  DrawText(pDC, sLabel.c_str(), -1, &rcLabel,
           DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER | DT_END_ELLIPSIS);

  // Here the highlight ends with the label, so the other columns return to window colours; in the
  // wider modes their text lies on the highlight and keeps its colour.
  if (m_nHighlight == HighlightLabel) {
    pDC->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    pDC->SetBkColor(GetSysColor(COLOR_WINDOW));
  }

  // A highlight running to the window's edge can pass the last column; the clip must reach as far,
  // or the focus rectangle would lose its right side.
  if (rcHighlight.right > rcBounds.right) rcBounds.right = rcHighlight.right;
  rgn.CreateRectRgnIndirect(&rcBounds);
  pDC->SelectClipRgn(&rgn);

  LVCOLUMN lvc;
  lvc.mask = LVCF_FMT | LVCF_WIDTH;
  // Column 0 is done already, and each further column starts where the one before ended. GetColumn
  // failing past the last column ends the loop.
  for (int nColumn = 1; GetColumn(nColumn, &lvc); ++nColumn) {
    rcCol.left = rcCol.right;
    rcCol.right += lvc.cx;
    if (!bBackdrop && m_nHighlight == HighlightLabel) {
      CBrush brush(GetSysColor(COLOR_WINDOW));
      pDC->FillRect(&rcCol, &brush);
    }
    const std::string sText = GetItemText(nItem, nColumn);
    if (sText.empty()) continue;
    UINT nJustify = DT_LEFT;
    switch (lvc.fmt & LVCFMT_JUSTIFYMASK) {
      case LVCFMT_RIGHT: nJustify = DT_RIGHT; break;
      case LVCFMT_CENTER: nJustify = DT_CENTER; break;
      default: break;
    }
    rcLabel = rcCol;
    rcLabel.left += offset;
    rcLabel.right -= offset;
    DrawText(pDC, sText.c_str(), -1, &rcLabel,
             nJustify | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
  }

  // Drawn last, so that no column fill or text covers it.
  if ((lvi.state & LVIS_FOCUSED) && HasFocus()) DrawFocusRect(pDC, &rcHighlight);
  pDC->RestoreDC(saved);
}

BOOL CBackdropListCtrl::OnNotify(WPARAM, NMHDR* pNMHDR, LRESULT*) {
  if (pNMHDR && (pNMHDR->code == HDN_ITEMCHANGINGA || pNMHDR->code == HDN_ITEMCHANGINGW) &&
      !m_bmBackdrop.IsEmpty()) {
    // The rows right of the dragged divider move; repaint them over their tiles.
    CRect rc;
    GetClientRect(&rc);
    // The divider's place is taken from the mouse position, which is in screen coordinates and
    // must be converted before it can bound the client rectangle.
    CPoint pt = GetMessagePos();
    ScreenToClient(&pt);
    rc.left = pt.x;
    InvalidateRect(&rc, TRUE);
  }
  return TRUE;  // the base list never sees a header notification
}

BOOL CBackdropListCtrl::OnQueryNewPalette() {
  if (HasWindow() && HasPaletteDevice(CDC::GetScreenDC())) {
    CClientDC dc(this);
    CPalette* old = dc.SelectPalette(&m_palBackdrop, false);
    // RealizePalette returns how many entries were mapped anew; a repaint is needed just when that
    // is not 0.
    const UINT changed = dc.RealizePalette();
    dc.SelectPalette(old, false);
    if (changed) Invalidate(TRUE);
    return BOOL(changed);
  }
  return CListCtrl::OnQueryNewPalette();
}

void CBackdropListCtrl::OnPaletteChanged(CWnd* pFocusWnd) {
  CListCtrl::OnPaletteChanged(pFocusWnd);
  // Answering a change this window caused itself would realize the palette again and could set off
  // an endless round of messages.
  if (pFocusWnd != this) OnQueryNewPalette();
}
