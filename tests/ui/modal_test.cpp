// Modal runs through the hook: dialogs, dialog keys, popup menus, message
// boxes, choosers; the working directory.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "res/resource.h"
#include "tests/common/scratch.h"

namespace {

// Installs a script for one test and takes it away again.
class ScopedHook {
 public:
  // SetModalHook returns the hook it replaces; it is kept here so that scopes can be nested.
  explicit ScopedHook(ModalHook h) : m_before(SetModalHook(std::move(h))) {}
  // Runs also when an assertion leaves the test early, so a hook that refers to a test's locals
  // does not stay installed after them.
  ~ScopedHook() { SetModalHook(std::move(m_before)); }

 private:
  ModalHook m_before;
};

class CNameDlg : public CDialog {
 public:
  CNameDlg() : CDialog(IDD_GAMEOVER) {}
  CStatic m_stScore;
  CEdit m_edName;
  std::string name;
  // Counts OnInitDialog runs, which must come to one for each DoModal.
  int initRuns = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_SCORE, m_stScore);
    DDX_Control(pDX, IDC_PLAYERNAME, m_edName);
  }
  // The base call comes first because m_stScore must be bound before its text is set.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ++initRuns;
    m_stScore.SetWindowText("-12");
    return TRUE;
  }
  // Reads the field before the base call ends the dialog, since the window is gone after the run
  // and the text with it. Cancel does not come through here, so name stays empty then.
  void OnOK() override {
    char buf[255];
    m_edName.GetWindowText(buf, sizeof buf);
    name = buf;
    CDialog::OnOK();
  }
};

