// The generated art and sounds, read back from the files the generator writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "res/images.h"
#include "tools/artgen/art.h"
#include "tools/artgen/bmp.h"
#include "tests/common/scratch.h"

namespace fs = std::filesystem;
using artgen::Color;
using artgen::Image;
using artgen::Rect;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A sheet pixel counts as transparent when it equals this value exactly; one level off in a
// channel makes it an opaque pixel to the checks below.
constexpr Color kKey = 0x036D43;  // red 3, green 109, blue 67

// A file that cannot be opened comes back as an empty vector, not as an error, so callers have to
// look at the size.
Bytes Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian, as BMP and WAV store their numbers: bytes 22 56 (hex) give 0x5622, which is
// 22050. There is no bounds check; the caller must know that the bytes exist.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t U32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before its shift; as a promoted int, a value of 128 or
  // more would run into the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
// BMP width and height are signed, and a negative height means rows stored top-down, which
// ReadBmp24 tests for.
std::int32_t S32(const Bytes& b, std::size_t at) { return std::int32_t(U32(b, at)); }

struct BmpInfo {
  std::uint32_t fileSize, offBits, headerSize, planes, bits, compression, clrUsed;
  std::int32_t w, h;
};

BmpInfo ReadInfo(const Bytes& b) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header; the offsets read below lie
  // within them.
  EXPECT_GE(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // The values go by position into BmpInfo, in the order of its members, with w and h last
  // although they sit at offsets 18 and 22. A member added or moved there has to move here too.
  return {U32(b, 2), U32(b, 10), U32(b, 14), U16(b, 26), U16(b, 28), U32(b, 30), U32(b, 46), S32(b, 18), S32(b, 22)};
}

// A 24-bit bottom-up BMP as an image, top row first.
Image ReadBmp24(const Bytes& b) {
  BmpInfo i = ReadInfo(b);
  EXPECT_EQ(i.bits, 24u);
  EXPECT_GT(i.h, 0) << "rows must be bottom-up";
  // Rows are padded to a multiple of 4 bytes: a width of 250 takes 750 bytes and is stored as 752,
  // while 640 takes 1920 and needs no padding.
  std::size_t stride = (std::size_t(i.w) * 3 + 3) / 4 * 4;
  EXPECT_EQ(b.size(), i.offBits + stride * std::size_t(i.h));
  Image img(i.w, std::abs(i.h), 0);
  // After the failed size check above, an image of the stated size filled with 0 is returned, so
  // the loop does not read past the end.
  if (b.size() < i.offBits + stride * std::size_t(i.h)) return img;
  for (int y = 0; y < img.h; ++y) {
    // Turns the rows over: in a picture 400 high, row 0 of the image is stored row 399.
    std::size_t row = i.offBits + stride * std::size_t(img.h - 1 - y);
    for (int x = 0; x < img.w; ++x) {
      std::size_t p = row + 3 * std::size_t(x);
      // The file holds blue, green, red in that order.
      img.Set(x, y, artgen::Rgb(b[p + 2], b[p + 1], b[p]));
    }
  }
  return img;
}

// Weights in thousandths and whole-number division keep the result in 0 to 255, cut down, not
// rounded: the key colour gives 72518 / 1000 = 72.
int Luma(Color c) { return (299 * artgen::Red(c) + 587 * artgen::Green(c) + 114 * artgen::Blue(c)) / 1000; }

// The rectangle's right and bottom edges are exclusive and it must lie inside the image. A result
// of r.w * r.h means that nothing is drawn there.
int CountKey(const Image& img, Rect r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) n += img.At(x, y) == kKey;
  return n;
}

Image Crop(const Image& img, Rect r) {
  Image out(r.w, r.h, 0);
  artgen::Blit(out, 0, 0, img, r.x, r.y, r.w, r.h);
  return out;
}

// Compares by position in px, so both images must have the same size; the loop takes its length
// from a alone.
int Differing(const Image& a, const Image& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}

