// "Set Level...": the folder chooser, the table saved to the old level set and
// read from the new one, level 1 of the new set, and the choice remembered.
#include <QApplication>

#include "gui_fixture.h"
#include "shell/LevelDir.h"

namespace gui {
namespace {

const Grid kSix = {"oooooo.........."};

class SetLevelTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    WriteFile("Default/1.lvl", LevelText(90, kTwoStones));
    WriteFile("Default/score.dat", "Old One\n50\n");
    fs::create_directory("set2");
    WriteFile("set2/1.lvl", LevelText(45, kSix));
    WriteFile("set2/score.dat", "New One\n70\nNew Two\n20\n");
    m_here = fs::current_path();
    SetModalHook([this](CModalRun& run) {
      if (run.kind != ModalKind::Folder) return Answer(run);
      ++m_folderRuns;
      EXPECT_EQ(run.title, "Select a new working directory");
      EXPECT_EQ(fs::path(run.startDir), m_here) << "opens at the working directory";
      EXPECT_TRUE(run.pChooser->HasStatusLine());
      EXPECT_EQ(fs::path(run.pChooser->GetStatusText()), m_here);
      if (m_click == "none") {
        run.pChooser->ClickFolder(nullptr);
      } else if (!m_click.empty()) {
        run.pChooser->ClickFolder(m_click.c_str());
        m_statusSeen = run.pChooser->GetStatusText();
      }
      m_okSeen = run.pChooser->IsOKEnabled();
      return m_answer;
    });
  }

  // A set inside the game folder is kept relative to it.
  std::string Dir(const fs::path& p) const { return "./" + p.lexically_relative(m_here).string() + "/"; }

  fs::path m_here;
  std::string m_click;  // the folder the player clicks; "none": beside every folder
  int m_answer = IDOK;
  int m_folderRuns = 0;
  std::string m_statusSeen;
  BOOL m_okSeen = FALSE;
};

TEST_F(SetLevelTest, SwitchingEndsTheGameUnsavedAndStartsTheNewSet) {
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  CHighScoreDlg& hs = *dlg.m_pHighScoreDlg;
  dlg.OnStartNewGame();
  b.m_nScore = 12;
  b.m_nLevelCount = 3;
  Tick();  // the running game enters the table
  ASSERT_EQ(hs.m_bCurrentListed, 1);

  m_click = (m_here / "set2").string();
  m_onMenu = [](CMenu&) { return int(ID_SET_LEVEL); };
  dlg.OnContextMenu(&dlg, CPoint{300, 300});
  EXPECT_EQ(m_folderRuns, 1);
  EXPECT_EQ(m_statusSeen, m_click) << "the status line shows the selected folder";
  EXPECT_EQ(fs::current_path(), m_here);

  EXPECT_EQ(ReadFile("Default/score.dat"), "Old One\n50\n") << "an unfinished game is no high score";
  EXPECT_EQ(hs.m_nMax, 70) << "the new set's table";
  EXPECT_EQ(hs.m_nCount, 2);
  EXPECT_EQ(std::string(b.m_szLevelDir), Dir(m_here / "set2"));
  EXPECT_EQ(std::string(b.m_level.m_szDir), Dir(m_here / "set2"));
  EXPECT_EQ(b.m_nLevel, 1);
  EXPECT_EQ(b.m_nTime, 45);
  EXPECT_EQ(b.m_nToGo, 6);
  EXPECT_EQ(dlg.m_bPlaying, 0) << "the game ended, as by Exit";
  EXPECT_EQ(dlg.m_bAttract, 1);
  EXPECT_EQ(hs.m_bCurrentListed, 0);
  Tick();
  EXPECT_EQ(b.m_nTime, 45) << "the clock stands";
  EXPECT_TRUE(m_gameOvers.empty()) << "no game over for a game that was left";
  EXPECT_EQ(ReadFile("map.cfg"), Dir(m_here / "set2") + "\n");
  EXPECT_TRUE(m_messages.empty());

  // The next start reads the choice back.
  m_dlg.reset();
  CProbeMainDlg& again = Start();
  EXPECT_EQ(std::string(again.m_board.m_szLevelDir), Dir(m_here / "set2"));
  EXPECT_EQ(again.m_board.m_nLevelTime, 45);
  EXPECT_EQ(again.m_board.m_nToGo, 6);
  EXPECT_EQ(again.m_pHighScoreDlg->m_nMax, 70);
}

TEST_F(SetLevelTest, NoChoiceChangesNothing) {
  struct Case {
    const char* click;
    int answer;
    BOOL ok;
  } cases[] = {{"set2", IDCANCEL, TRUE}, {"none", IDOK, FALSE}};
  for (const Case& c : cases) {
    CProbeMainDlg& dlg = Start();
    CBoard& b = dlg.m_board;
    const unsigned cell = b.GetCell(3, 2, 0);
    m_click = c.click == std::string("none") ? "none" : (m_here / c.click).string();
    m_answer = c.answer;
    dlg.OnCommand(ID_SET_LEVEL);
    EXPECT_EQ(m_okSeen, c.ok) << c.click;
    EXPECT_STREQ(b.m_szLevelDir, "./Default/");
    EXPECT_EQ(b.m_nTime, 90);
    EXPECT_EQ(b.GetCell(3, 2, 0), cell);
    EXPECT_EQ(dlg.m_pHighScoreDlg->m_nMax, 50);
    EXPECT_FALSE(fs::exists("map.cfg"));
    EXPECT_EQ(ReadFile("Default/score.dat"), "Old One\n50\n");
    EXPECT_EQ(fs::current_path(), m_here);
    m_dlg.reset();
  }
}

