// Windows over Qt widgets: handlers, placement, painting surface, timers.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QHeaderView>
#include <QScreen>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/play_sound.h"
#include "platform/ui/ui_internal.h"

// ---------------------------------------------------------------------------
// Helpers

QString ToQ(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

std::string FromQ(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), std::size_t(b.size()));
}

int CopyOut(const std::string& s, char* buf, int cap) {
  if (!buf || cap <= 0) return 0;
  std::size_t n = s.size();
  if (n > std::size_t(cap - 1)) {
    n = std::size_t(cap - 1);
    // Back off to the start of a UTF-8 sequence.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return int(n);
}

UINT VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods) {
  const bool pad = mods & Qt::KeypadModifier;
  if (pad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return UINT(96 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Slash: return 111;
      case Qt::Key_Period:
      case Qt::Key_Comma: return 110;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return UINT('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return UINT('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return UINT(112 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Period: return 190;
    default: return 0;
  }
}

QRect ClientGeometry(const QWidget* w) {
  if (!w) return QRect();
  if (auto* sa = qobject_cast<const QAbstractScrollArea*>(w)) {
    QRect r = sa->viewport()->geometry();
    auto* tv = qobject_cast<const QTreeView*>(w);
    if (tv && !tv->isHeaderHidden()) r.setTop(tv->header()->geometry().top());
    return r;
  }
  return QRect(0, 0, w->width(), w->height());
}

QWidget* MainWindowWidget(const CWnd* except) {
  CWinApp* app = AfxGetApp();
  if (!app || !app->m_pMainWnd || app->m_pMainWnd == except) return nullptr;
  return app->m_pMainWnd->GetSafeWidget();
}

CFocusReturn::~CFocusReturn() {
  if (!m_owner || !m_owner->isVisible() || m_owner->isMinimized()) return;
  const QWidget* active = QApplication::activeWindow();
  if (!active || !active->isVisible()) m_owner->window()->activateWindow();
}

// ---------------------------------------------------------------------------
// CWnd::Impl

void CWnd::Impl::ResetWindowState() {
  timers.clear();
  timerRuns.clear();
  pendingTicks.clear();
  controls.clear();
  wrappers.clear();
  sysMenu.reset();
  hasSysMenu = false;
  surface.DeleteObject();
  surfaceUsed = false;
  InvalidateAll();
  delete hook.data();
}

void CWnd::Impl::InvalidateAll() {
  invalid = true;
  erase = true;
  updateRect = CRect{};  // all of it
  invalidRects.clear();
}

CRect CWnd::Impl::UpdateBox() const {
  if (!updateRect.IsRectEmpty()) return updateRect;
  const QRect c = ClientGeometry(widget.data());
  return CRect{0, 0, c.width(), c.height()};
}

void CWnd::Impl::AddUpdate(const CRect& r) {
  const QRect c = ClientGeometry(widget.data());
  const CRect part = IntersectRects(r, CRect{0, 0, c.width(), c.height()});
  updateRect = UnionRects(updateRect, part);
  if (!part.IsRectEmpty()) invalidRects.push_back(part);
}

void CWnd::Impl::ClipToInvalid(CDC& dc) const {
  CRgn clip;
  const CRect box = UpdateBox();
  clip.CreateRectRgnIndirect(&box);
  dc.SelectClipRgn(&clip);
  // Within the box, only the rectangles named: two far cells are not the board between.
  if (!updateRect.IsRectEmpty()) dc.SetClipRects(invalidRects.data(), int(invalidRects.size()));
}

void CWnd::Impl::Validate() {
  invalid = false;
  updateRect = CRect{};
  invalidRects.clear();
}

CBitmap* CWnd::Impl::Surface() {
  if (!widget) return nullptr;
  const QRect client = ClientGeometry(widget.data());
  const int w = client.width(), h = client.height();
  surface.SetStore(SurfaceStore(widget.data()));
  // Whoever asks for the surface may draw into it: the server must be done with it.
  WaitForSurfaceReads();
  if (surface.Width() != w || surface.Height() != h) {
    if (w <= 0 || h <= 0)
      surface.DeleteObject();
    else
      surface.CreateScreen(w, h);
  }
  return surface.IsEmpty() ? nullptr : &surface;
}

void CWnd::Impl::Paint(QWidget* w, const QRegion& region, QPoint origin) {
  RunPaintHandlers();
  if (!surfaceUsed || !w) return;
  CBitmap* s = Surface();
  if (!s) return;
  // The surface is kept in the format Qt paints from: shown as it is, and only
  // where the paint event asks.
  const QImage img(reinterpret_cast<const uchar*>(s->Pixels().data()), s->Width(), s->Height(),
                   qsizetype(s->Width()) * 4, QImage::Format_RGB32);
  QPainter p(w);
  // At a scale above 1 each surface pixel becomes a block, never a blend.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The surface's (0, 0) sits at -origin in w.
  for (const QRect& r : region) p.drawImage(r.topLeft(), img, r.translated(origin));
}

void CWnd::Impl::RunPaintHandlers() {
  if (invalid && !inPaint) {
    inPaint = true;
    // The background is erased when the paint handler opens its paint context,
    // as on the desktop: a window that paints none (a dialog of controls) has
    // no surface made and filled that it never shows.
    self->OnPaint();
    erase = false;
    Validate();  // whatever OnPaint did, the window is valid now
    inPaint = false;
  }
}

void CWnd::Impl::EraseIfDue() {
  if (!inPaint || !erase) return;
  erase = false;
  if (CBitmap* s = Surface()) {
    CDC dc;
    dc.AttachBitmap(s);
    ClipToInvalid(dc);
    self->OnEraseBkgnd(&dc);
  }
}

void CWnd::Impl::FireTimer(UINT id) {
  const unsigned run = timerRuns[id];
  auto pending = pendingTicks.find(id);
  // One tick waits at a time, like the window system.
  if (pending != pendingTicks.end() && pending->second == run) return;
  pendingTicks[id] = run;
  QTimer* t = timers[id].get();
  QMetaObject::invokeMethod(
      t,
      [this, id, run] {
        auto p = pendingTicks.find(id);
        if (p != pendingTicks.end() && p->second == run) pendingTicks.erase(p);
        if (timerRuns[id] != run) return;  // restarted or killed since it was queued
        auto it = timers.find(id);
        if (it != timers.end() && it->second->isActive()) self->OnTimer(id);
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// CWindowWidget

CWindowWidget::CWindowWidget(QWidget* owner, CWnd* wnd) : QDialog(owner), m_pWnd(wnd) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // The program has the keyboard while any window of it is active: a menu or a
  // dialog of our own keeps it, another program's window takes it.
  // While the window manager moves a window of ours it holds the keyboard, and
  // the program seems to lose it: that is no switch to another program.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (!m_pWnd || !isWindow()) return;
    const bool active = state == Qt::ApplicationActive;
    bool& moving = m_pWnd->GetImpl()->moving;
    if (!active && moving) return;
    if (active) moving = false;
    m_pWnd->OnActivateApp(active ? TRUE : FALSE);
  });
  setMouseTracking(true);  // moves without a button too
}

CWindowWidget::~CWindowWidget() {
  // Destroyed with its owner: the object stays, the window state goes.
  if (m_pWnd) m_pWnd->GetImpl()->ResetWindowState();
}

void CWindowWidget::paintEvent(QPaintEvent* e) {
  // A window is on the screen: now the sound back end may load.
  static bool soundQueued = false;
  if (!soundQueued) {
    soundQueued = true;
    QMetaObject::invokeMethod(qApp, [] { LoadSoundBackend(); }, Qt::QueuedConnection);
    RunPreparesAfterFirstPaint();
  }
  if (!m_pWnd) return QDialog::paintEvent(e);
  CWnd::Impl* d = m_pWnd->GetImpl();
  // On screen (not a grab, whose painter goes to its picture): the surface to the server.
  if (testAttribute(Qt::WA_PaintOnScreen) && !redirected(nullptr)) {
    d->RunPaintHandlers();
    if (d->surfaceUsed && d->Surface() && PresentDirect(this, d->surface, e->region())) return;
    // Not a window of one surface after all: Qt's own path from now on.
    PaintOnScreen(false);
    update();
    return;
  }
  if (!d->surfaceUsed && !d->invalid) return QDialog::paintEvent(e);
  d->Paint(this, e->region());
  if (!d->surfaceUsed) return QDialog::paintEvent(e);
  // The surface covers the whole window: Qt need not paint a background first.
  if (!testAttribute(Qt::WA_OpaquePaintEvent)) setAttribute(Qt::WA_OpaquePaintEvent);
}

void CWindowWidget::PaintOnScreen(bool on) {
  if (testAttribute(Qt::WA_PaintOnScreen) != on) setAttribute(Qt::WA_PaintOnScreen, on);
}

void CWindowWidget::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Decided before the window is mapped, so that Qt never makes its own copy
  // of a picture that goes to the server from the surface.
  PaintOnScreen(m_pWnd && PresentWayOf(this, nullptr) != PresentWay::Qt);
}

void CWindowWidget::childEvent(QChildEvent* e) {
  QDialog::childEvent(e);
  if (e->added() && e->child()->isWidgetType() && !static_cast<QWidget*>(e->child())->isWindow() &&
      testAttribute(Qt::WA_PaintOnScreen)) {
    PaintOnScreen(false);
    update();
  }
}

void CWindowWidget::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  if (m_pWnd) m_pWnd->GetImpl()->InvalidateAll();
}

void CWindowWidget::mousePressEvent(QMouseEvent* e) {
  if (!m_pWnd || e->button() != Qt::LeftButton) return QDialog::mousePressEvent(e);
  UINT flags = MK_LBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  // At scale N a press comes in N-ths of a game pixel, and the widget's position
  // is rounded to the nearest: the next pixel half the time. The window's own
  // position keeps the fraction; the pixel the press falls in is that rounded down.
  const QPointF p = e->scenePosition() - QPointF(mapTo(window(), QPoint()));
  m_pWnd->OnLButtonDown(flags, CPoint{int(std::floor(p.x())), int(std::floor(p.y()))});
}

void CWindowWidget::mouseMoveEvent(QMouseEvent* e) {
  CWnd::Impl* impl = m_pWnd ? m_pWnd->GetImpl() : nullptr;
  if (impl) impl->moving = false;  // the pointer is ours again
  if (impl && impl->moveArmed && (e->buttons() & Qt::LeftButton)) {
    impl->moveArmed = false;
    ++impl->movesStarted;
    impl->moving = true;
    if (QWindow* win = window()->windowHandle()) win->startSystemMove();
    return;
  }
  if (!m_pWnd) return QDialog::mouseMoveEvent(e);
  UINT flags = (e->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
  if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  const QPointF p = e->scenePosition() - QPointF(mapTo(window(), QPoint()));
  m_pWnd->OnMouseMove(flags, CPoint{int(std::floor(p.x())), int(std::floor(p.y()))});
}

void CWindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (m_pWnd && e->button() == Qt::LeftButton) m_pWnd->GetImpl()->moveArmed = false;
  QDialog::mouseReleaseEvent(e);
}

void CWindowWidget::leaveEvent(QEvent* e) {
  QDialog::leaveEvent(e);
  if (m_pWnd) m_pWnd->OnMouseLeave();
}

void CWindowWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (!m_pWnd) return;
  m_pWnd->OnContextMenu(m_pWnd, CPoint{e->globalPos().x(), e->globalPos().y()});
}

