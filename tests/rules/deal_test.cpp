/*
 * Checks how a board splits a stone count into pairs and quads, picks random slots and deals its
 * three layers. The fixture's Layer writes a template into m_level.m_cells and sets the
 * difficulty, Deal turns both into stones in m_pLayer, and Kinds and Count read the result. Deal
 * uses the template up, so a test that wants another full deal has to fill the layers again first.
 * The draws come from std::rand, so the same std::srand seed repeats a deal.
 */
#include <cstring>
#include <map>

#include "fakes.h"
#include "tests/common/split_table.h"

namespace {

// Kind -> how many stones of it a layer holds (walls apart).
std::map<int, int> Kinds(const unsigned char* layer) {
  std::map<int, int> k;
  for (int i = 0; i < 96; ++i)
    if (layer[i] != 0 && layer[i] != 255) ++k[layer[i]];
  return k;
}

// Serves templates and dealt layers alike, but their codes differ: a wall is 2 in a template and
// 255 in a dealt layer.
int Count(const unsigned char* map, int code) {
  int n = 0;
  for (int i = 0; i < 96; ++i) n += map[i] == code;
  return n;
}

struct Dealing : ::testing::Test {
  Seams seams;
  CBoard board;
  // Lo gets `slots` slots from cell 0 on, then `walls` walls.
  void Layer(int layer, int slots, int walls = 0, int difficulty = 0) {
    // Writes all 96 cells, so nothing that an earlier deal left in the template survives.
    for (int i = 0; i < 96; ++i) board.m_level.m_cells[layer][i] = i < slots ? 1 : i < slots + walls ? 2 : 0;
    board.m_nDifficulty[layer] = difficulty;
  }
};

}  // namespace

TEST(SplitStones, MatchesTheWorkedTable) {
  CBoard board;
  for (const testcommon::SplitRow& r : testcommon::kSplitRows)
    for (int d = 0; d < 4; ++d) {
      int pairs = 0, quads = 0;
      board.SplitStones(d, r.n, pairs, quads);
      EXPECT_EQ(pairs, r.split[d][0]) << "n=" << r.n << " d=" << d;
      EXPECT_EQ(quads, r.split[d][1]) << "n=" << r.n << " d=" << d;
    }
}

TEST(SplitStones, OtherDifficultiesSplitAsEasyWhichLeavesPairsAloneOnWholeQuads) {
  CBoard board;
  for (int n : {0, 1, 5, 7, 9, 12, 30}) {
    int p0 = 0, q0 = 0, p7 = 0, q7 = 0;
    board.SplitStones(0, n, p0, q0);
    board.SplitStones(7, n, p7, q7);
    EXPECT_EQ(p0, p7) << n;
    EXPECT_EQ(q0, q7) << n;
  }
  // Twelve is three whole quads, and in that case pairs is not written at all: the 99 survives. A
  // caller has to set it beforehand.
  int pairs = 99, quads = 0;
  board.SplitStones(0, 12, pairs, quads);
  EXPECT_EQ(pairs, 99);
  EXPECT_EQ(quads, 3);
}

TEST_F(Dealing, PickSlotDrawsRandModulo96UntilItMeetsASlot) {
  unsigned char tmpl[96];
  std::fill(tmpl, tmpl + 96, 1);
  std::srand(99);
  const int first = std::rand() % 96;
  std::srand(99);
  EXPECT_EQ(board.PickSlot(tmpl), first);

  std::fill(tmpl, tmpl + 96, 0);
  // With one slot among 96 cells the draws repeat until they hit 50. Code 3 in cell 51 does not
  // count as a slot here.
  tmpl[50] = 1;
  tmpl[51] = 3;
  EXPECT_EQ(board.PickSlot(tmpl), 50);

  // No slot left: no draw, no wait.
  tmpl[50] = 0;
  // Seeding again and then getting the same first number shows that the call in between took no
  // draw.
  std::srand(99);
  EXPECT_EQ(board.PickSlot(tmpl), -1);
  EXPECT_EQ(std::rand() % 96, first);
}

TEST_F(Dealing, WallsOnlyAndEmptyLayersDealNothing) {
  Layer(0, 0, 10);
  Layer(1, 0);
  Layer(2, 0);
  EXPECT_EQ(board.Deal(), 0);
  EXPECT_EQ(Count(board.m_pLayer[0], 255), 10);
  EXPECT_EQ(Count(board.m_pLayer[0], 0), 86);
  EXPECT_EQ(Count(board.m_pLayer[1], 0), 96);
  EXPECT_EQ(Count(board.m_level.m_cells[0], 0), 96);  // walls consumed too
}

