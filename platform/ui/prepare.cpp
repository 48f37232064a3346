// Hidden windows readied in the idle time after the program's first paint:
// the first show of one (a game's first tick shows the high scores) then costs
// no building, style polish, layout or font loading.
#include <QApplication>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/ui/ui_internal.h"

namespace {

std::vector<CWnd*>& Waiting() {
  static std::vector<CWnd*> waiting;
  return waiting;
}
std::vector<std::function<void()>>& WaitingWork() {
  static std::vector<std::function<void()>> work;
  return work;
}
bool g_bPainted = false;

}  // namespace

// Each font of the window with the printable ASCII set drawn in it, as a
// paint onto the window's surface draws text.
void WarmGlyphs(QWidget* w) {
  QString ascii;
  for (char16_t c = 0x20; c < 0x7F; ++c) ascii += QChar(c);
  std::vector<QFont> fonts{w->font()};
  for (QWidget* child : w->findChildren<QWidget*>())
    if (std::find(fonts.begin(), fonts.end(), child->font()) == fonts.end()) fonts.push_back(child->font());
  QImage scratch(8, 8, QImage::Format_RGB32);
  QPainter p(&scratch);
  for (const QFont& f : fonts) {
    p.setFont(f);
    p.drawText(QPoint(0, 4), ascii);
  }
}

namespace {

// What a first show would do before its first paint, without showing.
void Ready(CWnd* wnd) {
  if (auto* dlg = dynamic_cast<CDialog*>(wnd); dlg && dlg->WantsBuildAhead()) return dlg->BuildAhead();
  QWidget* w = wnd->GetSafeWidget();  // built now, with its OnInitDialog
  if (!w) return;
  w->ensurePolished();
  // The size hints measure the texts: the font database loads here.
  for (QWidget* child : w->findChildren<QWidget*>()) {
    child->ensurePolished();
    (void)child->sizeHint();
    // A first text shaped loads the shaper's tables for the font.
    (void)QFontMetrics(child->font()).horizontalAdvance(QStringLiteral("Score 0123456789"));
  }
  if (QLayout* l = w->layout()) l->activate();
  (void)QFontMetrics(w->font()).height();
  CreateNativeAhead(w);
  // Laid out and painted once where nobody sees it: the first show finds the
  // header's measures, the style's pictures and the controls' own paint
  // buffers made.
  for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
    v->setProperty(kLayOutHidden, true);
    QMetaObject::invokeMethod(v, "updateGeometries");
  }
  DrawWidgetOffScreen(w);
  // The texts its rows get later (names, scores) find their glyphs rendered.
  WarmGlyphs(w);
}

// One queued call per window: no single long event.
void Queue(CWnd* wnd) {
  QMetaObject::invokeMethod(
      qApp,
      [wnd] {
        auto& waiting = Waiting();
        auto it = std::find(waiting.begin(), waiting.end(), wnd);
        if (it == waiting.end()) return;  // gone since
        waiting.erase(it);
        Ready(wnd);
      },
      Qt::QueuedConnection);
}

}  // namespace

void CWnd::PrepareAfterFirstPaint() {
  if (!qApp || std::find(Waiting().begin(), Waiting().end(), this) != Waiting().end()) return;
  Waiting().push_back(this);
  if (g_bPainted) Queue(this);
}

void AfterFirstPaint(std::function<void()> work) {
  if (!qApp || !work) return;
  if (!g_bPainted) return WaitingWork().push_back(std::move(work));
  QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

namespace {

struct CWorkEvent : QEvent {
  static QEvent::Type Kind() {
    static const auto kind = QEvent::Type(QEvent::registerEventType());
    return kind;
  }
  explicit CWorkEvent(std::function<void()> w) : QEvent(Kind()), work(std::move(w)) {}
  std::function<void()> work;
};

// Posted at the repaints' own low priority, so behind those already asked
// for; it only queues the work, which then runs as an event of its own.
class CAfterRepaints : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* e) override {
    if (e->type() != CWorkEvent::Kind()) return QObject::event(e);
    QMetaObject::invokeMethod(qApp, std::move(static_cast<CWorkEvent*>(e)->work), Qt::QueuedConnection);
    return true;
  }
};

}  // namespace

void AfterRepaints(std::function<void()> work) {
  if (!qApp || !work) return;
  static QPointer<CAfterRepaints> receiver;  // one for each application object
  if (!receiver) receiver = new CAfterRepaints(qApp);
  QCoreApplication::postEvent(receiver, new CWorkEvent(std::move(work)), Qt::LowEventPriority);
}

void ForgetPrepare(CWnd* wnd) {
  auto& waiting = Waiting();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), wnd), waiting.end());
}

void RunPreparesAfterFirstPaint() {
  if (g_bPainted) return;
  g_bPainted = true;
  for (CWnd* wnd : Waiting()) Queue(wnd);
  for (auto& work : WaitingWork()) QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
  WaitingWork().clear();
}
