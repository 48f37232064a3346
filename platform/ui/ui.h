// Windows, dialogs, controls, menus, timers, message boxes, file and folder
// choosers and the working directory. The game's classes derive from these;
// the implementation runs on Qt, but nothing here needs a Qt header.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/raster.h"
#include "platform/base/line_records.h"
#include "platform/base/templates.h"

class QWidget;

using BOOL = int;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
using INT_PTR = long;
using LPCTSTR = const char*;
using WPARAM = unsigned long;
using LRESULT = long;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
// Mouse key flags of OnLButtonDown.
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
// Virtual keys the game reads, plus the dialog keys.
constexpr UINT VK_RETURN = 13;
constexpr UINT VK_SHIFT = 16;
constexpr UINT VK_CONTROL = 17;
constexpr UINT VK_ESCAPE = 27;
constexpr UINT VK_ADD = 107;       // numeric pad + only
constexpr UINT VK_SUBTRACT = 109;  // numeric pad - only
constexpr UINT VK_OEM_PLUS = 187;  // main keyboard + / =
constexpr UINT VK_OEM_MINUS = 189;
// System commands.
constexpr UINT SC_CLOSE = 0xF060;
// Menu flags.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
// Message box.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNOCANCEL = 0x0003;  // shown as Save, Discard and Cancel
constexpr UINT MB_YESNO = 0x0004;  // answers IDYES or IDNO
// OnSize types.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
// Combo box notification.
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT EN_CHANGE = 0x300;  // the text of an edit field was typed
// List view.
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(int i) { return UINT(i) << 12; }
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
// Header notifications: a column is about to change (its divider is dragged).
constexpr int HDN_ITEMCHANGINGA = -300;
constexpr int HDN_ITEMCHANGINGW = -320;
// Owner drawing.
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
// Image list drawing.
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_OVERLAYMASK = 0x0F00;
// DrawText formats.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
// Stock objects.
constexpr int DEFAULT_GUI_FONT = 17;
// File dialog flags.
constexpr DWORD OFN_HIDEREADONLY = 0x0004;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x0002;
// System metrics and colours.
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;

// An image resource (icon 128, bitmap 138) as BMP bytes; see AfxRegisterImage.
struct CImageResource {
  UINT id;
  const void* data;
  std::size_t size;
};
using HICON = const CImageResource*;

class CWnd;
class CDialog;
class CMenu;

// What a window is to be created with; PreCreateWindow may change it.
struct CREATESTRUCT {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  CWnd* pParent = nullptr;
  UINT nID = 0;
};

// The head of every notification a control sends its owner.
struct NMHDR {
  CWnd* hwndFrom = nullptr;
  UINT idFrom = 0;
  int code = 0;
};

// One row to draw, as an owner-drawn list hands it to DrawItem.
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  CWnd* hwndItem = nullptr;
  CDC* hDC = nullptr;
  CRect rcItem;
  unsigned long itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// A row's image and state bits (mask: LVIF_IMAGE, LVIF_STATE).
struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  int iImage = 0;
};

// A column's format and width (mask: LVCF_FMT, LVCF_WIDTH).
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
};