TEST_F(Dealing, LayersDealPairsThenQuadsWithKindsFromOne) {
  // The kinds follow from the split: 20 slots at difficulty 1 give 4 pairs and 3 quads, 8 + 12
  // stones, so kinds 1 to 4 come twice and 5 to 7 four times.
  struct Case {
    int slots, walls, difficulty;
    std::map<int, int> kinds;
    int leftEmpty;
  } cases[] = {
      {20, 3, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 4}, {6, 4}, {7, 4}}, 0},
      {7, 0, 3, {{1, 2}, {2, 2}, {3, 2}}, 1},
      {5, 2, 0, {{1, 2}}, 3},
      {9, 0, 7, {{1, 2}, {2, 4}}, 3},  // unknown difficulty: Easy
  };
  for (const auto& c : cases) {
    Layer(0, c.slots, c.walls, c.difficulty);
    Layer(1, 0);
    Layer(2, 0);
    // The result is the number of slots, not of stones placed: 7 slots return 7 although three
    // pairs fill only 6.
    EXPECT_EQ(board.Deal(), c.slots) << c.slots;
    EXPECT_EQ(Kinds(board.m_pLayer[0]), c.kinds) << c.slots;
    EXPECT_EQ(Count(board.m_pLayer[0], 255), c.walls);
    // Stones only where the slots were; what stayed empty is still a slot.
    for (int i = c.slots + c.walls; i < 96; ++i) ASSERT_EQ(board.m_pLayer[0][i], 0);
    EXPECT_EQ(Count(board.m_level.m_cells[0], 1), c.leftEmpty);
    EXPECT_EQ(Count(board.m_level.m_cells[0], 0), 96 - c.leftEmpty);
  }
}

TEST_F(Dealing, EveryLayerStartsItsKindsAtOneAndTheResultSumsThem) {
  Layer(0, 4, 0, 3);
  Layer(1, 6, 2, 3);
  Layer(2, 2, 0, 3);
  // 4 + 6 + 2; the two walls of the middle layer are not in the sum.
  EXPECT_EQ(board.Deal(), 12);
  EXPECT_EQ(Kinds(board.m_pLayer[0]), (std::map<int, int>{{1, 2}, {2, 2}}));
  EXPECT_EQ(Kinds(board.m_pLayer[1]), (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}}));
  EXPECT_EQ(Kinds(board.m_pLayer[2]), (std::map<int, int>{{1, 2}}));
}

TEST_F(Dealing, ASecondDealWithoutRereadingFindsNothingLeft) {
  Layer(0, 12, 4, 1);
  Layer(1, 8, 0, 3);
  Layer(2, 0);
  EXPECT_EQ(board.Deal(), 20);
  // The first deal emptied the template, so the second has nothing to place and also clears the
  // old stones and walls from m_pLayer.
  EXPECT_EQ(board.Deal(), 0);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(Count(board.m_pLayer[m], 0), 96);
}

// A layer that asks for more stones than it has slots deals what it can and
// still counts its full slot number.
TEST_F(Dealing, MissingSlotsStopTheLayerButNotTheCount) {
  Layer(0, 1, 0, 0);  // Easy with one slot wants a pair
  Layer(1, 0);
  Layer(2, 0);
  EXPECT_EQ(board.Deal(), 1);
  EXPECT_EQ(Kinds(board.m_pLayer[0]), (std::map<int, int>{{1, 1}}));

  Layer(0, 4, 0, 3);
  for (int i = 10; i < 14; ++i) board.m_level.m_cells[0][i] = 3;  // counted, never chosen
  Layer(1, 0);
  Layer(2, 0);
  // Eight counted cells at difficulty 3 ask for four pairs, but just the four cells of code 1 can
  // be picked, so dealing stops after two.
  EXPECT_EQ(board.Deal(), 8);
  EXPECT_EQ(Kinds(board.m_pLayer[0]), (std::map<int, int>{{1, 2}, {2, 2}}));
  EXPECT_EQ(board.m_pLayer[0][10], 0);
  EXPECT_EQ(board.m_level.m_cells[0][10], 3);
}

TEST_F(Dealing, CountStonesCountsWallsAndOddCodes) {
  unsigned char map[96] = {};
  map[0] = 1;
  map[5] = 2;
  map[95] = 200;
  EXPECT_EQ(board.CountStones(map), 3);
}

// One generator serves the whole deal, Lo first, then Mid, then Hi, each
// layer by its own difficulty.
TEST_F(Dealing, TheLayersDrawFromOneGeneratorLoThenMidThenHi) {
  const int slots[3] = {24, 16, 8}, walls[3] = {2, 0, 1}, difficulty[3] = {1, 3, 0};
  for (int l = 0; l < 3; ++l) Layer(l, slots[l], walls[l], difficulty[l]);
  unsigned char tmpl[3][96];
  // The copy has to be taken before Deal, which empties the template.
  std::memcpy(tmpl, board.m_level.m_cells, sizeof tmpl);
  std::srand(4242);
  EXPECT_EQ(board.Deal(), 24 + 16 + 8);

  CBoard plain;
  unsigned char want[3][96];
  std::srand(4242);
  // Layer order matters, as each layer goes on in the random sequence where the one before
  // stopped. The count passed in includes the walls, 24 + 2 = 26 for the first layer.
  for (int l = 0; l < 3; ++l) plain.DealLayer(plain.CountStones(tmpl[l]), want[l], tmpl[l], difficulty[l]);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 96; ++i) ASSERT_EQ(board.m_pLayer[l][i], want[l][i]) << "layer " << l << " cell " << i;
}
