// The Level Property dialog on a board: counts, the split a deal would make,
// difficulties stored at once, the time only on OK.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "editor/LevelPropertyDlg.h"
#include "tests/common/split_table.h"
#include "platform/ui/ui.h"
#include "rules/board.h"

namespace {

class LevelPropertyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_before = SetModalHook([this](CModalRun& run) {
      auto* dlg = dynamic_cast<CLevelPropertyDlg*>(run.pWnd);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return IDCANCEL;
      m_runs++;
      return m_script ? m_script(*dlg) : IDOK;
    });
  }
  void TearDown() override { SetModalHook(std::move(m_before)); }

  // Fills the first n cells of a layer, the first `walls` of them with walls.
  void Fill(int layer, int n, int walls = 0) {
    for (int i = 0; i < 96; ++i) board.m_pLayer[layer][i] = i < walls ? 255 : i < n ? 1 : 0;
  }

  INT_PTR Run(std::function<int(CLevelPropertyDlg&)> script) {
    m_script = std::move(script);
    CLevelPropertyDlg dlg;
    dlg.SetBoard(&board);
    return dlg.DoModal();
  }

  static std::string Text(CLevelPropertyDlg& d, UINT id) { return d.GetDlgItem(id)->GetWindowText(); }
  // The player picks an item of a list with the keyboard, as the list notifies it.
  static void Choose(CLevelPropertyDlg& d, UINT list, int index) {
    auto* cb = qobject_cast<QComboBox*>(d.GetDlgItem(list)->GetSafeWidget());
    ASSERT_NE(cb, nullptr);
    cb->setFocus();
    while (cb->currentIndex() > index) QTest::keyClick(cb, Qt::Key_Up);
    while (cb->currentIndex() < index) QTest::keyClick(cb, Qt::Key_Down);
    ASSERT_EQ(cb->currentIndex(), index);
  }
  static void Type(CLevelPropertyDlg& d, const char* text) {
    auto* e = qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_LEVELTIME)->GetSafeWidget());
    ASSERT_NE(e, nullptr);
    e->clear();
    QTest::keyClicks(e, text);
  }

  CBoard board;
  int m_runs = 0;
  ModalHook m_before;
  std::function<int(CLevelPropertyDlg&)> m_script;
};

const UINT kLists[3] = {IDC_DIFF_LO, IDC_DIFF_MID, IDC_DIFF_HI};
const UINT kStones[3] = {IDC_STONES_LO, IDC_STONES_MID, IDC_STONES_HI};
const UINT kPairs[3] = {IDC_PAIRS_LO, IDC_PAIRS_MID, IDC_PAIRS_HI};
const UINT kQuads[3] = {IDC_QUADS_LO, IDC_QUADS_MID, IDC_QUADS_HI};

TEST_F(LevelPropertyTest, ShowsTheBoardAsItStands) {
  Fill(0, 20, 2);  // walls count among the occupied cells
  Fill(1, 7);
  Fill(2, 0);
  board.m_nDifficulty[0] = 1;
  board.m_nDifficulty[1] = 3;
  board.m_nDifficulty[2] = 0;
  board.m_nLevelTime = 240;
  Run([&](CLevelPropertyDlg& d) {
    EXPECT_EQ(d.GetWindowText(), "Level Property");
    EXPECT_EQ(Text(d, IDCANCEL), "Abbrechen");
    EXPECT_EQ(Text(d, IDOK), "OK");
    EXPECT_EQ(Text(d, IDC_LEVELNAME), "") << "neither filled nor read";
    EXPECT_EQ(Text(d, IDC_LEVELINFO), "Static");
    EXPECT_EQ(Text(d, IDC_LEVELTIME), "240");
    const char* rows[3][4] = {{"20", "4", "3", "Medium"}, {"7", "3", "0", "Tough"}, {"0", "0", "0", "Easy"}};
    for (int i = 0; i < 3; ++i) {
      auto& cb = *qobject_cast<QComboBox*>(d.GetDlgItem(kLists[i])->GetSafeWidget());
      EXPECT_EQ(cb.count(), 4);
      EXPECT_EQ(cb.itemText(0).toStdString() + cb.itemText(1).toStdString() +
                    cb.itemText(2).toStdString() + cb.itemText(3).toStdString(),
                "EasyMediumHardTough");
      EXPECT_EQ(Text(d, kStones[i]), rows[i][0]) << i;
      EXPECT_EQ(Text(d, kPairs[i]), rows[i][1]) << i;
      EXPECT_EQ(Text(d, kQuads[i]), rows[i][2]) << i;
      EXPECT_EQ(cb.currentText().toStdString(), rows[i][3]) << i;
    }
    // The fields the player only reads cannot be typed into.
    for (UINT id : {IDC_STONES_LO, IDC_PAIRS_MID, IDC_QUADS_HI})
      EXPECT_TRUE(qobject_cast<QLineEdit*>(d.GetDlgItem(id)->GetSafeWidget())->isReadOnly());
    return IDCANCEL;
  });
  EXPECT_EQ(m_runs, 1);
}

