// Message boxes, file and folder choosers, the working directory, and the one
// hook that every modal run goes through.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

bool CallModalHook(CModalRun& run, int* answer) {
  if (!Hook()) return false;
  ModalHook hook = Hook();  // the script may replace itself while it runs
  *answer = hook(run);
  return true;
}

int AfxMessageBox(const char* text, UINT) {
  CModalRun run(ModalKind::MessageBox);
  run.text = text ? text : "";
  run.pWnd = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
  int answer = IDOK;
  if (CallModalHook(run, &answer)) return IDOK;
  if (!qApp) {
    std::fprintf(stderr, "%s\n", run.text.c_str());
    return IDOK;
  }
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), ToQ(run.text.c_str()),
                  QMessageBox::Ok, MainWindowWidget(nullptr));
  if (box.parentWidget()) box.setWindowModality(Qt::WindowModal);
  box.exec();
  return IDOK;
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
    if (!m_defExt.empty()) dlg.setDefaultSuffix(ToQ(m_defExt.c_str()));
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !(m_flags & OFN_OVERWRITEPROMPT));
    if (!m_fileName.empty()) dlg.selectFile(ToQ(m_fileName.c_str()));
    if (dlg.parentWidget()) dlg.setWindowModality(Qt::WindowModal);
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

int BrowseForFolder(const char* title, const char* startDir, char* out, int cap) {
  CModalRun run(ModalKind::Folder);
  run.title = title ? title : "";
  run.startDir = startDir ? startDir : "";
  int answer = IDCANCEL;
  std::string chosen;
  if (CallModalHook(run, &answer)) {
    if (answer != IDOK) return 0;
    chosen = run.path;
  } else {
    if (!qApp) return 0;
    // No owner: the main window stays usable behind the chooser.
    QFileDialog dlg(nullptr, ToQ(run.title.c_str()), ToQ(run.startDir.c_str()));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    dlg.setFileMode(QFileDialog::Directory);
    auto* status = new QLabel(ToQ(run.startDir.c_str()), &dlg);
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout()))
      grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    QObject::connect(&dlg, &QFileDialog::currentChanged, status,
                     [status](const QString& p) { status->setText(QFileInfo(p).isDir() ? p : QString()); });
    QEventLoop loop;
    QObject::connect(&dlg, &QDialog::finished, &loop, [&loop](int r) { loop.exit(r); });
    dlg.show();
    loop.exec(QEventLoop::DialogExec);
    if (dlg.result() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 0;
    chosen = FromQ(dlg.selectedFiles().first());
  }
  if (chosen.empty()) return 0;
  chosen = AbsolutePath(chosen);
  if (int(chosen.size()) + 1 > cap || !out) return 0;  // a cut path would name another folder
  CopyOut(chosen, out, cap);
  return 1;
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
