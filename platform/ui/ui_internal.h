// What the windows layer keeps behind each window; Qt lives here only.
#pragma once
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ui.h"

class CWindowWidget;

struct CWnd::Impl {
  explicit Impl(CWnd* owner) : self(owner) {}

  CWnd* self;
  QPointer<QWidget> widget;
  bool ownsWidget = false;  // a top-level window we built (not a bound control)

  // Surface of a window that paints itself.
  CBitmap surface;
  bool surfaceUsed = false;
  bool invalid = true;
  // The rectangles named since the last paint, within updateRect.
  std::vector<CRect> invalidRects;
  bool erase = true;
  bool inPaint = false;
  // What is invalid, in client pixels; empty with invalid set means all of it.
  CRect updateRect;
  // The owner-drawn list's event filter, a child of its widget.
  QPointer<QObject> hook;

  // Timers by id; a tick is dispatched once at a time per id, as a queued call,
  // so that a modal loop opened from OnTimer still receives that timer.
  std::map<UINT, std::unique_ptr<QTimer>> timers;
  // Each SetTimer and KillTimer starts a new run of the id: a tick queued in
  // an earlier run is dropped, as the window system drops a stale WM_TIMER.
  std::map<UINT, unsigned> timerRuns;
  std::map<UINT, unsigned> pendingTicks;  // id -> run of the tick waiting

  // Controls of a dialog by id; GetDlgItem hands out one wrapper per id.
  std::map<UINT, QPointer<QWidget>> controls;
  mutable std::map<UINT, std::unique_ptr<CWnd>> wrappers;

  bool hasSysMenu = false;
  HICON icon = nullptr;  // the window icon last set, and on which widget
  QPointer<QWidget> iconWidget;
  std::unique_ptr<CMenu> sysMenu;
  int moveRequests = 0;
  // A move asked for by a press starts with the pointer's first motion while
  // the button is still held; a release first cancels it.
  bool moveArmed = false;
  int movesStarted = 0;
  // From the start of such a move until the pointer or the keyboard comes back
  // to the program: the window manager holds both meanwhile.
  bool moving = false;
  // Outer geometry asked for before the frame was known (window never shown).
  bool placeOnShow = false;
  bool placeOnFrame = false;
  QRect outerOnShow;
  // A list box's waiting lines (see CListBox), found once.
  QPointer<QObject> listBuffer;
  // The lines of a list box bound to no list yet; they go to the list it is bound to.
  std::unique_ptr<QObject> unboundLines;
  // A hidden modeless dialog is built the first time its window is asked for.
  std::function<void()> createLater;
  bool modalRunning = false;

  void ResetWindowState();
  CBitmap* Surface();
  // The whole client is invalid.
  void InvalidateAll();
  // Limits dc to what is invalid.
  void ClipToInvalid(CDC& dc) const;
  void Validate();
  // Runs the erase and paint handlers while invalid, then shows the surface in
  // region of w, whose (0, 0) is the surface's origin (client pixels).
  void Paint(QWidget* w, const QRegion& region, QPoint origin = QPoint());
  // Runs the paint handler while invalid; its paint context runs the erase handler.
  void RunPaintHandlers();
  // The erase handler on the surface, within what is invalid, when one is due.
  void EraseIfDue();
  // The invalid area, the whole client when none was named.
  CRect UpdateBox() const;
  void AddUpdate(const CRect& r);
  void FireTimer(UINT id);
};

// Gives the lines a list box took while bound to no list to the list w (dropped
// when w is not a list).
void AdoptUnboundLines(CWnd* box, QWidget* w);

// The top-level window of a CWnd: forwards Qt's events to the handlers.
class CWindowWidget : public QDialog {
 public:
  CWindowWidget(QWidget* owner, CWnd* wnd);
  ~CWindowWidget() override;
  CWnd* m_pWnd;
  // Painted on screen the window has no engine: its paint events put the
  // surface on the server, and a grab's painter is sent elsewhere.
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void childEvent(QChildEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // Shows the window from its surface only, or through Qt's image of it.
  void PaintOnScreen(bool on);
};

// Windows virtual-key code of a Qt key; the keypad modifier tells the pad's
// + and - (107, 109) from the main keyboard's (187, 189).
UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods);

