// Built-in pictures become the same images whichever decoder reads them.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ui_internal.h"
#include "res/images.h"
#include "tests/common/bmp.h"

namespace {

// Decodes the same BMP bytes once with Qt's BMP reader and once with ImageOfResource, and requires
// equal images. QtReads gives the reference, GameReads wraps the bytes in a resource record, and
// ExpectSameImage compares the two for built-in pictures and for generated files of several depths
// and row orders.
QImage QtReads(const std::vector<std::uint8_t>& file) {
  QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
  QBuffer buf(&bytes);
  QImageReader reader(&buf, "BMP");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QImage GameReads(const std::vector<std::uint8_t>& file) {
  const CImageResource res{0, file.data(), file.size()};
  return ImageOfResource(&res);
}

void ExpectSameImage(const std::vector<std::uint8_t>& file, const char* what) {
  const QImage want = QtReads(file), got = GameReads(file);
  // Two null images would compare equal, so the reference must have been read.
  ASSERT_FALSE(want.isNull()) << what;
  EXPECT_EQ(got.format(), want.format()) << what;
  EXPECT_EQ(got.size(), want.size()) << what;
  EXPECT_TRUE(got == want) << what;
}

TEST(ImageOfResource, BuiltInPicturesAsQtReadsThem) {
  ExpectSameImage(std::vector<std::uint8_t>(kIcon128, kIcon128 + kIcon128Size), "icon");
  ExpectSameImage(std::vector<std::uint8_t>(kBitmap138, kBitmap138 + kBitmap138Size), "backdrop");
}

TEST(ImageOfResource, TrueColourShapesAsQtReadsThem) {
  using namespace dibtest;
  // Varies along both axes, so swapped channels or flipped rows show: (1,0) gives 0x250500 and
  // (0,1) gives 0x0B0009.
  auto colour = [](int x, int y) { return std::uint32_t((x * 37 + y * 11) & 255) << 16 | std::uint32_t(x * 5) << 8 | std::uint32_t(y * 9 & 255); };
  struct Case {
    DibShape shape;
    const char* what;
  };
  const Case cases[] = {
      {{.width = 7, .height = 3, .bits = 24}, "24-bit, rows padded"},
      {{.width = 5, .height = 4, .bits = 24, .topDown = true}, "24-bit, top down"},
      {{.width = 6, .height = 2, .bits = 32}, "32-bit"},
      {{.width = 3, .height = 3, .bits = 32, .topDown = true}, "32-bit, top down"},
      {{.width = 4, .height = 4, .bits = 8, .table = std::vector<std::uint32_t>(256, 0x123456)}, "8-bit"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> dib = MakeDib(c.shape, [&](int x, int y) {
      // For 8 bits the value is a palette index, at most 3 + 3 = 6. For 32 bits the top byte is
      // filled with 0xAB, to show that both readers treat it alike.
      return c.shape.bits == 8 ? std::uint32_t(x + y) : colour(x, y) | (c.shape.bits == 32 ? 0xAB000000u : 0);
    });
    ExpectSameImage(MakeBmpFile(dib, std::uint32_t(14 + DibHeader(c.shape).size())), c.what);
  }
  // Rows that the file header places elsewhere than the info header does are
  // left to Qt's reader, which follows the file header.
  const DibShape odd{.width = 2, .height = 2, .bits = 24};
  std::vector<std::uint8_t> dib = MakeDib(odd, colour);
  // Four filler bytes after the 40-byte info header move the rows to 44, so the file header gives
  // 14 + 44 = 58.
  dib.insert(dib.begin() + 40, 4, 0x77);
  ExpectSameImage(MakeBmpFile(dib, 14 + 44), "rows after a gap");
}

}  // namespace