// ---------------------------------------------------------------------------
// Windows

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Message handlers; the defaults do what the window system would do.
  virtual void OnPaint();                       // default: draws nothing, validates
  virtual BOOL OnEraseBkgnd(CDC* pDC);          // default: fills the surface with the window colour
  virtual void OnLButtonDown(UINT nFlags, CPoint point);  // client pixels
  virtual void OnMouseMove(UINT nFlags, CPoint point);    // client pixels, with or without a button
  virtual void OnMouseLeave();                            // the pointer left the window
  virtual void OnContextMenu(CWnd* pWnd, CPoint point);   // screen pixels; right click, menu key
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);  // virtual-key codes
  virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  virtual void OnMove(int x, int y);            // new client origin on the screen
  virtual void OnTimer(UINT nIDEvent);
  virtual void OnClose();                       // default: hides the window
  virtual void OnSysCommand(UINT nID, long lParam);  // default: SC_CLOSE runs OnClose
  virtual void OnCommand(UINT nID);             // menu commands and other buttons
  virtual void OnControlNotify(UINT nID, UINT nCode);  // e.g. CBN_SELCHANGE from a combo box, EN_CHANGE from an edit field
  // A notification of a child (a list's header): TRUE when handled, with *pResult the answer.
  virtual BOOL OnNotify(WPARAM wParam, NMHDR* pNMHDR, LRESULT* pResult);
  // The window may realise its palette; returns how many colours changed.
  virtual BOOL OnQueryNewPalette();
  // pFocusWnd realised a palette that changed the system's.
  virtual void OnPaletteChanged(CWnd* pFocusWnd);
  // Before a window of this object is created; FALSE stops the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // A control of a dialog has just been bound to this object.
  virtual void PreSubclassWindow();
  // The window lost the keyboard (another window became active); pNewWnd is null
  // when the new one is not ours.
  virtual void OnKillFocus(CWnd* pNewWnd);
  // The program as a whole gained (TRUE) or lost the keyboard to another
  // program; every top-level window hears it. Our own menus and dialogs do not count.
  virtual void OnActivateApp(BOOL bActive);
  // The window was minimised (SIZE_MINIMIZED) or shown again (SIZE_RESTORED).
  virtual void OnSize(UINT nType, int cx, int cy);

  // True while a window exists behind this object.
  bool HasWindow() const;
  // Places the outer frame at (x, y) with outer size w x h.
  void SetWindowPos(const CWnd* pInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint = TRUE);
  // Outer frame in screen pixels.
  void GetWindowRect(CRect* pRect) const;
  // The usable area (without panels and docks) of the screen the window is on.
  void GetWorkArea(CRect* pRect) const;
  // Client area, origin (0, 0). A list's client area is inside its frame and
  // scroll bars and starts with the header.
  void GetClientRect(CRect* pRect) const;
  // The window style: template style of a control (WS_*, LVS_*).
  DWORD GetStyle() const;
  // Whether this window has the keyboard focus.
  BOOL HasFocus() const;
  // Bounding box of what is invalid; FALSE when nothing is.
  BOOL GetUpdateRect(CRect* pRect) const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  // Adds pRect (null: the whole client area) to what the next OnPaint redraws;
  // its paint context is limited to that, and only that reaches the screen.
  void InvalidateRect(const CRect* pRect, BOOL bErase = TRUE);
  void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
  // Starts or restarts timer nID; OnTimer(nID) then arrives every nElapse ms.
  UINT SetTimer(UINT nIDEvent, UINT nElapse, void* unused = nullptr);
  BOOL KillTimer(UINT nIDEvent);
  void ClientToScreen(CPoint* pPoint) const;
  void ScreenToClient(CPoint* pPoint) const;
  // The control nID of this dialog, or null.
  CWnd* GetDlgItem(UINT nID) const;
  void SetWindowText(const char* text);
  // Copies at most nMaxCount - 1 bytes and a NUL; returns the length copied.
  int GetWindowText(char* buf, int nMaxCount) const;
  std::string GetWindowText() const;
  // Returns whether the window was disabled before.
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  void SetIcon(HICON hIcon, BOOL bBigIcon);
  // The window's system menu, or null when it has none (no caption).
  CMenu* GetSystemMenu(BOOL bRevert);
  // The window manager's interactive move, as a press on the caption starts it;
  // it begins with the pointer's first motion while the left button is held.
  void StartWindowMove();
  // How often StartWindowMove was asked for (tests).
  int GetWindowMoveRequests() const;
  // How often such a move really began: the pointer moved with the button held (tests).
  int GetWindowMovesStarted() const;
  // Closes the window for good; the object stays.
  void DestroyWindow();
  // A hidden window is built and readied (styles, layout, fonts) in the idle
  // time after the program's first paint, so that its first show is quick.
  void PrepareAfterFirstPaint();

  // The pixel surface of a window that paints itself (client size).
  CBitmap* GetSurface();

  // The Qt widget, for tests and Qt-based controls.
  QWidget* GetSafeWidget() const;
  // Binds this object to an existing widget (control binding).
  void Attach(QWidget* w);
  // Attach, then PreSubclassWindow: how a dialog binds its controls.
  void SubclassWindow(QWidget* w);

  struct Impl;
  Impl* GetImpl() const { return m_pImpl.get(); }

 private:
  std::unique_ptr<Impl> m_pImpl;
};