// Key-coloured pixels count like the others, and the mean is cut to a whole number. The image must
// not be empty, since the sum is divided by its pixel count.
int MeanLuma(const Image& img) {
  long sum = 0;
  for (Color c : img.px) sum += Luma(c);
  return int(sum / long(img.px.size()));
}

const char* const kSounds[] = {"blub1.wav", "blub2.wav",      "cork.wav", "cork1.wav", "harhar.wav",
                               "woohh.wav", "bayernpunk.wav", "gong.wav", "hey.wav"};

// Runs the real generator once into a scratch game directory.
class ArtFiles : public ::testing::Test {
 protected:
  // Called once, before the first test of the suite. The generator runs twice, into a and b, so
  // that EveryRunWritesTheSameBytes has two results to compare; the other tests read only a.
  static void SetUpTestSuite() {
    scratch.emplace("tessik_art");
    root = scratch->path;
    for (const char* d : {"a", "b"}) {
      // Only a and b are made here; the game directory below them is left to the generator.
      fs::create_directories(root / d);
      // The paths are quoted so that one with a space stays a single argument in the shell.
      std::string cmd = std::string("\"") + ARTGEN_EXE + "\" \"" + (root / d / "game").string() + "\" \"" +
                        (root / d / "images.cpp").string() + "\"";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    sheet = ReadBmp24(Slurp(root / "a/game/Stone2.bmp"));
  }
  static void TearDownTestSuite() { scratch.reset(); }

  // Held in an optional so that the directory object is built in SetUpTestSuite and destroyed in
  // TearDownTestSuite, not at program start and exit.
  static inline std::optional<testcommon::ScratchDir> scratch;
  static fs::path root;
  // Decoded once and shared by the tests, which only read it.
  static Image sheet;
};
fs::path ArtFiles::root;
Image ArtFiles::sheet;

// Rectangles in which no pixel may have the key colour: per layer thirty faces and the wall, then
// both strips and the ten digits.
std::vector<Rect> OpaquePictures() {
  std::vector<Rect> r;
  for (int layer = 0; layer < artgen::kLayers; ++layer) {
    for (int kind = 1; kind <= 31; ++kind)
      if (kind != 28) r.push_back(artgen::StoneRect(kind, layer));  // 28 lies on the wall
    r.push_back(artgen::WallRect(layer));
  }
  r.push_back(artgen::kStripLit);
  r.push_back(artgen::kStripDim);
  for (int d = 0; d < 10; ++d) r.push_back(artgen::DigitRect(d));
  return r;
}

TEST_F(ArtFiles, BmpHeadersAreThoseTheGameReads) {
  struct Case {
    const char* file;
    int w, h;
  } cases[] = {{"Stone2.bmp", 640, 400}, {"Back1.bmp", 640, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes b = Slurp(root / "a/game" / c.file);
    BmpInfo i = ReadInfo(b);
    EXPECT_EQ(i.fileSize, b.size());
    EXPECT_EQ(i.offBits, 54u);
    EXPECT_EQ(i.headerSize, 40u);
    EXPECT_EQ(i.w, c.w);
    EXPECT_EQ(i.h, c.h);
    EXPECT_EQ(i.planes, 1u);
    EXPECT_EQ(i.bits, 24u);
    EXPECT_EQ(i.compression, 0u);
    EXPECT_EQ(i.clrUsed, 0u);
  }

  // The embedded arrays are complete BMP files, headers included, so ReadInfo serves for them as
  // well.
  Bytes tile(kBitmap138, kBitmap138 + kBitmap138Size);
  BmpInfo t = ReadInfo(tile);
  EXPECT_EQ(t.w, 250);
  EXPECT_EQ(t.h, 250);
  EXPECT_EQ(t.bits, 8u);
  EXPECT_EQ(t.clrUsed, 0u) << "the full 256-entry table is implied";
  EXPECT_EQ(t.offBits, 14u + 40u + 1024u);
  EXPECT_EQ(tile.size(), 14u + 40u + 1024u + 252u * 250u);  // rows padded to 252 bytes
  EXPECT_EQ(t.fileSize, tile.size());

  Bytes icon(kIcon128, kIcon128 + kIcon128Size);
  BmpInfo ic = ReadInfo(icon);
  EXPECT_EQ(ic.w, 32);
  EXPECT_EQ(ic.h, 32);
  EXPECT_EQ(ic.bits, 32u);
  // At 4 bytes a pixel the rows need no padding, and no colour table comes between headers and
  // pixels.
  EXPECT_EQ(icon.size(), 54u + 32u * 32u * 4u);
}

TEST_F(ArtFiles, TheEmbeddedPicturesAreTheGeneratorsOwn) {
  artgen::Indexed t = artgen::MakeListTile();
  Bytes tile = artgen::EncodeBmp8(t.w, t.h, t.index, t.table);
  // Builds the tile anew and compares it with the compiled-in array, so a change to the drawing or
  // the encoder fails until the array is renewed. The form with four iterators also returns false
  // when the lengths differ.
  EXPECT_TRUE(std::equal(tile.begin(), tile.end(), kBitmap138, kBitmap138 + kBitmap138Size));
  EXPECT_EQ(tile.size(), kBitmap138Size);
}

TEST_F(ArtFiles, KeyMarksExactlyTheTransparentPixels) {
  // Row by row like sheet.px, so that one index serves both in the stray count below.
  std::vector<bool> covered(std::size_t(sheet.w) * sheet.h, false);
  auto cover = [&](Rect r) {
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) covered[std::size_t(y) * sheet.w + x] = true;
  };
  for (Rect r : OpaquePictures()) {
    EXPECT_EQ(CountKey(sheet, r), 0) << "opaque picture at " << r.x << "," << r.y;
    cover(r);
  }
  // kind 28 draws from the wall's spot, shifted by one pixel: solid as well
  for (int layer = 0; layer < artgen::kLayers; ++layer) {
    Rect r = artgen::StoneRect(28, layer);
    EXPECT_EQ(CountKey(sheet, r), 0) << "kind 28, layer " << layer;
    cover(r);
  }
  // These overlays mix drawn and key pixels, so they are marked as covered without a check for the
  // key.
  for (Rect r : {artgen::kMarker, artgen::kPathMark, artgen::kBottomShadow, artgen::kRightShadow}) cover(r);
  int stray = 0;
  for (std::size_t i = 0; i < covered.size(); ++i) stray += !covered[i] && sheet.px[i] != kKey;
  EXPECT_EQ(stray, 0) << "pixels outside every picture must be the key";
}

TEST_F(ArtFiles, PicturesSitWhereTheGameTakesThem) {
  // Literal positions, as the game's drawing code takes them.
  struct Case {
    const char* what;
    Rect r;
    bool opaque;
  } cases[] = {
      {"Lo kind 1", {42, 183, 32, 40}, true},      {"Mid kind 17", {42, 138, 32, 40}, true},
      {"Hi kind 31", {574, 48, 32, 40}, true},     {"Hi kind 15", {574, 3, 32, 40}, true},
      {"Lo kind 16", {4, 228, 32, 40}, true},      {"strip phase 1", {0, 272, 640, 15}, true},
      {"strip phase 0", {0, 314, 640, 15}, true},  {"digit 0", {0, 385, 16, 14}, true},
      {"digit 9", {144, 385, 16, 14}, true},       {"marker", {1, 289, 24, 23}, false},
      {"path mark", {37, 290, 17, 17}, false},     {"bottom shadow", {0, 378, 35, 3}, false},
      {"right shadow", {0, 332, 3, 41}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int keys = CountKey(sheet, c.r);
    if (c.opaque) {
      EXPECT_EQ(keys, 0);
    } else {
      // An overlay needs both see-through and drawn pixels: the 17 x 17 path mark passes with 1 to
      // 288 key pixels.
      EXPECT_GT(keys, 0);
      EXPECT_LT(keys, c.r.w * c.r.h);
    }
    // stones stand alone on the key: a shifted rectangle would show here
    if (c.r.w == 32) {
      // Looks at the ring one pixel outside the stone, so a stone added to the cases needs x and y
      // of at least 1 and a free row below it.
      for (int y = c.r.y; y < c.r.y + c.r.h; ++y) {
        EXPECT_EQ(sheet.At(c.r.x - 1, y), kKey);
        if (c.r.x + c.r.w < sheet.w) {
          EXPECT_EQ(sheet.At(c.r.x + c.r.w, y), kKey);
        }
      }
      for (int x = c.r.x; x < c.r.x + c.r.w; ++x) {
        EXPECT_EQ(sheet.At(x, c.r.y - 1), kKey);
        EXPECT_EQ(sheet.At(x, c.r.y + c.r.h), kKey);
      }
    }
  }
  // the ten digits are ten different pictures, side by side
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b)
      EXPECT_GT(Differing(Crop(sheet, {16 * a, 385, 16, 14}), Crop(sheet, {16 * b, 385, 16, 14})), 4) << a << " " << b;
}

// The stone kinds with a face of their own; kind 28's slot holds the wall.
std::vector<int> FaceKinds() {
  std::vector<int> k;
  for (int kind = 1; kind <= 31; ++kind)
    if (kind != 28) k.push_back(kind);
  return k;
}

// Pixels where two equal-sized pictures differ by more than 60 levels in some channel.
int StronglyDiffering(const Image& a, const Image& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) {
    Color p = a.px[i], q = b.px[i];
    // The largest of the three channel differences decides: 200 against 139 in red alone is 61 and
    // counts, 200 against 140 does not.
    int d = std::max({std::abs(artgen::Red(p) - artgen::Red(q)), std::abs(artgen::Green(p) - artgen::Green(q)),
                      std::abs(artgen::Blue(p) - artgen::Blue(q))});
    n += d > 60;
  }
  return n;
}