TEST(ModalDialog, ScriptSeesTheRealWindowAndAnswers) {
  // The script types "Ada" in both rows; only the answer differs, so the empty name in the second
  // row shows that a cancelled dialog hands nothing over.
  struct Case {
    int answer;
    INT_PTR result;
    const char* name;
  } cases[] = {{IDOK, IDOK, "Ada"}, {IDCANCEL, IDCANCEL, ""}};
  for (const Case& c : cases) {
    CNameDlg dlg;
    int runs = 0;
    // Called by DoModal in place of the user, with the window already built and visible. The value
    // returned is taken as the button pressed.
    ScopedHook hook([&](CModalRun& run) {
      ++runs;
      EXPECT_EQ(run.kind, ModalKind::Dialog);
      EXPECT_EQ(run.pWnd, &dlg);
      EXPECT_EQ(run.title, "Game Over");
      EXPECT_TRUE(dlg.IsWindowVisible());
      EXPECT_EQ(dlg.GetDlgItem(IDC_SCORE)->GetWindowText(), "-12");
      // Checked before anything is typed, so it is the focus the dialog chose for itself.
      EXPECT_EQ(dlg.GetSafeWidget()->focusWidget(), dlg.GetDlgItem(IDOK)->GetSafeWidget())
          << "focus starts on the first tab stop";
      QTest::keyClicks(dlg.GetDlgItem(IDC_PLAYERNAME)->GetSafeWidget(), "Ada");
      return c.answer;
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    // Without this, a hook that was not called would leave the expectations inside it unchecked.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dlg.initRuns, 1);
    EXPECT_EQ(dlg.name, c.name);
    EXPECT_FALSE(dlg.HasWindow()) << "the window ends with the run";
  }
}

// Dialog keys through the real modal loop.
TEST(ModalDialog, EnterAndEscapeEndTheDialog) {
  struct Case {
    UINT tmpl;
    Qt::Key key;
    INT_PTR result;
  } cases[] = {{IDD_GAMEOVER, Qt::Key_Return, IDOK},
               {IDD_GAMEOVER, Qt::Key_Escape, IDCANCEL},
               {IDD_TESSIK_DIALOG, Qt::Key_Return, IDOK},  // no buttons: Enter is OK
               {IDD_TESSIK_DIALOG, Qt::Key_Enter, IDOK},
               {IDD_TESSIK_DIALOG, Qt::Key_Escape, IDCANCEL}};
  for (const Case& c : cases) {
    CDialog dlg(c.tmpl);
    ScopedHook hook([&](CModalRun&) {
      // Queued now and run once the real loop has started, as DoModal does not return before the
      // dialog ends. The objects captured by reference outlive that call.
      QTimer::singleShot(0, [&] { QTest::keyClick(dlg.GetSafeWidget(), c.key); });
      // Hands the run back to the real modal loop instead of answering for the user.
      return kModalRunReal;
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.tmpl << " key " << c.key;
  }
}

TEST(ModalDialog, CloseBoxCancels) {
  CNameDlg dlg;
  ScopedHook hook([&](CModalRun&) {
    // close() goes the way of the window's close box; it too has to wait until the loop is
    // running.
    QTimer::singleShot(0, [&] { dlg.GetSafeWidget()->close(); });
    return kModalRunReal;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.name, "") << "OnOK never ran";
}

// Only the owner is disabled: a window without one (the main window) blocks
// nothing, so the owner-less folder chooser stays usable behind it.
TEST(ModalDialog, RunBlocksOnlyItsOwner) {
  CDialog mainWnd(IDD_TESSIK_DIALOG);
  // Starts as a non-null marker that is not dereferenced. The null expected at the end can then
  // only come from the hook having run, not from a start value.
  QWidget* modalDuringMain = reinterpret_cast<QWidget*>(1);
  QWidget* modalDuringOwned = nullptr;
  ScopedHook hook([&](CModalRun& run) {
    // Answers a run of another window with OK, so that the code below is entered for the main
    // window alone.
    if (run.pWnd != &mainWnd) return IDOK;
    modalDuringMain = QApplication::activeModalWidget();
    CDialog owned(IDD_GAMEOVER, &mainWnd);
    // Installed while the outer hook is still running, so the owned dialog's DoModal calls this
    // one.
    ModalHook outer = SetModalHook([&](CModalRun&) {
      modalDuringOwned = QApplication::activeModalWidget();
      // Qt::WindowModal blocks the window's own parents, whereas application modality would block
      // the other windows too.
      EXPECT_EQ(owned.GetSafeWidget()->windowModality(), Qt::WindowModal);
      return IDOK;
    });
    EXPECT_EQ(owned.DoModal(), IDOK);
    // The inner hook refers to owned, which ends with this scope, so the outer one has to be put
    // back first.
    SetModalHook(outer);
    return IDCANCEL;
  });
  EXPECT_EQ(mainWnd.DoModal(), IDCANCEL);
  EXPECT_EQ(modalDuringMain, nullptr) << "a run without owner blocks no other window";
  EXPECT_NE(modalDuringOwned, nullptr) << "an owned run blocks its owner";
}

class COwnerWnd : public CWnd {
 public:
  // Ids in the order they arrive; the test empties the list before each choice.
  std::vector<UINT> commands;
  void OnCommand(UINT id) override { commands.push_back(id); }
};

TEST(PopupMenu, StatesByCommandAndDelivery) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  CMenu* editor = popup->GetSubMenu(0);
  // The return value is the state before the change: the entry was unchecked, although it is
  // checked afterwards.
  EXPECT_EQ(editor->CheckMenuItem(ID_EDIT_MODE, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  // By command the search reaches into the submenu.
  EXPECT_EQ(popup->EnableMenuItem(ID_SAVE_LEVEL, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  // An id found neither in the menu nor in its submenu is reported as -1, not as an old state.
  EXPECT_EQ(popup->EnableMenuItem(4242, MF_BYCOMMAND | MF_GRAYED), UINT(-1));

  COwnerWnd owner;
  // choice is what the script picks, and delivered is what must then arrive at the owner's
  // OnCommand. A pick of 0 stands for closing the menu without a choice.
  struct Case {
    int choice;
    std::vector<UINT> delivered;
  } cases[] = {{ID_START_NEW_GAME, {ID_START_NEW_GAME}},
               {ID_EDIT_MODE, {ID_EDIT_MODE}},
               {ID_SAVE_LEVEL, {}},  // grayed: the user cannot pick it
               {0, {}}};
  for (const Case& c : cases) {
    owner.commands.clear();
    ScopedHook hook([&](CModalRun& run) {
      EXPECT_EQ(run.kind, ModalKind::PopupMenu);
      EXPECT_EQ(run.pMenu, popup);
      EXPECT_EQ(run.pWnd, &owner);
      // Asked of the popup, though both entries are in the submenu: lookups by command reach down
      // there as the changes did.
      EXPECT_TRUE(run.pMenu->GetMenuState(ID_EDIT_MODE, MF_BYCOMMAND) & MF_CHECKED);
      EXPECT_TRUE(run.pMenu->GetMenuState(ID_SAVE_LEVEL, MF_BYCOMMAND) & MF_GRAYED);
      EXPECT_EQ(run.pMenu->GetMenuString(ID_EXIT, MF_BYCOMMAND), "E&xit");
      return c.choice;
    });
    // The call succeeds in all four rows, including those where nothing is delivered; whether a
    // command was picked shows only at the owner.
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 20, &owner));
    EXPECT_EQ(owner.commands, c.delivered) << c.choice;
  }
  // Destroying the menu also empties it, so the object can still be asked and reports no entries.
  EXPECT_TRUE(menu.DestroyMenu());
  EXPECT_EQ(menu.GetMenuItemCount(), 0);
}

TEST(MessageBox, PassesTheTextToTheHook) {
  std::string seen;
  ScopedHook hook([&](CModalRun& run) {
    EXPECT_EQ(run.kind, ModalKind::MessageBox);
    // Copied to a string outside, because the run is not at hand after the box has closed.
    seen = run.text;
    return IDOK;
  });
  EXPECT_EQ(AfxMessageBox("There Is No Next Level."), IDOK);
  EXPECT_EQ(seen, "There Is No Next Level.");
}

// Without a script the real box comes up; a word wider than the box (a long
// path) shows both of its ends instead of being cut at the edge.
TEST(MessageBox, RealBoxShortensAWordTooWideForIt) {
  // A single word of 252 characters without a space, so the box cannot fit it by wrapping between
  // words.
  const std::string path = "/levels/" + std::string(240, 'n') + ".lvl";
  QString shown;
  int width = 0;
  // AfxMessageBox blocks until the box is closed, so the look at it and the click are queued
  // beforehand and run inside its loop.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // Skips other top-level widgets and boxes that are not on the screen.
      if (!box || !box->isVisible()) continue;
      shown = box->text();
      // Finds the label that shows the message and measures its last line in that label's own
      // font; that line is the path, after the line break.
      for (QLabel* l : box->findChildren<QLabel*>())
        if (l->text() == shown) width = l->fontMetrics().horizontalAdvance(shown.split('\n').last());
      // Ends the run; without the click AfxMessageBox would not return.
      box->button(QMessageBox::Ok)->click();
    }
  });
  EXPECT_EQ(AfxMessageBox(("Level Not Saved!\n" + path).c_str()), IDOK);
  EXPECT_TRUE(shown.startsWith("Level Not Saved!\n/levels/nnn")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("nnn.lvl")) << shown.toStdString();
  // U+2026 is the ellipsis that stands for the part left out of the middle.
  EXPECT_TRUE(shown.contains(QChar(0x2026)));
  // A label that was not found would leave 0, which would pass the upper bound below.
  EXPECT_GT(width, 0);
  EXPECT_LE(width, 560);
}

class CwdTest : public ::testing::Test {
 protected:
  // Remembers the working directory before changing it, then moves into the scratch folder, so
  // that relative names in the tests lead there.
  void SetUp() override {
    m_before = std::filesystem::current_path();
    std::filesystem::create_directories(m_dir / "levels");
    ASSERT_TRUE(SetCurrentDirectory(m_dir.c_str()));
  }
  // Leaves the scratch folder while it still exists: the fixture's members are destroyed after
  // TearDown.
  void TearDown() override {
    std::filesystem::current_path(m_before);
  }
  std::filesystem::path m_before;
  testcommon::ScratchDir m_scratch{"tessik_ui"};
  // Refers into m_scratch, so it has to be declared after it; members are set up in order of
  // declaration.
  const std::filesystem::path& m_dir = m_scratch.path;
};

TEST_F(CwdTest, WorkingDirectoryReadAndSet) {
  char buf[1024];
  const std::string dir = std::filesystem::current_path().string();
  // On success the result is the length without the terminator.
  EXPECT_EQ(GetCurrentDirectory(sizeof buf, buf), dir.size());
  EXPECT_EQ(std::string(buf), dir);
  char tiny[4] = "abc";
  // Four bytes are too few, so the result is the size needed, with the terminator counted: one
  // more than in the call above.
  EXPECT_EQ(GetCurrentDirectory(sizeof tiny, tiny), dir.size() + 1) << "size needed";
  EXPECT_STREQ(tiny, "abc") << "a short buffer is left alone";
  EXPECT_TRUE(SetCurrentDirectory("levels"));
  // Compared with the canonical path, as the system reports the current directory with symbolic
  // links resolved.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_dir / "levels"));
  EXPECT_FALSE(SetCurrentDirectory("no such dir"));
}

TEST_F(CwdTest, FileChooserGivesFullPathWithDefaultExtension) {
  const std::string here = std::filesystem::current_path().string();
  const char* filter = "Level Files (*.lvl)|*.lvl|All Files (*.*)|*.*||";
  // The answers are relative and must come back as full paths. Saving adds ".lvl" where the name
  // has no extension: "levels/7" becomes "levels/7.lvl", while "levels/7.txt" stays.
  struct Case {
    bool open;
    const char* answer;
    int result;
    std::string path;
  } cases[] = {{false, "levels/7", IDOK, here + "/levels/7.lvl"},
               {false, "levels/7.txt", IDOK, here + "/levels/7.txt"},
               {true, "levels/7", IDOK, here + "/levels/7"},  // opening adds nothing
               {true, "", IDCANCEL, ""}};
  for (const Case& c : cases) {
    ScopedHook hook([&](CModalRun& run) {
      EXPECT_EQ(run.kind, c.open ? ModalKind::FileOpen : ModalKind::FileSave);
      EXPECT_EQ(run.startDir, here);
      // The script gives the chosen file through the run and the button through its return value;
      // an empty answer stands for a cancelled chooser.
      run.path = c.answer;
      return *c.answer ? IDOK : IDCANCEL;
    });
    CFileDialog dlg(c.open, "lvl", nullptr, OFN_HIDEREADONLY, filter);
    EXPECT_EQ(dlg.DoModal(), c.result) << c.answer;
    EXPECT_EQ(dlg.GetPathName(), c.path) << c.answer;
  }
}

// Opens the real "Load Level..." chooser on levels/ and hands its shown list to
// look until look says it has seen enough; then the chooser is cancelled.
void LookAtTheRealChooser(const std::filesystem::path& levels, const std::function<bool(QTreeView&)>& look) {
  QTimer poll;
  poll.setInterval(20);
  // DoModal below blocks, so the looking is done from a timer inside its loop, again and again
  // until the list has loaded.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<QFileDialog*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      for (QTreeView* list : dlg->findChildren<QTreeView*>()) {
        // Passes over tree views that are hidden or have no rows yet; a later tick tries again.
        if (!list->isVisible() || list->model()->rowCount(list->rootIndex()) == 0) continue;
        // false from look means that the content is not ready, and the polling goes on.
        if (!look(*list)) continue;
        // Cancels the chooser, which lets DoModal return, and leaves at once, as the widgets being
        // looped over may now go.
        dlg->reject();
        return;
      }
    }
  });
  poll.start();
  // A limit of five seconds: if look is not satisfied by then the chooser is cancelled anyway, and
  // the caller finds its own results missing instead of hanging.
  QTimer::singleShot(5000, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QFileDialog*>(w)) dlg->reject();
  });
  CFileDialog dlg(TRUE, "lvl", nullptr, OFN_HIDEREADONLY, "Level Files (*.lvl)|*.lvl|All Files (*.*)|*.*||");
  dlg.SetInitialDir(levels.c_str());
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The real chooser's list shows a file's size and kind whole, not cut to
// "870...tes" and "pla...ent".
TEST_F(CwdTest, RealFileChooserShowsSizeAndKindWhole) {
  std::FILE* f = std::fopen((m_dir / "levels" / "1.lvl").c_str(), "w");
  ASSERT_NE(f, nullptr);
  // 870 characters give the file a size with several digits, and so a text that a narrow column
  // would cut.
  std::fputs(std::string(870, 'x').c_str(), f);
  std::fclose(f);
  std::vector<int> cut;  // per column: how much narrower than its text
  bool seen = false;
  LookAtTheRealChooser(m_dir / "levels", [&](QTreeView& list) {
    if (list.model()->index(0, 2, list.rootIndex()).data().toString().isEmpty()) return false;  // still loading
    // Lets pending layout run, so that the column widths measured below are the final ones.
    QCoreApplication::processEvents();
    // Taken after the events: a sorted list's indexes do not outlive a re-sort.
    const QModelIndex root = list.rootIndex();
    // The events just run may have emptied the list for a reload; the next tick then looks again.
    if (list.model()->rowCount(root) == 0) return false;
    for (int c = 1; c <= 2; ++c) {
      const QString text = list.model()->index(0, c, root).data().toString();
      // Column 1 is the size and column 2 the kind. A negative value means room to spare: a text
      // 50 wide in a column of 70 gives -20.
      cut.push_back(list.fontMetrics().horizontalAdvance(text) - list.columnWidth(c));
    }
    seen = true;
    return true;
  });
  ASSERT_TRUE(seen) << "the list never showed the file";
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_LT(cut[0], 0) << "size column";
  EXPECT_LT(cut[1], 0) << "kind column";
}

