// Asking the board for a move, redealing a dead board, taking back a match.
#include <algorithm>
#include <cstring>

#include "fakes.h"
#include "rules/moves.h"

namespace {

// Rows of a layer: '.' empty, '#' wall, 'a'.. kinds 1.., from row 0 down.
using Rows = std::vector<std::string>;

void Fill(CBoard& b, int layer, const Rows& rows) {
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x) {
      const char c = rows[y][x];
      b.SetCell(x, y, layer, c == '.' ? 0 : c == '#' ? 255 : c - 'a' + 1);
    }
}

struct Moves : ::testing::Test {
  Seams seams;
  CBoard board;
  void SetUp() override {
    for (int l = 0; l < 3; ++l) Fill(board, l, Rows(6, std::string(16, '.')));
  }
};

TEST_F(Moves, FindsAPairOnlyWhereTheSearchJoinsOne) {
  struct Case {
    const char* name;
    Rows lo, mid;
    bool joinable;
  } cases[] = {
      {"dead: each stone walled in", {".#...#", "#a#.#a#", ".#...#"}, {}, false},
      {"dead: two kinds crossed in a sealed corridor",
       {"################", "#abab##########", "################"}, {}, false},
      {"one pair left, far apart", {"a...............", "................", "...............a"}, {}, true},
      // The line runs on Mid, the higher of the two; the Lo walls between do not block it.
      {"joined only on the higher layer", {"#######", "##.#.##", "#######"}, {"", ".a###a."}, true},
      // Two Lo stones under a Mid wall row: the walls of their own layer block.
      {"blocked on its own layer", {"#######", "#a###a#", "#######"}, {".......", ".......", "......."}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    Fill(board, 0, c.lo);
    Fill(board, 1, c.mid);
    // What the player sees must not change: path record, trace, layers.
    board.ClearPath();
    board.PushPath(7, 5);
    Seams::trace.lines = {"kept"};
    unsigned char before[3][96];
    std::memcpy(before, board.m_pLayer, sizeof before);
    CJoinablePair pair;
    EXPECT_EQ(FindJoinablePair(board, &pair), c.joinable) << c.name;
    EXPECT_EQ(std::memcmp(before, board.m_pLayer, sizeof before), 0) << c.name;
    EXPECT_EQ(board.m_nPathLen, 1) << c.name;
    EXPECT_EQ(Seams::trace.lines, std::vector<std::string>{"kept"}) << c.name;
    if (c.joinable) {
      EXPECT_GE(pair.pathLen, 2) << c.name;
      EXPECT_EQ(board.GetCell(pair.x1, pair.y1, board.TopLayer(pair.x1, pair.y1)),
                board.GetCell(pair.x2, pair.y2, board.TopLayer(pair.x2, pair.y2)))
          << c.name;
      // The hint's line ends on one of the two stones, as a match's line does.
      const CPoint end = pair.path[pair.pathLen - 1];
      EXPECT_TRUE((end.x == pair.x1 && end.y == pair.y1) || (end.x == pair.x2 && end.y == pair.y2)) << c.name;
    }
  }
}

TEST_F(Moves, ReshuffleKeepsCellsLayersAndKindsAndLeavesAPair) {
  // Lo: two kinds crossed in a sealed corridor. Hi: a pair walled apart, each
  // over a covered Lo stone. Nothing can be joined as dealt.
  Fill(board, 0, {"######", "#abab#.#d.d", "######"});
  Fill(board, 2, {".......#####", ".......#c#c#", ".......#####"});
  ASSERT_FALSE(FindJoinablePair(board)) << "the fixture must start dead";
  auto shape = [&] {
    std::vector<int> s;
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < 96; ++i) {
        const unsigned c = board.m_pLayer[l][i];
        s.push_back(c == 0 ? 0 : c == 255 ? 255 : -1);
      }
    return s;
  };
  auto kinds = [&] {
    std::vector<int> k;
    for (auto& layer : board.m_pLayer)
      for (unsigned char c : layer)
        if (c != 0 && c != 255) k.push_back(c);
    std::sort(k.begin(), k.end());
    return k;
  };
  const std::vector<int> cells = shape(), dealt = kinds();
  board.m_ptSel = board.m_ptMark = CPoint{1, 1};
  board.m_nSelKind = 1;
  std::srand(3);
  EXPECT_TRUE(ReshuffleStones(board));
  EXPECT_EQ(shape(), cells) << "same occupied cells and layers, walls in place";
  EXPECT_EQ(kinds(), dealt) << "the same stones, only moved";
  EXPECT_TRUE(FindJoinablePair(board));
  EXPECT_EQ(board.m_nSelKind, -1) << "a selection would name a stone that moved";

  // Stones that no deal can join: it gives up and says so.
  SetUp();
  Fill(board, 0, {".#...#", "#a#.#a#", ".#...#"});
  EXPECT_FALSE(ReshuffleStones(board, 20));
  EXPECT_EQ(board.GetCell(1, 1, 0), 1u);
}

