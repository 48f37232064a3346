// The level editor on the real main window: painting, stepping, the file
// choosers, saving and loading, and the working directory around them.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "editor/LevelPropertyDlg.h"
#include "gui_fixture.h"
#include "platform/base/files.h"
#include "tests/common/file_faults.h"
#include "scores/ui/HighScoreDlg.h"

namespace gui {
namespace {

const Grid kWalls = {"#oo#............", "................", "..........oooo.."};

class EditorTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    WriteFile("Default/1.lvl", LevelText(90, kTwoStones));
    WriteFile("Default/2.lvl", LevelText(80, kWalls));
    fs::create_directory("elsewhere");
    m_here = fs::current_path();
    // Choosers are scripted here; they wander off to another folder on the way,
    // as a real one may, and the command must bring the working directory back.
    SetModalHook([this](CModalRun& run) {
      if (run.kind == ModalKind::FileOpen || run.kind == ModalKind::FileSave) {
        m_choosers.push_back(run.kind);
        m_startDirs.push_back(run.startDir);
        fs::current_path("elsewhere");
        if (m_chosen.empty()) return IDCANCEL;
        run.path = m_chosen;
        return IDOK;
      }
      if (run.kind == ModalKind::Folder && !m_folder.empty()) {
        run.path = m_folder;
        return IDOK;
      }
      if (run.kind == ModalKind::MessageBox && run.type == MB_YESNOCANCEL) {
        m_questions.push_back(run.text);
        return m_leaveAnswer;
      }
      return Answer(run);
    });
  }

  CProbeMainDlg& StartEditing() {
    CProbeMainDlg& dlg = Start();
    dlg.OnCommand(ID_EDIT_MODE);
    return dlg;
  }

  // The Level Property dialog, answered with a time and three difficulties.
  void AnswerProperties(const char* time, int lo, int mid, int hi, int answer = IDOK) {
    m_onDialog = [=, this](CModalRun& run) {
      auto* dlg = dynamic_cast<CLevelPropertyDlg*>(run.pWnd);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return IDCANCEL;
      const UINT lists[3] = {IDC_DIFF_LO, IDC_DIFF_MID, IDC_DIFF_HI};
      const int want[3] = {lo, mid, hi};
      for (int i = 0; i < 3; ++i) {
        auto* cb = qobject_cast<QComboBox*>(dlg->GetDlgItem(lists[i])->GetSafeWidget());
        while (cb->currentIndex() > want[i]) QTest::keyClick(cb, Qt::Key_Up);
        while (cb->currentIndex() < want[i]) QTest::keyClick(cb, Qt::Key_Down);
      }
      auto* e = qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_LEVELTIME)->GetSafeWidget());
      e->clear();
      QTest::keyClicks(e, time);
      ++m_propertyRuns;
      return answer;
    };
  }

  void ExpectHome() const { EXPECT_EQ(fs::current_path(), m_here) << "working directory set back"; }

  fs::path m_here;
  std::string m_chosen;  // the chooser's answer; empty: cancel
  std::vector<ModalKind> m_choosers;
  std::vector<std::string> m_startDirs;  // where each chooser opened
  int m_propertyRuns = 0;
  std::vector<std::string> m_questions;  // save, discard or stay?
  int m_leaveAnswer = IDCANCEL;
  std::string m_folder;  // the folder chooser's answer; empty: cancel
};

TEST_F(EditorTest, EnteringEmptiesTheBoardAndLeavingDealsLevelOne) {
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  dlg.OnStartNewGame();
  b.m_nScore = 17;
  dlg.OnCommand(ID_EDIT_MODE);
  EXPECT_EQ(b.m_bEditMode, 1);
  for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(b.CountStones(b.m_pLayer[layer]), 0);
  EXPECT_EQ(dlg.m_bPlaying, 1) << "the game flags stay";
  const int time = b.m_nTime;
  Tick();
  EXPECT_EQ(b.m_nTime, time) << "the clock stands still while editing";

  // "Clear Level" leaves edit mode, with level 1 dealt and the game idle.
  dlg.OnCommand(ID_CLEAR_LEVEL);
  EXPECT_EQ(b.m_bEditMode, 0);
  EXPECT_EQ(dlg.m_bAttract, 1);
  EXPECT_EQ(b.m_nLevel, 1);
  EXPECT_EQ(b.m_nToGo, 2);
  EXPECT_EQ(b.m_nScore, 17);
  EXPECT_EQ(dlg.m_szLevelPath[0], '\0');

  // The game left for the editor is over: the clock blinks the strip, a press on
  // a stone plays nothing, and the start corner starts a new game.
  EXPECT_EQ(dlg.m_bPlaying, 0);
  Tick();
  EXPECT_EQ(b.m_nTime, 90);
  PressCell(1, 0);
  EXPECT_EQ(b.m_nToGo, 2);
  Press(CPoint{geo::kStartCorner.x, geo::kStartCorner.y});
  EXPECT_EQ(dlg.m_bPlaying, 1);
  EXPECT_EQ(dlg.m_bAttract, 0);
  EXPECT_EQ(b.m_nScore, 0);
  Tick();
  EXPECT_EQ(b.m_nTime, 89);
  EXPECT_TRUE(m_gameOvers.empty()) << "an unfinished game is no score";
}

TEST_F(EditorTest, PressesPaintSlotsAndWallsAndShiftTakesThemOff) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  auto column = [&](int x, int y) {
    return std::to_string(b.GetCell(x, y, 0)) + "," + std::to_string(b.GetCell(x, y, 1)) + "," +
           std::to_string(b.GetCell(x, y, 2));
  };
  struct Step {
    std::vector<UINT> held;  // keys down during the press
    const char* after;       // Lo,Mid,Hi of the cell
  } steps[] = {
      {{}, "1,0,0"},        {{}, "1,1,0"},          {{83}, "1,1,255"},
      {{}, "1,1,255"},      // full: nothing
      {{VK_SHIFT}, "1,1,0"}, {{VK_SHIFT, 83}, "1,0,0"},  // Shift wins over S
      {{83}, "1,255,0"},    {{VK_SHIFT}, "1,0,0"},   {{VK_SHIFT}, "0,0,0"},
      {{VK_SHIFT}, "0,0,0"},  // empty: nothing
  };
  for (const Step& s : steps) {
    for (UINT k : s.held) dlg.OnKeyDown(k, 1, 0);
    PressCell(5, 2);
    for (UINT k : s.held) dlg.OnKeyUp(k, 1, 0);
    EXPECT_EQ(column(5, 2), s.after);
  }
  EXPECT_EQ(dlg.GetWindowMoveRequests(), 0) << "every press on the grid is taken";
  Press(CPoint{63, 100});
  EXPECT_EQ(dlg.GetWindowMoveRequests(), 1) << "beside the grid the window moves";
  EXPECT_TRUE(SoundFiles().size() <= 1u) << "painting plays nothing";
}

