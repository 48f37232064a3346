// Modal runs through the hook: dialogs, dialog keys, popup menus, message
// boxes, choosers; the working directory.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/ui/ui.h"
#include "res/resource.h"
#include "tests/common/scratch.h"

namespace {

// Installs a script for one test and takes it away again.
class ScopedHook {
 public:
  explicit ScopedHook(ModalHook h) : m_before(SetModalHook(std::move(h))) {}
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
  int initRuns = 0;
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_SCORE, m_stScore);
    DDX_Control(pDX, IDC_PLAYERNAME, m_edName);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ++initRuns;
    m_stScore.SetWindowText("-12");
    return TRUE;
  }
  void OnOK() override {
    char buf[255];
    m_edName.GetWindowText(buf, sizeof buf);
    name = buf;
    CDialog::OnOK();
  }
};

TEST(ModalDialog, ScriptSeesTheRealWindowAndAnswers) {
  struct Case {
    int answer;
    INT_PTR result;
    const char* name;
  } cases[] = {{IDOK, IDOK, "Ada"}, {IDCANCEL, IDCANCEL, ""}};
  for (const Case& c : cases) {
    CNameDlg dlg;
    int runs = 0;
    ScopedHook hook([&](CModalRun& run) {
      ++runs;
      EXPECT_EQ(run.kind, ModalKind::Dialog);
      EXPECT_EQ(run.pWnd, &dlg);
      EXPECT_EQ(run.title, "Game Over");
      EXPECT_TRUE(dlg.IsWindowVisible());
      EXPECT_EQ(dlg.GetDlgItem(IDC_SCORE)->GetWindowText(), "-12");
      EXPECT_EQ(dlg.GetSafeWidget()->focusWidget(), dlg.GetDlgItem(IDOK)->GetSafeWidget())
          << "focus starts on the first tab stop";
      QTest::keyClicks(dlg.GetDlgItem(IDC_PLAYERNAME)->GetSafeWidget(), "Ada");
      return c.answer;
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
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
      QTimer::singleShot(0, [&] { QTest::keyClick(dlg.GetSafeWidget(), c.key); });
      return kModalRunReal;
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.tmpl << " key " << c.key;
  }
}

TEST(ModalDialog, CloseBoxCancels) {
  CNameDlg dlg;
  ScopedHook hook([&](CModalRun&) {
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
  QWidget* modalDuringMain = reinterpret_cast<QWidget*>(1);
  QWidget* modalDuringOwned = nullptr;
  ScopedHook hook([&](CModalRun& run) {
    if (run.pWnd != &mainWnd) return IDOK;
    modalDuringMain = QApplication::activeModalWidget();
    CDialog owned(IDD_GAMEOVER, &mainWnd);
    ModalHook outer = SetModalHook([&](CModalRun&) {
      modalDuringOwned = QApplication::activeModalWidget();
      EXPECT_EQ(owned.GetSafeWidget()->windowModality(), Qt::WindowModal);
      return IDOK;
    });
    EXPECT_EQ(owned.DoModal(), IDOK);
    SetModalHook(outer);
    return IDCANCEL;
  });
  EXPECT_EQ(mainWnd.DoModal(), IDCANCEL);
  EXPECT_EQ(modalDuringMain, nullptr) << "a run without owner blocks no other window";
  EXPECT_NE(modalDuringOwned, nullptr) << "an owned run blocks its owner";
}

class COwnerWnd : public CWnd {
 public:
  std::vector<UINT> commands;
  void OnCommand(UINT id) override { commands.push_back(id); }
};

TEST(PopupMenu, StatesByCommandAndDelivery) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_MENU));
  CMenu* popup = menu.GetSubMenu(0);
  CMenu* editor = popup->GetSubMenu(0);
  EXPECT_EQ(editor->CheckMenuItem(ID_EDIT_MODE, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  // By command the search reaches into the submenu.
  EXPECT_EQ(popup->EnableMenuItem(ID_SAVE_LEVEL, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(popup->EnableMenuItem(4242, MF_BYCOMMAND | MF_GRAYED), UINT(-1));

  COwnerWnd owner;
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
      EXPECT_TRUE(run.pMenu->GetMenuState(ID_EDIT_MODE, MF_BYCOMMAND) & MF_CHECKED);
      EXPECT_TRUE(run.pMenu->GetMenuState(ID_SAVE_LEVEL, MF_BYCOMMAND) & MF_GRAYED);
      EXPECT_EQ(run.pMenu->GetMenuString(ID_EXIT, MF_BYCOMMAND), "E&xit");
      return c.choice;
    });
    EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 20, &owner));
    EXPECT_EQ(owner.commands, c.delivered) << c.choice;
  }
  EXPECT_TRUE(menu.DestroyMenu());
  EXPECT_EQ(menu.GetMenuItemCount(), 0);
}