TEST_F(SetLevelTest, TooLongAPathIsRefused) {
  // The longest folder whose path still fits the level record with its separator.
  const fs::path base = m_here / "deep";
  auto nested = [&](std::size_t length) {
    fs::path p = base;
    while (p.string().size() + 101 < length) p /= std::string(100, 'd');
    p /= std::string(length - p.string().size() - 1, 'e');
    fs::create_directories(p);
    EXPECT_EQ(p.string().size(), length);
    return p;
  };
  const fs::path fits = nested(253), tooLong = nested(254), noPath = nested(262);

  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  // A folder the level record cannot hold cannot be confirmed, and the
  // chooser says why.
  for (const fs::path& p : {tooLong, noPath}) {
    m_click = p.string();
    dlg.OnCommand(ID_SET_LEVEL);
    EXPECT_FALSE(m_okSeen);
    EXPECT_EQ(m_statusSeen, "The path is too long for a level folder: " + std::to_string(p.string().size()) +
                                " characters, at most 253.");
    EXPECT_STREQ(b.m_szLevelDir, "./Default/");
  }
  EXPECT_TRUE(m_messages.empty());
  EXPECT_FALSE(fs::exists("map.cfg"));

  m_click = fits.string();
  WriteFile(fits / "1.lvl", LevelText(45, kSix));
  dlg.OnCommand(ID_SET_LEVEL);
  EXPECT_EQ(std::string(b.m_szLevelDir), Dir(fits));
  EXPECT_EQ(std::string(b.m_level.m_szDir), Dir(fits));

  // The root holds no level set: it is refused like any folder without level 1.
  m_messages.clear();
  m_click = "/";
  dlg.OnCommand(ID_SET_LEVEL);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_NE(m_messages[0].find("\"1.lvl\""), std::string::npos) << m_messages[0];
  EXPECT_EQ(std::string(b.m_szLevelDir), Dir(fits));
  EXPECT_EQ(ReadFile("map.cfg"), Dir(fits) + "\n");
  EXPECT_EQ(fs::current_path(), m_here);
}

// A folder without level 1 is no level set: the player hears why, and the
// old set, its table, "map.cfg" and a running game stay as they were.
TEST_F(SetLevelTest, AFolderWithoutLevelOneIsRefused) {
  fs::create_directory("empty");
  WriteFile("empty/score.dat", "Empty One\n90\n");
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  dlg.OnStartNewGame();
  b.m_nScore = 12;
  Tick();
  m_click = (m_here / "empty").string();
  dlg.OnCommand(ID_SET_LEVEL);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_NE(m_messages[0].find("\"1.lvl\""), std::string::npos) << m_messages[0];
  EXPECT_NE(m_messages[0].find((m_here / "empty").string() + "/"), std::string::npos) << "names the folder: " << m_messages[0];
  EXPECT_STREQ(b.m_szLevelDir, "./Default/");
  EXPECT_STREQ(b.m_level.m_szDir, "./default/");
  EXPECT_FALSE(fs::exists("map.cfg"));
  EXPECT_EQ(b.m_nToGo, 2);
  EXPECT_EQ(dlg.m_bPlaying, 1) << "the game goes on";
  EXPECT_EQ(b.m_nScore, 12);
  EXPECT_EQ(dlg.m_pHighScoreDlg->m_nMax, 50);
  EXPECT_EQ(dlg.m_pHighScoreDlg->m_bCurrentListed, 1);
  EXPECT_EQ(ReadFile("Default/score.dat"), "Old One\n50\n");
  EXPECT_EQ(ReadFile("empty/score.dat"), "Empty One\n90\n");

  // A "1.lvl" that is no level file is no level 1 either: it would be dealt
  // as a board of junk, and in the editor become Save Level's target.
  WriteFile("empty/1.lvl", "Dear diary,\ntoday I made a level.\n");
  m_messages.clear();
  dlg.OnCommand(ID_SET_LEVEL);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_NE(m_messages[0].find("is no level file: line 2, the time, is no number"), std::string::npos) << m_messages[0];
  EXPECT_STREQ(b.m_szLevelDir, "./Default/");
  EXPECT_FALSE(fs::exists("map.cfg"));
  EXPECT_EQ(dlg.m_bPlaying, 1) << "the game goes on";
  EXPECT_EQ(ReadFile("empty/1.lvl"), "Dear diary,\ntoday I made a level.\n");
}

// "map.cfg" that cannot be written: the choice holds for the run, and the
// player hears it once, not at every switch.
TEST_F(SetLevelTest, AMapFileThatCannotBeWrittenIsToldOnce) {
  fs::create_directory("map.cfg");  // not a file: no save can replace it
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  for (const fs::path& to : {m_here / "set2", m_here / "Default", m_here / "set2"}) {
    m_click = to.string();
    dlg.OnCommand(ID_SET_LEVEL);
    EXPECT_EQ(std::string(b.m_szLevelDir), Dir(to)) << "the choice holds for this run";
  }
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_NE(m_messages[0].find((m_here / "map.cfg").string()), std::string::npos) << m_messages[0];
  EXPECT_TRUE(fs::is_directory("map.cfg"));
}

}  // namespace
}  // namespace gui