// Held keys whose key-up went to another window are let go with the focus.
TEST_F(EditorTest, LosingTheFocusReleasesShiftAndS) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnKeyDown(83, 1, 0);
  dlg.OnKeyDown(VK_SHIFT, 1, 0);
  dlg.OnKillFocus(nullptr);
  EXPECT_EQ(b.m_bShiftDown, 0);
  EXPECT_EQ(b.m_bWallKey, 0);
  PressCell(0, 0);
  EXPECT_EQ(b.GetCell(0, 0, 0), 1u) << "a slot, neither a wall nor an erase";
}

// With nothing left to go from before, a paint press is still only a paint press.
TEST_F(EditorTest, PaintingNeverCompletesALevel) {
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  dlg.OnStartNewGame();
  dlg.OnCommand(ID_EDIT_MODE);
  b.m_nToGo = 0;
  b.m_nTime = 33;
  b.m_nScore = 5;
  PressCell(2, 2);
  EXPECT_EQ(b.GetCell(2, 2, 0), 1u);
  EXPECT_EQ(b.m_nLevel, 1) << "no next level over the painting";
  EXPECT_EQ(b.m_nScore, 5);
  EXPECT_EQ(b.m_nTime, 33);
  EXPECT_EQ(b.m_nLevelCount, 0);
  EXPECT_EQ(b.CountStones(b.m_pLayer[0]), 1);
}

TEST_F(EditorTest, KeypadStepsTheLevelsAndNamesTheCurrentFile) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnKeyDown(VK_ADD, 1, 0);
  EXPECT_EQ(b.m_nLevel, 2);
  EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl");
  EXPECT_EQ(b.m_nToGo, 6);
  EXPECT_EQ(b.GetCell(0, 0, 0), 255u);
  dlg.OnKeyDown(VK_ADD, 1, 0);
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl") << "the level that stays";
  dlg.OnKeyDown(VK_SUBTRACT, 1, 0);
  EXPECT_STREQ(dlg.m_szLevelPath, "./Default/1.lvl");
  dlg.OnCommand(ID_PREV_LEVEL);
  EXPECT_EQ(m_messages.back(), "There Is No Previous Level.");
  EXPECT_EQ(b.m_nLevel, 1);
  dlg.OnCommand(ID_NEXT_LEVEL);
  EXPECT_EQ(b.m_nLevel, 2);
}

// A step onto a numbered file that is no level (here a board wider than 16
// cells) is refused as Load Level... refuses it: the board would show it cut,
// and Save Level would write it back cut.
TEST_F(EditorTest, AStepOntoWhatIsNoLevelSaysWhyAndStays) {
  std::string wide = LevelText(70, kTwoStones);
  wide.insert(wide.find("\n0, 0") + 1, "1, ");
  WriteFile("Default/3.lvl", wide);
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  PressCell(9, 4);
  m_messages.clear();
  m_questions.clear();
  dlg.OnCommand(ID_NEXT_LEVEL);
  EXPECT_EQ(m_messages, std::vector<std::string>{"Level Not Loaded!\n./Default/3.lvl\n"
                                                 "line 9 holds more than 16 fields: a board wider than 16 cells"});
  EXPECT_TRUE(m_questions.empty()) << "nothing to leave for";
  EXPECT_EQ(b.m_nLevel, 2);
  EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl");
  EXPECT_EQ(b.GetCell(9, 4, 0), 1u) << "the painting stays";
  EXPECT_TRUE(dlg.IsLayoutChanged());
  EXPECT_EQ(ReadFile("Default/3.lvl"), wide);
}

// A numbered file that is there but cannot be read (another user's, a failing
// disk) is named with the reason, as Load Level... names it: "no next level"
// would send the designer looking for a file that is there.
int g_stepOpenError = 0;
int FailLevelThreeOpen(const char* path, int flags) {
  const std::string p = path;
  if (g_stepOpenError && p.size() >= 5 && p.compare(p.size() - 5, 5, "3.lvl") == 0) {
    errno = g_stepOpenError;
    return -1;
  }
  return ::open(path, flags);
}

TEST_F(EditorTest, AStepOntoAFileThatCannotBeReadSaysWhy) {
  WriteFile("Default/3.lvl", LevelText(70, kTwoStones));
  struct RealOpenAfter {
    const FileOpenCall real = FileOpenSystemCall();
    ~RealOpenAfter() { FileOpenSystemCall() = real; }
  } restore;
  FileOpenSystemCall() = FailLevelThreeOpen;
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  for (const int err : {EACCES, EIO}) {
    m_messages.clear();
    g_stepOpenError = err;
    dlg.OnCommand(ID_NEXT_LEVEL);
    EXPECT_EQ(m_messages, std::vector<std::string>{std::string("Level Not Loaded!\n./Default/3.lvl\n") +
                                                   std::strerror(err)});
    EXPECT_EQ(b.m_nLevel, 2);
    EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl");
  }
  g_stepOpenError = 0;
  // A number with no file at all is still no next level.
  fs::remove("Default/3.lvl");
  m_messages.clear();
  dlg.OnCommand(ID_NEXT_LEVEL);
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
}

TEST_F(EditorTest, SaveLevelWithoutACurrentLevelSaysSo) {
  CProbeMainDlg& dlg = StartEditing();
  m_onMenu = [](CMenu&) { return int(ID_SAVE_LEVEL); };
  dlg.OnContextMenu(&dlg, CPoint{300, 300});
  EXPECT_EQ(m_messages, std::vector<std::string>{"No Current Level!"});
  EXPECT_TRUE(m_dialogs.empty()) << "no property dialog";
  EXPECT_EQ(std::distance(fs::directory_iterator("Default"), fs::directory_iterator()), 2);
}

