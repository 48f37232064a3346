// The hidden "Debug" window as the board's trace list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/ui/DebugDlg.h"
#include "rules/board.h"

#include <QListWidget>

namespace {

// Puts a real, hidden debug window behind g_pDebugDlg, so that what the rules trace while a test
// clicks or searches ends up in its list. Lines reads that list back through m_lbTrace, whether
// the lines are already rows or still waiting as records.
class DebugWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbg.Create(IDD_DEBUG));
    g_pDebugDlg = &dbg;
  }
  // The window dies with the fixture, so the global pointer must not outlive the test.
  void TearDown() override { g_pDebugDlg = nullptr; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < dbg.m_lbTrace.GetCount(); ++i) out.push_back(dbg.m_lbTrace.GetText(i));
    return out;
  }
  // Aims at the middle of a 32 by 40 pixel cell on a board that starts at (64, 70): cell (3, 2) is
  // clicked at (176, 170).
  int Click(int x, int y) { return board.ClickCell(64 + 32 * x + 16, 70 + 40 * y + 20); }

  CDebugDlg dbg;
  CBoard board;
};

TEST_F(DebugWindowTest, CreatedHiddenWithItsList) {
  EXPECT_TRUE(dbg.HasWindow());
  EXPECT_FALSE(dbg.IsWindowVisible());
  EXPECT_EQ(dbg.GetWindowText(), "Debug");
  ASSERT_NE(dbg.GetDlgItem(IDC_TRACE), nullptr);
  EXPECT_EQ(dbg.m_lbTrace.GetSafeWidget(), dbg.GetDlgItem(IDC_TRACE)->GetSafeWidget());
  EXPECT_EQ(dbg.m_lbTrace.GetCount(), 0);
  // Through the trace interface, in the order added, never sorted.
  CTraceList& trace = dbg;
  trace.AddLine("b");
  trace.AddCellLine(15, 5);
  trace.AddLine("a");
  trace.AddCellLine(-1, 16);  // the ring around the board
  // The smallest int is written as a difference because 2147483648 alone does not fit an int. It
  // also gives the longest number a line has to hold.
  trace.AddCellLine(-2147483647 - 1, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "x:15 / y:5", "a", "x:-1 / y:16",
                                               "x:-2147483648 / y:0"}));
  trace.ResetLines();
  EXPECT_EQ(dbg.m_lbTrace.GetCount(), 0);
}

// The lines a match adds, kept as records while hidden, for the ring's cells
// and any count as well.
TEST_F(DebugWindowTest, MatchLinesOfAnyNumber) {
  // The blank at the end belongs to each text. FormatToGoLine leaves its second number out: 0 and
  // 9 give "ToGo: 0 ".
  const struct {
    CLineRecords::LineFormat format;
    int a, b;
    const char* want;
  } cases[] = {
      {FormatPathLine, 3, 2, "(3/2) "},
      {FormatPathLine, -1, 16, "(-1/16) "},
      {FormatPathLine, -2147483647 - 1, 2147483647, "(-2147483648/2147483647) "},
      {FormatToGoLine, 0, 9, "ToGo: 0 "},
      {FormatToGoLine, 148, 0, "ToGo: 148 "},
      {FormatToGoLine, -2, 0, "ToGo: -2 "},
  };
  std::vector<std::string> want;
  for (const auto& c : cases) {
    TraceFormattedLine(c.format, c.a, c.b);
    want.push_back(c.want);
  }
  EXPECT_EQ(Lines(), want);
}

TEST_F(DebugWindowTest, NeighbourMatchLeavesOnlyTheMatchLines) {
  board.SetCell(3, 2, 0, 5);
  board.SetCell(4, 2, 1, 5);  // a layer up: neighbours touch on any layers
  board.SetCell(9, 4, 0, 6);
  board.SetCell(10, 4, 0, 6);
  // Four stones are on the board, so removing one pair leaves 2 to go. The line added by hand must
  // be gone once the match is made.
  board.m_nToGo = 4;
  dbg.AddLine("from an earlier search");
  ASSERT_EQ(Click(3, 2), 1);
  ASSERT_EQ(Click(4, 2), 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"(3/2) ", "(4/2) ", "ToGo: 2 "}));
}