// The real chooser lists numbered levels by their numbers, folders first;
// names that do not start with digits keep the list's own order.
TEST_F(CwdTest, RealFileChooserListsNumberedNamesInTheirNumbersOrder) {
  const std::filesystem::path levels = m_dir / "levels";
  // Created out of order and mixed: by text "10" and "11" would come before "2", and "002" tests
  // leading zeros.
  for (const char* name : {"10.lvl", "2.lvl", "11.lvl", "1.lvl", "b.lvl", "A.lvl", "c2.lvl", "c10.lvl", "002.lvl"}) {
    std::FILE* f = std::fopen((levels / name).c_str(), "w");
    ASSERT_NE(f, nullptr) << name;
    std::fclose(f);
  }
  for (const char* name : {"20 more", "3 sets"}) std::filesystem::create_directory(levels / name);
  std::vector<std::string> shown;
  LookAtTheRealChooser(levels, [&](QTreeView& list) {
    QCoreApplication::processEvents();
    // Until the chooser has gone down to levels/, its list shows the folders above.
    const QModelIndex root = list.rootIndex();
    const QString at = root.data(QFileSystemModel::FilePathRole).toString();
    // Nine files and two folders make eleven rows. With fewer the folder is still being read, and
    // the order would be judged on a part of it.
    if (std::filesystem::path(at.toStdString()) != levels || list.model()->rowCount(root) < 11) return false;
    shown.clear();
    for (int r = 0; r < list.model()->rowCount(root); ++r) {
      const std::string name = list.model()->index(r, 0, root).data().toString().toStdString();
      // Their order is not under test, so they are left out, which leaves nine names to compare.
      if (name[0] != 'c') shown.push_back(name);  // c2 and c10: as the list has them
    }
    return true;
  });
  // 002 and 2 are one number: their text order holds between them.
  const std::vector<std::string> want = {"3 sets", "20 more", "1.lvl", "002.lvl", "2.lvl",
                                         "10.lvl", "11.lvl",  "A.lvl", "b.lvl"};
  EXPECT_EQ(shown, want);
}

