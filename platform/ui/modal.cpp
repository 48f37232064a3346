// Message boxes, file and folder choosers, the working directory, and the one
// hook that every modal run goes through.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/ui/file_order.h"
#include "platform/ui/ui_internal.h"

namespace {
ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}

std::string AbsolutePath(const std::string& p) {
  if (p.empty()) return p;
  return FromQ(QDir::cleanPath(QFileInfo(ToQ(p.c_str())).absoluteFilePath()));
}

// "Name (*.a)|*.a|All Files (*.*)|*.*||" to Qt's "Name (*.a);;All Files (*)".
QString QtFilter(const std::string& filter) {
  QStringList parts = ToQ(filter.c_str()).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    if (name.isEmpty()) break;
    QStringList pats = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : pats) {
      p = p.trimmed();
      if (p == "*.*") p = "*";  // every file here, with or without a dot
    }
    const int paren = name.lastIndexOf('(');
    if (paren > 0) name = name.left(paren).trimmed();
    out << name + " (" + pats.join(' ') + ")";
  }
  return out.join(";;");
}

// A window size as asked, but never past the usable part of the main window's
// screen: at a large scale the screen holds fewer of the game's pixels.
QSize WithinScreen(QSize want) {
  QWidget* main = MainWindowWidget(nullptr);
  QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  return screen ? want.boundedTo(screen->availableGeometry().size()) : want;
}

// A word too wide for the box (a long path) would be cut at its edge; it is
// shortened in the middle instead, so that both of its ends show.
QString FitWords(const QString& text, const QFontMetrics& fm, int width) {
  QStringList lines = text.split('\n');
  for (QString& line : lines) {
    QStringList words = line.split(' ');
    for (QString& w : words)
      if (fm.horizontalAdvance(w) > width) w = fm.elidedText(w, Qt::ElideMiddle, width);
    line = words.join(' ');
  }
  return lines.join('\n');
}

std::string CurrentDir() {
  std::error_code ec;
  std::string d = std::filesystem::current_path(ec).string();
  return ec ? std::string() : d;
}
}  // namespace

ModalHook SetModalHook(ModalHook hook) {
  ModalHook before = std::move(Hook());
  Hook() = std::move(hook);
  return before;
}

bool HasModalHook() { return bool(Hook()); }

bool CallModalHook(CModalRun& run, int* answer) {
  if (!Hook()) return false;
  ModalHook hook = Hook();  // the script may replace itself while it runs
  *answer = hook(run);
  return true;
}

int AfxMessageBox(const char* text, UINT nType) {
  const bool yesNo = (nType & 0xF) == MB_YESNO;
  CModalRun run(ModalKind::MessageBox);
  run.text = text ? text : "";
  run.type = nType;
  run.pWnd = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
  const bool ask = nType == MB_YESNOCANCEL;
  // A yes-or-no question takes the answer as it is (No without a window system);
  // for the three-way one, anything but a clear yes or no keeps what would otherwise be lost.
  auto asked = [ask, yesNo](int a) {
    if (yesNo) return a == IDCANCEL ? IDNO : a;
    return !ask ? IDOK : a == IDYES || a == IDNO ? a : IDCANCEL;
  };
  int answer = IDOK;
  if (CallModalHook(run, &answer)) return asked(answer);
  if (!qApp) {
    std::fprintf(stderr, "%s\n", run.text.c_str());
    return asked(IDCANCEL);
  }
  const QMessageBox::StandardButtons buttons =
      ask ? QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel
          : yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  QMessageBox box(ask || yesNo ? QMessageBox::Question : QMessageBox::NoIcon, QApplication::applicationName(),
                  QString(), buttons, MainWindowWidget(nullptr));
  if (ask) box.setDefaultButton(QMessageBox::Save);
  if (yesNo) box.setDefaultButton(QMessageBox::No);
  // Room for the box's margins beside the words.
  box.setText(FitWords(ToQ(run.text.c_str()), box.fontMetrics(), WithinScreen(QSize(640, 0)).width() - 80));
  if (box.parentWidget()) box.setWindowModality(Qt::WindowModal);
  const CFocusReturn focusBack(box.parentWidget());
  const int b = box.exec();
  if (yesNo) return b == QMessageBox::Yes ? IDYES : IDNO;
  return asked(b == QMessageBox::Save ? IDYES : b == QMessageBox::Discard ? IDNO : IDCANCEL);
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd*)
    : m_bOpen(bOpenFileDialog),
      m_defExt(lpszDefExt ? lpszDefExt : ""),
      m_fileName(lpszFileName ? lpszFileName : ""),
      m_filter(lpszFilter ? lpszFilter : ""),
      m_flags(dwFlags) {}

