// Dialogs built from the resource templates, and their controls.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ui/ui_internal.h"

QFont DialogFont() {
  // Stands in for the templates' 8-point sans face; its cell is about 6 x 13.
  // A narrow face at 10 pixels keeps the templates' labels inside their boxes.
  QFont f(QStringLiteral("Liberation Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(10);
  return f;
}

namespace {

// A list view that leaves its geometry (the header's height, the scroll bars:
// the font's metrics) until it is on the screen; the hidden high-score list
// would otherwise load the fonts during start-up.
class CListView : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;

 protected:
  // Qt lays the view out again once it is shown. A window readied in the idle
  // time has its fonts loaded already: its list is laid out while hidden.
  void updateGeometries() override {
    if (isVisible() || property(kLayOutHidden).toBool()) QTreeWidget::updateGeometries();
  }
};

QTreeWidget* MakeListView(DWORD style, const QString& text, QWidget* parent) {
  auto* t = new CListView(parent);
  t->setColumnCount(0);
  t->setRootIsDecorated(false);
  t->setItemsExpandable(false);
  t->setUniformRowHeights(true);
  t->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);  // rows scroll whole, as in a list view
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                              : QAbstractItemView::ExtendedSelection);
  t->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
  t->header()->setStretchLastSection(false);
  t->header()->setMinimumSectionSize(0);  // the first column is only 10 pixels
  t->setProperty("windowText", text);
  t->setProperty("showSelAlways", bool(style & LVS_SHOWSELALWAYS));
  if (!(style & WS_BORDER)) t->setFrameShape(QFrame::NoFrame);
  return t;
}