// Tab walks the fields in template order, the buttons before the lists.
TEST_F(LevelPropertyTest, TabOrderIsTheTemplateOrder) {
  Run([&](CLevelPropertyDlg& d) {
    QWidget* w = d.GetSafeWidget();
    std::vector<std::string> order;
    for (QWidget* next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain())
      if (next->parentWidget() == w && (next->focusPolicy() & Qt::TabFocus))
        order.push_back(next->objectName().toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"1004", "1005", "1006", "1007", "1008", "1011",
                                               "1012", "1013", "1016", "1017", "1018", "2", "1",
                                               "1022", "1023", "1024", "1100", "1101", "1102", "1103",
                                               "1104", "1105", "1106", "1107", "1108"}));
    return IDCANCEL;
  });
}

// The split of each worked row, chosen in the list of every layer in turn.
TEST_F(LevelPropertyTest, ChoosingADifficultyShowsItsSplitAtOnce) {
  for (const testcommon::SplitRow& r : testcommon::kSplitRows) {
    for (int layer = 0; layer < 3; ++layer) {
      Fill(0, 12);
      Fill(1, 12);
      Fill(2, 12);
      Fill(layer, r.n);
      for (int& d : board.m_nDifficulty) d = 2;
      Run([&](CLevelPropertyDlg& d) {
        for (int diff : {3, 0, 1, 2, 3}) {
          Choose(d, kLists[layer], diff);
          EXPECT_EQ(board.m_nDifficulty[layer], diff) << "stored at once";
          EXPECT_EQ(Text(d, kPairs[layer]), std::to_string(r.split[diff][0])) << r.n << "/" << diff;
          EXPECT_EQ(Text(d, kQuads[layer]), std::to_string(r.split[diff][1])) << r.n << "/" << diff;
          for (int other = 0; other < 3; ++other) {
            if (other == layer) continue;
            EXPECT_EQ(Text(d, kPairs[other]), "4") << "other rows stay";
            EXPECT_EQ(Text(d, kQuads[other]), "1");
            EXPECT_EQ(board.m_nDifficulty[other], 2);
          }
        }
        return IDCANCEL;
      });
    }
  }
}

TEST_F(LevelPropertyTest, CancelKeepsDifficultiesButNotTheTime) {
  Fill(0, 12);
  board.m_nLevelTime = 90;
  EXPECT_EQ(Run([&](CLevelPropertyDlg& d) {
              Choose(d, IDC_DIFF_LO, 3);
              Type(d, "45");
              return IDCANCEL;
            }),
            IDCANCEL);
  EXPECT_EQ(board.m_nDifficulty[0], 3);
  EXPECT_EQ(board.m_nLevelTime, 90);

  // Escape and the "Abbrechen" button cancel alike.
  for (bool escape : {true, false}) {
    EXPECT_EQ(Run([&](CLevelPropertyDlg& d) {
                Type(d, "46");
                if (escape)
                  QTest::keyClick(d.GetSafeWidget(), Qt::Key_Escape);
                else
                  qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL)->GetSafeWidget())->click();
                return kModalRunReal;
              }),
              IDCANCEL);
    EXPECT_EQ(board.m_nLevelTime, 90);
  }
}