TEST(MessageBox, PassesTheTextToTheHook) {
  std::string seen;
  ScopedHook hook([&](CModalRun& run) {
    EXPECT_EQ(run.kind, ModalKind::MessageBox);
    seen = run.text;
    return IDOK;
  });
  EXPECT_EQ(AfxMessageBox("There Is No Next Level."), IDOK);
  EXPECT_EQ(seen, "There Is No Next Level.");
}

class CwdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_before = std::filesystem::current_path();
    std::filesystem::create_directories(m_dir / "levels");
    ASSERT_TRUE(SetCurrentDirectory(m_dir.c_str()));
  }
  void TearDown() override {
    std::filesystem::current_path(m_before);
  }
  std::filesystem::path m_before;
  testcommon::ScratchDir m_scratch{"tessik_ui"};
  const std::filesystem::path& m_dir = m_scratch.path;
};

TEST_F(CwdTest, WorkingDirectoryReadAndSet) {
  char buf[1024];
  const std::string dir = std::filesystem::current_path().string();
  EXPECT_EQ(GetCurrentDirectory(sizeof buf, buf), dir.size());
  EXPECT_EQ(std::string(buf), dir);
  char tiny[4] = "abc";
  EXPECT_EQ(GetCurrentDirectory(sizeof tiny, tiny), dir.size() + 1) << "size needed";
  EXPECT_STREQ(tiny, "abc") << "a short buffer is left alone";
  EXPECT_TRUE(SetCurrentDirectory("levels"));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_dir / "levels"));
  EXPECT_FALSE(SetCurrentDirectory("no such dir"));
}

TEST_F(CwdTest, FileChooserGivesFullPathWithDefaultExtension) {
  const std::string here = std::filesystem::current_path().string();
  const char* filter = "Level Files (*.lvl)|*.lvl|All Files (*.*)|*.*||";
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
      run.path = c.answer;
      return *c.answer ? IDOK : IDCANCEL;
    });
    CFileDialog dlg(c.open, "lvl", nullptr, OFN_HIDEREADONLY, filter);
    EXPECT_EQ(dlg.DoModal(), c.result) << c.answer;
    EXPECT_EQ(dlg.GetPathName(), c.path) << c.answer;
  }
}

TEST_F(CwdTest, FolderChooserAnswers) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    const char* answer;
    int ok;
    int cap;
    std::string out;
  } cases[] = {{"levels", IDOK, 260, here + "/levels"},
               {"/", IDOK, 260, "/"},  // the root keeps its separator
               {"levels", IDOK, 5, ""},  // never a cut path
               {"levels", IDCANCEL, 260, ""}};
  for (const Case& c : cases) {
    ScopedHook hook([&](CModalRun& run) {
      EXPECT_EQ(run.kind, ModalKind::Folder);
      EXPECT_EQ(run.title, "Select a new working directory");
      EXPECT_EQ(run.startDir, here);
      run.path = c.answer;
      return c.ok;
    });
    char out[260] = "";
    const int got = BrowseForFolder("Select a new working directory", here.c_str(), out, c.cap);
    EXPECT_EQ(got, c.out.empty() ? 0 : 1) << c.answer;
    if (got) {
      EXPECT_EQ(std::string(out), c.out);
    }
  }
}

}  // namespace