// Painted layers, the dialog's time and difficulties: the file, byte for byte.
TEST_F(EditorTest, SaveLevelAsWritesTheLevelFile) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  for (CPoint p : {CPoint{0, 0}, CPoint{0, 0}, CPoint{0, 0}, CPoint{15, 5}, CPoint{7, 3}}) PressCell(p.x, p.y);
  dlg.OnKeyDown(83, 1, 0);
  PressCell(1, 0);
  PressCell(7, 3);
  dlg.OnKeyUp(83, 1, 0);

  AnswerProperties("120", 1, 2, 3);
  m_chosen = (m_here / "elsewhere" / "mine").string();  // the extension comes by default
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  ExpectHome();
  EXPECT_EQ(m_propertyRuns, 1);
  EXPECT_EQ(m_choosers, std::vector<ModalKind>{ModalKind::FileSave});
  const std::string want = LevelText(120, 1, 2, 3, {"o#..............", "................", "................",
                                                 ".......o........", "................", "...............o"},
                                     {"o...............", "................", "................",
                                      ".......#........"},
                                     {"o..............."});
  EXPECT_EQ(ReadFile("elsewhere/mine.lvl"), want);
  EXPECT_EQ(b.m_nLevelTime, 120);
  EXPECT_EQ(std::string(dlg.m_szLevelPath), (m_here / "elsewhere" / "mine.lvl").string());
  EXPECT_TRUE(m_messages.empty());

  // Read back and dealt: stones on the slots, walls in place, the properties restored.
  b.m_nLevelTime = 1;
  b.m_nDifficulty[2] = 0;
  m_leaveAnswer = IDNO;
  m_chosen = (m_here / "elsewhere" / "mine.lvl").string();
  dlg.OnCommand(ID_LOAD_LEVEL);
  ExpectHome();
  EXPECT_EQ(b.m_nLevelTime, 120);
  EXPECT_EQ(b.m_nDifficulty[0], 1);
  EXPECT_EQ(b.m_nDifficulty[1], 2);
  EXPECT_EQ(b.m_nDifficulty[2], 3);
  EXPECT_EQ(b.m_nToGo, 5) << "three on Lo, one on Mid, one on Hi";
  EXPECT_EQ(b.GetCell(1, 0, 0), 255u);
  EXPECT_EQ(b.GetCell(7, 3, 1), 255u);
  // A single slot makes no pair at these difficulties, yet the layout comes back
  // whole: the slots the deal left empty show as painted ones.
  EXPECT_EQ(b.CountStones(b.m_pLayer[0]), 4);
  EXPECT_EQ(b.CountStones(b.m_pLayer[1]), 2);
  EXPECT_EQ(b.CountStones(b.m_pLayer[2]), 1);
  EXPECT_EQ(b.GetCell(0, 0, 2), 1u);
}

// The file Save As wrote is the one edited from then on; the level that was
// current before is left alone.
TEST_F(EditorTest, SaveLevelAfterSaveAsWritesTheNewFile) {
  CProbeMainDlg& dlg = StartEditing();
  dlg.OnCommand(ID_NEXT_LEVEL);
  PressCell(9, 4);
  AnswerProperties("75", 0, 0, 0);
  m_chosen = (m_here / "elsewhere" / "copy.lvl").string();
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  const std::string copy = ReadFile("elsewhere/copy.lvl");
  ASSERT_FALSE(copy.empty());
  EXPECT_FALSE(dlg.IsLayoutChanged());
  const std::string level2 = ReadFile("Default/2.lvl");
  PressCell(0, 5);
  AnswerProperties("76", 0, 0, 0);
  dlg.OnCommand(ID_SAVE_LEVEL);
  ExpectHome();
  EXPECT_EQ(m_choosers.size(), 1u) << "Save Level asks for no file";
  const std::string saved = ReadFile("elsewhere/copy.lvl");
  EXPECT_EQ(saved.substr(0, 8), "Test\n76\n");
  EXPECT_NE(saved.find("\n1, 0, 0"), std::string::npos) << "the press after Save As is in it";
  EXPECT_EQ(ReadFile("Default/2.lvl"), level2);
  EXPECT_FALSE(dlg.IsLayoutChanged());
  EXPECT_TRUE(m_questions.empty());
}

TEST_F(EditorTest, LoadLevelReadsAndDealsTheChosenFile) {
  WriteFile("elsewhere/12.lvl", LevelText(55, kWalls, kTwoStones));
  WriteFile("Default/13.lvl", LevelText(65, kTwoStones));
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  m_chosen = (m_here / "elsewhere" / "12.lvl").string();
  dlg.OnCommand(ID_LOAD_LEVEL);
  ExpectHome();
  EXPECT_EQ(m_choosers, std::vector<ModalKind>{ModalKind::FileOpen});
  EXPECT_EQ(std::string(dlg.m_szLevelPath), m_chosen);
  EXPECT_EQ(b.m_nLevel, 12);
  EXPECT_EQ(b.m_nLevelTime, 55);
  EXPECT_EQ(b.m_nToGo, 8);
  EXPECT_EQ(b.GetCell(0, 0, 0), 255u);
  EXPECT_EQ(b.GetCell(3, 0, 0), 255u);
  EXPECT_NE(b.GetCell(1, 0, 0), 0u);
  EXPECT_NE(b.GetCell(3, 2, 1), 0u);
  EXPECT_EQ(b.GetCell(5, 5, 0), 0u);

  // Stepping goes on in the level directory from the loaded number.
  dlg.OnCommand(ID_NEXT_LEVEL);
  EXPECT_EQ(b.m_nLevel, 13);
  EXPECT_STREQ(dlg.m_szLevelPath, "./Default/13.lvl");
}

TEST_F(EditorTest, CancelledDialogsWriteNothing) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  const std::string level2 = ReadFile("Default/2.lvl");
  PressCell(9, 4);

  AnswerProperties("11", 3, 3, 3, IDCANCEL);
  dlg.OnCommand(ID_SAVE_LEVEL);
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  EXPECT_EQ(m_propertyRuns, 2);
  EXPECT_TRUE(m_choosers.empty()) << "no file chooser after a cancelled property dialog";
  EXPECT_EQ(b.m_nDifficulty[0], 3) << "the difficulty chosen stays";
  EXPECT_EQ(b.m_nLevelTime, 80) << "the time does not";

  // OK in the dialog, then cancel in the file chooser: the board keeps the choice.
  AnswerProperties("12", 2, 2, 2);
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  ExpectHome();
  EXPECT_EQ(b.m_nLevelTime, 12);
  m_leaveAnswer = IDNO;
  dlg.OnCommand(ID_LOAD_LEVEL);
  ExpectHome();
  EXPECT_EQ(b.GetCell(9, 4, 0), 1u) << "a cancelled load keeps the painting";
  EXPECT_EQ(m_choosers.size(), 2u);
  EXPECT_EQ(ReadFile("Default/2.lvl"), level2);
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_TRUE(m_messages.empty());
}