INT_PTR CFileDialog::DoModal() {
  CModalRun run(m_bOpen ? ModalKind::FileOpen : ModalKind::FileSave);
  run.pWnd = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
  run.startDir = CurrentDir();
  if (!m_initialDir.empty() && QFileInfo(ToQ(m_initialDir.c_str())).isDir()) run.startDir = AbsolutePath(m_initialDir);
  run.path = m_fileName;
  int answer = IDCANCEL;
  std::string chosen;
  if (CallModalHook(run, &answer)) {
    if (answer != IDOK || run.path.empty()) return IDCANCEL;
    chosen = run.path;
  } else {
    if (!qApp) return IDCANCEL;
    QFileDialog dlg(MainWindowWidget(nullptr), QString(), ToQ(run.startDir.c_str()),
                    QtFilter(m_filter));
    dlg.setAcceptMode(m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(m_bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    ListInNumberOrder(dlg);
    if (!m_defExt.empty()) dlg.setDefaultSuffix(ToQ(m_defExt.c_str()));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
    if (!m_fileName.empty()) dlg.selectFile(ToQ(m_fileName.c_str()));
    if (dlg.parentWidget()) dlg.setWindowModality(Qt::WindowModal);
    // Wide enough that the columns of the file list are not cut; the date takes the rest.
    dlg.resize(WithinScreen(QSize(std::max(dlg.sizeHint().width(), 760), std::max(dlg.sizeHint().height(), 440))));
    for (QTreeView* list : dlg.findChildren<QTreeView*>()) {
      list->header()->setStretchLastSection(true);
      // A file's size and kind are short: shown whole, the name takes what is left.
      for (int c : {1, 2})
        if (c < list->header()->count()) list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    const CFocusReturn focusBack(dlg.parentWidget());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return IDCANCEL;
    chosen = FromQ(dlg.selectedFiles().first());
  }
  // A name typed without an extension gets the default one on save.
  if (!m_bOpen && !m_defExt.empty()) {
    const std::string::size_type slash = chosen.find_last_of('/');
    const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    if (name.find('.') == std::string::npos) chosen += "." + m_defExt;
  }
  m_path = AbsolutePath(chosen);
  return IDOK;
}

namespace {

// Shows as much of a long path as fits, cut in the middle; the whole one in its tip.
class CStatusLine : public QLabel {
 public:
  explicit CStatusLine(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
    setMinimumHeight(fontMetrics().height() + 4);
  }
  void SetFullText(const QString& t) {
    m_full = t;
    setToolTip(t);
    Elide();
  }
  const QString& FullText() const { return m_full; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    Elide();
  }

 private:
  void Elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(0, width() - 2))); }
  QString m_full;
};

// A typed folder path, taken with Enter; Enter here is no OK for the chooser.
class CPathField : public QLineEdit {
 public:
  explicit CPathField(QWidget* parent) : QLineEdit(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    QLineEdit::keyPressEvent(e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) e->accept();
  }
};

class CQtFolderChooser : public CFolderChooser {
 public:
  explicit CQtFolderChooser(const CBrowseInfo& bi) : m_bi(bi) {
    // The title stands above the tree, where it reads even without a frame.
    m_dlg.setWindowTitle(QApplication::applicationName());
    auto* title = new QLabel(ToQ(bi.lpszTitle), &m_dlg);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    m_model.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_model.setReadOnly(true);
    m_model.setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(&m_dlg);
    m_tree->setModel(&m_model);
    for (int c = 1; c < m_model.columnCount(); ++c) m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    // Long folder names scroll sideways instead of being cut.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_typed = new CPathField(&m_dlg);
    m_typed->setPlaceholderText(QStringLiteral("Type a folder path and press Enter"));
    QObject::connect(m_typed, &QLineEdit::returnPressed, &m_dlg, [this] {
      const std::string typed = FromQ(m_typed->text().trimmed());
      if (Absolute(typed.c_str()).isEmpty())
        SetStatusText(("No such folder: " + typed).c_str());
      else
        SetSelection(typed.c_str());
    });
    m_status = new CStatusLine(&m_dlg);
    m_status->setVisible(bi.ulFlags & BIF_STATUSTEXT);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &m_dlg);
    auto* layout = new QVBoxLayout(&m_dlg);
    layout->addWidget(title);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_typed);
    layout->addWidget(m_status);
    layout->addWidget(m_buttons);
    m_dlg.resize(WithinScreen(QSize(420, 460)));
    QObject::connect(m_buttons, &QDialogButtonBox::accepted, &m_dlg, [this] {
      if (IsOKEnabled()) m_dlg.accept();
    });
    QObject::connect(m_buttons, &QDialogButtonBox::rejected, &m_dlg, &QDialog::reject);
    // The folders load in the background: keep the selection in view while the
    // folders above it fill in.
    QObject::connect(&m_model, &QFileSystemModel::directoryLoaded, &m_dlg, [this](const QString& dir) {
      const QModelIndex i = m_tree->currentIndex();
      if (m_follow && i.isValid() && m_model.filePath(i).startsWith(dir))
        m_tree->scrollTo(i, QAbstractItemView::PositionAtCenter);
    });
    QObject::connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, &m_dlg,
                     [this](const QModelIndex&, const QModelIndex&) { SelectionChanged(); });
    // Folders that appear or are sorted above the selection (a busy /tmp, a
    // late sort of a big folder) would push it out of sight: follow it until
    // the player scrolls or clicks a folder of their own.
    const auto follow = [this] {
      if (m_follow) QTimer::singleShot(0, &m_dlg, [this] { KeepSelectionInView(); });
    };
    QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, &m_dlg, follow);
    QObject::connect(&m_model, &QAbstractItemModel::layoutChanged, &m_dlg, follow);
    QObject::connect(m_tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, &m_dlg,
                     [this](int) { m_follow = false; });
    QObject::connect(m_tree, &QAbstractItemView::pressed, &m_dlg, [this](const QModelIndex&) { m_follow = false; });
  }

  // Comes up the way the callback wants it: OK by the first selection, then the
  // callback's own start.
  void Start(bool show) {
    if (show) m_dlg.show();
    // Once the window has its size the selection can be brought into view.
    QTimer::singleShot(0, &m_dlg, [this] {
      if (m_tree->currentIndex().isValid()) m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    if (m_bi.ulFlags & BIF_RETURNONLYFSDIRS) EnableOK(!GetSelection().empty());
    if (m_bi.lpfn) m_bi.lpfn(this, BFFM_INITIALIZED, nullptr, m_bi.lParam);
  }

  QDialog& Dialog() { return m_dlg; }

  void SetSelection(const char* path) override {
    const QString p = Absolute(path);
    if (p.isEmpty()) return;
    const QModelIndex i = m_model.index(p);
    if (!i.isValid()) return;
    for (QModelIndex up = i.parent(); up.isValid(); up = up.parent()) m_tree->expand(up);
    m_follow = true;
    m_tree->setCurrentIndex(i);
    m_tree->scrollTo(i, QAbstractItemView::PositionAtCenter);
  }
  void SetStatusText(const char* text) override { m_status->SetFullText(ToQ(text)); }
  void EnableOK(BOOL bEnable) override { m_buttons->button(QDialogButtonBox::Ok)->setEnabled(bEnable); }
  std::string GetSelection() const override {
    const QModelIndex i = m_tree->currentIndex();
    if (!i.isValid()) return {};
    const QString p = m_model.filePath(i);
    return QFileInfo(p).isDir() ? FromQ(QDir::cleanPath(p)) : std::string();
  }
  std::string GetStatusText() const override { return FromQ(m_status->FullText()); }
  bool HasStatusLine() const override { return !m_status->isHidden(); }
  BOOL IsOKEnabled() const override { return m_buttons->button(QDialogButtonBox::Ok)->isEnabled(); }
  void ClickFolder(const char* path) override {
    if (Absolute(path).isEmpty())
      m_tree->setCurrentIndex(QModelIndex());
    else
      SetSelection(path);
  }

 private:
  static QString Absolute(const char* path) {
    if (!path || !*path) return {};
    QFileInfo fi(ToQ(path));
    return fi.isDir() ? QDir::cleanPath(fi.absoluteFilePath()) : QString();
  }

  void KeepSelectionInView() {
    const QModelIndex i = m_tree->currentIndex();
    if (m_follow && i.isValid() && !m_tree->viewport()->rect().contains(m_tree->visualRect(i).center()))
      m_tree->scrollTo(i, QAbstractItemView::PositionAtCenter);
  }

  void SelectionChanged() {
    const CFolderItem item{GetSelection()};
    if (!m_typed->hasFocus()) m_typed->setText(ToQ(item.path.c_str()));
    if (m_bi.ulFlags & BIF_RETURNONLYFSDIRS) EnableOK(!item.path.empty());
    if (m_bi.lpfn) m_bi.lpfn(this, BFFM_SELCHANGED, &item, m_bi.lParam);
  }

  CBrowseInfo m_bi;
  QDialog m_dlg;  // no owner: the main window stays usable behind it
  QFileSystemModel m_model;
  QTreeView* m_tree;
  bool m_follow = true;  // the selection is kept in view until the player moves the view
  CStatusLine* m_status;
  CPathField* m_typed;
  QDialogButtonBox* m_buttons;
};

}  // namespace