// The context OnPaint draws with; opening it validates the window.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  // False when the window has no surface to paint (no window, or zero size).
  bool HasDC() const { return m_bHasDC; }

 private:
  CWnd* m_pWnd;
  bool m_bHasDC = false;
};

// A context of the client area outside OnPaint; shows what it drew when it goes.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 private:
  CWnd* m_pWnd;
};

// ---------------------------------------------------------------------------
// Controls (bound to a dialog's controls by DDX_Control)

class CStatic : public CWnd {};
class CButton : public CWnd {};

class CEdit : public CWnd {
 public:
  // Longest text the user can type, in bytes of its UTF-8 form, never half a
  // character; 0 means no limit.
  void SetLimitText(UINT nMax);
};

class CListBox : public CWnd {
 public:
  // Appends (unsorted list) and returns the index.
  int AddString(const char* text);
  // The same for a text of len chars (no NUL among them) that the caller already measured.
  int AddString(const char* text, std::size_t len);
  // Appends the line format(line, a, b) writes (its length returned, at most
  // kFormattedCap chars with the NUL). A hidden list keeps the call and makes
  // the line only when it is shown or read.
  static constexpr int kFormattedCap = CLineRecords::kFormattedCap;
  using LineFormat = CLineRecords::LineFormat;
  int AddFormatted(LineFormat format, int a, int b);
  void ResetContent();
  int GetCount() const;
  std::string GetText(int index) const;

  ~CListBox() override;
  // While the list is hidden (Keeping()), lines and resets may go here with no
  // call at all; any other use of the box, or showing it, hands them over first.
  CLineRecords& Records() { return m_records; }
  // Hands over what the records hold, in order.
  void TakeRecords() const;

 private:
  mutable CLineRecords m_records;
};

class CComboBox : public CWnd {
 public:
  int AddString(const char* text);
  // Selects item index; -1 or out of range selects nothing. Sends no notification.
  int SetCurSel(int index);
  // The selected index, -1 for none.
  int GetCurSel() const;
  int GetCount() const;
};

// Pictures of one size in a strip, drawn with their transparent pixels left out.
class CImageList {
 public:
  CImageList();
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // Cuts the bitmap into cx-wide pictures; pixels of crMask are transparent.
  // Returns the index of the first one, or -1.
  int Add(CBitmap* pbmImage, COLORREF crMask);
  int GetImageCount() const;
  CSize GetImageSize() const { return CSize{m_cx, m_cy}; }
  // ILD_TRANSPARENT is how every picture draws here; ILD_BLEND50 mixes it half
  // with the highlight colour. No picture serves as an overlay: the game sets none.
  BOOL Draw(CDC* pDC, int nImage, CPoint pt, UINT nStyle);

 private:
  void DrawOne(CDC* pDC, int nImage, CPoint pt, bool blend);
  int m_cx = 0, m_cy = 0;
  struct Picture;
  std::vector<std::unique_ptr<Picture>> m_images;
};

// A list view in report mode. Owner-drawn (LVS_OWNERDRAWFIXED): the platform
// erases with OnEraseBkgnd and paints with OnPaint, whose default hands every
// visible row to DrawItem.
class CListCtrl : public CWnd {
 public:
  CListCtrl();
  ~CListCtrl() override;