// What the chooser told its callback, and what the callback asked of it.
struct ChooserLog {
  std::vector<std::string> events;  // "init", or "sel " and the item's path
  const char* startAt = nullptr;
  long userData = 0;
};
// Global because LogChooser is a plain function without captures. The tests that use it set it
// back to {} before opening a chooser.
ChooserLog g_chooser;

// Logs what the chooser reports and answers as a caller would: at the start it selects startAt,
// which brings a selection event in turn, and at each selection it copies the path to the status
// line.
int LogChooser(CFolderChooser* c, UINT ev, const CFolderItem* item, long user) {
  g_chooser.userData = user;
  if (ev == BFFM_INITIALIZED) {
    g_chooser.events.push_back("init");
    EXPECT_EQ(item, nullptr);
    if (g_chooser.startAt) c->SetSelection(g_chooser.startAt);
  } else if (ev == BFFM_SELCHANGED) {
    g_chooser.events.push_back("sel " + (item ? item->path : std::string("?")));
    c->SetStatusText(item ? item->path.c_str() : "");
  }
  return 0;
}

TEST_F(CwdTest, FolderChooserTellsItsCallbackAndAnswers) {
  const std::string here = std::filesystem::current_path().string();
  const std::string levels = here + "/levels";
  constexpr UINT kOnlyPaths = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  struct Case {
    // One row is one run of the chooser: the flags, what the script clicks, the button it answers
    // with, and what must come back.
    UINT flags;
    const char* click;  // "-": no click; null: a click beside every folder
    int answer;
    bool okEnabled;     // when the script answers
    const char* got;    // path of the returned item; null: none returned
  } cases[] = {
      {kOnlyPaths, "-", IDOK, true, levels.c_str()},  // OK on the first selection
      {kOnlyPaths, "/", IDOK, true, "/"},
      {kOnlyPaths, "levels", IDCANCEL, true, nullptr},
      {kOnlyPaths, nullptr, IDOK, false, nullptr},  // no path: OK is off and takes no click
      {BIF_STATUSTEXT, nullptr, IDOK, true, ""},     // without the flag OK stays on
  };
  for (const Case& c : cases) {
    const std::string label = c.click ? c.click : "(none)";
    // Cleared for each row, or the events of the row before would be counted too.
    g_chooser = {};
    g_chooser.startAt = "levels";
    std::vector<std::string> seenStatus;
    bool okSeen = false;
    ScopedHook hook([&](CModalRun& run) {
      EXPECT_EQ(run.kind, ModalKind::Folder);
      EXPECT_EQ(run.title, "Select a new working directory");
      // startAt is the relative "levels", but the run shows the full path, so the selection was
      // resolved against the working directory.
      EXPECT_EQ(run.startDir, levels) << "the callback's start";
      EXPECT_TRUE(run.pChooser->HasStatusLine());
      // Read before the click, so it holds the path set from the callback; the second reading
      // below is taken after the click.
      seenStatus.push_back(run.pChooser->GetStatusText());
      if (!c.click)
        run.pChooser->ClickFolder(nullptr);
      else if (std::string(c.click) != "-")
        run.pChooser->ClickFolder(c.click);
      seenStatus.push_back(run.pChooser->GetStatusText());
      // Kept and compared outside the hook, where the row's label is at hand.
      okSeen = run.pChooser->IsOKEnabled();
      return c.answer;
    });
    CBrowseInfo bi;
    bi.lpszTitle = "Select a new working directory";
    bi.ulFlags = c.flags;
    bi.lpfn = LogChooser;
    // An arbitrary number that must reach the callback unchanged as its last argument.
    bi.lParam = 77;
    std::unique_ptr<CFolderItem> item = SHBrowseForFolder(bi);
    EXPECT_EQ(okSeen, c.okEnabled) << label;
    // Both the start and the first selection must be there before they are read by index.
    ASSERT_GE(g_chooser.events.size(), 2u) << label;
    EXPECT_EQ(g_chooser.events[0], "init");
    EXPECT_EQ(g_chooser.events[1], "sel " + levels);
    EXPECT_EQ(g_chooser.userData, 77);
    ASSERT_EQ(seenStatus.size(), 2u);
    EXPECT_EQ(seenStatus[0], levels) << "the status line shows the selected path";
    if (!c.click) {
      EXPECT_EQ(g_chooser.events.back(), "sel ") << "an item without a path";
      EXPECT_EQ(seenStatus[1], "");
    }
    // An answer of OK does not suffice for a result: with BIF_RETURNONLYFSDIRS and no path
    // selected OK is off, and nothing is returned. Without that flag an item with an empty path
    // comes back.
    ASSERT_EQ(item != nullptr, c.got != nullptr) << label;
    if (item) {
      EXPECT_EQ(item->path, c.got) << label;
    }
  }

  // The status line is there only when asked for.
  ScopedHook plain([](CModalRun& run) {
    EXPECT_FALSE(run.pChooser->HasStatusLine());
    // With no callback there is nobody to make a first selection.
    EXPECT_EQ(run.startDir, "") << "nothing selected without a callback";
    return IDCANCEL;
  });
  CBrowseInfo bi;
  EXPECT_EQ(SHBrowseForFolder(bi), nullptr);
}