// A save that fails names the file; one that Load Level... could not read
// back is refused before anything is written. The old file, the painting and
// the current file stay.
TEST_F(EditorTest, FailedSaveShowsItsMessageAndKeepsTheOldFile) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  PressCell(4, 4);
  AnswerProperties("30", 0, 0, 0);
  const std::string longName = std::string(246, 'n') + ".lvl";
  WriteFile(fs::path("elsewhere") / longName, "old level\n");
  const fs::path folder = m_here / std::string(255 - 7 - m_here.string().size(), 'd');
  fs::create_directory(folder);
  struct Case {
    fs::path target;
    std::string message;
  } cases[] = {
      {m_here / "no such folder" / "1.lvl",
       "Level Not Saved!\n" + (m_here / "no such folder" / "1.lvl").string() + "\nNo such file or directory"},
      {m_here / "elsewhere" / longName, "Level Path Too Long!"},
      {folder / "12.lvl", "Level Path Too Long!"},  // 256 characters: one too many
  };
  for (const Case& c : cases) {
    m_chosen = c.target.string();
    dlg.OnCommand(ID_SAVE_LEVEL_AS);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), c.message) << c.target.string().size();
    EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl");
  }
  EXPECT_EQ(m_messages.size(), 3u);
  EXPECT_EQ(ReadFile(fs::path("elsewhere") / longName), "old level\n");
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(b.GetCell(4, 4, 0), 1u);
  EXPECT_TRUE(dlg.IsLayoutChanged());
  EXPECT_FALSE(fs::exists("no such folder"));

  // A full disk: the designer is told why, and the old file stays whole.
  WriteFile("elsewhere/3.lvl", "old level\n");
  m_chosen = (m_here / "elsewhere" / "3.lvl").string();
  SafeFileSystemCalls() = testcommon::WithWrite(100);
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  SafeFileSystemCalls() = RealSafeFileCalls();
  EXPECT_EQ(m_messages.back(), "Level Not Saved!\n" + m_chosen + "\nNo space left on device");
  EXPECT_EQ(ReadFile("elsewhere/3.lvl"), "old level\n");
  EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl");
  m_messages.pop_back();

  // One character less fits, and Load Level... takes it back.
  m_chosen = (folder / "1.lvl").string();
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  EXPECT_EQ(m_messages.size(), 3u);
  EXPECT_EQ(std::string(dlg.m_szLevelPath), m_chosen);
  dlg.OnCommand(ID_LOAD_LEVEL);
  EXPECT_EQ(m_messages.size(), 3u);
  EXPECT_EQ(b.m_nLevelTime, 30);
  ExpectHome();
}

