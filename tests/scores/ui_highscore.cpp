// The "High Score" window: its columns and the rows it shows of the table.
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "res/images.h"
#include "scores/ui/HighScoreDlg.h"
#include "tests/common/list_picture.h"
#include "tests/common/scratch.h"

namespace {

// The program's tile, registered before any window object is made, as at start-up.
const bool g_bTileRegistered = (AfxRegisterImage(IDB_BACKDROP, kBitmap138, kBitmap138Size), true);

namespace fs = std::filesystem;

struct Row {
  std::string score, name;
  bool selected, focused;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.score << " " << r.name << (r.selected ? " sel" : "") << (r.focused ? " foc" : "");
}

class HighScoreWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.emplace("tessik-hs", testcommon::ScratchDir::kEnter);
    ASSERT_TRUE(dlg.Create(IDD_HIGHSCORE));
    ASSERT_NE(dlg.GetSafeWidget(), nullptr);  // built, as on its first use
  }
  void TearDown() override {
    dlg.DestroyWindow();
    m_scratch.reset();
  }
  void WriteScores(const std::string& bytes) { std::ofstream("score.dat", std::ios::binary) << bytes; }

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    const CListCtrl& l = dlg.m_list;
    for (int i = 0; i < l.GetItemCount(); ++i) {
      EXPECT_EQ(l.GetItemText(i, 0), "") << i;
      rows.push_back({l.GetItemText(i, 1), l.GetItemText(i, 2), l.GetItemState(i, LVIS_SELECTED) != 0,
                      l.GetItemState(i, LVIS_FOCUSED) != 0});
    }
    return rows;
  }

  CHighScoreDlg dlg;
  std::optional<testcommon::ScratchDir> m_scratch;
};

TEST_F(HighScoreWindowTest, CreatedHiddenWithThreeColumnsAndNoRows) {
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetWindowText(), "High Score");
  EXPECT_EQ(dlg.m_bShown, 0);
  ASSERT_EQ(dlg.m_list.GetColumnCount(), 3);
  const struct {
    const char* text;
    int width;
  } columns[] = {{"", 10}, {"Score", 50}, {"Player", 120}};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(dlg.m_list.GetColumnText(c), columns[c].text);
    EXPECT_EQ(dlg.m_list.GetColumnWidth(c), columns[c].width);
    EXPECT_EQ(dlg.m_list.GetColumnFormat(c), LVCFMT_CENTER);
  }
  EXPECT_EQ(dlg.m_list.GetItemCount(), 0);
  dlg.LoadScores("./");  // no file: still no rows
  EXPECT_EQ(dlg.m_list.GetItemCount(), 0);
}

TEST_F(HighScoreWindowTest, LoadedRowsInOrderNoneSelected) {
  WriteScores("Cy\n-5\nAda\n1200\r\nBob\n40\n");
  dlg.LoadScores("./");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1200", "Ada", false, false},
                                      {"40", "Bob", false, false},
                                      {"-5", "Cy", false, false}}));
}

// The running game's row is the selected one wherever the sort puts it.
TEST_F(HighScoreWindowTest, CurrentEntrySelectedAfterEveryRefill) {
  WriteScores("Ada\n1200\nBob\n40\nCy\n-5\n");
  dlg.LoadScores("./");
  const struct {
    int score;
    int row;
  } steps[] = {{-20, 3}, {10, 2}, {41, 1}, {5000, 0}};
  for (const auto& s : steps) {
    ASSERT_EQ(dlg.EnterScore(s.score, "Current Game"), 1);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      const bool current = i == s.row;
      EXPECT_EQ(rows[i].selected, current) << s.score << " row " << i;
      EXPECT_EQ(rows[i].focused, current) << s.score << " row " << i;
    }
    EXPECT_EQ(rows[s.row].score, std::to_string(s.score));
    EXPECT_EQ(rows[s.row].name, "Current Game");
  }
}

// The window's start sorts the table it has when it is created, however much
// later its widgets are built: a build after the load must not sort again,
// which would move the bar a newcomer must reach.
TEST_F(HighScoreWindowTest, AWindowBuiltAfterTheLoadKeepsTheBarTheLoadSet) {
  // Fifteen rows, the lowest (5) read third: the load's first pass sees it in
  // slot 3, so it is the bar, though it ends in slot 15, below slot 14's 200.
  std::string file;
  const int scores[] = {1500, 1400, 5, 1300, 1200, 1100, 1000, 900, 800, 700, 600, 500, 400, 300, 200};
  for (int i = 0; i < 15; ++i) file += "r" + std::to_string(i + 1) + "\n" + std::to_string(scores[i]) + "\n";
  WriteScores(file);
  CHighScoreDlg later;
  ASSERT_TRUE(later.Create(IDD_HIGHSCORE));
  EXPECT_EQ(later.m_nLowest, 1000000) << "the empty table, sorted at the window's start";
  later.LoadScores("./");
  EXPECT_EQ(later.m_nLowest, 5);
  ASSERT_NE(later.GetSafeWidget(), nullptr);  // built now, on its first use
  EXPECT_EQ(later.m_nLowest, 5);
  EXPECT_EQ(later.m_nCount, 14);
  EXPECT_EQ(later.Qualifies(50), 1);
  EXPECT_EQ(later.m_list.GetItemCount(), 15);
  EXPECT_EQ(later.m_list.GetItemText(14, 1), "5");
  later.DestroyWindow();
}