TEST_F(LevelPropertyTest, OkStoresTheTimeAsTyped) {
  struct Case {
    const char* typed;
    int time;
  } cases[] = {{"45", 45}, {"", 0}, {"007", 7}, {"2147483647", INT_MAX},
               {"99999999999999", INT_MAX},  // more than an int holds: the largest there is
               {"12ab", 12}};                 // the field takes digits only
  for (const Case& c : cases) {
    board.m_nLevelTime = 90;
    EXPECT_EQ(Run([&](CLevelPropertyDlg& d) {
                Type(d, c.typed);
                QTest::keyClick(d.GetSafeWidget(), Qt::Key_Return);
                return kModalRunReal;
              }),
              IDOK);
    EXPECT_EQ(board.m_nLevelTime, c.time) << c.typed;
  }
}

TEST_F(LevelPropertyTest, DifficultyOffTheListSelectsNothing) {
  Fill(0, 12);
  board.m_nDifficulty[0] = 7;
  Run([&](CLevelPropertyDlg& d) {
    EXPECT_EQ(qobject_cast<QComboBox*>(d.GetDlgItem(IDC_DIFF_LO)->GetSafeWidget())->currentIndex(), -1);
    EXPECT_EQ(Text(d, IDC_PAIRS_LO), "0") << "split as Easy";
    EXPECT_EQ(Text(d, IDC_QUADS_LO), "3");
    return IDOK;
  });
  EXPECT_EQ(board.m_nDifficulty[0], -1);
}

// Beside the Parts' figures, what the deal makes: on a layer with walls the
// dialog's slots, pairs and quads are those of a real deal, the checker's
// warnings are listed, and the solved deals say how often the layout clears.
TEST_F(LevelPropertyTest, DealtFiguresAreWhatTheDealMakes) {
  const UINT kDealt[3][3] = {{IDC_DEALT_SLOTS_LO, IDC_DEALT_PAIRS_LO, IDC_DEALT_QUADS_LO},
                             {IDC_DEALT_SLOTS_MID, IDC_DEALT_PAIRS_MID, IDC_DEALT_QUADS_MID},
                             {IDC_DEALT_SLOTS_HI, IDC_DEALT_PAIRS_HI, IDC_DEALT_QUADS_HI}};
  struct Case {
    int layer, cells, walls, difficulty;
  } cases[] = {{0, 20, 4, 1}, {1, 14, 2, 2}, {2, 9, 1, 0}, {0, 30, 6, 3}};
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) Fill(k, 0);
    Fill(c.layer, c.cells, c.walls);
    board.m_nDifficulty[c.layer] = c.difficulty;
    board.m_nLevelTime = 100;
    std::string dealt[3], occupied;
    Run([&](CLevelPropertyDlg& d) {
      for (int j = 0; j < 3; ++j) dealt[j] = Text(d, kDealt[c.layer][j]);
      occupied = Text(d, kStones[c.layer]);
      return IDCANCEL;
    });
    EXPECT_EQ(occupied, std::to_string(c.cells)) << "the Parts' count keeps the walls";
    // The deal itself: kinds dealt twice are pairs, four times quads.
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 96; ++i) {
        const unsigned char v = board.m_pLayer[k][i];
        board.m_level.m_cells[k][i] = v == 255 ? 2 : v ? 1 : 0;
      }
    board.Deal();
    int times[256] = {};
    for (int i = 0; i < 96; ++i) {
      const unsigned char v = board.m_pLayer[c.layer][i];
      if (v != 0 && v != 255) ++times[v];
    }
    int pairs = 0, quads = 0;
    for (int t : times) pairs += t == 2, quads += t == 4;
    EXPECT_EQ(dealt[0], std::to_string(c.cells - c.walls)) << c.cells;
    EXPECT_EQ(dealt[1], std::to_string(pairs)) << c.cells;
    EXPECT_EQ(dealt[2], std::to_string(quads)) << c.cells;
  }
}