// A current-file path that does not fit is refused whole, never cut.
TEST_F(EditorTest, TooLongALevelPathIsRefused) {
  CProbeMainDlg& dlg = StartEditing();
  dlg.OnCommand(ID_NEXT_LEVEL);
  const std::string before = dlg.m_szLevelPath;
  const int toGo = dlg.m_board.m_nToGo;
  m_chosen = "/" + std::string(200, 'a') + "/" + std::string(60, 'b') + ".lvl";
  dlg.OnCommand(ID_LOAD_LEVEL);
  EXPECT_EQ(m_messages, std::vector<std::string>{"Level Path Too Long!"});
  EXPECT_EQ(std::string(dlg.m_szLevelPath), before);
  EXPECT_EQ(dlg.m_board.m_nToGo, toGo);
  EXPECT_EQ(dlg.m_board.m_nLevel, 2);
  ExpectHome();
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// Every way out of a changed layout asks first; staying keeps the layout, the
// window and the current file, discarding goes on as before.
TEST_F(EditorTest, EveryWayOutOfAChangedLayoutAsks) {
  struct Way {
    const char* name;
    std::function<void(CProbeMainDlg&)> leave;
  } ways[] = {
      {"Escape", [](CProbeMainDlg& d) { QTest::keyClick(d.GetSafeWidget(), Qt::Key_Escape); }},
      {"Enter", [](CProbeMainDlg& d) { QTest::keyClick(d.GetSafeWidget(), Qt::Key_Return); }},
      {"Exit", [](CProbeMainDlg& d) { d.OnCommand(ID_EXIT); }},
      {"close box", [](CProbeMainDlg& d) { d.OnSysCommand(SC_CLOSE, 0); }},
      {"Next Level", [](CProbeMainDlg& d) { d.OnCommand(ID_NEXT_LEVEL); }},
      {"Previous Level", [](CProbeMainDlg& d) { d.OnKeyDown(VK_SUBTRACT, 1, 0); }},
      {"Load Level...", [](CProbeMainDlg& d) { d.OnCommand(ID_LOAD_LEVEL); }},
      {"Clear Level", [](CProbeMainDlg& d) { d.OnCommand(ID_CLEAR_LEVEL); }},
      {"Edit Mode", [](CProbeMainDlg& d) { d.OnCommand(ID_EDIT_MODE); }},
      {"Start New Game", [](CProbeMainDlg& d) { d.OnCommand(ID_START_NEW_GAME); }},
      {"Set Level...", [](CProbeMainDlg& d) { d.OnCommand(ID_SET_LEVEL); }},
  };
  WriteFile("elsewhere/7.lvl", LevelText(40, kTwoStones));
  m_chosen = (m_here / "elsewhere" / "7.lvl").string();
  fs::create_directory("set2");
  WriteFile("set2/1.lvl", LevelText(50, kTwoStones));
  m_folder = (m_here / "set2").string();
  for (const Way& w : ways) {
    for (int answer : {IDCANCEL, IDNO}) {
      CProbeMainDlg& dlg = StartEditing();
      dlg.OnCommand(ID_NEXT_LEVEL);  // 2.lvl, so that both steps have a level to go to
      WriteFile("Default/3.lvl", LevelText(70, kTwoStones));
      PressCell(8, 5);
      ASSERT_TRUE(dlg.IsLayoutChanged()) << w.name;
      m_questions.clear();
      m_choosers.clear();
      m_leaveAnswer = answer;
      w.leave(dlg);
      ASSERT_EQ(m_questions.size(), 1u) << w.name;
      EXPECT_NE(m_questions[0].find("./Default/2.lvl"), std::string::npos) << m_questions[0];
      const bool stayed = dlg.m_board.m_bEditMode && dlg.m_board.GetCell(8, 5, 0) == 1u &&
                          dlg.IsWindowVisible() && std::string(dlg.m_szLevelPath) == "./Default/2.lvl";
      EXPECT_EQ(stayed, answer == IDCANCEL) << w.name << " answered " << answer;
      if (answer == IDCANCEL) {
        EXPECT_TRUE(m_choosers.empty()) << w.name << ": no chooser after staying";
      }
      fs::remove("Default/3.lvl");
      m_dlg.reset();
    }
  }
  EXPECT_EQ(ReadFile("Default/2.lvl"), LevelText(80, kWalls)) << "nothing saved unasked";
  EXPECT_TRUE(m_messages.empty());
}

// Saving on the way out writes the current file, or asks for one; a save
// cancelled there keeps the designer in the editor. An unchanged layout, or
// one painted back to what was loaded, goes without a word.
TEST_F(EditorTest, SavingOnTheWayOutWritesFirst) {
  CProbeMainDlg& dlg = StartEditing();
  dlg.OnCommand(ID_NEXT_LEVEL);
  PressCell(8, 5);
  m_leaveAnswer = IDYES;
  AnswerProperties("66", 0, 0, 0);
  dlg.OnCommand(ID_PREV_LEVEL);
  EXPECT_EQ(dlg.m_board.m_nLevel, 1);
  EXPECT_NE(ReadFile("Default/2.lvl").find("\n0, 0, 0, 0, 0, 0, 0, 0, 1, 0"), std::string::npos);
  EXPECT_EQ(ReadFile("Default/2.lvl").substr(0, 8), "Test\n66\n");

  // A layout with no file yet asks for one; cancelling that stays.
  dlg.OnCommand(ID_CLEAR_LEVEL);  // unchanged: leaves at once
  EXPECT_EQ(m_questions.size(), 1u);
  dlg.OnCommand(ID_EDIT_MODE);
  PressCell(1, 1);
  m_chosen.clear();
  dlg.OnCommand(ID_EXIT);
  ASSERT_EQ(m_questions.size(), 2u);
  EXPECT_NE(m_questions.back().find("Save them in a level file?"), std::string::npos);
  EXPECT_EQ(m_choosers, std::vector<ModalKind>{ModalKind::FileSave});
  EXPECT_TRUE(dlg.IsWindowVisible()) << "the save was cancelled";
  m_chosen = (m_here / "elsewhere" / "new.lvl").string();
  dlg.OnCommand(ID_EXIT);
  EXPECT_TRUE(fs::exists("elsewhere/new.lvl"));
  EXPECT_FALSE(dlg.IsWindowVisible());

  // Painted and taken off again: nothing to lose.
  CProbeMainDlg& again = StartEditing();
  PressCell(3, 3);
  again.OnKeyDown(VK_SHIFT, 1, 0);
  PressCell(3, 3);
  again.OnKeyUp(VK_SHIFT, 1, 0);
  EXPECT_FALSE(again.IsLayoutChanged());
  again.OnCommand(ID_EXIT);
  EXPECT_EQ(m_questions.size(), 3u);
  EXPECT_FALSE(again.IsWindowVisible());
}

// A file the reader would make a board of anyway, though it is no level:
// the message names the file and what is wrong, and the layout, its time and
// the current file stay.
TEST_F(EditorTest, LoadingWhatIsNoLevelSaysWhyAndKeepsTheLayout) {
  const std::string good = LevelText(55, kWalls, kTwoStones);
  auto lines = [&](int n) {
    std::string::size_type at = 0;
    for (int i = 0; i < n; ++i) at = good.find('\n', at) + 1;
    return good.substr(0, at);
  };
  std::string letter = good;
  letter.replace(good.find("0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n\n") + 6, 1, "x");
  std::string noTime = good;
  noTime.replace(5, 2, "ab");
  struct Case {
    const char* name;
    std::string text;  // none: a folder of that name
    const char* why;
  } cases[] = {
      {"empty.lvl", "", "the file is empty"},
      {"cut.lvl", lines(12), "it ends after line 12 of 28"},
      {"notes.lvl", "Shopping list\nmilk, eggs\n", "line 2, the time, is no number"},
      {"short.lvl", lines(27), "it ends after line 27 of 28"},
      {"letter.lvl", letter, "line 14: field 3 is no number"},
      {"fields.lvl", lines(9) + "1, 1, 1\n" + good.substr(lines(10).size()), "line 10 ends after field 3 of 16"},
      {"time.lvl", noTime, "line 2, the time, is no number"},
      // A board of another size would lose its cells beyond 16 x 6 at the next save.
      {"wide.lvl", lines(8) + "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1\n" + good.substr(lines(9).size()),
       "line 9 holds more than 16 fields: a board wider than 16 cells"},
      {"tall.lvl", lines(14) + "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1\n" + good.substr(lines(14).size()),
       "line 15 holds a grid row where an empty line belongs: a board of more than 6 rows"},
      {"folder.lvl", {}, "Is a directory"},
  };
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  PressCell(9, 4);
  m_leaveAnswer = IDNO;
  for (const Case& c : cases) {
    const fs::path file = m_here / "elsewhere" / c.name;
    if (c.why == std::string("Is a directory"))
      fs::create_directory(file);
    else
      WriteFile(file, c.text);
    m_chosen = file.string();
    m_messages.clear();
    dlg.OnCommand(ID_LOAD_LEVEL);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Level Not Loaded!\n" + file.string() + "\n" + c.why}) << c.name;
    EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl") << c.name;
    EXPECT_EQ(b.m_nLevel, 2);
    EXPECT_EQ(b.m_nLevelTime, 80);
    EXPECT_EQ(b.GetCell(9, 4, 0), 1u) << c.name;
    EXPECT_EQ(b.GetCell(0, 0, 0), 255u) << c.name;
  }
  // The full file of 29 lines loads; so does one without its closing empty line,
  // and one whose rows end with a comma.
  std::string trailing = good;
  for (std::string::size_type at = 0; (at = trailing.find(", 0\n", at)) != std::string::npos; at += 4)
    trailing.replace(at, 4, ", 0,\n");
  for (const std::string& text : {good, lines(28), trailing}) {
    WriteFile("elsewhere/12.lvl", text);
    m_chosen = (m_here / "elsewhere" / "12.lvl").string();
    m_messages.clear();
    dlg.OnCommand(ID_EDIT_MODE);
    dlg.OnCommand(ID_EDIT_MODE);
    dlg.OnCommand(ID_LOAD_LEVEL);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(b.m_nLevelTime, 55);
    EXPECT_EQ(std::string(dlg.m_szLevelPath), m_chosen);
  }
}

// Each press that paints is a step; undo goes back to the layout as loaded,
// dealt stones and all, and no further; redo comes forward until a new press.
TEST_F(EditorTest, UndoGoesBackToTheLoadedLayoutAndRedoForward) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  auto cells = [&] { return std::string(reinterpret_cast<const char*>(b.m_pLayer), sizeof b.m_pLayer); };
  const std::string loaded = cells();
  auto enabled = [&](UINT id) {
    CMenu menu;
    menu.LoadMenu(IDR_MENU);
    CMenu* editor = menu.GetSubMenu(0)->GetSubMenu(0);
    dlg.EnableEditorItems(*editor);
    return (editor->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0;
  };
  EXPECT_FALSE(enabled(ID_UNDO_PAINT));
  EXPECT_FALSE(enabled(ID_REDO_PAINT));

  PressCell(8, 5);
  std::vector<std::string> steps{loaded, cells()};
  dlg.OnKeyDown(83, 1, 0);
  PressCell(8, 5);  // a wall over the slot
  dlg.OnKeyUp(83, 1, 0);
  steps.push_back(cells());
  dlg.OnKeyDown(VK_SHIFT, 1, 0);
  PressCell(0, 0);  // the wall of level 2 taken off
  PressCell(12, 4);  // nothing to take off: no step
  dlg.OnKeyUp(VK_SHIFT, 1, 0);
  steps.push_back(cells());
  EXPECT_TRUE(enabled(ID_UNDO_PAINT));

  // Ctrl+Z three times, a fourth does nothing; the menu items and Ctrl+Y, Ctrl+Shift+Z forward.
  dlg.OnKeyDown(17, 1, 0);
  for (int i = 2; i >= 0; --i) {
    dlg.OnKeyDown('Z', 1, 0);
    EXPECT_EQ(cells(), steps[i]) << i;
  }
  dlg.OnKeyDown('Z', 1, 0);
  EXPECT_EQ(cells(), loaded);
  EXPECT_FALSE(dlg.IsLayoutChanged());
  EXPECT_FALSE(enabled(ID_UNDO_PAINT));
  EXPECT_TRUE(enabled(ID_REDO_PAINT));
  dlg.OnKeyDown('Y', 1, 0);
  EXPECT_EQ(cells(), steps[1]);
  dlg.OnKeyDown(VK_SHIFT, 1, 0);
  dlg.OnKeyDown('Z', 1, 0);
  dlg.OnKeyUp(VK_SHIFT, 1, 0);
  EXPECT_EQ(cells(), steps[2]);
  dlg.OnKeyUp(17, 1, 0);
  dlg.OnKeyDown('Z', 1, 0);
  EXPECT_EQ(cells(), steps[2]) << "Z alone is no undo";
  dlg.OnCommand(ID_REDO_PAINT);
  EXPECT_EQ(cells(), steps[3]);
  dlg.OnCommand(ID_UNDO_PAINT);
  EXPECT_EQ(cells(), steps[2]);

  // A new press ends the way forward; a save keeps the way back.
  PressCell(15, 5);
  EXPECT_FALSE(enabled(ID_REDO_PAINT));
  AnswerProperties("80", 3, 3, 3);
  dlg.OnCommand(ID_SAVE_LEVEL);
  EXPECT_FALSE(dlg.IsLayoutChanged());
  dlg.OnCommand(ID_UNDO_PAINT);
  EXPECT_EQ(cells(), steps[2]);
  EXPECT_TRUE(dlg.IsLayoutChanged());

  // Loading starts the steps anew.
  m_leaveAnswer = IDNO;
  dlg.OnCommand(ID_PREV_LEVEL);
  EXPECT_FALSE(enabled(ID_UNDO_PAINT));
  EXPECT_FALSE(enabled(ID_REDO_PAINT));
  const std::string level1 = cells();
  dlg.OnCommand(ID_UNDO_PAINT);
  EXPECT_EQ(cells(), level1);
}

// The strip's figures per layer, with the marks the checker would warn of,
// and the pointer's cell framed in the colour of the layer a press would paint.
TEST_F(EditorTest, TheStripCountsAndThePointerShowsTheLayer) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  PressCell(2, 2);
  PressCell(2, 2);
  PressCell(3, 2);
  dlg.OnKeyDown(83, 1, 0);
  PressCell(2, 2);  // a wall on Hi over two stones
  PressCell(9, 0);
  dlg.OnKeyUp(83, 1, 0);
  struct Want {
    int nSlots, nWalls;
    bool wallOverSlot;
  } want[3] = {{2, 1, false}, {1, 0, false}, {0, 1, true}};
  for (int layer = 0; layer < 3; ++layer) {
    const auto f = dlg.LayerFigures(layer);
    EXPECT_EQ(f.nSlots, want[layer].nSlots) << layer;
    EXPECT_EQ(f.nWalls, want[layer].nWalls) << layer;
    EXPECT_EQ(f.wallOverSlot, want[layer].wallOverSlot) << layer;
  }

  const CPoint edge{geo::CellX(3), geo::CellY(2) + 20};  // the frame's left side
  const std::uint32_t bare = Shown(edge.x, edge.y);
  struct Hint {
    std::vector<UINT> held;
    std::uint32_t frame;
  } hints[] = {{{}, 0x6EDC6Eu}, {{VK_SHIFT}, 0xFF5050u}, {{83}, 0x6EDC6Eu}};
  for (const Hint& h : hints) {
    for (UINT k : h.held) dlg.OnKeyDown(k, 1, 0);
    dlg.OnMouseMove(0, CPoint{edge.x + 10, edge.y});
    EXPECT_EQ(Shown(edge.x, edge.y), h.frame);
    for (UINT k : h.held) dlg.OnKeyUp(k, 1, 0);
    dlg.OnMouseLeave();
    EXPECT_EQ(Shown(edge.x, edge.y), bare) << "the hint goes with the pointer";
  }
  // Shift pressed while the pointer rests: the hint turns at once.
  dlg.OnMouseMove(0, CPoint{edge.x + 10, edge.y});
  dlg.OnKeyDown(VK_SHIFT, 1, 0);
  EXPECT_EQ(Shown(edge.x, edge.y), 0xFF5050u);
  dlg.OnKeyUp(VK_SHIFT, 1, 0);
  EXPECT_EQ(Shown(edge.x, edge.y), 0x6EDC6Eu);
  dlg.OnCommand(ID_EDIT_MODE);
  m_leaveAnswer = IDNO;
  dlg.OnCommand(ID_EDIT_MODE);
  Pump();
  EXPECT_EQ(b.m_bEditMode, 0);
  EXPECT_NE(Shown(edge.x, edge.y), 0x6EDC6Eu) << "no hint outside edit mode";
}