  // Makes a list of its own inside pParent (style: WS_*, LVS_*), after PreCreateWindow.
  BOOL Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID);
  void PreSubclassWindow() override;
  void OnPaint() override;
  // Draws one row of an owner-drawn list; the default draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // Hands every row from the top one down to the client's bottom to DrawItem,
  // drawing into pDC.
  void DrawVisibleItems(CDC* pDC);

  int InsertColumn(int nCol, const char* heading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
  // Format and width of column nCol; FALSE past the last column.
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
  BOOL SetColumnWidth(int nCol, int cx);
  // Inserts a row before nItem (appends past the end); returns its index.
  int InsertItem(int nItem, const char* text, int nImage = 0);
  BOOL SetItemText(int nItem, int nSubItem, const char* text);
  std::string GetItemText(int nItem, int nSubItem) const;
  // Sets the state bits of mask to those of state: LVIS_SELECTED, LVIS_FOCUSED,
  // LVIS_DROPHILITED, the overlay and the state-image fields.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  UINT GetItemState(int nItem, UINT nMask) const;
  // The row's image and state as pItem->mask asks (iItem names the row).
  BOOL GetItem(LVITEM* pItem) const;
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetColumnCount() const;
  std::string GetColumnText(int nCol) const;
  int GetColumnWidth(int nCol) const;
  int GetColumnFormat(int nCol) const;
  // First row shown at the top.
  int GetTopIndex() const;
  // Scrolls by pixels; vertically in whole rows.
  BOOL Scroll(CSize size);
  // Row rectangle in client pixels; it moves with scrolling. LVIR_ICON is the
  // small image's place after the state image, LVIR_LABEL the rest of column 0.
  BOOL GetItemRect(int nItem, CRect* pRect, int nCode) const;
  // The header control; its window rectangle gives the header's height.
  CWnd* GetHeaderCtrl() const;
  // Sets the image list of a kind (LVSIL_SMALL, LVSIL_STATE); returns the old one.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;

 private:
  void HookOwnerDraw();
  CImageList* m_pImageList[3] = {};
  std::unique_ptr<CWnd> m_pHeader;
};

// ---------------------------------------------------------------------------
// Dialogs

class CDataExchange {
 public:
  CDialog* m_pDlgWnd = nullptr;
  BOOL m_bSaveAndValidate = FALSE;
};

// Binds control object ctrl to control nID of the dialog.
void DDX_Control(CDataExchange* pDX, UINT nID, CWnd& ctrl);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally (through the modal hook); IDOK, IDCANCEL or EndDialog's value.
  virtual INT_PTR DoModal();
  // Makes a modeless window, hidden unless the template is visible. No parent: the
  // application's main window owns it.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParent = nullptr);
  // Ends a modal run with nResult; hides a modeless dialog.
  void EndDialog(int nResult);

  // Runs DoDataExchange; returns TRUE to put the focus on the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void OnOK();      // button 1 and Enter: EndDialog(IDOK)
  virtual void OnCancel();  // button 2, Escape and the close box: EndDialog(IDCANCEL)
  // Enter or Escape pressed, before they answer the dialog; true: taken, not answered.
  virtual bool OnAnswerKey(UINT nChar);
  void OnClose() override;  // runs OnCancel

  // Dialog units to pixels with the fixed base units 6 x 13.
  static void MapDialogRect(CRect* pRect);
  UINT GetTemplateId() const { return m_nIDTemplate; }
  // Builds the dialog as DoModal does, draws it once off screen and destroys
  // it, never shown: a first real run then loads no style image, font or glyph.
  void DrawOffScreen();
  // Builds the dialog's window from its template now, hidden, with its native
  // window, so that the next DoModal takes it as it would build it; that run
  // still calls OnInitDialog, and its end destroys the window as always.
  void BuildAhead();
  // The same in the idle time after the first paint, unless this is gone by then.
  void BuildAheadAfterFirstPaint();
  bool WantsBuildAhead() const { return m_bBuildAhead; }
  // The next DoModal leaves its window hidden, not destroyed: it goes with this
  // object, which its owner may let go once the repaints the end posted are done.
  void KeepWindowAfterModal() { m_bKeepWindow = true; }

 private:
  friend struct CWnd::Impl;
  // The widget that owns a window of this dialog made now: the parent's, else the main window's.
  QWidget* OwnerFor(CWnd* pParent) const;
  bool CreateFromTemplate(UINT nIDTemplate, QWidget* owner, bool modal);
  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;
  int m_nModalResult = -1;
  bool m_bEnded = false;
  bool m_bBuiltAhead = false;
  bool m_bBuildAhead = false;
  bool m_bKeepWindow = false;
  void* m_pLoop = nullptr;
};