QString ToQ(const char* text);
std::string FromQ(const QString& s);
// Copies s into buf with a NUL, never splitting a UTF-8 sequence; returns the length.
int CopyOut(const std::string& s, char* buf, int cap);

// The picture of an image resource (BMP bytes), or a null image.
QImage ImageOfResource(const CImageResource* res);
// The client area in the widget's own pixels: inside a list's frame and scroll
// bars, starting at its header.
QRect ClientGeometry(const QWidget* w);
// The face dialogs and lists write with.
QFont DialogFont();
// The Qt face of a logical font; null: the dialog face.
QFont QFontOf(const CFont* f);
// The cursor position GetMessagePos reports while a notification is handled.
void SetMessagePos(const CPoint* pt);

// How the surface of a window reaches the screen; present_x11.cpp decides
// which, when and why (see PresentWayOf there).
enum class PresentWay {
  Qt,         // Qt paints it into an image of its own and shows that
  Put,        // our own requests put its rows on the X server, past Qt
  SharedPut,  // the same from memory the server maps too: no pixels are sent
};
// The way top-level window w shows surface now, at a paint or a drawing
// through a client context. Without a surface, as w is about to be shown: Put
// when it may paint on screen (known without asking the server), else Qt.
PresentWay PresentWayOf(QWidget* w, const CBitmap* surface);
// For tests: no way past `most` is taken (for windows shown after the call).
void LimitPresentWay(PresentWay most);
// Where the surface of w keeps its pixels: memory the X server shares for a
// window that paints on screen, else null (the heap).
CPixelStore* SurfaceStore(QWidget* w);
// Returns once the server has read what was put from a surface in its memory.
void WaitForSurfaceReads();
// Whether a drawing now would wait for the server: it has not yet been seen to
// be past the last put from shared memory.
bool SurfaceReadsPending();
// For tests: how many presents so far waited for the server to have read the
// part of the staging ring they reuse.
unsigned StagingRingWaits();
// For tests: another connection holds the X server for ms milliseconds, so
// that it takes no request of this program's until then; the thread that lets
// it go, to be joined (none without an X server).
std::thread HoldXServerFor(int ms);
// Shows region of surface in w at once, past Qt's repaint, where its way is
// not Qt's; false otherwise (Qt repaints the region then).
bool PresentDirect(QWidget* w, const CBitmap& surface, const QRegion& region);
// The same for n rectangles (they may overlap).
bool PresentDirect(QWidget* w, const CBitmap& surface, const CRect* rects, int n);

// Runs the installed modal hook; false when none is installed.
bool CallModalHook(CModalRun& run, int* answer);
bool HasModalHook();
// The widget that owns windows made without a parent.
QWidget* MainWindowWidget(const CWnd* except);

// Held over a modal run: when it ends with no window of the program active
// (one opened from a menu leaves no window to go back to), the keyboard goes
// back to the owner, as the desktop gives it back to the window below.
class CFocusReturn {
 public:
  explicit CFocusReturn(QWidget* owner) : m_owner(owner) {}
  ~CFocusReturn();
  CFocusReturn(const CFocusReturn&) = delete;
  CFocusReturn& operator=(const CFocusReturn&) = delete;

 private:
  QPointer<QWidget> m_owner;
};

// The windows waiting for the idle time after the first paint (prepare.cpp).
void RunPreparesAfterFirstPaint();
void ForgetPrepare(CWnd* wnd);
// Draws w as it would show, into an image of the window system's back-buffer
// form, and returns it (offscreen.cpp).
QImage DrawWidgetOffScreen(QWidget* w);
// The printable ASCII set drawn in each font of w and its children: the texts
// it gets later (results, names) find their glyphs rendered.
void WarmGlyphs(QWidget* w);
// Makes a hidden top-level widget's native window and backing store now, at
// its present size, so that its first show does not (offscreen.cpp).
void CreateNativeAhead(QWidget* w);
// Set on a list view, it is laid out while hidden too (its window was readied).
inline constexpr const char* kLayOutHidden = "tessikLayOutHidden";