TEST_F(HighScoreWindowTest, CloseBoxHidesAndStopsFollowing) {
  dlg.ShowWindow(SW_SHOW);
  dlg.m_bShown = 1;
  dlg.OnSysCommand(SC_CLOSE, 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.m_bShown, 0);
  EXPECT_TRUE(dlg.HasWindow()) << "hidden, never destroyed";
}

// The rows over the tiled picture, the running game's row in the highlight
// colour to the list's edge.
TEST_F(HighScoreWindowTest, RowsOverTheTileWithTheRunningGameHighlighted) {
  ASSERT_TRUE(g_bTileRegistered);
  CBackdropListCtrl& l = dlg.m_list;
  ASSERT_EQ(l.m_cxBackdrop, 250);
  WriteScores("Ada\n1200\nBob\n40\n");
  dlg.LoadScores("./");
  ASSERT_EQ(dlg.EnterScore(500, "Current Game"), 1);
  dlg.ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetSafeWidget()));
  QApplication::processEvents();
  const testcommon::ListPicture picture(l);
  auto at = [&](int x, int y) { return picture.At(x, y); };
  CRect r0, r1, r2, client;
  l.GetItemRect(0, &r0, LVIR_BOUNDS);
  l.GetItemRect(1, &r1, LVIR_BOUNDS);
  l.GetItemRect(2, &r2, LVIR_BOUNDS);
  l.GetClientRect(&client);
  ASSERT_EQ(l.GetItemText(1, 2), "Current Game");
  auto tile = [&](int x, int y) {
    const std::uint32_t v = l.m_bmBackdrop.RawPixel((x - r0.left) % 250, (y - r0.top) % 250);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  // Inside the band: its border may carry the focus frame.
  const int mid = (r1.top + r1.bottom) / 2;
  EXPECT_EQ(at(client.right - 2, mid), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(at(2, mid), GetSysColor(COLOR_HIGHLIGHT)) << "from the label's left edge";
  EXPECT_EQ(at(client.right - 1, r0.top + 1), tile(client.right - 1, r0.top + 1));
  for (int y = r2.bottom; y < client.bottom; y += 17)
    for (int x = 0; x < client.right; x += 13) ASSERT_EQ(at(x, y), tile(x, y)) << x << "," << y;
}

// A score that changes while the window shows rewrites its cells in place:
// the rows stay the same items, and what the screen then shows is what a
// whole repaint of the window draws.
TEST_F(HighScoreWindowTest, AScoreChangeRewritesItsRowInPlace) {
  WriteScores("Ada\n1200\nBob\n40\n");
  dlg.LoadScores("./");
  ASSERT_EQ(dlg.EnterScore(30, "Current Game"), 1);
  QWidget* w = dlg.GetSafeWidget();
  dlg.ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::processEvents();
  auto* tree = qobject_cast<QTreeWidget*>(dlg.m_list.GetSafeWidget());
  ASSERT_NE(tree, nullptr);
  auto items = [&] {
    std::vector<QTreeWidgetItem*> v;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) v.push_back(tree->topLevelItem(i));
    return v;
  };
  const std::vector<QTreeWidgetItem*> before = items();
  ASSERT_EQ(before.size(), 3u);
  auto screen = [&] { return w->screen()->grabWindow(w->winId()).toImage(); };
  for (int score : {35, 500, 501}) {  // in its place, past Bob, in its new place
    ASSERT_EQ(dlg.EnterScore(score, "Current Game"), 1);
    EXPECT_EQ(items(), before) << score;
    QApplication::processEvents();
    const QImage shown = screen();
    w->repaint();
    EXPECT_TRUE(shown == screen()) << "after " << score;
  }
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1200", "Ada", false, false},
                                      {"501", "Current Game", true, true},
                                      {"40", "Bob", false, false}}));
  dlg.WithdrawCurrentEntry();  // fewer rows: filled afresh
  EXPECT_EQ(Rows(), (std::vector<Row>{{"1200", "Ada", false, false}, {"40", "Bob", false, false}}));
}