TEST_F(ArtFiles, EveryTwoFacesOfALayerDifferStrongly) {
  // A few differing pixels were enough for the test but not for the eye: the
  // thin numerals 3 and 5, 6 and 8, 8 and 9 were confused. Forty strong ones
  // is a blob or stroke of its own.
  for (int layer = 0; layer < artgen::kLayers; ++layer) {
    // Starts above the 1280 pixels a face has, so the first pair replaces it; it only feeds the
    // printed line.
    int least = 1 << 30;
    for (int a : FaceKinds())
      for (int b : FaceKinds()) {
        // Takes each pair once and leaves out a face against itself: 30 faces make 435 pairs.
        if (b <= a) continue;
        int diff = StronglyDiffering(Crop(sheet, artgen::StoneRect(a, layer)), Crop(sheet, artgen::StoneRect(b, layer)));
        least = std::min(least, diff);
        EXPECT_GE(diff, 40) << "kinds " << a << " and " << b << " on layer " << layer;
      }
    std::printf("layer %d: two faces differ strongly in %d pixels at least\n", layer, least);
  }
}

TEST_F(ArtFiles, LayersReadAsHeights) {
  // Mean lightness of all faces of a layer, every pixel of the 32 x 40 pictures,
  // symbols included, as Rec. 601 luma and as the plain mean of the channels.
  struct Lightness {
    const char* name;
    double (*of)(Color);
  } measures[] = {
      {"luma", [](Color c) { return 0.299 * artgen::Red(c) + 0.587 * artgen::Green(c) + 0.114 * artgen::Blue(c); }},
      {"channel mean", [](Color c) { return (artgen::Red(c) + artgen::Green(c) + artgen::Blue(c)) / 3.0; }},
  };
  for (const Lightness& m : measures) {
    SCOPED_TRACE(m.name);
    double mean[artgen::kLayers] = {};
    for (int layer = 0; layer < artgen::kLayers; ++layer) {
      double sum = 0;
      int n = 0;
      for (int kind : FaceKinds())
        for (Color c : Crop(sheet, artgen::StoneRect(kind, layer)).px) sum += m.of(c), ++n;
      // The mean runs over 30 faces of 1280 pixels, 38400 in all, and is not cut to whole numbers
      // as MeanLuma's is.
      mean[layer] = sum / n;
    }
    std::printf("%s: Lo %.1f, Mid %.1f, Hi %.1f\n", m.name, mean[0], mean[1], mean[2]);
    EXPECT_GE(mean[1] - mean[0], 30.0) << "Mid over Lo";
    EXPECT_GE(mean[2] - mean[1], 30.0) << "Hi over Mid";
  }
  // the same kind on each layer, one above the other: lighter each time
  for (int kind : FaceKinds()) {
    Image lo = Crop(sheet, artgen::StoneRect(kind, 0)), mid = Crop(sheet, artgen::StoneRect(kind, 1)),
          hi = Crop(sheet, artgen::StoneRect(kind, 2));
    // MeanLuma cuts fractions off, so the layers must differ in the whole number: 150.2 and 150.9
    // would both be 150 and fail.
    EXPECT_LT(MeanLuma(lo), MeanLuma(mid)) << kind;
    EXPECT_LT(MeanLuma(mid), MeanLuma(hi)) << kind;
  }
  // walls are no ivory stones: darker than any stone of their layer
  for (int layer = 0; layer < artgen::kLayers; ++layer) {
    int wall = MeanLuma(Crop(sheet, artgen::WallRect(layer)));
    // With a wall at 100, a stone needs a mean of at least 131.
    for (int kind = 1; kind <= 27; ++kind) EXPECT_LT(wall + 30, MeanLuma(Crop(sheet, artgen::StoneRect(kind, layer))));
  }
}