// ---------------------------------------------------------------------------
// Menus

class CMenu {
 public:
  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  // Builds the menu bar of the menu resource nID.
  BOOL LoadMenu(UINT nID);
  BOOL DestroyMenu();
  // The popup at position nPos, or null.
  CMenu* GetSubMenu(int nPos) const;
  // MF_STRING item nID with text, MF_SEPARATOR, or MF_POPUP (nID is then ignored).
  BOOL AppendMenu(UINT nFlags, UINT nID = 0, const char* text = nullptr);
  // Previous check state, or (UINT)-1 when no item has that id. MF_BYCOMMAND searches popups.
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  // Previous enable state (MF_ENABLED/MF_GRAYED/MF_DISABLED), or (UINT)-1.
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  // MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP bits, or (UINT)-1.
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuItemCount() const;
  // Command id at nPos; 0 for a separator, (UINT)-1 for a popup or off the end.
  UINT GetMenuItemID(int nPos) const;
  // Item text with its & marks.
  std::string GetMenuString(UINT nIDItem, UINT nFlags) const;
  // Shows the menu at the screen point; the chosen command goes to pWnd->OnCommand.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd);
  // Builds the popup TrackPopupMenu would show for pWnd and draws it once off
  // screen, never shown: the first real one then shapes no text or glyph first.
  // Over a window the popup is kept, hidden, and each show of a menu with the
  // same items takes it with that menu's states instead of building another.
  void DrawOffScreen(CWnd* pWnd) const;
  // Popup nPos of menu resource nIDResource, drawn so over pWnd in the idle time
  // after the first paint, unless pWnd's window is gone by then; states, when
  // given, sets its items' states first, as the show that follows will.
  static void DrawOffScreenAfterFirstPaint(UINT nIDResource, int nPos, CWnd* pWnd,
                                           std::function<void(CMenu&)> states = {});

  struct Item;

 private:
  Item* Find(UINT nID, UINT nFlags) const;
  std::vector<std::unique_ptr<Item>> m_items;
};

// ---------------------------------------------------------------------------
// Work for the idle time after the program's first paint (the next idle time,
// once that has passed), each piece a queued call of its own.
void AfterFirstPaint(std::function<void()> work);
// Work for the idle time after the repaints already asked for: it waits
// behind them (they come at a low priority), then runs as a queued call.
void AfterRepaints(std::function<void()> work);

// ---------------------------------------------------------------------------
// Modal runs. Every modal run passes through one hook; tests install a script
// that answers for the user. Without one, the real modal runs.

enum class ModalKind { Dialog, MessageBox, PopupMenu, FileOpen, FileSave, Folder };

class CFolderChooser;

struct CModalRun {
  explicit CModalRun(ModalKind k) : kind(k) {}
  ModalKind kind;
  CWnd* pWnd = nullptr;          // the dialog being run, or the menu's owner
  std::string text;              // message box text
  UINT type = 0;                 // message box buttons: MB_OK or MB_YESNOCANCEL
  CMenu* pMenu = nullptr;        // popup being tracked
  std::string title;             // chooser title
  std::string startDir;          // where a chooser opens (a folder chooser: its first selection)
  std::string path;              // the answer of a chooser
  CFolderChooser* pChooser = nullptr;  // the open folder chooser, for the script to click in
};

// Answer that runs the real modal (a dialog: its own event loop, e.g. for typed keys).
constexpr int kModalRunReal = -1000;

