// Renders one board picture the way the main window paints it and writes the
// 640 x 400 window as a PNG. Run it in a directory with Back1.bmp and Stone2.bmp.
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/compose.h"
#include "rules/board.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tessik_snapshot LEVEL OUT.png [--seed N] [--select X,Y] [--path X,Y,...]\n"
               "       [--strip PHASE | --counters TIME,SCORE,BEST,LEVELS]\n");
  // Exit code 2 marks a bad command line; failures further on return 1.
  return 2;
}

// Parses a comma-separated list: "3,4" gives {3, 4}, and so does "3,4,". Anything malformed, such
// as "3;4", gives an empty list, which the callers take as a rejected argument.
std::vector<int> Numbers(const char* text) {
  std::vector<int> v;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    v.push_back(int(std::strtol(p, &end, 10)));
    // No digits were read. Without this check an empty field, as in "3,,4", would count as a 0.
    if (end == p) return {};
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return {};
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* level = argv[1];
  const char* out = argv[2];
  unsigned seed = 1;
  std::vector<int> select, path, counters;
  // Stands for "no --strip given", so passing this very value has the same effect as leaving the
  // option out.
  int strip = -1000;
  // The branches with empty bodies do their work in the condition: it stores the numbers, then
  // checks how many there are. A wrong count falls through to Usage, as "--select 3" does.
  for (int i = 3; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* arg = argv[++i];
    if (opt == "--seed")
      seed = unsigned(std::strtoul(arg, nullptr, 10));
    else if (opt == "--select" && (select = Numbers(arg)).size() == 2) {
    } else if (opt == "--path" && !(path = Numbers(arg)).empty() && path.size() % 2 == 0 &&
               path.size() <= 2 * CBoard::kPathCap) {
    } else if (opt == "--strip")
      strip = std::atoi(arg);
    else if (opt == "--counters" && (counters = Numbers(arg)).size() == 4) {
    } else
      return Usage();
  }

  CBoard board;
  std::srand(seed);  // after construction, which seeds from the clock
  board.LoadBitmaps();
  if (board.m_bmStones.IsEmpty()) std::fprintf(stderr, "warning: no Stone2.bmp here\n");
  // Loading a level ignores a missing file, so look for it first.
  if (std::FILE* f = std::fopen(level, "r")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "cannot read %s\n", level);
    return 1;
  }
  board.LoadLevelFile(level);
  board.DealCurrentLevel();
  board.m_nTime = board.m_nLevelTime;

  // A square with no stone on any layer gets kind 0.
  if (!select.empty()) {
    const int x = select[0], y = select[1];
    const int top = board.TopLayer(x, y);
    board.m_ptSel = board.m_ptMark = CPoint{x, y};
    board.m_nSelKind = top < 0 ? 0 : int(board.GetCell(x, y, top));
  }
  // Parsing let through only an even count of at most 2 * kPathCap numbers, so at most kPathCap
  // points are pushed.
  for (std::size_t i = 0; i + 1 < path.size(); i += 2) board.PushPath(path[i], path[i + 1]);
  // Comes after the deal so that the given time replaces the full level time set above.
  if (counters.size() == 4) {
    board.m_nTime = counters[0];
    board.m_nScore = counters[1];
    board.m_nBest = counters[2];
    board.m_nLevelCount = counters[3];
  }

  CBitmap surface;
  const StatusBand band = strip != -1000 ? StatusBand{true, strip} : StatusBand{false, 0};
  if (!ComposeWindowBitmap(board, band, surface)) return 1;

  // Format_RGB32 wants the top byte of each pixel to be 0xFF, hence the OR below.
  QImage img(geo::kWindowW, geo::kWindowH, QImage::Format_RGB32);
  for (int y = 0; y < geo::kWindowH; ++y)
    for (int x = 0; x < geo::kWindowW; ++x) img.setPixel(x, y, 0xFF000000u | surface.RawPixel(x, y));
  if (!img.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", out);
    return 1;
  }
  return 0;
}