TEST_F(ArtFiles, OverlaysAreBrightShadowsDark) {
  // Darkest and brightest luma of the drawn pixels. The key is skipped because its own luma of 72
  // would push a shadow's maximum over the limit of 40. If nothing is drawn, lo stays 255 and hi
  // 0.
  auto extremes = [&](Rect r, int& lo, int& hi) {
    lo = 255, hi = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (sheet.At(x, y) != kKey) {
          lo = std::min(lo, Luma(sheet.At(x, y)));
          hi = std::max(hi, Luma(sheet.At(x, y)));
        }
  };
  int lo, hi;
  for (Rect r : {artgen::kMarker, artgen::kPathMark}) {
    extremes(r, lo, hi);
    EXPECT_GT(hi, 180) << "a bright body";
    EXPECT_LT(lo, 60) << "a dark rim that shows on ivory";
  }
  for (Rect r : {artgen::kBottomShadow, artgen::kRightShadow}) {
    extremes(r, lo, hi);
    EXPECT_LT(hi, 40);
  }
  // the shadow falls down-right: none right under the stone's left edge or beside its top
  EXPECT_EQ(CountKey(sheet, {0, 378, 3, 3}), 9);
  EXPECT_EQ(CountKey(sheet, {0, 332, 3, 3}), 9);
  // the strip blinks: lit and dim differ, and lit is the brighter
  Image lit = Crop(sheet, artgen::kStripLit), dim = Crop(sheet, artgen::kStripDim);
  EXPECT_GT(Differing(lit, dim), 100);
  EXPECT_GT(MeanLuma(lit), MeanLuma(dim));
}