// The script answers: dialog IDOK/IDCANCEL (runs OnOK/OnCancel unless it ended the
// dialog itself) or kModalRunReal; menu a command id or 0; chooser IDOK with
// run.path set, or IDCANCEL; message box anything. A folder chooser takes IDOK with
// run.path set as a click on that folder and then on OK, with run.path empty as OK
// on what is selected; OK does nothing while the chooser has it disabled.
using ModalHook = std::function<int(CModalRun&)>;
// Installs the hook (empty: the real modal); returns the one before.
ModalHook SetModalHook(ModalHook hook);

// Modal box with the application's name as caption. Without a window system
// the text goes to standard error. MB_OK: IDOK. MB_YESNO: IDYES or IDNO (No
// when it could not ask). MB_YESNOCANCEL: IDYES, IDNO or IDCANCEL, and
// IDCANCEL whenever the box could not ask.
int AfxMessageBox(const char* text, UINT nType = MB_OK);

// Open or save file chooser. Filter as "Name (*.x)|*.x|All Files (*.*)|*.*||".
class CFileDialog {
 public:
  CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
              const char* lpszFileName = nullptr, DWORD dwFlags = OFN_HIDEREADONLY,
              const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
  // The folder the chooser opens in; none, or one that is no folder: the working directory.
  void SetInitialDir(const char* dir) { m_initialDir = dir ? dir : ""; }
  // IDOK with a chosen file, else IDCANCEL.
  INT_PTR DoModal();
  // The chosen file as an absolute path (the default extension added on save).
  std::string GetPathName() const { return m_path; }

 private:
  bool m_bOpen;
  std::string m_defExt, m_fileName, m_filter, m_path, m_initialDir;
  DWORD m_flags;
};

// ---------------------------------------------------------------------------
// Folder chooser: a tree of the machine's folders. A callback hears when the
// chooser comes up and when the selection changes, and may select a folder,
// set the status line and enable or disable OK.

constexpr int MAX_PATH = 260;  // path buffers of the chooser, NUL included
// Chooser flags.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;  // OK only while the selection has a path
constexpr UINT BIF_STATUSTEXT = 0x0004;        // a status line under the tree
// Chooser events.
constexpr UINT BFFM_INITIALIZED = 1;  // the chooser is up; no item
constexpr UINT BFFM_SELCHANGED = 2;   // the selection changed; the item is the new one

// A folder of the chooser. An item without a file-system path (nothing
// selected, a folder that went away) has an empty path.
struct CFolderItem {
  std::string path;
};

// The open chooser, as its callback and a test script see it.
class CFolderChooser {
 public:
  virtual ~CFolderChooser() = default;
  // Selects and shows the folder; a path that is no folder changes nothing.
  virtual void SetSelection(const char* path) = 0;
  virtual void SetStatusText(const char* text) = 0;
  virtual void EnableOK(BOOL bEnable) = 0;
  // What the user sees.
  virtual std::string GetSelection() const = 0;  // empty: no folder with a path
  virtual std::string GetStatusText() const = 0;
  virtual bool HasStatusLine() const = 0;
  virtual BOOL IsOKEnabled() const = 0;
  // As the user clicks: a folder, or (null, or a path that is no folder) nothing.
  virtual void ClickFolder(const char* path) = 0;
};

// Returns 0. item is null for BFFM_INITIALIZED.
using BrowseCallbackProc = int (*)(CFolderChooser* pChooser, UINT nEvent,
                                   const CFolderItem* pItem, long lUserData);

struct CBrowseInfo {
  CWnd* pOwner = nullptr;  // none: the main window stays usable behind the chooser
  const char* lpszTitle = nullptr;
  UINT ulFlags = 0;
  BrowseCallbackProc lpfn = nullptr;
  long lParam = 0;  // passed to the callback
};

// Runs the chooser (through the modal hook). The confirmed folder, or null when
// it was cancelled or cannot be shown at all.
std::unique_ptr<CFolderItem> SHBrowseForFolder(const CBrowseInfo& bi);
// Copies the item's absolute path into a buffer of MAX_PATH bytes. FALSE (buffer
// emptied) when the item has no path or the path does not fit.
BOOL SHGetPathFromIDList(const CFolderItem* pItem, char* pszPath);