std::unique_ptr<CFolderItem> SHBrowseForFolder(const CBrowseInfo& bi) {
  if (!qApp) return nullptr;
  CQtFolderChooser chooser(bi);
  CModalRun run(ModalKind::Folder);
  run.pWnd = bi.pOwner;
  run.title = bi.lpszTitle ? bi.lpszTitle : "";
  run.pChooser = &chooser;
  const bool scripted = HasModalHook();
  chooser.Start(!scripted);
  run.startDir = chooser.GetSelection();
  int answer = IDCANCEL;
  if (CallModalHook(run, &answer)) {
    if (answer != IDOK) return nullptr;
    if (!run.path.empty()) chooser.ClickFolder(run.path.c_str());
    if (!chooser.IsOKEnabled()) return nullptr;  // a disabled button takes no click
  } else {
    const CFocusReturn focusBack(chooser.Dialog().parentWidget());
    QEventLoop loop;
    QObject::connect(&chooser.Dialog(), &QDialog::finished, &loop, [&loop](int r) { loop.exit(r); });
    loop.exec(QEventLoop::DialogExec);
    if (chooser.Dialog().result() != QDialog::Accepted) return nullptr;
  }
  return std::make_unique<CFolderItem>(CFolderItem{chooser.GetSelection()});
}