// The hint shows the first pair found: kinds in their order, each kind's
// stones in reading order, top stones on any layer.
TEST_F(Moves, TheFirstPairIsOfTheLowestKindInReadingOrder) {
  Fill(board, 0, {"cc...", "a.a.a", ".....", "....b"});
  Fill(board, 1, {".....", ".....", ".....", "...b."});
  CJoinablePair pair;
  ASSERT_TRUE(FindJoinablePair(board, &pair));
  EXPECT_EQ((std::vector<int>{pair.x1, pair.y1, pair.x2, pair.y2}), (std::vector<int>{0, 1, 2, 1}));
  Fill(board, 0, {"cc...", ".....", ".....", "....b"});
  ASSERT_TRUE(FindJoinablePair(board, &pair));
  EXPECT_EQ((std::vector<int>{pair.x1, pair.y1, pair.x2, pair.y2}), (std::vector<int>{3, 3, 4, 3})) << "b on Mid";
}

TEST_F(Moves, UndoBringsBackTheStonesTheScoreAndTheCount) {
  Fill(board, 0, {"a..a", "bb.."});
  board.m_nToGo = 4;
  board.m_nScore = 10;
  board.m_nBest = 10;
  board.m_nPairs = 3;
  board.m_nTime = 50;
  board.m_tLastMatch = 999;
  CMatchUndo undo;
  auto click = [&](int x, int y) {
    undo.Before(board);
    board.ClickCell(geo::CellX(x) + 5, geo::CellY(y) + 5);
    undo.After(board);
  };
  EXPECT_FALSE(undo.CanUndo(board));
  click(0, 0);  // a pick is no match
  EXPECT_FALSE(undo.CanUndo(board));
  Seams::now = 1000;
  click(3, 0);  // matched 1 s after the last one: 2 points
  ASSERT_EQ(board.m_nScore, 12);
  ASSERT_TRUE(undo.CanUndo(board));
  board.m_nTime = 47;  // the clock ran on
  click(1, 1);         // a pick after the match keeps it undoable
  ASSERT_TRUE(undo.Undo(board));
  EXPECT_EQ(board.GetCell(0, 0, 0), 1u);
  EXPECT_EQ(board.GetCell(3, 0, 0), 1u);
  EXPECT_EQ(board.GetCell(0, 1, 0), 2u);
  EXPECT_EQ(board.m_nToGo, 4);
  EXPECT_EQ(board.m_nScore, 10);
  EXPECT_EQ(board.m_nBest, 10);
  EXPECT_EQ(board.m_nPairs, 3);
  EXPECT_EQ(board.m_nTime, 47) << "the clock is not turned back";
  EXPECT_EQ(board.m_tLastMatch, 999);
  EXPECT_EQ(board.m_nSelKind, -1);
  EXPECT_EQ(board.m_nPathLen, 0);
  EXPECT_FALSE(undo.Undo(board)) << "one level deep";

  // The same match again scores as it did the first time.
  Seams::now = 1000;
  click(0, 0);
  click(3, 0);
  EXPECT_EQ(board.m_nScore, 12);

  // A board changed since (a new deal, the editor) has nothing to take back.
  board.SetCell(9, 5, 0, 7);
  EXPECT_FALSE(undo.Undo(board));
  EXPECT_EQ(board.GetCell(0, 0, 0), 0u);
}

}  // namespace