// A layer whose split leaves slots empty (an odd count, Easy with 4n + 1) comes
// into the editor whole: the slots the deal left empty show as painted ones, so
// the figures are the file's and a save after a load or a step keeps them.
TEST_F(EditorTest, SlotsTheDealLeftEmptyStayInTheLayout) {
  const Grid lo = {"ooooo...........", "................", ".......o........"};  // 6: Easy, one pair one quad
  const Grid mid = {"ooooo..........."};  // 5 at Easy: one pair, three empty
  const Grid hi = {"ooo............."};   // 3 at Tough: one pair, one empty
  const std::string text = LevelText(70, 0, 0, 3, lo, mid, hi);
  WriteFile("Default/2.lvl", text);
  WriteFile("elsewhere/odd.lvl", text);
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  const auto expectWhole = [&](const char* how) {
    EXPECT_EQ(dlg.LayerFigures(0).nSlots, 6) << how;
    EXPECT_EQ(dlg.LayerFigures(1).nSlots, 5) << how;
    EXPECT_EQ(dlg.LayerFigures(2).nSlots, 3) << how;
    EXPECT_FALSE(dlg.IsLayoutChanged()) << how;
    EXPECT_EQ(b.m_nToGo, 14) << how << ": the count of the deal, as in play";
  };
  dlg.OnCommand(ID_NEXT_LEVEL);
  EXPECT_EQ(b.m_nLevel, 2);
  expectWhole("stepped to");
  m_chosen = (m_here / "elsewhere" / "odd.lvl").string();
  dlg.OnCommand(ID_LOAD_LEVEL);
  expectWhole("loaded");
  AnswerProperties("70", 0, 0, 3);
  dlg.OnCommand(ID_SAVE_LEVEL);
  EXPECT_EQ(ReadFile("elsewhere/odd.lvl"), text) << "saved as it was read";
  fs::create_directory("oddset");
  WriteFile("oddset/1.lvl", text);
  m_folder = (m_here / "oddset").string();
  dlg.OnCommand(ID_SET_LEVEL);
  EXPECT_EQ(std::string(b.m_szLevelDir), "./oddset/");
  expectWhole("a new level set");
}

