// Test input read from a file; see test_input.h.
#include "platform/ui/test_input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "platform/ui/ui.h"

namespace {

QWidget* MainWidget() {
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeWidget() : nullptr;
}

QWidget* WindowTitled(const QString& title) {
  if (title.isEmpty()) return MainWidget();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

QString Plain(QString text) {
  text = text.section(QLatin1Char('\t'), 0, 0);
  return text.remove(QLatin1Char('&'));
}

void SendPress(QWidget* w, QPoint at, Qt::MouseButton button) {
  const QPoint global = w->mapToGlobal(at);
  if (button == Qt::RightButton) {
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, global);
    QCoreApplication::sendEvent(w, &menu);
    return;
  }
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(at), QPointF(global), button, button,
                   Qt::NoModifier);
  const QPointer<QWidget> alive(w);  // the press may end the window
  QCoreApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(at), QPointF(global), button,
                 Qt::NoButton, Qt::NoModifier);
  if (alive) QCoreApplication::sendEvent(w, &up);
}

void SendKey(const QString& name) {
  int key;
  if (name == QLatin1String("Return"))
    key = Qt::Key_Return;
  else if (name == QLatin1String("Escape"))
    key = Qt::Key_Escape;
  else
    return;
  QWidget* to = QApplication::activePopupWidget();
  if (!to) to = QApplication::activeModalWidget();
  if (!to) to = MainWidget();
  if (!to) return;
  const QPointer<QWidget> alive(to);
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  if (alive) QCoreApplication::sendEvent(to, &up);
}

void Choose(const QString& text) {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    if (Plain(a->text()) != text || !a->isEnabled()) continue;
    // As a player picks it: the item lit, then Enter, so the menu's own run
    // returns it.
    menu->setActiveAction(a);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &enter);
    return;
  }
}

// The button of that text in the open modal window, clicked.
void Click(const QString& text) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return;
  for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
    if (Plain(b->text()) != text || !b->isEnabled()) continue;
    b->click();
    return;
  }
}

void Save(const QString& file, const QByteArray& bytes) {
  QSaveFile out(file);
  if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) out.commit();
}

void Grab(const QString& file, const QString& title) {
  QWidget* w = WindowTitled(title);
  if (!w) return;
  QSaveFile out(file);
  if (out.open(QIODevice::WriteOnly) && w->grab().save(&out, "PNG")) out.commit();
}

// "platform NAME", then per shown top-level window, tab-separated: its title
// ("main" for the main window),
// "exposed" or "unexposed" (the window system shows it or not), x,y,w,h of
// its outer frame as the toolkit knows them (on Wayland a client does not
// learn where its top-level windows are), "modal" or "modeless", its owner's title
// ("-" for none), "menu" or "window", and the factor its pixels are drawn at.
void WriteWindowList(const QString& file) {
  QByteArray text = "platform " + QGuiApplication::platformName().toUtf8() + "\n";
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    const QRect g = w->frameGeometry();
    const QWindow* h = w->windowHandle();
    const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    auto name = [](const QWidget* of) {
      if (!of) return QStringLiteral("-");
      if (of == MainWidget()) return QStringLiteral("main");
      return of->windowTitle().isEmpty() ? QStringLiteral("?") : of->windowTitle();
    };
    const QString title = name(w);
    text += QStringLiteral("%1\t%2\t%3,%4,%5,%6\t%7\t%8\t%9\t%10\n")
                .arg(title, h && h->isExposed() ? QStringLiteral("exposed") : QStringLiteral("unexposed"))
                .arg(g.x())
                .arg(g.y())
                .arg(g.width())
                .arg(g.height())
                .arg(w->isModal() || w->windowModality() != Qt::NonModal ? QStringLiteral("modal")
                                                                         : QStringLiteral("modeless"),
                     name(owner),
                     qobject_cast<QMenu*>(w) ? QStringLiteral("menu") : QStringLiteral("window"))
                .arg(w->devicePixelRatioF())
                .toUtf8();
  }
  Save(file, text);
}

void Run(const QString& line) {
  const QStringList word = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (word.isEmpty()) return;
  const QString& verb = word[0];
  if ((verb == QLatin1String("press") || verb == QLatin1String("rpress")) && word.size() == 3) {
    if (QWidget* w = MainWidget())
      SendPress(w, QPoint(word[1].toInt(), word[2].toInt()),
                verb == QLatin1String("press") ? Qt::LeftButton : Qt::RightButton);
  } else if (verb == QLatin1String("choose") && word.size() >= 2) {
    Choose(line.section(QLatin1Char(' '), 1).trimmed());
  } else if (verb == QLatin1String("button") && word.size() >= 2) {
    Click(line.section(QLatin1Char(' '), 1).trimmed());
  } else if (verb == QLatin1String("key") && word.size() == 2) {
    SendKey(word[1]);
  } else if (verb == QLatin1String("grab") && word.size() >= 2) {
    Grab(word[1], line.section(QLatin1Char(' '), 2).trimmed());
  } else if (verb == QLatin1String("windows") && word.size() == 2) {
    WriteWindowList(word[1]);
  }
}

// Reads what was appended since the last look; a line runs once it is whole,
// each from an event of its own: a command that opens a menu or a dialog runs
// its loop, and the next ones must still reach it.
class CTestInput : public QObject {
 public:
  explicit CTestInput(QString file) : m_file(std::move(file)) {
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer.start(50);
  }

 private:
  void Poll() {
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(m_offset)) return;
    m_pending += f.readAll();
    m_offset = f.pos();
    int nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(m_pending.left(nl)).trimmed();
      m_pending.remove(0, nl + 1);
      QMetaObject::invokeMethod(this, [line] { Run(line); }, Qt::QueuedConnection);
    }
  }

  QString m_file;
  qint64 m_offset = 0;
  QByteArray m_pending;
  QTimer m_timer;
};

}  // namespace

void StartTestInput() {
  const char* file = std::getenv("TESSIK_TEST_INPUT");
  if (!file || !*file || !qApp) return;
  (new CTestInput(QString::fromLocal8Bit(file)))->setParent(qApp);  // goes with the application
}
