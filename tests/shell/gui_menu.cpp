// The context menu and its item states, the menu hot spot, and the high-score
// window docked beside the main window.
#include "gui_fixture.h"

namespace gui {
namespace {

class MenuTest : public TwoStonesTest {};

bool Enabled(const CMenu& m, UINT id) {
  const UINT s = m.GetMenuState(id, MF_BYCOMMAND);
  return s != UINT(-1) && !(s & (MF_GRAYED | MF_DISABLED));
}

TEST_F(MenuTest, ItemStatesFollowEditMode) {
  CProbeMainDlg& dlg = Start();
  const UINT editorItems[] = {ID_NEXT_LEVEL, ID_PREV_LEVEL, ID_CLEAR_LEVEL,
                              ID_SAVE_LEVEL, ID_SAVE_LEVEL_AS, ID_LOAD_LEVEL};
  const UINT alwaysItems[] = {ID_EDIT_MODE, ID_START_NEW_GAME, ID_SET_LEVEL,
                              ID_HIGH_SCORES, ID_ABOUT, ID_EXIT};
  // Twice each way: the states come from the flag on every showing.
  for (int edit : {1, 0, 1, 0}) {
    dlg.m_board.m_bEditMode = edit;
    int shown = 0;
    m_onMenu = [&](CMenu& popup) {
      ++shown;
      EXPECT_EQ(popup.GetMenuString(ID_START_NEW_GAME, MF_BYCOMMAND), "Start New Game");
      EXPECT_EQ(bool(popup.GetMenuState(ID_EDIT_MODE, MF_BYCOMMAND) & MF_CHECKED), bool(edit));
      for (UINT id : editorItems) EXPECT_EQ(Enabled(popup, id), bool(edit)) << id << " edit " << edit;
      for (UINT id : alwaysItems) EXPECT_TRUE(Enabled(popup, id)) << id << " edit " << edit;
      return 0;
    };
    dlg.OnContextMenu(&dlg, CPoint{300, 300});
    EXPECT_EQ(shown, 1);
  }
}

TEST_F(MenuTest, ChosenCommandArrives) {
  CProbeMainDlg& dlg = Start();
  m_onMenu = [](CMenu&) { return int(ID_START_NEW_GAME); };
  dlg.OnContextMenu(&dlg, CPoint{300, 300});
  EXPECT_EQ(dlg.m_bPlaying, 1);
  EXPECT_EQ(dlg.m_bAttract, 0);

  // A grayed item cannot be chosen: nothing arrives.
  dlg.m_board.m_nTime = 33;
  m_onMenu = [](CMenu&) { return int(ID_NEXT_LEVEL); };
  dlg.OnContextMenu(&dlg, CPoint{300, 300});
  EXPECT_EQ(dlg.m_board.m_nTime, 33);
  EXPECT_TRUE(m_messages.empty());

  m_onMenu = [](CMenu&) { return int(ID_HIGH_SCORES); };
  dlg.OnContextMenu(&dlg, CPoint{300, 300});
  EXPECT_TRUE(dlg.m_pHighScoreDlg->IsWindowVisible());
}

TEST_F(MenuTest, TopStripOpensTheMenuAtThePress) {
  CProbeMainDlg& dlg = Start();
  int shown = 0;
  m_onMenu = [&](CMenu&) {
    ++shown;
    return 0;
  };
  Press(CPoint{21, 8});
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(dlg.menuPoints.size(), 1u);
  EXPECT_EQ(dlg.menuPoints[0].x, 121) << "in screen pixels";
  EXPECT_EQ(dlg.menuPoints[0].y, 108);
  EXPECT_EQ(dlg.m_bPlaying, 0);
  EXPECT_EQ(dlg.GetWindowMoveRequests(), 0);

  Press(CPoint{639, 0});
  EXPECT_EQ(shown, 2);
  Press(CPoint{20, 0});
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(dlg.m_bPlaying, 1) << "the corner starts a game";
}

// Shift and S are held flags in every state, a paused game's too, where the
// press also plays on; the keypad's + and - only act in the editor, the main
// keyboard's never.
TEST_F(MenuTest, KeysSetAndClearTheHeldFlags) {
  WriteFile("Default/2.lvl", LevelText(90, kTwoStones));
  CProbeMainDlg& dlg = Start();
  CBoard& b = dlg.m_board;
  for (int playing : {0, 1, 2}) {
    if (playing == 1) dlg.OnStartNewGame();
    if (playing == 2) dlg.SetPaused(true);
    dlg.OnKeyDown(VK_SHIFT, 1, 0);
    EXPECT_EQ(b.m_bShiftDown, 1) << playing;
    EXPECT_EQ(b.m_bWallKey, 0);
    dlg.OnKeyDown(83, 1, 0);
    EXPECT_EQ(b.m_bWallKey, 1) << playing;
    EXPECT_FALSE(dlg.m_comforts.paused) << "S plays on";
    dlg.OnKeyDown(83, 1, 0x4000);  // auto-repeat
    EXPECT_EQ(b.m_bWallKey, 1);
    dlg.OnKeyUp(VK_SHIFT, 1, 0);
    EXPECT_EQ(b.m_bShiftDown, 0);
    EXPECT_EQ(b.m_bWallKey, 1);
    dlg.OnKeyUp(83, 1, 0);
    EXPECT_EQ(b.m_bWallKey, 0);
    for (UINT vk : {VK_ADD, VK_SUBTRACT, VK_OEM_PLUS, VK_OEM_MINUS}) {
      dlg.OnKeyDown(vk, 1, 0);
      dlg.OnKeyUp(vk, 1, 0);
      EXPECT_EQ(b.m_nLevel, 1) << vk;
    }
  }
  EXPECT_TRUE(m_messages.empty());
}

CRect Rect(const CWnd& w) {
  CRect r;
  w.GetWindowRect(&r);
  return r;
}

void ExpectDocked(const CWnd& main, const CWnd& hs) {
  const CRect m = Rect(main), h = Rect(hs);
  EXPECT_EQ(h.left, m.left - 250);
  EXPECT_EQ(h.top, m.top);
  EXPECT_EQ(h.Width(), 250);
  EXPECT_EQ(h.Height(), 250);
}

TEST_F(MenuTest, HighScoreWindowDocksAndFollowsUntilClosed) {
  CProbeMainDlg& dlg = Start();
  CHighScoreDlg& hs = *dlg.m_pHighScoreDlg;
  dlg.OnCommand(ID_HIGH_SCORES);
  EXPECT_TRUE(hs.IsWindowVisible());
  EXPECT_EQ(hs.m_bShown, 1);
  // Placed before it was ever shown, it still comes out at its outer size.
  // At the start-up place the offscreen screen (800 wide) has no room on
  // either side: it goes below, on the screen and clear of the main window.
  CRect work, main;
  dlg.GetWorkArea(&work);
  dlg.GetWindowRect(&main);
  ASSERT_GE(work.bottom - main.bottom, 250) << "the test needs room below";
  EXPECT_EQ(Rect(hs), (CRect{main.left, main.bottom, main.left + 250, main.bottom + 250}));
  EXPECT_TRUE(IntersectRects(Rect(hs), main).IsRectEmpty());

  auto moveMain = [&](int x, int y) {
    dlg.SetWindowPos(nullptr, x, y, 640, 400, 0);
    Pump();
    dlg.OnMove(x, y);
  };
  moveMain(400, 220);
  ExpectDocked(dlg, hs);
  EXPECT_EQ(Rect(hs).left, 150);

  // The close box hides it; it stays where it was while the main window moves.
  hs.OnSysCommand(SC_CLOSE, 0);
  EXPECT_FALSE(hs.IsWindowVisible());
  EXPECT_EQ(hs.m_bShown, 0);
  const CRect closedAt = Rect(hs);
  moveMain(500, 260);
  EXPECT_FALSE(hs.IsWindowVisible());
  EXPECT_EQ(Rect(hs).left, closedAt.left);
  EXPECT_EQ(Rect(hs).top, closedAt.top);

  dlg.OnHighScores();
  EXPECT_TRUE(hs.IsWindowVisible());
  ExpectDocked(dlg, hs);
  EXPECT_EQ(Rect(hs).left, 250);
  EXPECT_EQ(Rect(hs).top, 260);
}

}  // namespace
}  // namespace gui