TEST_F(LevelPropertyTest, WarningsAndTheShareOfDealsCleared) {
  struct Case {
    std::function<void()> layout;
    std::string warning;  // the first line of the list
    std::string cleared;  // after every deal was solved
  } cases[] = {
      {[&] { Fill(0, 2); }, "none", "Deals cleared: 60 of 60 (100%)"},
      {[&] { Fill(0, 3); }, "Lo: 3 slots, an odd count: one stone is always missing", "Deals cleared: 0 of 60 (0%)"},
      {[&] {
         Fill(0, 2);
         Fill(1, 1, 1);  // a wall on Mid over the first Lo stone
       },
       "wall on Mid at (0, 0) above a slot on Lo: that stone can never be taken", "Deals cleared: 0 of 60 (0%)"},
      {[&] {}, "no stones: the level can never be completed", "No stones to deal."},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 3; ++k) Fill(k, 0);
    board.m_nDifficulty[0] = board.m_nDifficulty[1] = board.m_nDifficulty[2] = 3;
    board.m_nLevelTime = 50;
    c.layout();
    Run([&](CLevelPropertyDlg& d) {
      EXPECT_GE(d.m_lbWarnings.GetCount(), 1);
      EXPECT_EQ(d.m_lbWarnings.GetText(0), c.warning);
      if (c.cleared != "No stones to deal.") {
        EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), "Deals cleared: solving...");
      }
      int steps = 0;
      while (d.StepDeals(1)) ++steps;
      EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), c.cleared);
      EXPECT_LE(steps, CLevelPropertyDlg::kDeals);
      return IDCANCEL;
    });
  }
}

// The dialog stays in use while the deals are solved: the timer takes one at
// a time, and a change of difficulty starts them again.
TEST_F(LevelPropertyTest, DealsAreSolvedWhileTheDialogRuns) {
  Fill(0, 24);
  board.m_nDifficulty[0] = 3;
  Run([&](CLevelPropertyDlg& d) {
    d.OnTimer(CLevelPropertyDlg::kDealTimer);
    d.OnTimer(CLevelPropertyDlg::kDealTimer);
    EXPECT_EQ(Text(d, IDC_DEALS_CLEARED).substr(0, 20), "Deals cleared: 2 of ");
    Choose(d, IDC_DIFF_LO, 1);
    EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), "Deals cleared: solving...");
    EXPECT_EQ(Text(d, IDC_DEALT_QUADS_LO), "4");
    return IDCANCEL;
  });
}

// The time's warning follows what is typed, before OK and without losing the
// deals solved; a change of difficulty after every deal was solved solves
// them again.
TEST_F(LevelPropertyTest, TypedTimeAndALaterDifficultyRefreshWhatTheDialogSays) {
  Fill(0, 2);
  board.m_nDifficulty[0] = 0;
  board.m_nLevelTime = 50;
  Run([&](CLevelPropertyDlg& d) {
    while (d.StepDeals(1)) {
    }
    EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), "Deals cleared: 60 of 60 (100%)");
    EXPECT_EQ(d.m_lbWarnings.GetText(0), "none");
    Type(d, "0");
    EXPECT_EQ(d.m_lbWarnings.GetText(0), "time 0: the clock ends the level at once");
    EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), "Deals cleared: 60 of 60 (100%)") << "the deals stand";
    Type(d, "75");
    EXPECT_EQ(d.m_lbWarnings.GetText(0), "none");
    EXPECT_EQ(board.m_nLevelTime, 50) << "the board takes the time only on OK";
    d.OnTimer(CLevelPropertyDlg::kDealTimer);  // the last deal ends the timer
    Choose(d, IDC_DIFF_LO, 1);
    EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), "Deals cleared: solving...");
    // The timer runs again: waiting for it solves the deals anew.
    for (int i = 0; i < 200 && Text(d, IDC_DEALS_CLEARED) != "Deals cleared: 60 of 60 (100%)"; ++i)
      QTest::qWait(5);
    EXPECT_EQ(Text(d, IDC_DEALS_CLEARED), "Deals cleared: 60 of 60 (100%)");
    return IDCANCEL;
  });
}

}  // namespace