// Without a script the real chooser comes up at the callback's folder and
// answers with what is selected when OK is clicked.
TEST_F(CwdTest, RealFolderChooserAnswersOk) {
  const std::string levels = std::filesystem::current_path().string() + "/levels";
  g_chooser = {};
  g_chooser.startAt = "levels";
  std::vector<std::string> labels;
  bool clicked = false;
  // The blocking call below runs the event loop in which this is carried out.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // The chooser is recognised as the visible top-level window that contains a tree view.
      if (!w->isVisible() || !w->findChild<QTreeView*>()) continue;
      // The status line shows a long path shortened; its tip holds the whole one.
      for (QLabel* l : w->findChildren<QLabel*>())
        labels.push_back((l->toolTip().isEmpty() ? l->text() : l->toolTip()).toStdString());
      if (auto* ok = w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)) {
        // Records whether OK was enabled and not just that it was found, as a click on a disabled
        // button does nothing.
        clicked = ok->isEnabled();
        ok->click();
      }
    }
  });
  CBrowseInfo bi;
  bi.lpszTitle = "Select a new working directory";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = LogChooser;
  std::unique_ptr<CFolderItem> item = SHBrowseForFolder(bi);
  EXPECT_TRUE(clicked);
  // The whole list is compared, so the title and the status line must be the only labels, in this
  // order.
  EXPECT_EQ(labels, (std::vector<std::string>{"Select a new working directory", levels}));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->path, levels);
}