QRect PixelRect(const ControlTemplate& c) {
  CRect r{c.x, c.y, c.x + c.cx, c.y + c.cy};
  CDialog::MapDialogRect(&r);
  return QRect(r.left, r.top, r.Width(), r.Height());
}

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, CDialog* dlg) {
  QWidget* w = nullptr;
  const QString text = ToQ(c.text);
  switch (c.kind) {
    case CtlKind::PushButton: {
      auto* b = new QPushButton(text, parent);
      b->setDefault(c.style & BS_DEFPUSHBUTTON);
      const UINT id = c.id;
      QObject::connect(b, &QPushButton::clicked, parent, [dlg, id] {
        if (id == UINT(IDOK))
          dlg->OnOK();
        else if (id == UINT(IDCANCEL))
          dlg->OnCancel();
        else
          dlg->OnCommand(id);
      });
      w = b;
      break;
    }
    case CtlKind::GroupBox:
      w = new QGroupBox(text, parent);
      w->setFocusPolicy(Qt::NoFocus);
      break;
    case CtlKind::Static: {
      auto* l = new QLabel(parent);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      if ((c.style & 0xF) == SS_ICON) {
        if (const CImageResource* img = AfxFindImage(c.image)) {
                  QImage im = ImageOfResource(img);
          if (!im.isNull()) l->setPixmap(QPixmap::fromImage(im));
        }
      } else {
        l->setText(text);
        l->setAlignment(((c.style & 0xF) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
      }
      w = l;
      break;
    }
    case CtlKind::Edit: {
      auto* e = new QLineEdit(text, parent);
      e->setFrame(c.style & WS_BORDER);
      e->setReadOnly(c.style & ES_READONLY);
      if (c.style & ES_NUMBER)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
      const UINT id = c.id;
      // Only what the user types notifies, never a text the program sets.
      QObject::connect(e, &QLineEdit::textEdited, parent, [dlg, id] { dlg->OnControlNotify(id, EN_CHANGE); });
      w = e;
      break;
    }
    case CtlKind::ListBox: {
      auto* l = new QListWidget(parent);
      l->setSortingEnabled(c.style & LBS_SORT);
      if (!(c.style & WS_BORDER)) l->setFrameShape(QFrame::NoFrame);
      w = l;
      break;
    }
    case CtlKind::ComboBox: {
      auto* cb = new QComboBox(parent);
      for (const char* item : c.items) cb->addItem(ToQ(item));
      cb->setCurrentIndex(-1);
      const UINT id = c.id;
      // Only the user's choice notifies, never a programmatic selection.
      QObject::connect(cb, &QComboBox::activated, parent,
                       [dlg, id](int) { dlg->OnControlNotify(id, CBN_SELCHANGE); });
      w = cb;
      break;
    }
    case CtlKind::ListView:
      w = MakeListView(c.style, text, parent);
      break;
  }
  w->setProperty("style", uint(WS_CHILD | c.style));
  QRect r = PixelRect(c);
  if (c.kind == CtlKind::ComboBox) r.setHeight(std::min(r.height(), w->sizeHint().height()));
  w->setGeometry(r);
  if (!(c.style & WS_TABSTOP) && c.kind != CtlKind::Static && c.kind != CtlKind::GroupBox)
    w->setFocusPolicy(Qt::ClickFocus);
  w->setEnabled(!(c.style & WS_DISABLED));
  w->setVisible(c.style & WS_VISIBLE);
  if (c.kind == CtlKind::GroupBox) w->lower();  // a frame, never over its fields
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// CDialog

CDialog::CDialog(UINT nIDTemplate, CWnd* pParent) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParent) {}

CDialog::~CDialog() { DestroyWindow(); }

void CDialog::MapDialogRect(CRect* r) {
  if (!r) return;
  r->left = r->left * 6 / 4;
  r->right = r->right * 6 / 4;
  r->top = r->top * 13 / 8;
  r->bottom = r->bottom * 13 / 8;
}

QWidget* CDialog::OwnerFor(CWnd* pParent) const {
  return pParent ? pParent->GetSafeWidget() : MainWindowWidget(this);
}

bool CDialog::CreateFromTemplate(UINT nIDTemplate, QWidget* owner, bool) {
  const DialogTemplate* t = AfxFindDialogTemplate(nIDTemplate);
  if (!t) return false;
  DestroyWindow();
  m_bBuiltAhead = false;
  m_nIDTemplate = nIDTemplate;
  auto* w = new CWindowWidget(owner, this);

  Qt::WindowFlags flags;
  const bool caption = (t->style & WS_CAPTION) == WS_CAPTION;
  if (!caption)
    flags = Qt::Window | Qt::FramelessWindowHint;
  else {
    flags = ((t->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint |
            Qt::WindowTitleHint;
    if (t->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
  w->setWindowFlags(flags);
  w->setWindowTitle(ToQ(t->caption));
  w->setFont(DialogFont());
  CRect size{0, 0, t->cx, t->cy};
  MapDialogRect(&size);
  w->setFixedSize(size.Width(), size.Height());

  Attach(w);
  Impl* d = GetImpl();
  d->ownsWidget = true;
  d->hasSysMenu = caption && (t->style & WS_SYSMENU);
  for (const ControlTemplate& c : t->controls) {
    QWidget* cw = MakeControl(c, w, this);
    cw->setObjectName(QString::number(c.id));
    if (c.id != IDC_STATIC) d->controls[c.id] = cw;
  }
  return true;
}

static void FocusFirstTabStop(QWidget* w) {
  QWidget* next = w->nextInFocusChain();
  while (next && next != w) {
    if (next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
    next = next->nextInFocusChain();
  }
}

void CDialog::BuildAheadAfterFirstPaint() {
  m_bBuildAhead = true;
  PrepareAfterFirstPaint();
}

void CDialog::BuildAhead() {
  m_bBuildAhead = false;
  if (!qApp || GetSafeWidget() || !CreateFromTemplate(m_nIDTemplate, OwnerFor(m_pParentWnd), true)) return;
  QWidget* w = GetSafeWidget();
  w->ensurePolished();
  for (QWidget* child : w->findChildren<QWidget*>()) child->ensurePolished();
  CreateNativeAhead(w);
  m_bBuiltAhead = true;
}

INT_PTR CDialog::DoModal() {
  // A window built ahead is taken as it came from the template, over the same owner.
  QWidget* owner = OwnerFor(m_pParentWnd);
  const CFocusReturn focusBack(owner);
  QWidget* ahead = m_bBuiltAhead ? GetSafeWidget() : nullptr;
  m_bBuiltAhead = false;
  if (!(ahead && ahead->parentWidget() == owner && !ahead->isVisible()) &&
      !CreateFromTemplate(m_nIDTemplate, owner, true))
    return -1;
  m_bEnded = false;
  m_nModalResult = -1;
  QWidget* w = GetSafeWidget();
  // A modal run disables its owner only; without one (the main window) nothing.
  w->setWindowModality(w->parentWidget() ? Qt::WindowModal : Qt::NonModal);
  GetImpl()->modalRunning = true;
  const BOOL focus = OnInitDialog();
  if (!m_bEnded && GetSafeWidget()) {
    w->show();
    if (focus) FocusFirstTabStop(w);
  }
  if (!m_bEnded && GetSafeWidget()) {
    CModalRun run(ModalKind::Dialog);
    run.pWnd = this;
    run.title = GetWindowText();
    int answer = kModalRunReal;
    CallModalHook(run, &answer);
    if (!m_bEnded && GetSafeWidget()) {
      if (answer == kModalRunReal) {
        QEventLoop loop;
        m_pLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_pLoop = nullptr;
      } else if (answer == IDOK) {
        OnOK();
      } else if (answer == IDCANCEL) {
        OnCancel();
      }
      // A scripted answer always ends the run, even if the handler kept it open.
      if (!m_bEnded) EndDialog(answer == kModalRunReal ? IDCANCEL : answer);
    }
  }
  const int result = m_bEnded ? m_nModalResult : IDCANCEL;
  GetImpl()->modalRunning = false;
  if (!m_bKeepWindow)
    DestroyWindow();
  else if (QWidget* kept = GetSafeWidget())
    kept->hide();
  m_bKeepWindow = false;
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParent) {
  const DialogTemplate* t = AfxFindDialogTemplate(nIDTemplate);
  if (!t) return FALSE;
  if (!(t->style & WS_VISIBLE)) {
    // A hidden tool window (the high scores, the trace) costs its widgets and
    // their code only once it is used: built, with OnInitDialog, on the first
    // call that needs its window.
    // Its owner is the one of this moment.
    const QPointer<QWidget> owner = OwnerFor(pParent);
    DestroyWindow();
    m_nIDTemplate = nIDTemplate;
    GetImpl()->createLater = [this, nIDTemplate, owner] {
      if (CreateFromTemplate(nIDTemplate, owner.data(), false)) OnInitDialog();
    };
    return TRUE;
  }
  if (!CreateFromTemplate(nIDTemplate, OwnerFor(pParent), false)) return FALSE;
  const BOOL focus = OnInitDialog();
  if (GetSafeWidget()) {
    GetSafeWidget()->show();
    if (focus) FocusFirstTabStop(GetSafeWidget());
  }
  return TRUE;
}

void CDialog::EndDialog(int nResult) {
  if (GetImpl()->modalRunning) {
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_pLoop) static_cast<QEventLoop*>(m_pLoop)->exit(nResult);
  }
  if (QWidget* w = GetSafeWidget()) w->hide();
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx;
  dx.m_pDlgWnd = this;
  dx.m_bSaveAndValidate = bSaveAndValidate;
  DoDataExchange(&dx);
  return TRUE;
}

void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }
bool CDialog::OnAnswerKey(UINT) { return false; }
void CDialog::OnClose() { OnCancel(); }

void DDX_Control(CDataExchange* pDX, UINT nID, CWnd& ctrl) {
  if (!pDX || !pDX->m_pDlgWnd) return;
  auto& controls = pDX->m_pDlgWnd->GetImpl()->controls;
  auto it = controls.find(nID);
  if (it != controls.end() && it->second) ctrl.SubclassWindow(it->second.data());
}

// ---------------------------------------------------------------------------
// Controls

namespace {

// The limit of an edit counts the bytes of the text as the game holds it
// (UTF-8), so that what the field shows is what a buffer of that size keeps.
// Typed or pasted text that would pass it is cut before the cursor, where it
// went in, at a character boundary.
class CByteLimit : public QValidator {
 public:
  CByteLimit(int max, QObject* parent) : QValidator(parent), m_max(max) {}
  State validate(QString& input, int& pos) const override {
    if (input.toUtf8().size() <= m_max) return Acceptable;
    QString head = input.left(pos), tail = input.mid(pos);
    const int room = m_max - int(tail.toUtf8().size());
    if (room < 0) return Invalid;
    QByteArray kept = head.toUtf8();
    int cut = room;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
    head = QString::fromUtf8(kept.left(cut));
    input = head + tail;
    pos = int(head.size());
    return Acceptable;
  }

 private:
  int m_max;
};

}  // namespace

void CEdit::SetLimitText(UINT nMax) {
  auto* e = qobject_cast<QLineEdit*>(GetSafeWidget());
  if (!e) return;
  e->setMaxLength(nMax ? int(nMax) : 32767);
  e->setValidator(nMax ? new CByteLimit(int(nMax), e) : nullptr);
}

namespace {

// Lines added to a hidden list wait here as plain strings and go into the widget
// in one batch when it shows: a hidden list costs a string per line, not an item,
// a model row and a layout each. Lives as a child of its list widget.
class CListBuffer : public QObject {
 public:
  explicit CListBuffer(QListWidget* list) : QObject(list), m_list(list) {
    list->installEventFilter(this);
    m_hidden = !list->isVisible();
    m_shown = list->count();
  }
  // The lines of a box bound to no list: they wait until it is.
  CListBuffer() : m_hidden(true), m_shown(0), m_list(nullptr) {}

  // While hidden: the lines back to back in a buffer of its own, each a tag
  // byte and then its text and a NUL, or the format call that makes it. A
  // trace line is a dozen chars; writing them out waits until they are shown.
  bool m_hidden;
  int m_shown;  // items in the widget
  CListBox* m_box = nullptr;  // whose records wait for this list, if any
  std::unique_ptr<char[]> m_text;
  std::size_t m_used = 0, m_room = 0;
  int m_waiting = 0;
  enum : char { kText, kLater };
  struct Later {
    CListBox::LineFormat format;
    int a, b;
  };

  int Waiting() const { return m_waiting; }
  // text and its NUL, len chars before it.
  int Append(const char* text, std::size_t len) {
    char* d = Room(len + 2);
    d[0] = kText;
    std::memcpy(d + 1, text, len);
    d[len + 1] = '\0';
    m_used += len + 2;
    return m_shown + m_waiting++;
  }
  int AppendLater(const Later& later) {
    char* d = Room(1 + sizeof later);
    d[0] = kLater;
    std::memcpy(d + 1, &later, sizeof later);
    m_used += 1 + sizeof later;
    return m_shown + m_waiting++;
  }
  char* Room(std::size_t n) {
    if (m_room - m_used < n) {
      const std::size_t room = std::max<std::size_t>(4096, 2 * (m_used + n));
      auto bigger = std::make_unique<char[]>(room);
      if (m_used) std::memcpy(bigger.get(), m_text.get(), m_used);
      m_text = std::move(bigger);
      m_room = room;
    }
    return m_text.get() + m_used;
  }
  // The text of the entry at p (made in line when it is a format call); returns
  // the entry after it.
  static const char* Entry(const char* p, char* line, const char*& text) {
    if (*p == kText) {
      text = p + 1;
      return text + std::strlen(text) + 1;
    }
    Later later;
    std::memcpy(&later, p + 1, sizeof later);
    later.format(line, later.a, later.b);
    text = line;
    return p + 1 + sizeof later;
  }
  std::string Line(int i) const {
    char line[CListBox::kFormattedCap];
    const char* text = "";
    const char* p = m_text.get();
    for (; i >= 0; --i) p = Entry(p, line, text);
    return text;
  }
  void Clear() {
    m_used = 0;
    m_waiting = 0;
    if (m_list && m_list->count() > 0) m_list->clear();  // clearing an empty list still resets its model
    m_shown = 0;
  }
  // Appends this buffer's waiting lines to `to`, as they were given.
  void MoveTo(CListBuffer& to) {
    const char* p = m_text.get();
    for (int i = 0; i < m_waiting; ++i) {
      if (*p == kText) {
        const std::size_t len = std::strlen(p + 1);
        to.Append(p + 1, len);
        p += len + 2;
      } else {
        Later later;
        std::memcpy(&later, p + 1, sizeof later);
        to.AppendLater(later);
        p += 1 + sizeof later;
      }
    }
    m_used = 0;
    m_waiting = 0;
  }
  void Flush() {
    if (!m_list) return;
    if (m_waiting > 0) {
      QStringList texts;
      texts.reserve(m_waiting);
      char line[CListBox::kFormattedCap];
      const char* text = nullptr;
      for (const char* p = m_text.get(); m_waiting > 0; --m_waiting) {
        p = Entry(p, line, text);
        texts.push_back(QString::fromUtf8(text));
      }
      m_used = 0;
      m_list->addItems(texts);
    }
    m_shown = m_list->count();
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != m_list) return false;
    if (e->type() == QEvent::Show) {
      if (m_box) {
        m_box->TakeRecords();  // they join the waiting lines, hidden still
        m_box->Records().SetKeeping(false);
      }
      m_hidden = false;
      Flush();
    } else if (e->type() == QEvent::Hide) {
      m_hidden = true;
      m_shown = m_list->count();
      if (m_box) m_box->Records().SetKeeping(true);
    }
    return false;
  }

 private:
  QListWidget* m_list;
};

CListBuffer* BufferOf(const CWnd* box, QListWidget* l) {
  QPointer<QObject>& known = box->GetImpl()->listBuffer;
  if (known && known->parent() == l) return static_cast<CListBuffer*>(known.data());
  // No meta-object of its own, so found by its C++ type.
  CListBuffer* found = nullptr;
  for (QObject* c : l->children())
    if ((found = dynamic_cast<CListBuffer*>(c))) break;
  if (!found) found = new CListBuffer(l);
  known = found;
  return found;
}

// The buffer of a hidden list already bound to this box, or null: the way a
// trace line takes while its window is hidden, with no Qt call at all.
CListBuffer* HiddenBuffer(const CWnd* box) {
  QObject* known = box->GetImpl()->listBuffer.data();
  auto* buf = static_cast<CListBuffer*>(known);
  return buf && buf->m_hidden ? buf : nullptr;
}

// The lines of a box bound to no list (its dialog not built yet); null when it has none.
CListBuffer* UnboundBuffer(const CWnd* box, bool make) {
  std::unique_ptr<QObject>& own = box->GetImpl()->unboundLines;
  if (!own && make) {
    own = std::make_unique<CListBuffer>();
    box->GetImpl()->listBuffer = own.get();
  }
  return static_cast<CListBuffer*>(own.get());
}

}  // namespace

void AdoptUnboundLines(CWnd* box, QWidget* w) {
  std::unique_ptr<QObject> own = std::move(box->GetImpl()->unboundLines);
  if (!own) return;
  box->GetImpl()->listBuffer = nullptr;
  auto* l = qobject_cast<QListWidget*>(w);
  if (!l) return;
  CListBuffer* to = BufferOf(box, l);
  if (l->isVisible()) to->Flush();
  to->m_hidden = true;  // the lines join those waiting, in order
  to->m_shown = l->count();
  static_cast<CListBuffer*>(own.get())->MoveTo(*to);
  to->m_hidden = !l->isVisible();
  if (!to->m_hidden) to->Flush();
}

namespace {

// What the box's calls do once its records are handed over.
int AddStringNow(CListBox* box, const char* text, std::size_t len) {
  if (CListBuffer* buf = HiddenBuffer(box)) return buf->Append(text, len);
  auto* l = qobject_cast<QListWidget*>(box->GetSafeWidget());
  if (!l) return box->HasWindow() ? -1 : UnboundBuffer(box, true)->Append(text, len);
  CListBuffer* buf = BufferOf(box, l);
  if (!l->isVisible()) {
    buf->m_hidden = true;
    buf->m_shown = l->count();
    return buf->Append(text, len);
  }
  buf->Flush();
  auto* item = new QListWidgetItem(QString::fromUtf8(text, qsizetype(len)));
  l->addItem(item);
  return l->row(item);
}

int AddFormattedNow(CListBox* box, CListBox::LineFormat format, int a, int b) {
  if (CListBuffer* buf = HiddenBuffer(box)) return buf->AppendLater({format, a, b});
  char line[CListBox::kFormattedCap];
  return AddStringNow(box, line, std::size_t(format(line, a, b)));
}

void ResetNow(CListBox* box) {
  if (CListBuffer* buf = HiddenBuffer(box)) return buf->Clear();
  if (auto* l = qobject_cast<QListWidget*>(box->GetSafeWidget())) BufferOf(box, l)->Clear();
}

// Lines may go to the records while they would wait in a hidden list anyway.
void KeepWhileHidden(CListBox* box) {
  CListBuffer* buf = HiddenBuffer(box);
  if (buf) buf->m_box = box;
  box->Records().SetKeeping(buf != nullptr);
}

}  // namespace

CListBox::~CListBox() {
  auto* buf = static_cast<CListBuffer*>(GetImpl()->listBuffer.data());
  if (buf && buf->m_box == this) buf->m_box = nullptr;
}

void CListBox::TakeRecords() const {
  if (!m_records.Pending()) return;
  auto* box = const_cast<CListBox*>(this);
  m_records.SetKeeping(false);
  if (m_records.WasReset()) ResetNow(box);
  for (int i = 0; i < m_records.Count(); ++i)
    if (m_records.IsFormatted(i)) {
      AddFormattedNow(box, m_records.Format(i), m_records.A(i), m_records.B(i));
    } else {
      const std::string text = m_records.Text(i);
      AddStringNow(box, text.data(), text.size());
    }
  m_records.Clear();
  KeepWhileHidden(box);
}

int CListBox::AddString(const char* text) {
  const char* t = text ? text : "";
  return AddString(t, std::strlen(t));
}

int CListBox::AddString(const char* text, std::size_t len) {
  TakeRecords();
  const int index = AddStringNow(this, text, len);
  KeepWhileHidden(this);
  return index;
}

int CListBox::AddFormatted(LineFormat format, int a, int b) {
  TakeRecords();
  const int index = AddFormattedNow(this, format, a, b);
  KeepWhileHidden(this);
  return index;
}

void CListBox::ResetContent() {
  TakeRecords();
  ResetNow(this);
  KeepWhileHidden(this);
}

int CListBox::GetCount() const {
  TakeRecords();
  auto* l = qobject_cast<QListWidget*>(GetSafeWidget());
  if (!l) {
    const CListBuffer* unbound = HasWindow() ? nullptr : UnboundBuffer(this, false);
    return unbound ? unbound->Waiting() : 0;
  }
  return l->count() + BufferOf(this, l)->Waiting();
}

std::string CListBox::GetText(int index) const {
  TakeRecords();
  auto* l = qobject_cast<QListWidget*>(GetSafeWidget());
  if (index < 0) return {};
  if (!l) {
    const CListBuffer* unbound = HasWindow() ? nullptr : UnboundBuffer(this, false);
    return unbound && index < unbound->Waiting() ? unbound->Line(index) : std::string();
  }
  if (index < l->count()) return FromQ(l->item(index)->text());
  const CListBuffer* buf = BufferOf(this, l);
  const int i = index - l->count();
  return i < buf->Waiting() ? buf->Line(i) : std::string();
}

int CComboBox::AddString(const char* text) {
  auto* c = qobject_cast<QComboBox*>(GetSafeWidget());
  if (!c) return -1;
  const int keep = c->currentIndex();
  c->addItem(ToQ(text));
  c->setCurrentIndex(keep);  // adding never selects
  return c->count() - 1;
}

int CComboBox::SetCurSel(int index) {
  auto* c = qobject_cast<QComboBox*>(GetSafeWidget());
  if (!c) return -1;
  if (index < 0 || index >= c->count()) {
    c->setCurrentIndex(-1);
    return -1;
  }
  c->setCurrentIndex(index);
  return index;
}

int CComboBox::GetCurSel() const {
  auto* c = qobject_cast<QComboBox*>(GetSafeWidget());
  return c ? c->currentIndex() : -1;
}

int CComboBox::GetCount() const {
  auto* c = qobject_cast<QComboBox*>(GetSafeWidget());
  return c ? c->count() : 0;
}

namespace {
QTreeWidget* Tree(const CWnd* w) { return qobject_cast<QTreeWidget*>(w->GetSafeWidget()); }

Qt::Alignment AlignOf(int fmt) {
  switch (fmt & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Row state beyond selection and focus: drop highlight, overlay, state image.
constexpr int kExtraStateRole = Qt::UserRole + 1;
constexpr UINT kExtraStateBits = LVIS_DROPHILITED | LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;

// Routes an owner-drawn list's painting through its handlers, and its header's
// changes to OnNotify.
class CListHook : public QObject {
 public:
  CListHook(CListCtrl* list, QTreeWidget* t)
      : QObject(t),
        m_pList(list),
        m_tree(t),
        m_viewport(t->viewport()),
        m_headerViewport(t->header()->viewport()),
        m_window(t->window()) {
    m_viewport->installEventFilter(this);
    t->installEventFilter(this);
    m_headerViewport->installEventFilter(this);
    if (m_window != t) m_window->installEventFilter(this);
    connect(t->header(), &QHeaderView::sectionResized, this, [this] { Notify(HDN_ITEMCHANGINGW); });
  }

  // The watched widgets send events while the tree is being torn down, when it is
  // a tree no longer: the filter compares against the pointers it took and calls
  // into the tree only for paint and focus, which a dying tree does not get.
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (o == m_viewport && type == QEvent::Paint) {
      Paint(static_cast<QPaintEvent*>(e)->rect());
      return true;
    }
    if (o == m_tree && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
      if (m_viewport) m_viewport->update();  // highlight and focus frame follow the focus
    } else if (o == m_headerViewport) {
      if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
        m_mouse = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        m_bMouse = true;
      } else if (type == QEvent::MouseButtonRelease) {
        m_bMouse = false;
      }
    } else if (o == m_window && type == QEvent::WindowActivate) {
      m_pList->OnQueryNewPalette();
    }
    return false;
  }

 private:
  void Paint(const QRect& viewportRect) {
    CWnd::Impl* d = m_pList->GetImpl();
    // Viewport pixels to client pixels: the client area starts at the header.
    const QPoint shift = m_tree->viewport()->pos() - ClientGeometry(m_tree).topLeft();
    const QRect r = viewportRect.translated(shift);
    // Qt repaints what changed; to the handlers that is an invalid area.
    const bool whole = d->invalid && d->updateRect.IsRectEmpty();
    if (!d->invalid) d->updateRect = CRect{};
    if (!whole) d->AddUpdate(CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    d->invalid = true;
    d->erase = true;
    d->Paint(m_tree->viewport(), QRegion(viewportRect), shift);
  }

  void Notify(int code) {
    NMHDR nm;
    nm.hwndFrom = m_pList->GetHeaderCtrl();
    nm.code = code;
    const QPoint q = m_bMouse ? m_mouse : QCursor::pos();
    const CPoint pos{q.x(), q.y()};
    SetMessagePos(&pos);
    LRESULT result = 0;
    m_pList->OnNotify(0, &nm, &result);
    SetMessagePos(nullptr);
  }

  CListCtrl* m_pList;
  QTreeWidget* m_tree;
  QPointer<QWidget> m_viewport, m_headerViewport, m_window;
  QPoint m_mouse;
  bool m_bMouse = false;
};
}  // namespace

CListCtrl::CListCtrl() : m_pHeader(std::make_unique<CWnd>()) {}
CListCtrl::~CListCtrl() { DestroyWindow(); }

BOOL CListCtrl::Create(DWORD dwStyle, const CRect& rect, CWnd* pParentWnd, UINT nID) {
  CREATESTRUCT cs;
  cs.style = dwStyle | WS_CHILD;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.Width();
  cs.cy = rect.Height();
  cs.pParent = pParentWnd;
  cs.nID = nID;
  if (!PreCreateWindow(cs)) return FALSE;
  QWidget* parent = pParentWnd ? pParentWnd->GetSafeWidget() : nullptr;
  if (!parent) return FALSE;
  QTreeWidget* t = MakeListView(cs.style, QString(), parent);
  t->setProperty("style", uint(cs.style));
  t->setObjectName(QString::number(nID));
  t->setFont(DialogFont());
  t->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
  t->setVisible(cs.style & WS_VISIBLE);
  pParentWnd->GetImpl()->controls[nID] = t;
  Attach(t);
  GetImpl()->ownsWidget = true;
  if (cs.style & LVS_OWNERDRAWFIXED) HookOwnerDraw();
  return TRUE;
}

void CListCtrl::PreSubclassWindow() {
  if (Tree(this) && (GetStyle() & LVS_OWNERDRAWFIXED)) HookOwnerDraw();
}

void CListCtrl::HookOwnerDraw() {
  QTreeWidget* t = Tree(this);
  if (!t || GetImpl()->hook) return;
  GetImpl()->hook = new CListHook(this, t);
  t->viewport()->update();
}

void CListCtrl::OnPaint() {
  CPaintDC dc(this);
  if (!dc.HasDC()) return;
  dc.SelectObject(GetStockFont(DEFAULT_GUI_FONT));
  DrawVisibleItems(&dc);
}

void CListCtrl::DrawVisibleItems(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  for (int i = GetTopIndex(); i < GetItemCount(); ++i) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTVIEW;
    dis.itemID = UINT(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = this;
    dis.hDC = pDC;
    GetItemRect(i, &dis.rcItem, LVIR_BOUNDS);
    if (dis.rcItem.top >= client.bottom) break;
    DrawItem(&dis);
  }
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

CWnd* CListCtrl::GetHeaderCtrl() const {
  QTreeWidget* t = Tree(this);
  if (!t) return nullptr;
  if (m_pHeader->GetSafeWidget() != t->header()) m_pHeader->Attach(t->header());
  return m_pHeader.get();
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  if (nImageListType < 0 || nImageListType > 2) return nullptr;
  CImageList* old = m_pImageList[nImageListType];
  m_pImageList[nImageListType] = pImageList;
  if (QTreeWidget* t = Tree(this)) t->viewport()->update();
  return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
  return nImageListType >= 0 && nImageListType <= 2 ? m_pImageList[nImageListType] : nullptr;
}

int CListCtrl::InsertColumn(int nCol, const char* heading, int nFormat, int nWidth) {
  QTreeWidget* t = Tree(this);
  if (!t || nCol < 0) return -1;
  const int n = t->columnCount();
  if (nCol > n) nCol = n;
  t->setColumnCount(n + 1);
  // Shift the later columns one to the right.
  QTreeWidgetItem* h = t->headerItem();
  for (int c = n; c > nCol; --c) {
    h->setText(c, h->text(c - 1));
    h->setData(c, Qt::UserRole, h->data(c - 1, Qt::UserRole));
    h->setTextAlignment(c, Qt::Alignment(h->textAlignment(c - 1)));
    t->setColumnWidth(c, t->columnWidth(c - 1));
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
      QTreeWidgetItem* it = t->topLevelItem(i);
      it->setText(c, it->text(c - 1));
      it->setTextAlignment(c, Qt::Alignment(it->textAlignment(c - 1)));
    }
  }
  h->setText(nCol, ToQ(heading));
  h->setData(nCol, Qt::UserRole, nFormat);
  h->setTextAlignment(nCol, AlignOf(nFormat));
  for (int i = 0; i < t->topLevelItemCount(); ++i) {
    t->topLevelItem(i)->setText(nCol, QString());
    t->topLevelItem(i)->setTextAlignment(nCol, AlignOf(nFormat));
  }
  if (nWidth >= 0) t->setColumnWidth(nCol, nWidth);
  return nCol;
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
  QTreeWidget* t = Tree(this);
  if (!t || !pColumn || nCol < 0 || nCol >= t->columnCount()) return FALSE;
  if (pColumn->mask & LVCF_FMT) pColumn->fmt = GetColumnFormat(nCol);
  if (pColumn->mask & LVCF_WIDTH) pColumn->cx = GetColumnWidth(nCol);
  return TRUE;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  QTreeWidget* t = Tree(this);
  if (!t || nCol < 0 || nCol >= t->columnCount() || cx < 0) return FALSE;
  t->setColumnWidth(nCol, cx);
  return TRUE;
}

int CListCtrl::InsertItem(int nItem, const char* text, int nImage) {
  QTreeWidget* t = Tree(this);
  if (!t || nItem < 0) return -1;
  if (nItem > t->topLevelItemCount()) nItem = t->topLevelItemCount();
  auto* it = new QTreeWidgetItem;
  it->setText(0, ToQ(text));
  it->setData(0, Qt::UserRole, nImage);
  for (int c = 0; c < t->columnCount(); ++c)
    it->setTextAlignment(c, AlignOf(t->headerItem()->data(c, Qt::UserRole).toInt()));
  t->insertTopLevelItem(nItem, it);
  return nItem;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* text) {
  QTreeWidget* t = Tree(this);
  if (!t || nItem < 0 || nItem >= t->topLevelItemCount() || nSubItem < 0 ||
      nSubItem >= std::max(1, t->columnCount()))
    return FALSE;
  t->topLevelItem(nItem)->setText(nSubItem, ToQ(text));
  return TRUE;
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
  QTreeWidget* t = Tree(this);
  if (!t || nItem < 0 || nItem >= t->topLevelItemCount() || nSubItem < 0) return {};
  return FromQ(t->topLevelItem(nItem)->text(nSubItem));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  QTreeWidget* t = Tree(this);
  if (!t || nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
  QTreeWidgetItem* it = t->topLevelItem(nItem);
  const QModelIndex idx = t->indexFromItem(it);
  const UINT before = GetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED);
  if (nMask & LVIS_SELECTED) {
    // A single-selection list keeps one selected row, whoever selects.
    if ((nState & LVIS_SELECTED) && t->selectionMode() == QAbstractItemView::SingleSelection)
      t->selectionModel()->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      it->setSelected(nState & LVIS_SELECTED);
  }
  if (nMask & LVIS_FOCUSED) {
    if (nState & LVIS_FOCUSED)
      t->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    else if (t->currentItem() == it)
      t->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  if (const UINT m = nMask & kExtraStateBits) {
    const UINT extra = it->data(0, kExtraStateRole).toUInt();
    it->setData(0, kExtraStateRole, (extra & ~m) | (nState & m));
  }
  // Qt repaints the row's columns only; a row drawn by its owner may mark its
  // state out to the list's edge, as the desktop's list repaints it.
  if (GetImpl()->hook && GetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED) != before) {
    const QRect row = t->visualItemRect(it);
    t->viewport()->update(QRect(0, row.top(), t->viewport()->width(), row.height()));
  }
  return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  QTreeWidget* t = Tree(this);
  if (!t || nItem < 0 || nItem >= t->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = t->topLevelItem(nItem);
  UINT s = it->data(0, kExtraStateRole).toUInt() & kExtraStateBits;
  if (it->isSelected()) s |= LVIS_SELECTED;
  if (t->currentItem() == it) s |= LVIS_FOCUSED;
  return s & nMask;
}

BOOL CListCtrl::GetItem(LVITEM* pItem) const {
  QTreeWidget* t = Tree(this);
  if (!t || !pItem || pItem->iItem < 0 || pItem->iItem >= t->topLevelItemCount()) return FALSE;
  if (pItem->mask & LVIF_IMAGE) pItem->iImage = t->topLevelItem(pItem->iItem)->data(0, Qt::UserRole).toInt();
  if (pItem->mask & LVIF_STATE) pItem->state = GetItemState(pItem->iItem, pItem->stateMask);
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* t = Tree(this);
  if (!t) return FALSE;
  t->clear();
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* t = Tree(this);
  return t ? t->topLevelItemCount() : 0;
}

int CListCtrl::GetColumnCount() const {
  QTreeWidget* t = Tree(this);
  return t ? t->columnCount() : 0;
}

std::string CListCtrl::GetColumnText(int nCol) const {
  QTreeWidget* t = Tree(this);
  if (!t || nCol < 0 || nCol >= t->columnCount()) return {};
  return FromQ(t->headerItem()->text(nCol));
}

int CListCtrl::GetColumnWidth(int nCol) const {
  QTreeWidget* t = Tree(this);
  if (!t || nCol < 0 || nCol >= t->columnCount()) return 0;
  return t->columnWidth(nCol);
}

int CListCtrl::GetColumnFormat(int nCol) const {
  QTreeWidget* t = Tree(this);
  if (!t || nCol < 0 || nCol >= t->columnCount()) return -1;
  return t->headerItem()->data(nCol, Qt::UserRole).toInt();
}

int CListCtrl::GetTopIndex() const {
  QTreeWidget* t = Tree(this);
  if (!t || t->topLevelItemCount() == 0) return 0;
  // Rows scroll whole, so the scroll bar counts rows.
  return std::clamp(t->verticalScrollBar()->value(), 0, t->topLevelItemCount() - 1);
}

BOOL CListCtrl::Scroll(CSize size) {
  QTreeWidget* t = Tree(this);
  if (!t) return FALSE;
  if (size.cy && t->topLevelItemCount() > 0) {
    const int rowHeight = std::max(1, t->visualItemRect(t->topLevelItem(0)).height());
    int rows = size.cy / rowHeight;
    if (rows == 0) rows = size.cy > 0 ? 1 : -1;
    t->verticalScrollBar()->setValue(t->verticalScrollBar()->value() + rows);
  }
  if (size.cx) t->horizontalScrollBar()->setValue(t->horizontalScrollBar()->value() + size.cx);
  return TRUE;
}

BOOL CListCtrl::GetItemRect(int nItem, CRect* pRect, int nCode) const {
  QTreeWidget* t = Tree(this);
  if (!t || !pRect || nItem < 0 || nItem >= t->topLevelItemCount()) return FALSE;
  const QRect row = t->visualItemRect(t->topLevelItem(nItem));
  // Column 0's place, wherever the view is scrolled.
  const int left = t->header()->sectionViewportPosition(0);
  int x0 = left, x1 = left;
  if (nCode == LVIR_BOUNDS) {
    for (int c = 0; c < t->columnCount(); ++c) x1 += t->columnWidth(c);
  } else {
    auto width = [this](int type) {
      const CImageList* l = GetImageList(type);
      return l ? l->GetImageSize().cx : 0;
    };
    const int icon = left + width(LVSIL_STATE);
    const int label = icon + width(LVSIL_SMALL);
    if (nCode == LVIR_ICON) {
      x0 = icon;
      x1 = label;
    } else {
      x0 = label;
      x1 = std::max(label, left + t->columnWidth(0));
    }
  }
  // Viewport to client pixels: below the header.
  const int dy = t->viewport()->pos().y() - ClientGeometry(t).top();
  *pRect = CRect{x0, row.top() + dy, x1, row.top() + row.height() + dy};
  return TRUE;
}