// A layer the checker warns of for its difficulty is marked too: dealt 28 kinds
// or more (a face shows as a wall or a blank), or a difficulty off the list.
TEST_F(EditorTest, TheStripMarksALayerDealtTooManyKinds) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  for (int i = 0; i < 56; ++i) PressCell(i % 16, i / 16);
  struct Case {
    int difficulty;
    bool warns;
  } cases[] = {{3, true}, {2, false}, {1, false}, {0, false}, {7, true}, {-1, true}};
  for (const Case& c : cases) {
    b.m_nDifficulty[0] = c.difficulty;
    EXPECT_EQ(dlg.LayerFigures(0).Warns(), c.warns) << "56 slots at difficulty " << c.difficulty;
  }
  b.m_nDifficulty[0] = 3;
  dlg.OnKeyDown(VK_SHIFT, 1, 0);
  PressCell(7, 3);
  PressCell(6, 3);  // 54: 27 pairs, the last face of the sheet
  dlg.OnKeyUp(VK_SHIFT, 1, 0);
  EXPECT_EQ(dlg.LayerFigures(0).nSlots, 54);
  EXPECT_FALSE(dlg.LayerFigures(0).Warns());
  EXPECT_FALSE(dlg.LayerFigures(1).Warns()) << "an empty layer";
}

// A test-play deals the layout with its time and plays it on the clock; cleared,
// out of time or left, the editor comes back with the layout, its file, its
// changed-mark and its undo steps, and the table has no row of it.
TEST_F(EditorTest, TestPlayComesBackToTheEditorAsItWas) {
  enum class End { Cleared, TimeUp, Escape, StartNewGame };
  struct Case {
    End end;
    const char* message;  // none: comes back silently
  } cases[] = {
      {End::Cleared, "Test Play: cleared with 58 seconds left."},
      {End::TimeUp, "Test Play: the time ran out with 2 stones left."},
      {End::Escape, nullptr},
      {End::StartNewGame, nullptr},
  };
  for (const Case& c : cases) {
    CProbeMainDlg& dlg = StartEditing();
    CBoard& b = dlg.m_board;
    dlg.OnCommand(ID_NEXT_LEVEL);  // 2.lvl: walls and six slots
    dlg.OnKeyDown(VK_SHIFT, 1, 0);
    for (int x : {10, 11, 12, 13}) PressCell(x, 2);  // one pair left, side by side
    dlg.OnKeyUp(VK_SHIFT, 1, 0);
    b.m_nLevelTime = 60;
    const std::string layout(reinterpret_cast<const char*>(b.m_pLayer), sizeof b.m_pLayer);
    const int rows = dlg.m_pHighScoreDlg->m_nCount;
    m_messages.clear();
    m_questions.clear();

    dlg.OnKeyDown(116, 1, 0);  // F5
    ASSERT_TRUE(dlg.IsTestPlaying());
    EXPECT_EQ(b.m_bEditMode, 0);
    EXPECT_EQ(b.m_nToGo, 2);
    EXPECT_EQ(b.m_nTime, 60);
    EXPECT_EQ(b.GetCell(0, 0, 0), 255u);
    EXPECT_EQ(b.GetCell(10, 2, 0), 0u);
    Tick();
    Tick();
    EXPECT_EQ(b.m_nTime, 58) << "the clock runs";
    switch (c.end) {
      case End::Cleared:
        PressCell(1, 0);
        PressCell(2, 0);
        break;
      case End::TimeUp:
        for (int i = 0; i < 70; ++i) Tick();
        break;
      case End::Escape:
        QTest::keyClick(dlg.GetSafeWidget(), Qt::Key_Escape);
        break;
      case End::StartNewGame:
        dlg.OnCommand(ID_START_NEW_GAME);
        break;
    }
    EXPECT_FALSE(dlg.IsTestPlaying());
    EXPECT_EQ(m_messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_TRUE(m_questions.empty()) << "coming back from a play asks nothing";
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_EQ(b.m_bEditMode, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.m_pLayer), sizeof b.m_pLayer), layout);
    EXPECT_STREQ(dlg.m_szLevelPath, "./Default/2.lvl");
    EXPECT_EQ(b.m_nLevel, 2);
    EXPECT_EQ(b.m_nLevelTime, 60);
    EXPECT_EQ(dlg.m_bPlaying, 0);
    EXPECT_TRUE(dlg.IsLayoutChanged());
    EXPECT_EQ(dlg.m_pHighScoreDlg->m_nCount, rows) << "no row for a test-play";
    EXPECT_TRUE(m_gameOvers.empty());
    dlg.OnCommand(ID_UNDO_PAINT);
    EXPECT_NE(b.GetCell(13, 2, 0), 0u) << "the undo steps are still there";
    EXPECT_EQ(b.GetCell(12, 2, 0), 0u);
    m_dlg.reset();
  }
  EXPECT_FALSE(fs::exists("Default/score.dat"));
}

// A layout with no stone (an empty board, walls only) has nothing to play:
// a test-play of it would be "cleared" by the first press anywhere.
TEST_F(EditorTest, ALayoutWithoutStonesIsNotTestPlayed) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  for (bool walls : {false, true}) {
    if (walls) {
      dlg.OnKeyDown(83, 1, 0);
      PressCell(4, 4);
      dlg.OnKeyUp(83, 1, 0);
    }
    m_messages.clear();
    dlg.OnKeyDown(116, 1, 0);  // F5
    EXPECT_FALSE(dlg.IsTestPlaying()) << walls;
    EXPECT_EQ(m_messages, std::vector<std::string>{"Test Play: the layout has no stones to play."}) << walls;
    EXPECT_EQ(b.m_bEditMode, 1);
    EXPECT_EQ(dlg.m_bPlaying, 0);
    PressCell(7, 2);  // still painting
    EXPECT_EQ(b.GetCell(7, 2, 0), 1u);
    dlg.OnCommand(ID_UNDO_PAINT);
  }
}

// A pause, a dead board or an undo of a test-play belongs to it: the next
// test-play and the next game start with none of them.
TEST_F(EditorTest, ATestPlayLeavesNoPauseBehind) {
  CProbeMainDlg& dlg = StartEditing();
  CBoard& b = dlg.m_board;
  dlg.OnCommand(ID_NEXT_LEVEL);
  b.m_nLevelTime = 60;
  m_leaveAnswer = IDNO;
  for (int round = 0; round < 2; ++round) {
    dlg.OnKeyDown(116, 1, 0);  // F5
    ASSERT_TRUE(dlg.IsTestPlaying());
    Tick();
    EXPECT_EQ(b.m_nTime, 59) << round << ": the clock runs from the start";
    dlg.OnKeyDown('P', 1, 0);
    dlg.OnKeyUp('P', 1, 0);
    Tick();
    EXPECT_EQ(b.m_nTime, 59) << round << ": paused";
    QTest::keyClick(dlg.GetSafeWidget(), Qt::Key_Escape);
    ASSERT_FALSE(dlg.IsTestPlaying());
  }
  dlg.OnCommand(ID_START_NEW_GAME);
  ASSERT_EQ(dlg.m_bPlaying, 1);
  ASSERT_EQ(b.m_bEditMode, 0);
  const int time = b.m_nTime;
  Tick();
  EXPECT_EQ(b.m_nTime, time - 1) << "the new game is not paused";
  EXPECT_FALSE(dlg.m_comforts.paused);
}