// A path typed into the chooser and taken with Enter selects that folder,
// and Enter there is not yet the OK; a path that is no folder is named.
TEST_F(CwdTest, RealFolderChooserTakesATypedPath) {
  const std::string here = std::filesystem::current_path().string();
  // Relative to the scratch folder, and two levels deep, so that the chooser has to go down
  // further than its first level.
  std::filesystem::create_directories("deep/er");
  g_chooser = {};
  std::string statusAfterBad, selectedBeforeOk;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->findChild<QTreeView*>()) continue;
      auto* field = w->findChild<QLineEdit*>();
      // Leaves only this lambda when it fails, not the test around it.
      ASSERT_NE(field, nullptr);
      field->setFocus();
      // The bad path goes first, so that the good one after it also shows that the field still
      // works after a refusal.
      field->setText(QString::fromStdString(here + "/nowhere"));
      QTest::keyClick(field, Qt::Key_Return);
      for (QLabel* l : w->findChildren<QLabel*>())
        if (l->toolTip().startsWith("No such")) statusAfterBad = l->toolTip().toStdString();
      field->setText(QString::fromStdString(here + "/deep/er"));
      // Goes to the field as a key press; it must select the folder and leave the window open,
      // where Enter in a dialog would usually mean OK.
      QTest::keyClick(field, Qt::Key_Return);
      EXPECT_TRUE(w->isVisible()) << "Enter in the field is no OK";
      // Taken before the click on OK, so the selection is known to come from Enter in the field.
      selectedBeforeOk = g_chooser.events.empty() ? "" : g_chooser.events.back();
      w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
  });
  CBrowseInfo bi;
  bi.lpszTitle = "Select a new working directory";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = LogChooser;
  std::unique_ptr<CFolderItem> item = SHBrowseForFolder(bi);
  EXPECT_EQ(statusAfterBad, "No such folder: " + here + "/nowhere");
  EXPECT_EQ(selectedBeforeOk, "sel " + here + "/deep/er");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->path, here + "/deep/er");
}