void CWindowWidget::keyPressEvent(QKeyEvent* e) {
  if (!m_pWnd) return;
  auto* dlg = dynamic_cast<CDialog*>(m_pWnd);
  const bool answer = e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (dlg && answer && dlg->OnAnswerKey(e->key() == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN)) return;
  if (dlg && e->key() == Qt::Key_Escape) {
    dlg->OnCancel();
    return;
  }
  if (dlg && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    // The default (or focused) push button answers Enter; without one it is OK.
    for (QPushButton* b : findChildren<QPushButton*>()) {
      if (b->isDefault() && b->isVisible()) {
        if (b->isEnabled()) b->click();
        return;
      }
    }
    dlg->OnOK();
    return;
  }
  const UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
  // Scan code in the low byte, bit 14 set when the key was already down.
  const UINT flags = (e->nativeScanCode() & 0xFF) | (e->isAutoRepeat() ? 0x4000u : 0u);
  m_pWnd->OnKeyDown(vk, 1, flags);
}

void CWindowWidget::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeat shows only as repeated key-downs.
  if (!m_pWnd || e->isAutoRepeat()) return;
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  const UINT vk = VirtualKeyFromQt(e->key(), e->modifiers());
  m_pWnd->OnKeyUp(vk, 1, e->nativeScanCode() & 0xFF);
}

