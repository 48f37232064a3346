// Menus from the resource templates; popups shown through the modal hook.
#include <QAction>
#include <array>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QStyle>

#include "platform/ui/ui_internal.h"

struct CMenu::Item {
  UINT id = 0;
  std::string text;
  UINT state = 0;  // MF_CHECKED | MF_GRAYED | MF_DISABLED
  bool separator = false;
  std::unique_ptr<CMenu> popup;
};

namespace {
void Fill(CMenu& menu, std::span<const MenuTemplate> items) {
  for (const MenuTemplate& t : items) {
    if (t.IsSeparator()) {
      menu.AppendMenu(MF_SEPARATOR);
    } else if (t.IsPopup()) {
      menu.AppendMenu(MF_POPUP, 0, t.text);
      Fill(*menu.GetSubMenu(menu.GetMenuItemCount() - 1), t.popup);
    } else {
      menu.AppendMenu(MF_STRING, t.id, t.text);
    }
  }
}

// The items of m, without their states.
void BuildItems(QMenu& q, const CMenu& m) {
  for (int i = 0; i < m.GetMenuItemCount(); ++i) {
    const UINT state = m.GetMenuState(UINT(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      q.addSeparator();
      continue;
    }
    const QString text = ToQ(m.GetMenuString(UINT(i), MF_BYPOSITION).c_str());
    if (CMenu* sub = m.GetSubMenu(i)) {
      BuildItems(*q.addMenu(text), *sub);
      continue;
    }
    q.addAction(text)->setData(m.GetMenuItemID(i));
  }
}

// What Build makes of a menu apart from its items' states: texts, ids,
// separators and popups, in order.
void AppendShape(std::string& shape, const CMenu& m) {
  for (int i = 0; i < m.GetMenuItemCount(); ++i) {
    const UINT state = m.GetMenuState(UINT(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      shape += "-\n";
      continue;
    }
    shape += std::to_string(m.GetMenuItemID(i)) + ' ' + m.GetMenuString(UINT(i), MF_BYPOSITION) + '\n';
    if (CMenu* sub = m.GetSubMenu(i)) {
      shape += "{\n";
      AppendShape(shape, *sub);
      shape += "}\n";
    }
  }
}

// m's states on a menu built from the same shape: grayed, checked.
void ApplyStates(QMenu& q, const CMenu& m) {
  const QList<QAction*> actions = q.actions();
  for (int i = 0; i < m.GetMenuItemCount() && i < int(actions.size()); ++i) {
    const UINT state = m.GetMenuState(UINT(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    const bool enabled = !(state & (MF_GRAYED | MF_DISABLED));
    QAction* a = actions[i];
    if (CMenu* sub = m.GetSubMenu(i)) {
      if (QMenu* qs = a->menu<QMenu*>()) {
        qs->setEnabled(enabled);
        ApplyStates(*qs, *sub);
      }
      continue;
    }
    a->setEnabled(enabled);
    // Unchecked items are not checkable at all: the style leaves them no check box room.
    const bool checked = state & MF_CHECKED;
    if (checked) a->setCheckable(true);
    a->setChecked(checked);
    if (!checked) a->setCheckable(false);
  }
}

void Build(QMenu& q, const CMenu& m) {
  BuildItems(q, m);
  ApplyStates(q, m);
}

// The kept popup paints from a picture of itself while nothing it shows has
// changed: laying out and shaping every item's text anew is most of a show.
// The picture is drawn in the idle time (DrawOffScreen); what the popup shows
// is told by Look(), and any difference paints as a menu always paints.
class CPicturedMenu : public QMenu {
 public:
  using QMenu::QMenu;

  void TakePicture() {
    m_picture = QImage();  // the drawing below paints, not copies
    QImage picture = DrawWidgetOffScreen(this);
    if (picture.devicePixelRatio() != 1.0 || picture.size() != size()) return;
    m_look = Look();
    m_picture = std::move(picture);
  }

 protected:
  // Items whose look changed since the picture (a grayed item enabled) are
  // painted as a menu paints; the rest of the popup comes from the picture.
  void paintEvent(QPaintEvent* e) override {
    const CLook now = m_picture.isNull() ? CLook{} : Look();
    if (m_picture.isNull() || now.whole != m_look.whole || now.items.size() != m_look.items.size())
      return QMenu::paintEvent(e);
    const QList<QAction*> items = actions();
    QRegion stale;
    for (std::size_t i = 0; i < now.items.size(); ++i)
      if (!(now.items[i] == m_look.items[i])) stale += actionGeometry(items[int(i)]);
    stale &= e->region();
    if (!stale.isEmpty()) {
      QPaintEvent part(stale);
      QMenu::paintEvent(&part);
    }
    QPainter p(this);
    for (const QRect& r : e->region() - stale) p.drawImage(r.topLeft(), m_picture, r);
  }
  // The next show most likely has the states this one had: drawn again for it
  // in the idle time, unless it shows again first.
  void hideEvent(QHideEvent* e) override {
    QMenu::hideEvent(e);
    QPointer<CPicturedMenu> self(this);
    QMetaObject::invokeMethod(
        qApp, [self] {
          if (self && !self->isVisible() && !(self->Look() == self->m_look)) self->TakePicture();
        },
        Qt::QueuedConnection);
  }

 private:
  // Everything the popup's picture depends on: its size, scale, style, font
  // and palette (its colour group too when the groups differ, as a shown popup
  // is the active window and one drawn hidden is not) and whether a button is
  // held; then each item as drawn, where, and whether it is the highlighted one.
  struct CItemLook {
    QString texts;
    std::array<qint64, 6> numbers{};
    bool operator==(const CItemLook&) const = default;
  };
  struct CLook {
    std::vector<qint64> whole;
    std::vector<CItemLook> items;
    bool operator==(const CLook&) const = default;
  };
  CLook Look() const {
    CLook k;
    const QPalette& pal = palette();
    k.whole = {width(), height(), qint64(devicePixelRatioF() * 1000), qint64(reinterpret_cast<quintptr>(style())),
               qint64(pal.cacheKey()), pal.isEqual(QPalette::Active, QPalette::Inactive) ? 2 : int(isActiveWindow()),
               int(isEnabled()), int(QGuiApplication::mouseButtons() != Qt::NoButton), qint64(qHash(font().key()))};
    for (QAction* a : actions()) {
      const QRect g = actionGeometry(a);
      CItemLook& item = k.items.emplace_back();
      item.numbers = {g.x(), g.y(), g.width(), g.height(), a->icon().cacheKey(),
                      int(a->isEnabled()) | int(a->isChecked()) << 1 | int(a->isCheckable()) << 2 |
                          int(a->isSeparator()) << 3 | int(a->isVisible()) << 4 | int(a->menu() != nullptr) << 5 |
                          int(a == activeAction()) << 6};
      item.texts = a->text() + QChar(0) + a->iconText();
      if (!a->shortcut().isEmpty()) item.texts += QChar(0) + a->shortcut().toString();
      if (a->font().resolveMask()) item.texts += QChar(0) + a->font().key();
    }
    return k;
  }

  CLook m_look;
  QImage m_picture;
};

// The popup of a window is kept hidden between its shows, child of that
// window: a show then builds no actions and creates no native window.
struct KeptMenu {
  QPointer<QMenu> menu;
  std::string shape;
};

KeptMenu& Kept() {
  static KeptMenu kept;
  return kept;
}

// The kept popup for m over parent, with m's states; a new one kept in its
// place when m has another shape or another parent. Null without a parent or
// while the kept one is showing: the caller then builds one of its own.
QMenu* KeptMenuFor(const CMenu& m, QWidget* parent) {
  if (!parent) return nullptr;
  KeptMenu& kept = Kept();
  if (kept.menu && kept.menu->isVisible()) return nullptr;
  std::string shape;
  AppendShape(shape, m);
  if (kept.menu && kept.menu->parentWidget() == parent && kept.shape == shape) {
    ApplyStates(*kept.menu, m);
    return kept.menu;
  }
  delete kept.menu.data();
  kept.menu = new CPicturedMenu(parent);
  kept.shape = std::move(shape);
  Build(*kept.menu, m);
  return kept.menu;
}
}  // namespace

void CMenu::DrawOffScreen(CWnd* pWnd) const {
  if (!qApp) return;
  QWidget* parent = pWnd ? pWnd->GetSafeWidget() : nullptr;
  if (QMenu* kept = KeptMenuFor(*this, parent)) {
    static_cast<CPicturedMenu*>(kept)->TakePicture();
    CreateNativeAhead(kept);
    return;
  }
  QMenu q(parent);
  Build(q, *this);
  DrawWidgetOffScreen(&q);
}

void CMenu::DrawOffScreenAfterFirstPaint(UINT nIDResource, int nPos, CWnd* pWnd,
                                         std::function<void(CMenu&)> states) {
  // The window owns its widget: while the widget lives, so does pWnd.
  QPointer<QWidget> alive(pWnd ? pWnd->GetSafeWidget() : nullptr);
  AfterFirstPaint([nIDResource, nPos, pWnd, alive, owned = pWnd != nullptr, states = std::move(states)] {
    if (owned && !alive) return;
    CMenu menu;
    if (!menu.LoadMenu(nIDResource)) return;
    CMenu* popup = menu.GetSubMenu(nPos);
    if (!popup) return;
    if (states) states(*popup);
    popup->DrawOffScreen(pWnd);
  });
}

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::LoadMenu(UINT nID) {
  std::span<const MenuTemplate> t = AfxFindMenuTemplate(nID);
  if (t.empty()) return FALSE;
  m_items.clear();
  Fill(*this, t);
  return TRUE;
}

BOOL CMenu::DestroyMenu() {
  const bool had = !m_items.empty();
  m_items.clear();
  return had;
}

CMenu* CMenu::GetSubMenu(int nPos) const {
  if (nPos < 0 || nPos >= int(m_items.size())) return nullptr;
  return m_items[std::size_t(nPos)]->popup.get();
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT nID, const char* text) {
  auto item = std::make_unique<Item>();
  if (nFlags & MF_SEPARATOR) {
    item->separator = true;
  } else {
    item->text = text ? text : "";
    item->state = nFlags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    if (nFlags & MF_POPUP)
      item->popup = std::make_unique<CMenu>();
    else
      item->id = nID;
  }
  m_items.push_back(std::move(item));
  return TRUE;
}

CMenu::Item* CMenu::Find(UINT nID, UINT nFlags) const {
  if (nFlags & MF_BYPOSITION)
    return nID < m_items.size() ? m_items[nID].get() : nullptr;
  for (const auto& it : m_items) {
    if (it->popup) {
      if (Item* found = it->popup->Find(nID, nFlags)) return found;
    } else if (!it->separator && it->id == nID) {
      return it.get();
    }
  }
  return nullptr;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  Item* it = Find(nIDCheckItem, nCheck & MF_BYPOSITION);
  if (!it) return UINT(-1);
  const UINT before = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (nCheck & MF_CHECKED);
  return before;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  Item* it = Find(nIDEnableItem, nEnable & MF_BYPOSITION);
  if (!it) return UINT(-1);
  const UINT before = it->state & (MF_GRAYED | MF_DISABLED);
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
  return before;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
  Item* it = Find(nID, nFlags);
  if (!it) return UINT(-1);
  UINT s = it->state;
  if (it->separator) s |= MF_SEPARATOR;
  if (it->popup) s |= MF_POPUP;
  return s;
}

int CMenu::GetMenuItemCount() const { return int(m_items.size()); }

UINT CMenu::GetMenuItemID(int nPos) const {
  if (nPos < 0 || nPos >= int(m_items.size())) return UINT(-1);
  const Item& it = *m_items[std::size_t(nPos)];
  if (it.popup) return UINT(-1);
  return it.separator ? 0 : it.id;
}

std::string CMenu::GetMenuString(UINT nIDItem, UINT nFlags) const {
  Item* it = Find(nIDItem, nFlags);
  return it ? it->text : std::string();
}

BOOL CMenu::TrackPopupMenu(UINT, int x, int y, CWnd* pWnd) {
  CModalRun run(ModalKind::PopupMenu);
  run.pWnd = pWnd;
  run.pMenu = this;
  int chosen = 0;
  if (!CallModalHook(run, &chosen)) {
    QWidget* parent = pWnd ? pWnd->GetSafeWidget() : nullptr;
    QPointer<QMenu> q = KeptMenuFor(*this, parent);
    std::unique_ptr<QMenu> own;
    if (!q) {
      own = std::make_unique<QMenu>(parent);
      Build(*own, *this);
      q = own.get();
    }
    QAction* a = q->exec(QPoint(x, y));
    chosen = a ? a->data().toInt() : 0;
  }
  if (chosen <= 0) return TRUE;
  // Only an item the user could pick is delivered.
  const UINT state = GetMenuState(UINT(chosen), MF_BYCOMMAND);
  if (state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)))
    return TRUE;
  if (pWnd) pWnd->OnCommand(UINT(chosen));
  return TRUE;
}