// Folders that turn up above the selection while the chooser is open (as in
// a busy /tmp) leave the selected folder in sight, until the player scrolls.
TEST_F(CwdTest, RealFolderChooserKeepsItsSelectionInSightAsFoldersAppear) {
  // Named to sort after the folders added later, so that those push it down.
  std::filesystem::create_directories("zz_set");
  g_chooser = {};
  g_chooser.startAt = "zz_set";
  bool sightBefore = false, sightAfter = false, scrolledAway = false, appeared = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* tree = w->isVisible() ? w->findChild<QTreeView*>() : nullptr;
      if (!tree) continue;
      // Asks for the current row afresh at each call, since its place moves as rows are added. The
      // validity check is needed: an invalid index has an empty rectangle with top 0 and bottom
      // -1, which would pass both limits.
      const auto inSight = [tree] {
        const QModelIndex i = tree->currentIndex();
        const QRect r = tree->visualRect(i);
        return i.isValid() && r.top() >= 0 && r.bottom() < tree->viewport()->height();
      };
      const QModelIndex parent = tree->currentIndex().parent();
      const auto rows = [tree, parent] { return tree->model()->rowCount(parent); };
      sightBefore = QTest::qWaitFor(inSight, 5000);
      const int before = rows();
      // Makes a1000 to a1119, which sort above zz_set and are many enough to push it out of the
      // view unless the list scrolls along.
      for (int n = 0; n < 120; ++n) std::filesystem::create_directories("a" + std::to_string(1000 + n));
      // The chooser learns of new folders with a delay, so the test waits for the rows instead of
      // counting at once.
      appeared = QTest::qWaitFor([&] { return rows() >= before + 120; }, 10000);
      sightAfter = QTest::qWaitFor(inSight, 1000);
      // A scroll of the player's own is left where it is.
      tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
      // One more folder above the selection, after the scroll to the top: its arrival must not
      // pull the view back down.
      std::filesystem::create_directories("a0999");
      appeared = appeared && QTest::qWaitFor([&] { return rows() >= before + 121; }, 10000);
      // Gives a scroll that is wrongly set off by the new row time to happen before the look.
      QTest::qWait(50);
      scrolledAway = !inSight();
      // Cancels, which is why the call below must return null.
      w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }
  });
  CBrowseInfo bi;
  bi.lpszTitle = "Select a new working directory";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  bi.lpfn = LogChooser;
  EXPECT_EQ(SHBrowseForFolder(bi), nullptr);
  ASSERT_TRUE(appeared) << "the chooser never listed the new folders";
  EXPECT_TRUE(sightBefore);
  EXPECT_TRUE(sightAfter);
  EXPECT_TRUE(scrolledAway);
}