void CWindowWidget::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // A key released while another window is active never reaches this one.
  if (m_pWnd && e->type() == QEvent::ActivationChange && !isActiveWindow()) {
    auto* next = dynamic_cast<CWindowWidget*>(QApplication::activeWindow());
    m_pWnd->OnKillFocus(next ? next->m_pWnd : nullptr);
  }
  if (m_pWnd && e->type() == QEvent::WindowStateChange)
    m_pWnd->OnSize(isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED, width(), height());
}

void CWindowWidget::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  if (!m_pWnd) return;
  CWnd::Impl* impl = m_pWnd->GetImpl();
  if (impl->placeOnFrame && isVisible() && frameGeometry().size() != size()) {
    impl->placeOnFrame = false;
    const QRect r = impl->outerOnShow;
    m_pWnd->SetWindowPos(nullptr, r.x(), r.y(), r.width(), r.height(), 0);
  }
  m_pWnd->OnMove(geometry().x(), geometry().y());
}

void CWindowWidget::closeEvent(QCloseEvent* e) {
  // The close box is a system command; the handlers decide what closing means.
  e->ignore();
  if (m_pWnd) m_pWnd->OnSysCommand(SC_CLOSE, 0);
}

// ---------------------------------------------------------------------------
// CWnd

CWnd::CWnd() : m_pImpl(std::make_unique<Impl>(this)) {}