TEST_F(ArtFiles, BackgroundFramesTheBoardAndLabelsTheCounters) {
  Image back = ReadBmp24(Slurp(root / "a/game/Back1.bmp"));
  ASSERT_EQ(back.w, 640);
  // calm and dark behind the stones, shadows included
  EXPECT_LT(MeanLuma(Crop(back, {64, 70, 515, 243})), 70);
  // the start button is not the menu bar beside it
  EXPECT_GT(std::abs(MeanLuma(Crop(back, {0, 0, 21, 9})) - MeanLuma(Crop(back, {21, 0, 100, 9}))), 10);
  // each counter has its label just left of its digits, inside the band
  for (const artgen::Counter& c : artgen::kCounters) {
    SCOPED_TRACE(c.label);
    int bright = 0;
    // Searches the 46 columns from c.x - 48 to c.x - 3, over 15 rows.
    for (int y = 384; y <= 398; ++y)
      for (int x = c.x - 48; x < c.x - 2; ++x) bright += Luma(back.At(x, y)) > 120;
    EXPECT_GT(bright, 20);
  }
}

TEST_F(ArtFiles, ListTileIsLightEnoughForBlackText) {
  Bytes tile(kBitmap138, kBitmap138 + kBitmap138Size);
  // Pixel indices begin at 1078, after 54 header bytes and the 1024-byte table. The two padding
  // bytes of each row are taken in too, so the entry they name must be light as well.
  std::set<int> used(tile.begin() + 1078, tile.end());
  for (int i : used) {
    // Table entries are 4 bytes, blue first, from offset 54: entry 5 starts at 74.
    const std::uint8_t* q = &tile[54 + 4 * std::size_t(i)];
    EXPECT_GT(Luma(artgen::Rgb(q[2], q[1], q[0])), 170) << "entry " << i;
  }
  EXPECT_GT(used.size(), 3u) << "a pattern, not a flat fill";
}

