// Device-independent bitmaps (the in-memory form of a BMP file after its
// 14-byte file header) decoded into colour bitmaps.
#pragma once
#include <cstddef>
#include <bit>
#include <cstdint>

#include "platform/raster/raster.h"

// Little-endian fields of BMP headers.
inline std::uint32_t Le16(const BYTE* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
inline std::uint32_t Le32(const BYTE* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;

// Decodes the DIB whose info header starts at info[0] and whose pixel rows start
// at info[bitsOffset]; len is the number of bytes actually present from info.
// Handles 1/4/8/16/24/32 bits per pixel, BI_RGB and (16/32 bits) BI_BITFIELDS,
// bottom-up and top-down rows padded to 4 bytes. The colour table follows the
// info header (biSize bytes, at least 40), after the three masks of a 40-byte
// BI_BITFIELDS header.
// A header, colour table or row set that runs past len is refused: bm is left
// empty and the result is false. So are unsupported formats and pictures of
// more than kMaxDibSide pixels a side or kMaxDibPixels in all, and headers
// of more than kMaxDibHeader bytes.
// With packed, a 24-bit picture keeps its three bytes a pixel (PixelFormat::Packed):
// for a picture that is only copied from. Otherwise a 24-bit picture keeps its
// rows from asideFrom on aside (CBitmap::RowsAsideFrom), in the file's bytes.
bool CreateDIBitmap(CBitmap& bm, const BYTE* info, std::size_t len, std::size_t bitsOffset,
                    bool packed = false, int asideFrom = CBitmap::kNoRowsAside);

namespace dib {
// One colour channel of a packed pixel, scaled to 0..255 whatever the mask width.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;

  Channel() = default;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  std::uint32_t Get(std::uint32_t px) const {
    if (!max) return 0;
    std::uint64_t v = (px & mask) >> shift;
    return std::uint32_t((v * 255 + max / 2) / max);
  }
};

}  // namespace dib

// The same decoding with the rows coming a few at a time, as a file is read in
// pieces into one small buffer: a picture is not first copied whole into fresh
// memory. Begin needs the header and colour table only.
class CDibDecoder {
 public:
  // As CreateDIBitmap, where len is the DIB's whole size and only its first
  // head bytes are at info: every field and table must lie within them. On
  // success bm has its size, and the rows are to come.
  bool Begin(CBitmap& bm, const BYTE* info, std::size_t head, std::size_t len, std::size_t bitsOffset,
             bool packed = false, int asideFrom = CBitmap::kNoRowsAside);
  // Bytes from one row's start to the next's; the picture's last row needs RowBytes only.
  std::size_t Stride() const { return m_stride; }
  std::size_t RowBytes() const { return m_rowBytes; }
  int RowsLeft() const { return m_bm ? m_bm->Height() - m_row : 0; }
  // The next n rows, in file order, from rows (Stride() apart).
  void Decode(const BYTE* rows, int n);

 private:
  CBitmap* m_bm = nullptr;
  int m_bits = 0;
  bool m_topDown = false;
  bool m_packed = false;
  int m_row = 0;
  std::size_t m_rowBytes = 0, m_stride = 0;
  std::uint32_t m_table[256] = {};
  std::size_t m_tableEntries = 0;
  dib::Channel m_r, m_g, m_b;
};

// The fields of a 40-byte info header and where they put the pixel rows: after
// the colour table (2 to the bit count entries when biClrUsed is 0, for 8 bits
// or fewer) and the three masks of BI_BITFIELDS. A file's own pixel offset is
// never trusted. Counts are 64-bit so that absurd ones cannot wrap.
struct DibLayout {
  int bitCount = 0;
  DWORD compression = 0;
  DWORD clrUsed = 0;
  std::uint64_t colors = 0;  // biClrUsed, else 2 to the bit count
  std::uint64_t bitsOffset = 0;
};
// info holds at least 40 bytes.
DibLayout ReadDibLayout(const BYTE* info);
// Colour-table entries 0 to n - 1 (n at most 256) as palette entries, as far as
// they lie within len bytes from info; returns how many were read.
int ReadDibColors(const BYTE* info, std::size_t len, std::uint64_t n, PALETTEENTRY* out);

constexpr int kMaxDibSide = 16384;
// The largest info header taken (the largest any format defines is 124 bytes),
// so that the headers and colour table of any picture taken lie in its first
// few kilobytes and a reader never needs more of a file than its rows.
constexpr std::size_t kMaxDibHeader = 1024;
constexpr std::size_t kMaxDibPixels = std::size_t(1) << 26;