CWnd::~CWnd() {
  ForgetPrepare(this);
  DestroyWindow();
}

void CWnd::OnPaint() {}
BOOL CWnd::OnEraseBkgnd(CDC* pDC) {
  if (pDC && pDC->GetCurrentBitmap()) {
    CBitmap* b = pDC->GetCurrentBitmap();
    const COLORREF bg = GetSysColor(COLOR_WINDOW);
    pDC->FillSolidRect(0, 0, b->Width(), b->Height(), bg);
  }
  return TRUE;
}
void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnMouseMove(UINT, CPoint) {}
void CWnd::OnMouseLeave() {}
void CWnd::OnContextMenu(CWnd*, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
void CWnd::OnMove(int, int) {}
void CWnd::OnTimer(UINT) {}
void CWnd::OnClose() { ShowWindow(SW_HIDE); }
void CWnd::OnSysCommand(UINT nID, long) {
  if ((nID & 0xFFF0) == SC_CLOSE) OnClose();
}
void CWnd::OnCommand(UINT) {}
void CWnd::OnControlNotify(UINT, UINT) {}
BOOL CWnd::OnNotify(WPARAM, NMHDR*, LRESULT*) { return FALSE; }
BOOL CWnd::OnQueryNewPalette() { return FALSE; }
void CWnd::OnPaletteChanged(CWnd*) {}
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::OnKillFocus(CWnd*) {}
void CWnd::OnActivateApp(BOOL) {}
void CWnd::OnSize(UINT, int, int) {}

bool CWnd::HasWindow() const { return !m_pImpl->widget.isNull() || m_pImpl->createLater; }
QWidget* CWnd::GetSafeWidget() const {
  if (m_pImpl->widget.isNull() && m_pImpl->createLater) {
    const std::function<void()> create = std::move(m_pImpl->createLater);
    m_pImpl->createLater = nullptr;
    create();
  }
  return m_pImpl->widget.data();
}

void CWnd::Attach(QWidget* w) {
  if (m_pImpl->ownsWidget) DestroyWindow();
  if (m_pImpl->widget != w) delete m_pImpl->hook.data();  // it served the old widget
  if (m_pImpl->widget != w) m_pImpl->listBuffer = nullptr;
  m_pImpl->widget = w;
  m_pImpl->ownsWidget = false;
  if (m_pImpl->unboundLines) AdoptUnboundLines(this, w);
}

void CWnd::SubclassWindow(QWidget* w) {
  Attach(w);
  PreSubclassWindow();
}

void CWnd::DestroyWindow() {
  m_pImpl->createLater = nullptr;
  QWidget* w = m_pImpl->widget.data();
  const bool owned = m_pImpl->ownsWidget;
  m_pImpl->ResetWindowState();
  m_pImpl->widget = nullptr;
  m_pImpl->ownsWidget = false;
  if (w && owned) {
    if (auto* ww = dynamic_cast<CWindowWidget*>(w)) ww->m_pWnd = nullptr;
    delete w;
  }
}

void CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT) {
  QWidget* w = GetSafeWidget();
  if (!w) return;
  if (w->isWindow()) {
    // Outer size in, client size to Qt: take off what the frame adds.
    const QSize extra = w->frameGeometry().size() - w->size();
    const QSize client(std::max(0, cx - extra.width()), std::max(0, cy - extra.height()));
    if (w->minimumSize() == w->maximumSize())
      w->setFixedSize(client);
    else
      w->resize(client);
    w->move(x, y);
    w->raise();
    // Before the first show the frame adds nothing yet; place it again then.
    m_pImpl->placeOnShow = !w->testAttribute(Qt::WA_WState_Visible) && extra.isNull();
    m_pImpl->outerOnShow = QRect(x, y, cx, cy);
    // The window manager adds the frame some time after the show: place it
    // again then, or its frame reaches past the outer size asked for.
    m_pImpl->placeOnFrame = extra.isNull() && !(w->windowFlags() & Qt::FramelessWindowHint);
  } else {
    w->setGeometry(x, y, cx, cy);
  }
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint) {
  // As on the desktop, a shown window put where it already stands neither
  // moves nor repaints: what it shows is still right.
  CRect before;
  GetWindowRect(&before);
  const bool stays = IsWindowVisible() && before == CRect{x, y, x + cx, y + cy};
  SetWindowPos(nullptr, x, y, cx, cy, 0);
  if (bRepaint && !stays) Invalidate(TRUE);
}