BOOL SHGetPathFromIDList(const CFolderItem* pItem, char* pszPath) {
  if (!pszPath) return FALSE;
  pszPath[0] = '\0';
  if (!pItem || pItem->path.empty() || pItem->path.size() + 1 > std::size_t(MAX_PATH)) return FALSE;
  CopyOut(pItem->path, pszPath, MAX_PATH);
  return TRUE;
}

CKeepWorkingDirectory::CKeepWorkingDirectory() {
  const DWORD n = GetCurrentDirectory(sizeof m_szDir, m_szDir);
  m_bHave = n > 0 && n < sizeof m_szDir;
}

CKeepWorkingDirectory::~CKeepWorkingDirectory() {
  if (m_bHave) SetCurrentDirectory(m_szDir);
}

DWORD GetCurrentDirectory(DWORD cap, char* buf) {
  const std::string d = CurrentDir();
  if (d.empty()) return 0;
  if (d.size() + 1 > cap || !buf) return DWORD(d.size() + 1);
  CopyOut(d, buf, int(cap));
  return DWORD(d.size());
}

BOOL SetCurrentDirectory(const char* path) {
  if (!path) return FALSE;
  std::error_code ec;
  std::filesystem::current_path(path, ec);
  return ec ? FALSE : TRUE;
}