TEST(FolderItem, PathOnlyWhenItFits) {
  char buf[MAX_PATH];
  // Old content, so that a refused path can be seen to empty the buffer and not leave it as it
  // was.
  std::strcpy(buf, "old");
  // With the terminator this fills the buffer of MAX_PATH exactly; one character more no longer
  // fits.
  const std::string longest(MAX_PATH - 1, 'a');
  struct Case {
    std::string path;
    BOOL ok;
  } cases[] = {{"/", TRUE}, {"/tmp/levels", TRUE}, {"", FALSE}, {longest, TRUE},
               {longest + "b", FALSE}};
  for (const Case& c : cases) {
    const CFolderItem item{c.path};
    EXPECT_EQ(SHGetPathFromIDList(&item, buf), c.ok) << c.path.size();
    EXPECT_EQ(std::string(buf), c.ok ? c.path : "") << c.path.size();
  }
  // No item, as after a cancelled chooser, counts as a failure and is not dereferenced.
  EXPECT_FALSE(SHGetPathFromIDList(nullptr, buf));
}

TEST_F(CwdTest, KeeperSetsTheWorkingDirectoryBack) {
  const auto before = std::filesystem::current_path();
  {
    // Remembers the directory here and sets it back at the closing brace, so it needs a name: an
    // unnamed temporary would end before the directory is changed.
    CKeepWorkingDirectory keep;
    ASSERT_TRUE(SetCurrentDirectory("levels"));
  }
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