void CWnd::GetWindowRect(CRect* pRect) const {
  if (!pRect) return;
  *pRect = CRect{};
  QWidget* w = GetSafeWidget();
  if (!w) return;
  QRect r = w->isWindow() ? w->frameGeometry()
                          : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  *pRect = CRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void CWnd::GetWorkArea(CRect* pRect) const {
  if (!pRect) return;
  *pRect = CRect{};
  QWidget* w = GetSafeWidget();
  QScreen* screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect r = screen->availableGeometry();
  *pRect = CRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

void CWnd::GetClientRect(CRect* pRect) const {
  if (!pRect) return;
  const QRect c = ClientGeometry(GetSafeWidget());
  *pRect = CRect{0, 0, c.width(), c.height()};
}

DWORD CWnd::GetStyle() const {
  QWidget* w = GetSafeWidget();
  return w ? DWORD(w->property("style").toUInt()) : 0;
}

BOOL CWnd::HasFocus() const {
  QWidget* w = GetSafeWidget();
  return w && w->hasFocus();
}

BOOL CWnd::GetUpdateRect(CRect* pRect) const {
  const bool any = GetSafeWidget() && m_pImpl->invalid;
  if (pRect) *pRect = any ? m_pImpl->UpdateBox() : CRect{};
  return any;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
  QWidget* w = GetSafeWidget();
  if (!w) return FALSE;
  const BOOL was = w->isVisible();
  if (nCmdShow == SW_HIDE) {
    w->hide();
  } else {
    w->show();
    if (m_pImpl->placeOnShow) {
      m_pImpl->placeOnShow = false;
      const QRect r = m_pImpl->outerOnShow;
      SetWindowPos(nullptr, r.x(), r.y(), r.width(), r.height(), 0);
      m_pImpl->placeOnShow = false;
    }
  }
  return was;
}

BOOL CWnd::IsWindowVisible() const {
  QWidget* w = m_pImpl->widget.data();  // one still to be built is not shown
  return w && w->isVisible();
}

BOOL CWnd::IsIconic() const {
  QWidget* w = m_pImpl->widget.data();
  return w && w->isMinimized();
}

void CWnd::InvalidateRect(const CRect* pRect, BOOL bErase) {
  QWidget* w = GetSafeWidget();
  if (!w) return;
  const QRect client = ClientGeometry(w);
  const CRect all{0, 0, client.width(), client.height()};
  // A window already invalid as a whole stays so.
  const bool whole = m_pImpl->invalid && m_pImpl->updateRect.IsRectEmpty();
  const CRect named = IntersectRects(pRect && !whole ? *pRect : all, all);
  m_pImpl->AddUpdate(named);
  m_pImpl->invalid = true;
  if (bErase) m_pImpl->erase = true;
  // Qt repaints, and shows, what was named only.
  const QRect r(named.left, named.top, named.Width(), named.Height());
  if (auto* sa = qobject_cast<QAbstractScrollArea*>(w)) {
    // Client to viewport pixels.
    const QPoint shift = client.topLeft() - sa->viewport()->pos();
    sa->viewport()->update(r.translated(shift));
  } else {
    w->update(r);
  }
}

UINT CWnd::SetTimer(UINT nIDEvent, UINT nElapse, void*) {
  if (!GetSafeWidget()) return 0;
  auto& slot = m_pImpl->timers[nIDEvent];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    Impl* d = m_pImpl.get();
    QObject::connect(slot.get(), &QTimer::timeout, [d, nIDEvent] { d->FireTimer(nIDEvent); });
  }
  ++m_pImpl->timerRuns[nIDEvent];
  slot->start(int(nElapse));  // a running timer starts over
  return nIDEvent;
}

BOOL CWnd::KillTimer(UINT nIDEvent) {
  auto it = m_pImpl->timers.find(nIDEvent);
  if (it == m_pImpl->timers.end() || !it->second->isActive()) return FALSE;
  ++m_pImpl->timerRuns[nIDEvent];
  it->second->stop();  // kept: KillTimer may run inside this timer's own tick
  return TRUE;
}

void CWnd::ClientToScreen(CPoint* pPoint) const {
  QWidget* w = GetSafeWidget();
  if (!w || !pPoint) return;
  QPoint g = w->mapToGlobal(ClientGeometry(w).topLeft() + QPoint(pPoint->x, pPoint->y));
  *pPoint = CPoint{g.x(), g.y()};
}

void CWnd::ScreenToClient(CPoint* pPoint) const {
  QWidget* w = GetSafeWidget();
  if (!w || !pPoint) return;
  QPoint p = w->mapFromGlobal(QPoint(pPoint->x, pPoint->y)) - ClientGeometry(w).topLeft();
  *pPoint = CPoint{p.x(), p.y()};
}

CWnd* CWnd::GetDlgItem(UINT nID) const {
  (void)GetSafeWidget();  // a dialog still to be built has its controls then
  auto it = m_pImpl->controls.find(nID);
  if (it == m_pImpl->controls.end() || it->second.isNull()) return nullptr;
  auto& wrapper = m_pImpl->wrappers[nID];
  if (!wrapper) {
    wrapper = std::make_unique<CWnd>();
    wrapper->Attach(it->second.data());
  }
  return wrapper.get();
}

void CWnd::SetWindowText(const char* text) {
  QWidget* w = GetSafeWidget();
  if (!w) return;
  const QString s = ToQ(text);
  if (w->isWindow())
    w->setWindowTitle(s);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(s);
  else if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(s);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(s);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(s);
  else
    w->setProperty("windowText", s);
}

std::string CWnd::GetWindowText() const {
  QWidget* w = GetSafeWidget();
  if (!w) return {};
  if (w->isWindow()) return FromQ(w->windowTitle());
  if (auto* l = qobject_cast<QLabel*>(w)) return FromQ(l->text());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQ(b->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQ(g->title());
  if (auto* c = qobject_cast<QComboBox*>(w)) return FromQ(c->currentText());
  return FromQ(w->property("windowText").toString());
}

int CWnd::GetWindowText(char* buf, int nMaxCount) const {
  return CopyOut(GetWindowText(), buf, nMaxCount);
}

BOOL CWnd::EnableWindow(BOOL bEnable) {
  QWidget* w = GetSafeWidget();
  if (!w) return FALSE;
  const BOOL wasDisabled = !w->isEnabled();
  w->setEnabled(bEnable != 0);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  QWidget* w = GetSafeWidget();
  return w && w->isEnabled();
}

void CWnd::SetIcon(HICON hIcon, BOOL) {
  QWidget* w = GetSafeWidget();
  if (!w || !hIcon) return;
  // The big and the small icon are one window icon here: made once.
  if (m_pImpl->icon == hIcon && m_pImpl->iconWidget == w) return;
  m_pImpl->icon = hIcon;
  m_pImpl->iconWidget = w;
  QImage img = ImageOfResource(hIcon);
  if (!img.isNull()) w->setWindowIcon(QIcon(QPixmap::fromImage(img)));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) {
  if (!m_pImpl->hasSysMenu) return nullptr;
  if (bRevert) {
    m_pImpl->sysMenu.reset();
    return nullptr;
  }
  if (!m_pImpl->sysMenu) m_pImpl->sysMenu = std::make_unique<CMenu>();
  return m_pImpl->sysMenu.get();
}

void CWnd::StartWindowMove() {
  ++m_pImpl->moveRequests;
  // The window manager takes a move as begun with the button down: asked for
  // after a quick tap's release, it would hold the window to the pointer.
  m_pImpl->moveArmed = QGuiApplication::mouseButtons() & Qt::LeftButton;
}

int CWnd::GetWindowMoveRequests() const { return m_pImpl->moveRequests; }

int CWnd::GetWindowMovesStarted() const { return m_pImpl->movesStarted; }

CBitmap* CWnd::GetSurface() { return m_pImpl->Surface(); }

// ---------------------------------------------------------------------------
// Paint and client contexts

CPaintDC::CPaintDC(CWnd* pWnd) : m_pWnd(pWnd) {
  if (!pWnd) return;
  CWnd::Impl* d = pWnd->GetImpl();
  d->EraseIfDue();
  if (CBitmap* s = d->Surface()) {
    AttachBitmap(s);
    // Drawing reaches what was invalid only.
    d->ClipToInvalid(*this);
    d->surfaceUsed = true;
    m_bHasDC = true;
  }
  d->Validate();
}

CPaintDC::~CPaintDC() {
  // A paint context opened outside a paint event still has to reach the screen.
  if (m_pWnd && !m_pWnd->GetImpl()->inPaint) {
    m_pWnd->GetImpl()->Validate();
    if (m_bHasDC)
      if (QWidget* w = m_pWnd->GetSafeWidget()) w->update();
  }
}

CClientDC::CClientDC(CWnd* pWnd) : m_pWnd(pWnd) {
  if (!pWnd) return;
  // A window not on the screen shows nothing drawn into it, and its first
  // paint draws it whole: no surface is made for it yet.
  QWidget* w = pWnd->GetSafeWidget();
  if (!w || !w->isVisible()) return;
  if (CBitmap* s = pWnd->GetImpl()->Surface()) {
    AttachBitmap(s);
    pWnd->GetImpl()->surfaceUsed = true;
  }
}

CClientDC::~CClientDC() {
  // Shows again what it drew; OnPaint runs only if the window is also invalid.
  const CRect b = GetBounds();
  QWidget* w = m_pWnd ? m_pWnd->GetSafeWidget() : nullptr;
  if (!w || !GetCurrentBitmap() || b.IsRectEmpty()) return;
  // Drawn through clip rectangles, each goes by itself (cells far apart and
  // the band are not one box around most of the window), in one flush.
  static thread_local std::vector<CRect> shown;  // kept: a clock tick allocates nothing
  shown.clear();
  if (HasClipRects()) {
    for (const CRect& r : ClipRects()) {
      const CRect part = IntersectRects(r, b);
      if (!part.IsRectEmpty()) shown.push_back(part);
    }
  } else {
    shown.push_back(b);
  }
  if (shown.empty()) return;
  // A scroll area (a child, or a window with its viewport) never goes direct:
  // the clock's window is not asked what class it is.
  if (PresentDirect(w, *GetCurrentBitmap(), shown.data(), int(shown.size()))) return;
  if (auto* sa = qobject_cast<QAbstractScrollArea*>(w)) {
    sa->viewport()->update();
  } else {
    QRegion region;
    for (const CRect& r : shown) region += QRect(r.left, r.top, r.Width(), r.Height());
    w->update(region);
  }
}
