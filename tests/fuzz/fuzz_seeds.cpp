// Writes a small seed corpus for the fuzz targets into DIR/level, DIR/scores,
// DIR/mapcfg and DIR/bmp: files from the game's own writers, a few hand-made
// damaged ones, and BMP files of every pixel format the decoder knows.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rules/board.h"
#include "scores/HighScoreTable.h"
#include "shell/mapcfg.h"
#include "tests/common/bmp.h"

namespace fs = std::filesystem;

namespace {

// The temporary stream is flushed and closed when the statement ends, so a Get right after sees
// the whole file. Binary mode keeps CR and LF bytes exactly as given.
void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Get(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts a CR before each LF without looking at what precedes it, so the text passed in must have
// bare LF line ends; "a\nb\n" becomes "a\r\nb\r\n".
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Keeps the text through its lines-th newline, or all of it when it has fewer. For "ab\ncd\n" and
// 1, the search finds index 2 and the result is "ab\n". The search starts at index 1, so the text
// should not begin with a newline, and lines must be at least 1.
std::string FirstLines(const std::string& text, int lines) {
  std::size_t at = 0;
  for (int i = 0; i < lines && at != std::string::npos; ++i) at = text.find('\n', at + 1);
  return at == std::string::npos ? text : text.substr(0, at + 1);
}

// All level files come from one board, so what is set on it carries over from one save to the
// next. The empty level must be saved first, before the loops below fill the layers.
void Levels(const fs::path& dir) {
  CBoard board;
  auto save = [&](const char* name, int time, int lo, int mid, int hi) {
    board.m_nLevelTime = time;
    board.m_nDifficulty[0] = lo, board.m_nDifficulty[1] = mid, board.m_nDifficulty[2] = hi;
    board.SaveLevelFile((dir / name).string().c_str());
    return Get(dir / name);
  };
  save("empty.lvl", 0, 0, 0, 0);

  // Walls round the edge of Lo, slots inside, a small pyramid above.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) {
      // Cells are stored row by row, 16 to a row: (15, 5) is the last one, 15 + 16 * 5 = 95.
      const int i = x + 16 * y;
      const bool edge = x == 0 || x == 15 || y == 0 || y == 5;
      // 255 marks a wall and 1 a stone; when a saved level is read back they turn into a wall and
      // a slot of the template.
      board.m_pLayer[0][i] = edge ? 255 : 1;
      board.m_pLayer[1][i] = (x >= 5 && x <= 10 && y >= 2 && y <= 3) ? 1 : 0;
      board.m_pLayer[2][i] = (x >= 7 && x <= 8 && y == 2) ? 1 : 0;
    }
  const std::string shaped = save("shaped.lvl", 180, 1, 2, 3);
  Put(dir / "crlf.lvl", WithCrLf(shaped));
  Put(dir / "short.lvl", FirstLines(shaped, 12));

  std::string damaged = shaped;
  // The replacement has the same seven characters but for the middle one, so a letter stands where
  // a number belongs and the rest of the file is intact. This relies on the writer's ", "
  // separator: if the pattern were not found, replace would throw.
  damaged.replace(damaged.find("1, 1, 1"), 7, "1, x, 1");
  Put(dir / "letter.lvl", damaged);
  // Eight intact lines, then a row that ends after three fields and has no spaces after its
  // commas.
  Put(dir / "threefields.lvl", FirstLines(shaped, 8) + "1,1,1\n");

  // Overwrites the walls and the pyramid too, so all 3 * 96 = 288 cells hold a stone.
  for (int layer = 0; layer < 3; ++layer)
    for (int i = 0; i < 96; ++i) board.m_pLayer[layer][i] = 1;
  save("full.lvl", 999, 0, 1, 7);
}

// Each table is saved by CHighScoreTable itself and its bytes are then copied to a corpus file;
// the damaged variants are written directly with Put.
void Scores(const fs::path& dir) {
  auto save = [&](const char* name, std::vector<std::pair<const char*, int>> rows) {
    CHighScoreTable t;
    for (auto& [who, score] : rows) {
      HighScoreEntry row{};
      CHighScoreTable::CopyName(&row, who);
      row.nScore = score;
      t.AppendEntry(t.NewEntry(row));
      t.SortTable();
    }
    // The writer names its file itself, so it writes into a directory of its own.
    const fs::path sub = dir / (std::string(name) + ".d");
    // Clears what an interrupted earlier run may have left, so the score.dat read below can only
    // be the one just saved.
    fs::remove_all(sub);
    fs::create_directories(sub);
    // SaveScores gets a prefix, not a file name; without the final slash the file would not land
    // inside the directory.
    const std::string prefix = sub.string() + "/";
    t.SaveScores(prefix.c_str());
    const std::string bytes = Get(sub / "score.dat");
    fs::remove_all(sub);
    Put(dir / name, bytes);
    return bytes;
  };
  save("empty.dat", {});
  const std::string three = save("three.dat", {{"Anna", 320}, {"Bo", 95}, {"Cem", -4}});
  Put(dir / "crlf.dat", WithCrLf(three));
  // The last entry runs number and name together on one line and has no score line after it.
  Put(dir / "noscore.dat", "Anna\n320\n12 Dee\n");
  std::vector<std::pair<const char*, int>> full;
  static const char* names[] = {"Ada", "Ben", "Cai", "Dov", "Eli", "Fay", "Gus", "Hal",
                                "Ida", "Jon", "Kim", "Lou", "Mia", "Ned", "Oda", "Pia"};
  // Sixteen rows in falling order, from 1000 down to 1000 - 50 * 15 = 250.
  for (int i = 0; i < 16; ++i) full.push_back({names[i], 1000 - 50 * i});
  save("full.dat", full);
  // The second name is ten two-byte UTF-8 characters, 20 bytes in all, so a cut to 19 bytes falls
  // inside the tenth character.
  Put(dir / "longname.dat", std::string(300, 'n') + "\n77\n\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                            "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\n5\n");
}

void MapCfg(const fs::path& dir) {
  Put(dir / "default.cfg", "./Default/\n");
  Put(dir / "crlf.cfg", "./levels/extra/\r\n");
  Put(dir / "empty.cfg", "");
  // 301 characters before the newline, more than the 253 the reader takes, so the cut drops the
  // closing slash and the reader has to add its own.
  Put(dir / "long.cfg", std::string(300, 'd') + "/\n");
  Put(dir / "twolines.cfg", "./a/\n./b/\n");
}

// A BMP file: file header, 40-byte info header, masks, colour table, rows.
struct Bmp {
  int w = 2, h = 2, bits = 24;
  // Compression 3 means bit fields and needs the three masks. A clrUsed of 0 stands for the full
  // table of a 1, 4 or 8-bit picture; a shorter table needs its real count here. The designated
  // initialisers below must follow the order of these fields.
  std::uint32_t compression = 0, clrUsed = 0;
  std::vector<std::uint32_t> masks, table;
  bool topDown = false;
};

std::string Build(const Bmp& b) {
  dibtest::DibShape shape;
  shape.width = b.w;
  shape.height = b.h;
  shape.bits = b.bits;
  shape.compression = b.compression;
  shape.clrUsed = b.clrUsed;
  shape.table = b.table;
  shape.masks = b.masks;
  shape.topDown = b.topDown;
  shape.pixelsPerMeter = 2835;
  const std::vector<std::uint8_t> dib = dibtest::MakeDibFromBytes(shape, [&](int y, std::size_t i) {
    // The key colour (03 6D 43 as blue, green, red in memory: 43 6D 03) now and then.
    static const std::uint8_t key[3] = {0x43, 0x6D, 0x03};
    // At 24 bits every other pixel, starting with the first, is the key colour: bytes 0 to 2 are
    // the key, 3 to 5 the pattern. Other depths get only the pattern, cut to a byte: row 1, byte 3
    // is 31 + 21 = 52.
    return b.bits == 24 && i % 6 < 3 ? key[i % 3] : std::uint8_t(y * 31 + i * 7);
  });
  const std::size_t header = dibtest::DibHeader(shape).size();
  // The pixel offset counts from the start of the file, so the 14 bytes of the file header are
  // added.
  const std::vector<std::uint8_t> file = dibtest::MakeBmpFile(dib, std::uint32_t(14 + header));
  return std::string(file.begin(), file.end());
}

std::vector<std::uint32_t> Grey(int n) {
  std::vector<std::uint32_t> t;
  // Spreads n greys from black to white and repeats each in all three channels: with n = 10, entry
  // 1 is 255 / 9 = 28, or 0x1C1C1C. The inner test avoids a division by zero for n = 1.
  for (int i = 0; i < n; ++i) t.push_back(std::uint32_t(i * 255 / (n > 1 ? n - 1 : 1)) * 0x010101u);
  return t;
}

void Bitmaps(const fs::path& dir) {
  Put(dir / "mono.bmp", Build({.w = 9, .h = 3, .bits = 1, .table = {0, 0x436D03}}));
  // Only 10 of the 16 possible colours are present, and the pattern goes past them: the first byte
  // of row 1 is 31, which holds the indices 1 and 15.
  Put(dir / "four.bmp", Build({.w = 5, .h = 3, .bits = 4, .clrUsed = 10, .table = Grey(10)}));
  Put(dir / "eight.bmp", Build({.w = 3, .h = 2, .bits = 8, .table = Grey(256)}));
  Put(dir / "rgb555.bmp", Build({.w = 3, .h = 3, .bits = 16}));
  Put(dir / "rgb565.bmp", Build({.w = 3, .h = 2, .bits = 16, .compression = 3,
                                 .masks = {0xF800, 0x07E0, 0x001F}}));
  Put(dir / "rgb24.bmp", Build({.w = 4, .h = 3, .bits = 24}));
  Put(dir / "topdown.bmp", Build({.w = 4, .h = 3, .bits = 24, .topDown = true}));
  Put(dir / "table24.bmp", Build({.w = 2, .h = 2, .bits = 24, .clrUsed = 10, .table = Grey(10)}));
  Put(dir / "rgb32.bmp", Build({.w = 2, .h = 2, .bits = 32}));
  Put(dir / "fields32.bmp", Build({.w = 2, .h = 2, .bits = 32, .compression = 3,
                                   .masks = {0xFF0000, 0xFF00, 0xFF}}));
  // Wide enough to reach the strip and digit pictures of the sheet.
  Put(dir / "sheet.bmp", Build({.w = 640, .h = 40, .bits = 1, .table = {0x436D03, 0xFFFFFF}}));
  std::string cut = Build({.w = 4, .h = 3, .bits = 24});
  // A row is 4 * 3 = 12 bytes and has no padding, so the five missing bytes are pixel data of the
  // last stored row.
  Put(dir / "cut.bmp", cut.substr(0, cut.size() - 5));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The directories must exist before the writers run, since opening a stream does not create
  // them; existing ones are accepted.
  for (const char* sub : {"level", "scores", "mapcfg", "bmp"}) fs::create_directories(root / sub);
  Levels(root / "level");
  Scores(root / "scores");
  MapCfg(root / "mapcfg");
  Bitmaps(root / "bmp");
  return 0;
}