// The working directory, as the C library sees it. Returns the length, or the
// size needed (with the NUL) when cap is too small, or 0 on failure.
DWORD GetCurrentDirectory(DWORD cap, char* buf);
BOOL SetCurrentDirectory(const char* path);

// Reads the working directory now and sets it back when it goes, whatever a
// chooser in between did to it. One that cannot be read is left as it is.
class CKeepWorkingDirectory {
 public:
  CKeepWorkingDirectory();
  ~CKeepWorkingDirectory();
  CKeepWorkingDirectory(const CKeepWorkingDirectory&) = delete;
  CKeepWorkingDirectory& operator=(const CKeepWorkingDirectory&) = delete;

 private:
  char m_szDir[1024];  // at most 1023 characters
  bool m_bHave;
};

// ---------------------------------------------------------------------------
// Application

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  // Runs the program; the process ends when it returns.
  virtual BOOL InitInstance();
  // Once a display was found, just before the window system starts: work that
  // needs no window may begin here and go on while the toolkit comes up.
  virtual void BeforeWindowSystem() {}
  // Icon resource nID, or null when it is not registered.
  HICON LoadIcon(UINT nID) const;

  CWnd* m_pMainWnd = nullptr;
};

// The one application object, or null.
CWinApp* AfxGetApp();
// Whether the window system is up (false when no display could be opened).
BOOL AfxOleInit();
// Whether a window system can be opened at all; call before creating the application.
bool PlatformCanStart();
// main's body: opens the window system when it can, at the scale the command
// line asks for (see window_scale.h), runs InitInstance of the application
// object; returns 2 for a bad option and 1 when the window system could not
// start, and otherwise ends the process with status 0 once the application is gone.
int AfxWinMain(int argc, char** argv);

// Registers the program's dialog templates and menus, which every dialog and
// menu is built from; before it none can be built.
void AfxRegisterTemplates(TemplateSource source);
// The registered template of this id, or null; the registered menu, or empty.
const DialogTemplate* AfxFindDialogTemplate(UINT nID);
std::span<const MenuTemplate> AfxFindMenuTemplate(UINT nID);
// Registers BMP bytes under a resource id (icon 128, bitmap 138).
void AfxRegisterImage(UINT nID, const void* data, std::size_t size);
// The registered image, or null.
const CImageResource* AfxFindImage(UINT nID);

int GetSystemMetrics(int nIndex);
COLORREF GetSysColor(int nIndex);
// Cursor position in screen pixels when the message being handled was sent.
CPoint GetMessagePos();

// The header fields and colour table of a loaded section bitmap.
struct DIBSECTIONINFO {
  int biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biClrUsed = 0;
  std::vector<PALETTEENTRY> colors;  // the colour table as far as it is present
};
// Loads image resource nID as a device-independent section bitmap at its own
// size. FALSE when there is no such resource or it does not decode; pBitmap is
// then empty.
BOOL LoadBitmapResource(UINT nID, CBitmap* pBitmap, DIBSECTIONINFO* pInfo);

// Text drawing into a context's bitmap with its font (none: the GUI font), text
// colour and background mode. DT_LEFT/CENTER/RIGHT, DT_VCENTER with
// DT_SINGLELINE, DT_END_ELLIPSIS ("..." at the end when the text is too wide);
// without DT_NOCLIP nothing is drawn outside pRect. Returns the text height.
int DrawText(CDC* pDC, const char* text, int nCount, CRect* pRect, UINT nFormat);
// Width and height of the text in the context's font.
CSize GetTextExtent(CDC* pDC, const char* text, int nCount);
// A dotted frame drawn by inverting pixels; drawn twice it is gone.
void DrawFocusRect(CDC* pDC, const CRect* pRect);
// A stock font (DEFAULT_GUI_FONT), or null.
CFont* GetStockFont(int nIndex);
// Draws an icon into the context's bitmap, its transparent pixels left alone.
BOOL DrawIcon(CDC* pDC, int x, int y, HICON hIcon);