// The game that ends takes its name and is read back as an ordinary row: its
// highlight leaves the whole row, also the part right of the last column.
TEST_F(HighScoreWindowTest, TheFinishedGameLeavesNoHighlightBehind) {
  WriteScores("Ada\n0\n");
  dlg.LoadScores("./");
  QWidget* w = dlg.GetSafeWidget();
  dlg.MoveWindow(0, 0, 250, 250, TRUE);
  dlg.ShowWindow(SW_SHOW);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  dlg.m_nLastEntered = -1;
  ASSERT_EQ(dlg.EnterScore(0, "Current Game"), 1);
  QApplication::processEvents();
  dlg.m_nLastEntered = -1;
  ASSERT_EQ(dlg.EnterScore(0, "Bea"), 1);
  dlg.SwitchScoreDirectory("./", "./");
  QApplication::processEvents();
  ASSERT_EQ(Rows(), (std::vector<Row>{{"0", "Ada", false, false}, {"0", "Bea", false, false}}));
  auto screen = [&] { return w->screen()->grabWindow(w->winId()).toImage(); };
  const QImage shown = screen();
  qobject_cast<QTreeWidget*>(dlg.m_list.GetSafeWidget())->viewport()->update();
  QApplication::processEvents();
  EXPECT_TRUE(shown == screen()) << "as the whole list painted afresh";
}

// A window readied in the idle time (laid out and painted hidden) shows on
// its first show, and after rows come and go, what a window never readied
// shows; the paint picture it keeps shows nothing of an earlier paint.
TEST_F(HighScoreWindowTest, AReadiedWindowLooksAsOneNeverReadied) {
  WriteScores("Ada\n1200\nBob\n40\nCy\n7\n");
  CHighScoreDlg fresh;
  ASSERT_TRUE(fresh.Create(IDD_HIGHSCORE));
  for (CHighScoreDlg* d : {&dlg, &fresh}) d->LoadScores("./");
  dlg.PrepareAfterFirstPaint();
  {
    CDialog painted(IDD_DEBUG);  // a first paint lets the idle work run
    ASSERT_TRUE(painted.Create(IDD_DEBUG));
    painted.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(painted.GetSafeWidget()));
    painted.GetSafeWidget()->repaint();
  }
  QApplication::processEvents();
  auto* tree = qobject_cast<QTreeWidget*>(dlg.m_list.GetSafeWidget());
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->property("tessikLayOutHidden").toBool()) << "readied";
  ASSERT_FALSE(dlg.IsWindowVisible());
  // Each shown alone, so that each has the focus as it is shot.
  auto shot = [](CHighScoreDlg& d) {
    QWidget* w = d.GetSafeWidget();
    d.MoveWindow(0, 0, 250, 250, TRUE);
    d.ShowWindow(SW_SHOW);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    QImage image = w->screen()->grabWindow(w->winId()).toImage();
    d.ShowWindow(SW_HIDE);
    return image;
  };
  for (CHighScoreDlg* d : {&dlg, &fresh}) ASSERT_EQ(d->EnterScore(30, "Current Game"), 1);
  const QImage first = shot(dlg);
  EXPECT_TRUE(first == shot(fresh)) << "first show";
  for (CHighScoreDlg* d : {&dlg, &fresh}) d->WithdrawCurrentEntry();  // a row less: tiles where it stood
  const QImage after = shot(dlg);
  EXPECT_TRUE(after == shot(fresh)) << "a row gone";
  EXPECT_FALSE(after == first);
  fs::create_directory("none");
  for (CHighScoreDlg* d : {&dlg, &fresh}) d->SwitchScoreDirectory("./", "none/");  // no rows: tiles only
  ASSERT_EQ(dlg.m_list.GetItemCount(), 0);
  CHighScoreDlg empty;  // never painted rows
  ASSERT_TRUE(empty.Create(IDD_HIGHSCORE));
  empty.LoadScores("none/");
  const QImage none = shot(empty);
  EXPECT_TRUE(shot(dlg) == none) << "no rows";
  EXPECT_TRUE(shot(fresh) == none) << "no rows";
  empty.DestroyWindow();
  fresh.DestroyWindow();
}

}  // namespace

// A save that cannot replace "score.dat" (here a folder stands in its place)
// is not read back: the finished game's row stays in the window.
TEST_F(HighScoreWindowTest, AFailedSaveKeepsTheNewRowInTheWindow) {
  WriteScores("Ann\n300\n");
  dlg.LoadScores("./");
  fs::rename("score.dat", "kept.dat");
  fs::create_directory("score.dat");
  dlg.m_nLastEntered = -1;
  ASSERT_EQ(dlg.EnterScore(450, "Kim"), 1);
  dlg.SwitchScoreDirectory("./", "./");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"450", "Kim", false, false}, {"300", "Ann", false, false}}));
  EXPECT_TRUE(fs::is_directory("score.dat"));
}
