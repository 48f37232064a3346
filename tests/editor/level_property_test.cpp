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
                                               "1022", "1023", "1024"}));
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

}  // namespace
