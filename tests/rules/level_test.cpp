/*
 * Checks the level file code from single lines up to whole files: StripLineEnd cuts line ends,
 * CFieldParser reads the numbers of a row, and CLevel loads and writes complete levels. Most tests
 * put text into a scratch directory, load it through ReadText and look at the fields and the three
 * 96-cell templates. A file holds a name, a time, three difficulties and three more numbers, then
 * three grids of six rows, each followed by a blank line. Two tests also deal the loaded level on
 * a board, to show that damaged files still give a deal that ends.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "fakes.h"
#include "platform/base/files.h"

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A full row line with 16 fields of the given code.
std::string Row(int code) {
  // Fifteen separators for sixteen fields: the last one ends with the line feed, not with a comma.
  std::string s;
  for (int x = 0; x < 16; ++x) s += std::to_string(code) + (x < 15 ? ", " : "\n");
  return s;
}

CLevel ReadText(const ScratchDir& dir, const std::string& text) {
  dir.Write("in.lvl", text);
  CLevel level;
  // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_EQ(level.Load(dir.File("in.lvl").c_str()), 0);
  return level;
}

}  // namespace

TEST(StripLineEnd, RemovesTrailingCarriageReturnsAndLineFeeds) {
  struct Case {
    // Line ends are cut in any mix from the end only: "x\n\r\n" loses 3 characters, while the CR
    // inside "a\rb\n" stays.
    const char* in;
    const char* out;
    int removed;
  } cases[] = {
      {"abc\r\n", "abc", 2}, {"\n\n", "", 2},       {"abc", "abc", 0},
      {"", "", 0},           {"a\rb\n", "a\rb", 1}, {"x\n\r\n", "x", 3},
  };
  for (const auto& c : cases) {
    char buf[32];
    // The text is cut in place, so it needs a writable copy of the literal.
    std::strcpy(buf, c.in);
    EXPECT_EQ(StripLineEnd(buf), c.removed) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
}

TEST(FieldParser, ReadsFieldsWithFreeWhiteSpace) {
  CFieldParser p(',');
  const char* line = "  12,-3 ,+4,\t5, 0\n";
  EXPECT_EQ(p.GetField(line, 0), 12);
  EXPECT_EQ(p.GetField(line, 1), -3);
  EXPECT_EQ(p.GetField(line, 2), 4);
  EXPECT_EQ(p.GetField(line, 3), 5);
  EXPECT_EQ(p.GetField(line, 4), 0);
  EXPECT_EQ(p.m_nError, 0);
}

// The error stays in the parser from one line to the next. Once it is set, a field that can be
// reached reads 0 even if it holds a number, and one whose separator is missing still reads -1.
TEST(FieldParser, AfterAMissingFieldLaterFieldsReadZeroWhereTheirSeparatorsExist) {
  CFieldParser p(',');
  const char* shortLine = "1, 1, 1\n";
  for (int x = 0; x < 3; ++x) EXPECT_EQ(p.GetField(shortLine, x), 1);
  for (int x = 3; x < 16; ++x) EXPECT_EQ(p.GetField(shortLine, x), -1) << x;
  EXPECT_EQ(p.m_nError, -1);
  const std::string full = Row(1);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(p.GetField(full.c_str(), x), 0);
  EXPECT_EQ(p.GetField(shortLine, 5), -1);
}

// The NUL that ends a string must not match as a separator, or field 1 of "5" would begin behind
// the string's end.
TEST(FieldParser, ANulSeparatorIsNeverFoundSoNothingIsReadPastTheLine) {
  CFieldParser p('\0');
  EXPECT_EQ(p.GetField("5", 0), 5);
  EXPECT_EQ(p.GetField("5", 1), -1);
  EXPECT_EQ(p.m_nError, -1);
}

TEST(FieldParser, ALetterReadsMinusOneAndZeroesTheRest) {
  CFieldParser p(',');
  const char* line = "1, x, 2, 2\n";
  EXPECT_EQ(p.GetField(line, 0), 1);
  // Field 1 exists but holds no number, which gives -1 and sets the error. The 2s after it then
  // read as 0.
  EXPECT_EQ(p.GetField(line, 1), -1);
  EXPECT_EQ(p.GetField(line, 2), 0);
  EXPECT_EQ(p.GetField(line, 3), 0);
}

TEST(LevelFile, WritesTheExactFormat) {
  ScratchDir dir;
  CLevel level;
  level.m_nTime = 120;
  level.m_nDifficulty[0] = 1;
  level.m_nDifficulty[1] = 2;
  level.m_nDifficulty[2] = 3;
  unsigned char lo[96] = {}, mid[96] = {}, hi[96] = {};
  // Writing reduces map codes to template codes: 255 becomes 2, anything else but 0 becomes 1, so
  // the 7 and the 254 both come out as 1.
  lo[0] = 255;
  lo[1] = 7;
  mid[95] = 1;
  hi[16] = 254;
  ASSERT_EQ(level.Write(dir.File("7.lvl").c_str(), lo, mid, hi), 0);

  const std::string zeros = Row(0);
  std::string expect = "Test\n120\n1\n2\n3\n0\n0\n0\n";
  expect += "2, 1" + Repeat(", 0", 14) + "\n" + Repeat(zeros, 5) + "\n";
  // Cell 95 is the last field of the sixth row; cell 16 in the next grid is the first field of its
  // second row.
  expect += Repeat(zeros, 5) + Repeat("0, ", 15) + "1\n\n";
  expect += zeros + "1" + Repeat(", 0", 15) + "\n" + Repeat(zeros, 4) + "\n";
  EXPECT_EQ(dir.Read("7.lvl"), expect);
}

TEST(LevelFile, RoundTripsTemplatesTimeAndDifficulties) {
  ScratchDir dir;
  CLevel out;
  out.m_nTime = 95;
  out.m_nDifficulty[0] = 0;
  out.m_nDifficulty[1] = 3;
  out.m_nDifficulty[2] = 2;
  unsigned char maps[3][96];
  // Mixes walls, empty cells and stones of many kinds: in the first map cell 0 is 255, cell 1 is 0
  // and cell 3 is 4. Stone values stop at 96, so none is mistaken for a wall.
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < 96; ++i) maps[m][i] = static_cast<unsigned char>((i * 7 + m * 13) % 5 == 0 ? 255 : (i + m) % 3 ? 0 : 1 + i);
  ASSERT_EQ(out.Write(dir.File("3.lvl").c_str(), maps[0], maps[1], maps[2]), 0);

  CLevel in;
  ASSERT_EQ(in.Load(dir.File("3.lvl").c_str()), 0);
  // The name keeps its line feed when read.
  EXPECT_STREQ(in.m_szName, "Test\n");
  EXPECT_EQ(in.m_nTime, 95);
  EXPECT_EQ(in.m_nDifficulty[1], 3);
  EXPECT_EQ(in.m_nDifficulty[2], 2);
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < 96; ++i) {
      const int want = maps[m][i] == 255 ? 2 : maps[m][i] == 0 ? 0 : 1;
      ASSERT_EQ(in.m_cells[m][i], want) << m << ":" << i;
    }
}

TEST(LevelFile, CrLfReadsAsLf) {
  ScratchDir dir;
  std::vector<std::string> lo(6, std::string(16, '.'));
  lo[2] = "#oo............#";
  std::string text = LevelText(60, 1, 2, 3, lo), crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Both calls use the same file name, which works because each level is fully read before the
  // next text is written.
  CLevel a = ReadText(dir, text), b = ReadText(dir, crlf);
  EXPECT_STREQ(b.m_szName, "Test\n");
  EXPECT_EQ(b.m_nTime, 60);
  EXPECT_EQ(b.m_nDifficulty[2], 3);
  EXPECT_EQ(0, std::memcmp(a.m_cells, b.m_cells, sizeof a.m_cells));
  // Cell 32 is the start of row 2, where the text has '#' and then 'o'.
  EXPECT_EQ(b.m_cells[0][32], 2);
  EXPECT_EQ(b.m_cells[0][33], 1);
}

TEST(LevelFile, TheFirstLineIsTheNameAndTheGridNeedsNoBlanks) {
  ScratchDir dir;
  std::string text = "Castle of Doom\n30\n0\n0\n0\n0\n0\n0\n";
  text += "2,1,1,0,0,0,0,0,0,0,0,0,0,0,0,2\n";
  CLevel level = ReadText(dir, text + Repeat(Row(0), 5) + "\n" + Repeat(Row(1), 6) + "\n" + Repeat(Row(2), 6));
  EXPECT_STREQ(level.m_szName, "Castle of Doom\n");
  EXPECT_EQ(level.m_cells[0][0], 2);
  EXPECT_EQ(level.m_cells[0][2], 1);
  EXPECT_EQ(level.m_cells[0][15], 2);
  // Cell 50 is row 3, column 2 of the middle grid; reaching the right values there also needs the
  // blank line between the grids.
  EXPECT_EQ(level.m_cells[1][50], 1);
  EXPECT_EQ(level.m_cells[2][95], 2);
}

// Numbers are decimal whatever they start with, as "%d" reads them; and a
// save names the level "Test" whatever name it was read with.
TEST(LevelFile, NumbersReadAsDecimalAndASaveWritesTheNameTest) {
  ScratchDir dir;
  std::string text = "Castle of Doom\n0120\n02\n0x3\n0\n0\n0\n0\n";
  text += "010,0x5,011,1,0,0,0,0,0,0,0,0,0,0,0,2\n";
  CLevel level = ReadText(dir, text + Repeat(Row(0), 5) + "\n" + Repeat(Row(0), 6) + "\n" + Repeat(Row(0), 6));
  EXPECT_EQ(level.m_nTime, 120);
  EXPECT_EQ(level.m_nDifficulty[0], 2);
  EXPECT_EQ(level.m_nDifficulty[1], 0);
  // "010" is ten, not octal eight, and goes into the cell as it is: loading does not limit cells
  // to the codes 0 to 2.
  EXPECT_EQ(level.m_cells[0][0], 10);
  EXPECT_EQ(level.m_cells[0][1], 0);
  EXPECT_EQ(level.m_cells[0][2], 11);
  // A failure on "0x5" would have left the error set and turned this 1 into 0.
  EXPECT_EQ(level.m_cells[0][3], 1);  // "0x5" was read as 0, not as a failure
  EXPECT_EQ(level.m_cells[0][15], 2);

  unsigned char empty[96] = {};
  ASSERT_EQ(level.Write(dir.File("out.lvl").c_str(), empty, empty, empty), 0);
  const std::string out = testcommon::ReadFile(dir.File("out.lvl"));
  EXPECT_EQ(out.substr(0, out.find('\n')), "Test");
}

TEST(LevelFile, ReadsLongLinesInPiecesOf253) {
  ScratchDir dir;
  // 252 characters and the line end fit one read; 253 characters do not.
  CLevel fits = ReadText(dir, std::string(251, 'N') + "7\n5\n");
  EXPECT_EQ(fits.m_nTime, 5);
  // The first piece takes the 252 letters and one 7. The other 7 is then read as the next line,
  // the time, and the 5 moves up to the first difficulty.
  CLevel split = ReadText(dir, std::string(252, 'N') + "77\n5\n");
  EXPECT_EQ(std::strlen(split.m_szName), 253u);
  EXPECT_EQ(split.m_nTime, 7);
  EXPECT_EQ(split.m_nDifficulty[0], 5);
}

// A CR LF whose CR ends a read piece is one line end, not two: the later
// lines keep their places.
TEST(LevelFile, CrLfAcrossTwoReadPiecesEndsOneLine) {
  ScratchDir dir;
  // The CR is character 253 and ends the first piece, so the LF opens the next one. Taken as a
  // line of its own, it would make the time 0 and shift the 77 to the first difficulty.
  CLevel level = ReadText(dir, std::string(252, 'N') + "\r\n77\r\n5\r\n2\r\n");
  EXPECT_EQ(std::string(level.m_szName), std::string(252, 'N') + "\n");
  EXPECT_EQ(level.m_nTime, 77);
  EXPECT_EQ(level.m_nDifficulty[0], 5);
  EXPECT_EQ(level.m_nDifficulty[1], 2);
}

// A FIFO in place of a level file would block the start: it counts as missing.
TEST(LevelFile, AFifoCountsAsMissing) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.File("1.lvl").c_str(), 0644), 0);
  // If the open blocks, SIGALRM ends the test program instead of letting it hang; alarm(0) below
  // cancels it.
  alarm(20);  // a blocked open would hang here
  CLevel level;
  level.m_nTime = 9;
  EXPECT_EQ(level.Load(dir.File("1.lvl").c_str()), -1);
  level.SetDir(dir.Dir().c_str());
  EXPECT_EQ(level.LoadNumber(1), -1);
  alarm(0);
  EXPECT_EQ(level.m_nTime, 9);
}

// The reader's answer for lines past the end of a file: empty lines.
TEST(LevelFile, AnEmptyFileReadsEveryLineAsEmpty) {
  ScratchDir dir;
  CLevel level = ReadText(dir, "");
  EXPECT_STREQ(level.m_szName, "");
  EXPECT_EQ(level.m_nTime, 0);
  EXPECT_EQ(level.m_nDifficulty[0], 0);
  // The first field finds no number; the rest of the file has no separators.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(level.m_cells[0][i], 255);
  for (int m = 0; m < 3; ++m)
    for (int i = m == 0 ? 16 : 0; i < 96; ++i)
      ASSERT_EQ(level.m_cells[m][i], i % 16 == 0 ? 0 : 255) << m << ":" << i;
}

TEST(LevelFile, ATruncatedFileKeepsWhatWasThereAndFillsTheRest) {
  ScratchDir dir;
  std::string full = LevelText(80, 2, 1, 0, std::vector<std::string>(6, "o#oooooooooooooo"));
  // Cut inside Lo row 2: the row reads to its last comma, the rest as 0 and 255.
  size_t cut = 0;
  // Eight header lines plus the first two rows make ten. The ten characters kept after them are
  // "1, 2, 1, 1", four fields of row 2.
  for (int line = 0; line < 10; ++line) cut = full.find('\n', cut) + 1;  // through Lo row 1
  CLevel level = ReadText(dir, full.substr(0, cut + 10));
  EXPECT_EQ(level.m_nTime, 80);
  EXPECT_EQ(level.m_nDifficulty[0], 2);
  EXPECT_EQ(level.m_cells[0][0], 1);
  EXPECT_EQ(level.m_cells[0][17], 2);
  EXPECT_EQ(level.m_cells[0][32], 1);  // row 2: "1, 2, 1, 1"
  EXPECT_EQ(level.m_cells[0][35], 1);
  EXPECT_EQ(level.m_cells[0][36], 255);
  EXPECT_EQ(level.m_cells[0][48], 0);
  EXPECT_EQ(level.m_cells[2][95], 255);

  CBoard board;
  board.m_level = level;
  board.CopyLevelProps();
  // Cells filled with 255 count as slots too. In Lo, 3 cells are 0 and 3 are walls, which leaves
  // 90; in the other two layers just the 6 row starts are 0, again 90.
  const int toGo = board.Deal();
  // Every layer counts its slots, dealt or not: 90 + 90 + 90.
  EXPECT_EQ(toGo, 270);
  int stones = 0;
  for (int i = 0; i < 96; ++i) stones += board.m_pLayer[0][i] != 0 && board.m_pLayer[0][i] != 255;
  // 15 + 15 + 3: stones go into cells of code 1 alone, not into those holding 255.
  EXPECT_EQ(stones, 33);  // every slot of rows 0 to 2 was dealt
}

TEST(LevelFile, BinaryGarbageAndHugeLinesReadAndDealWithoutHarm) {
  ScratchDir dir;
  // A fixed seed, so a failing file comes up again on the next run.
  std::mt19937 gen(7);
  std::vector<std::string> files = {std::string(10000, '1'), Repeat("1, ", 3334),
                                    std::string(10000, '\0'), std::string(300, ',')};
  for (int k = 0; k < 200; ++k) {
    std::string bytes(std::uniform_int_distribution<int>(0, 3000)(gen), '\0');
    const char alphabet[] = {'\0', '\n', '\r', ',', ' ', '1', '2', '-', '9', 'x', '\xff'};
    // About two bytes in three come from characters that mean something to the reader, so the
    // files reach further than pure noise would; the rest can be any byte.
    for (char& c : bytes)
      c = gen() % 3 ? alphabet[gen() % sizeof alphabet] : static_cast<char>(gen());
    files.push_back(bytes);
  }
  for (const auto& bytes : files) {
    CLevel level = ReadText(dir, bytes);
    // No name may be longer than one read piece.
    EXPECT_LE(std::strlen(level.m_szName), 253u);
    CBoard board;
    board.m_level = level;
    board.CopyLevelProps();
    const int toGo = board.Deal();  // must end
    EXPECT_GE(toGo, 0);
    // 288 is all 96 cells of three layers.
    EXPECT_LE(toGo, 288);
  }
}

TEST(LevelFile, OpenFailuresReturnMinusOneAndChangeNothing) {
  ScratchDir dir;
  CLevel level;
  // Values that differ from a new level's, so that a failed load that resets or half fills the
  // level would show.
  level.m_nTime = 33;
  level.m_cells[1][5] = 1;
  EXPECT_EQ(level.Load(dir.File("none.lvl").c_str()), -1);
  level.SetDir(dir.Dir().c_str());
  EXPECT_EQ(level.LoadNumber(4), -1);
  EXPECT_EQ(level.m_nTime, 33);
  EXPECT_EQ(level.m_cells[1][5], 1);

  unsigned char map[96] = {};
  EXPECT_EQ(level.Write(dir.File("no/such/dir/1.lvl").c_str(), map, map, map), -1);
}

TEST(LevelFile, AFailedWriteKeepsTheOldFileAndLeavesNoLitter) {
  ScratchDir dir;
  // The directory makes the write fail at a name that is already taken, while the write to 6.lvl
  // has to replace old content completely.
  std::filesystem::create_directory(dir.path / "5.lvl");  // cannot be replaced by a file
  dir.Write("6.lvl", "old");
  CLevel level;
  unsigned char map[96] = {};
  EXPECT_EQ(level.Write(dir.File("5.lvl").c_str(), map, map, map), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "5.lvl"));
  ASSERT_EQ(level.Write(dir.File("6.lvl").c_str(), map, map, map), 0);
  EXPECT_EQ(dir.Read("6.lvl").substr(0, 5), "Test\n");
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path)) ++entries;
  // Just the directory and 6.lvl: neither the failed write nor the good one may leave an extra
  // file behind.
  EXPECT_EQ(entries, 2);
}