TEST_F(ArtFiles, WavesArePcmMonoAndAudible) {
  std::vector<Bytes> all;
  for (const char* name : kSounds) {
    SCOPED_TRACE(name);
    Bytes b = Slurp(root / "a/game/Sounds" / name);
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(U16(b, 20), 1u);  // PCM
    EXPECT_EQ(U16(b, 22), 1u);  // mono
    EXPECT_EQ(U32(b, 24), 22050u);
    // Bytes per second: 22050 samples of 2 bytes.
    EXPECT_EQ(U32(b, 28), 44100u);
    EXPECT_EQ(U16(b, 32), 2u);
    EXPECT_EQ(U16(b, 34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    std::uint32_t n = U32(b, 40);
    // The samples must fill the rest of the file, with no further chunk after them.
    ASSERT_EQ(n + 44, b.size());
    // n / 2 is the number of samples: 22050 bytes are 11025 samples, or half a second.
    double seconds = n / 2 / 22050.0;
    EXPECT_GE(seconds, 0.1);
    EXPECT_LE(seconds, 2.0);
    int peak = 0;
    double energy = 0;
    for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
      // The cast brings back the sign: 0xFFFF becomes -1. As s is an int, abs also holds for
      // -32768.
      int s = std::int16_t(U16(b, i));
      peak = std::max(peak, std::abs(s));
      energy += double(s) * s;
    }
    EXPECT_LT(peak, 32000) << "headroom below clipping";
    EXPECT_GT(peak, 8000);
    // Compares the mean square with 300 squared, which asks for an RMS above 300 without a square
    // root.
    EXPECT_GT(energy / (n / 2), 300.0 * 300.0) << "not near silence";
    // Moves b away, so it has to stay the last use of b in the loop.
    all.push_back(std::move(b));
  }
  // Catches two names that were given the same sound. Index a fits kSounds because the files were
  // added in that order and a failed ASSERT leaves the test.
  for (std::size_t a = 0; a < all.size(); ++a)
    for (std::size_t b = a + 1; b < all.size(); ++b) EXPECT_NE(all[a], all[b]) << kSounds[a] << " " << kSounds[b];
}

TEST_F(ArtFiles, EveryRunWritesTheSameBytes) {
  std::vector<std::string> files = {"game/Stone2.bmp", "game/Back1.bmp", "images.cpp"};
  for (const char* s : kSounds) files.push_back(std::string("game/Sounds/") + s);
  for (const std::string& f : files) {
    Bytes a = Slurp(root / "a" / f);
    // Two missing files would compare equal, so emptiness is tested first.
    EXPECT_FALSE(a.empty()) << f;
    // The two runs had different output paths, so a path written into a file would show here, as
    // would a time or an unseeded random number.
    EXPECT_EQ(a, Slurp(root / "b" / f)) << f;
  }
}

}  // namespace