TEST_F(DebugWindowTest, FailedSearchEndsWithFailOrExit) {
  struct Case {
    const char* what;
    // The first set closes all four sides of the stone at (2, 2). The second fills column 5 over
    // all six rows, between the stones in columns 2 and 9.
    std::vector<CPoint> walls;
  } cases[] = {
      {"walled in", {{1, 2}, {3, 2}, {2, 1}, {2, 3}}},
      {"a column of walls between", {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}},
  };
  for (const Case& c : cases) {
    // A fresh board for each case, so the walls of one do not stay for the next.
    CBoard b;
    for (CPoint w : c.walls) b.SetCell(w.x, w.y, 0, 255);
    b.SetCell(2, 2, 0, 7);
    b.SetCell(9, 3, 0, 7);
    b.m_nToGo = 2;
    ASSERT_EQ(b.ClickCell(64 + 32 * 2 + 16, 70 + 40 * 2 + 20), 1);
    ASSERT_EQ(b.ClickCell(64 + 32 * 9 + 16, 70 + 40 * 3 + 20), 1);
    ASSERT_EQ(b.m_nToGo, 2) << c.what << ": no match";
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.front(), "PathOne") << c.what;
    EXPECT_TRUE(lines.back() == "Fail" || lines.back() == "Exit") << c.what << ": " << lines.back();
    // A "ToGo" line belongs to a match, so a failed search must not leave one.
    for (const std::string& l : lines) EXPECT_EQ(l.find("ToGo"), std::string::npos) << c.what;
  }
}

// While the window is hidden the search's lines wait as records; read or
// shown, they are the lines the calls would have made, and a reset among
// them takes the rows shown before.
TEST_F(DebugWindowTest, LinesKeptWhileHiddenReadAndShowAsTheCallsMakeThem) {
  CBoard b;
  for (int y = 0; y < 6; ++y) b.SetCell(5, y, 0, 255);
  b.SetCell(2, 2, 0, 7);
  b.SetCell(9, 3, 0, 7);
  // Takes the same trace calls directly, without records, and so supplies the expected lines for
  // the real window.
  struct : CTraceList {
    std::vector<std::string> lines;
    void ResetLines() override { lines.clear(); }
    void AddLine(const char* text) override { lines.push_back(text); }
  } calls;
  g_pDebugDlg = &calls;
  ASSERT_EQ(b.CanConnect(2, 2, 9, 3), 0);
  TraceLine("a line longer than the record");
  TraceLine("sixteen chars ok");
  // Makes sure the search traced enough for the comparisons below to mean something.
  ASSERT_GT(calls.lines.size(), 10u);

  // Leaves a real row in the list before hiding, which the reset at the start of the next search
  // has to remove.
  dbg.ShowWindow(SW_SHOW);
  dbg.AddLine("shown before");
  dbg.ShowWindow(SW_HIDE);
  g_pDebugDlg = &dbg;
  // An ASSERT inside the lambda leaves just the lambda, not the test.
  auto search = [&] {
    ASSERT_EQ(b.CanConnect(2, 2, 9, 3), 0);
    TraceLine("a line longer than the record");
    TraceLine("sixteen chars ok");
  };
  search();
  EXPECT_EQ(dbg.m_lbTrace.Records().Count(), int(calls.lines.size())) << "kept as records, no call";
  EXPECT_EQ(Lines(), calls.lines);
  // The second search is not read while hidden, so this time showing the window has to turn the
  // waiting records into rows. Its reset also drops the first search's lines, otherwise they would
  // appear twice.
  search();
  dbg.ShowWindow(SW_SHOW);
  auto* list = qobject_cast<QListWidget*>(dbg.m_lbTrace.GetSafeWidget());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> shown;
  // Reads the Qt widget itself, since m_lbTrace would also answer from records.
  for (int i = 0; i < list->count(); ++i) shown.push_back(list->item(i)->text().toStdString());
  EXPECT_EQ(shown, calls.lines);
  // Shown, the lines go straight into the list.
  TraceLine("Step1");
  // One more row and no record waiting: the line did not take the detour.
  EXPECT_EQ(list->count(), int(calls.lines.size()) + 1);
  EXPECT_EQ(dbg.m_lbTrace.Records().Count(), 0);
}

}  // namespace