// The choosers open where the designer works: the current level file's
// folder, else the level set's; the working directory is set back after.
TEST_F(EditorTest, FileChoosersOpenInTheFolderOfTheCurrentFile) {
  WriteFile("elsewhere/12.lvl", LevelText(55, kWalls));
  CProbeMainDlg& dlg = StartEditing();
  AnswerProperties("30", 0, 0, 0);
  dlg.OnCommand(ID_LOAD_LEVEL);  // no file yet: the level set
  m_chosen = (m_here / "elsewhere" / "12.lvl").string();
  dlg.OnCommand(ID_LOAD_LEVEL);
  dlg.OnCommand(ID_SAVE_LEVEL_AS);  // now beside 12.lvl
  m_chosen.clear();
  // No 13 in the set: the loaded file stays the current one, not the set's
  // 12.lvl, which does not hold this layout.
  dlg.OnCommand(ID_NEXT_LEVEL);
  EXPECT_EQ(m_messages, std::vector<std::string>{"There Is No Next Level."});
  EXPECT_EQ(std::string(dlg.m_szLevelPath), (m_here / "elsewhere" / "12.lvl").string());
  dlg.OnCommand(ID_LOAD_LEVEL);
  const std::string set = (m_here / "Default").string(), there = (m_here / "elsewhere").string();
  EXPECT_EQ(m_startDirs, (std::vector<std::string>{set, set, there, there}));
  ExpectHome();
}

// A save needs no repaint of the board, but the strip shows its file and the
// changed-mark gone at once.
TEST_F(EditorTest, TheStripShowsASaveAtOnce) {
  CProbeMainDlg& dlg = StartEditing();
  dlg.OnCommand(ID_NEXT_LEVEL);
  Pump();
  auto strip = [&] {
    std::string pixels;
    for (int x = 0; x < 320; ++x)
      for (int y = geo::kStripY; y < geo::kWindowH; ++y) pixels += std::to_string(Shown(x, y)) + ",";
    return pixels;
  };
  const std::string kept = strip();
  PressCell(8, 5);
  const std::string changed = strip();
  EXPECT_NE(changed, kept) << "the changed-mark";
  AnswerProperties("80", 3, 3, 3);
  dlg.OnCommand(ID_SAVE_LEVEL);
  EXPECT_EQ(strip(), kept) << "saved: the mark is gone without a repaint";
  // The set's folder named by a chooser's full path is still the set: the name alone.
  AnswerProperties("80", 3, 3, 3);
  m_chosen = (m_here / "Default" / "2.lvl").string();
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  EXPECT_STREQ(dlg.m_szLevelPath, m_chosen.c_str());
  Pump();
  EXPECT_EQ(strip(), kept);
  // A name too long for the strip is cut, never the mark after it.
  AnswerProperties("80", 3, 3, 3);
  m_chosen = (m_here / "elsewhere" / (std::string(120, 'n') + ".lvl")).string();
  dlg.OnCommand(ID_SAVE_LEVEL_AS);
  ASSERT_STREQ(dlg.m_szLevelPath, m_chosen.c_str());
  Pump();
  // Changed by a property, so that no layer's figures change with it.
  auto wholeStrip = [&] {
    std::string pixels;
    for (int x = 0; x < geo::kWindowW; ++x)
      for (int y = geo::kStripY; y < geo::kWindowH; ++y) pixels += std::to_string(Shown(x, y)) + ",";
    return pixels;
  };
  const std::string longKept = wholeStrip();
  dlg.m_board.m_nLevelTime = 81;
  dlg.ShowEditorOverlay();
  Pump();
  EXPECT_NE(wholeStrip(), longKept) << "the changed-mark after a long name";
}

// A level saved after a gap in its folder's numbers is one the game never
// reaches: the editor names the first number missing before it.
TEST_F(EditorTest, TheLevelAfterAGapIsNamed) {
  CProbeMainDlg& dlg = StartEditing();
  PressCell(3, 3);
  PressCell(4, 3);
  struct Step {
    const char* save;     // saved as, in "elsewhere"
    const char* remove;   // then taken away there; none: nothing
    int missing;
  } steps[] = {
      {"4.lvl", nullptr, 1}, {"1.lvl", nullptr, 0}, {"3.lvl", nullptr, 2}, {"2.lvl", nullptr, 0},
      {"4.lvl", nullptr, 0}, {"4.lvl", "2.lvl", 2}, {"notes.lvl", nullptr, 0}, {"07.lvl", nullptr, 0},
  };
  for (const Step& s : steps) {
    AnswerProperties("80", 3, 3, 3);
    m_chosen = (m_here / "elsewhere" / s.save).string();
    dlg.OnCommand(ID_SAVE_LEVEL_AS);
    ASSERT_EQ(std::string(dlg.m_szLevelPath), m_chosen);
    if (s.remove) fs::remove(m_here / "elsewhere" / s.remove);
    EXPECT_EQ(dlg.MissingLevelBefore(), s.missing) << s.save;
  }
  EXPECT_TRUE(m_messages.empty());
}

// Another set switched to in edit mode is edited from its level 1, which is
// the current file; the file edited before is not Save Level's target any more.
TEST_F(EditorTest, SwitchingSetsInEditModeEditsTheNewSetsFirstLevel) {
  fs::create_directory("set2");
  WriteFile("set2/1.lvl", LevelText(50, kTwoStones));
  m_folder = (m_here / "set2").string();
  CProbeMainDlg& dlg = StartEditing();
  dlg.OnCommand(ID_NEXT_LEVEL);
  PressCell(8, 5);
  m_leaveAnswer = IDNO;
  dlg.OnCommand(ID_SET_LEVEL);
  EXPECT_EQ(m_questions.size(), 1u);
  EXPECT_STREQ(dlg.m_board.m_szLevelDir, "./set2/");
  EXPECT_STREQ(dlg.m_szLevelPath, "./set2/1.lvl");
  EXPECT_FALSE(dlg.IsLayoutChanged());
  EXPECT_FALSE(dlg.CanUndo());
  const std::string level2 = ReadFile("Default/2.lvl");
  AnswerProperties("51", 3, 3, 3);
  dlg.OnCommand(ID_SAVE_LEVEL);
  EXPECT_EQ(ReadFile("Default/2.lvl"), level2);
  EXPECT_EQ(ReadFile("set2/1.lvl").substr(0, 8), "Test\n51\n");
}

}  // namespace
}  // namespace gui
