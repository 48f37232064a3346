/*
 * Turns an uncompressed DIB held in memory into the pixels of a CBitmap. Begin checks the header,
 * creates the bitmap and stores the row size, colour table and channel masks; Decode then relies
 * on these to fill rows in file order, over one call or several. CreateDIBitmap runs both over a
 * complete image. The two Read functions at the end keep no state and take header fields and
 * colours straight from the bytes, without Begin's checks.
 */
#include "platform/raster/dib.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

using dib::Channel;

}  // namespace

// Header, masks and colour table are read within the first head bytes, while the rows are only
// measured against len, so the rows need not be there yet. The bitmap's old content is dropped
// before the first check, so a refused header does not leave the old picture in place.
bool CDibDecoder::Begin(CBitmap& bm, const BYTE* info, std::size_t head, std::size_t len,
                        std::size_t bitsOffset, bool packed, int asideFrom) {
  bm.DeleteObject();
  m_bm = nullptr;
  if (!info || head < 40 || head > len) return false;

  const std::uint32_t headerSize = Le32(info);
  const std::int64_t width = std::int32_t(Le32(info + 4));
  const std::int64_t rawHeight = std::int32_t(Le32(info + 8));
  const int bits = int(Le16(info + 14));
  const std::uint32_t compression = Le32(info + 16);
  const std::uint32_t clrUsed = Le32(info + 32);

  if (headerSize < 40 || headerSize > head || headerSize > kMaxDibHeader) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    return false;

  const bool topDown = rawHeight < 0;
  // Worked out in 64 bits, since negating the lowest 32-bit height would overflow an int.
  const std::int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) return false;
  if (std::size_t(width) * std::size_t(height) > kMaxDibPixels) return false;

  // Colour table (indexed formats) or channel masks (packed formats).
  std::size_t tableOffset = headerSize;
  std::uint32_t rMask = 0, gMask = 0, bMask = 0;
  if (compression == BI_BITFIELDS) {
    if (head < 52) return false;
    // The masks sit at byte 40 either way: right behind a 40-byte header, or inside a longer one.
    rMask = Le32(info + 40);
    gMask = Le32(info + 44);
    bMask = Le32(info + 48);
    if (headerSize == 40) tableOffset += 12;
  } else if (bits == 16) {
    rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
  } else if (bits == 32) {
    rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF;
  }

  std::fill(std::begin(m_table), std::end(m_table), 0u);
  m_tableEntries = 0;
  if (bits <= 8) {
    const std::size_t full = std::size_t(1) << bits;
    // A count of zero, or one too large for the depth, means the full table: at 8 bits, both 0 and
    // 300 give 256 entries.
    m_tableEntries = (clrUsed && clrUsed < full) ? clrUsed : full;
    if (tableOffset > head || (head - tableOffset) / 4 < m_tableEntries) return false;
    for (std::size_t i = 0; i < m_tableEntries; ++i) {
      const BYTE* q = info + tableOffset + 4 * i;
      m_table[i] = (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
    }
  }

  // Every row padded to 4 bytes; the last one need not carry its padding.
  m_rowBytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
  // For example, 5 pixels at 24 bits take 15 bytes and a stride of 16; three such rows need 2 * 16
  // + 15 = 47 bytes.
  m_stride = (m_rowBytes + 3) & ~std::size_t(3);
  if (bitsOffset > len) return false;
  const std::size_t avail = len - bitsOffset;
  if ((std::size_t(height) - 1) * m_stride + m_rowBytes > avail) return false;

  // In the screen's format, as a picture for drawing is: copies to the window are then plain.
  m_packed = packed && bits == 24;
  // Rows kept aside take the file's bytes as they are, so only a 24-bit picture keeps any.
  if (!(m_packed ? bm.CreatePackedForOverwrite(int(width), int(height))
                 : bm.CreateScreenForOverwrite(int(width), int(height), bits == 24 ? asideFrom : CBitmap::kNoRowsAside)))
    return false;
  // Set only once everything has succeeded: after a failed Begin it stays null and Decode does
  // nothing.
  m_bm = &bm;
  m_bits = bits;
  m_topDown = topDown;
  m_row = 0;
  m_r = Channel(rMask), m_g = Channel(gMask), m_b = Channel(bMask);
  return true;
}

// Rows must point at the next undecoded row, not at the start of the image, with the rows m_stride
// bytes apart. A count beyond the last row is cut down.
void CDibDecoder::Decode(const BYTE* rows, int n) {
  if (!m_bm || n <= 0) return;
  // A packed picture takes the file's bytes as they are; a look at its pixels would unpack it.
  const int w = m_bm->Width(), h = m_bm->Height();
  // Rows from aside on keep their 24-bit bytes and are not written through px; without such rows
  // the limit is the full height.
  const int aside = m_bm->RowsAreAside() ? m_bm->RowsAsideFrom() : h;
  std::uint32_t* px = m_packed ? nullptr : m_bm->PixelsAbove(aside);
  const int bits = m_bits;
  const Channel &r = m_r, &g = m_g, &b = m_b;
  const int end = std::min(h, m_row + n);
  for (int row = m_row; row < end; ++row) {
    const BYTE* src = rows + std::size_t(row - m_row) * m_stride;
    // A bottom-up file starts with the lowest row: at height 3, file row 0 lands in y = 2.
    const int y = m_topDown ? row : h - 1 - row;
    std::uint32_t* dst = px ? px + std::size_t(y) * std::size_t(w) : nullptr;
    // The formats the game's pictures come in, read during start-up, have loops of their own.
    if (bits == 24) {
      if (m_packed)
        std::memcpy(m_bm->PackedRow(y), src, 3 * std::size_t(w));
      else if (y >= aside)
        std::memcpy(m_bm->AsideRowForOverwrite(y), src, 3 * std::size_t(w));
      else
        ExpandPacked(src, dst, w, 0xFF000000u);
      continue;
    }
    if (bits == 8) {
      for (int x = 0; x < w; ++x)
        dst[x] = (src[x] < m_tableEntries ? m_table[src[x]] : 0) | 0xFF000000u;
      continue;
    }
    for (int x = 0; x < w; ++x) {
      std::uint32_t v;
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = std::size_t(x) * bits;
          // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          const unsigned idx = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          v = idx < m_tableEntries ? m_table[idx] : 0;  // an index past the table shows black
          break;
        }
        case 16: {
          const std::uint32_t p = Le16(src + 2 * x);
          v = (r.Get(p) << 16) | (g.Get(p) << 8) | b.Get(p);
          break;
        }
        case 24: {
          const BYTE* q = src + 3 * x;
          v = (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
          break;
        }
        default: {
          const std::uint32_t p = Le32(src + 4 * x);
          v = (r.Get(p) << 16) | (g.Get(p) << 8) | b.Get(p);
          break;
        }
      }
      dst[x] = v | 0xFF000000u;
    }
  }
  // The next call carries on from here.
  m_row = end;
}

// The whole image is in memory, so len serves as both limits; Begin has checked bitsOffset before
// it is added to info.
bool CreateDIBitmap(CBitmap& bm, const BYTE* info, std::size_t len, std::size_t bitsOffset, bool packed,
                    int asideFrom) {
  CDibDecoder d;
  if (!d.Begin(bm, info, len, len, bitsOffset, packed, asideFrom)) return false;
  d.Decode(info + bitsOffset, d.RowsLeft());
  return true;
}

// Needs at least 36 readable bytes and assumes a 40-byte header. An 8-bit image with a zero colour
// count gives 256 colours and an offset of 40 + 1024 = 1064.
DibLayout ReadDibLayout(const BYTE* info) {
  DibLayout d;
  d.bitCount = int(Le16(info + 14));
  d.compression = Le32(info + 16);
  d.clrUsed = Le32(info + 32);
  // The depth is unchecked here, and a shift by 64 or more would be undefined.
  d.colors = d.clrUsed ? d.clrUsed : (d.bitCount < 64 ? std::uint64_t(1) << d.bitCount : ~std::uint64_t(0));
  if (d.bitCount <= 8)
    d.bitsOffset = 40 + 4 * d.colors;
  else
    d.bitsOffset = 40 + 4 * std::uint64_t(d.clrUsed) + (d.compression == BI_BITFIELDS ? 12 : 0);
  return d;
}

int ReadDibColors(const BYTE* info, std::size_t len, std::uint64_t n, PALETTEENTRY* out) {
  int read = 0;
  // Stops at the last whole entry: with len 50, two colours are read. The caller's array needs
  // room for n entries, or 256 if n is larger.
  for (std::uint64_t i = 0; i < n && i < 256 && 40 + 4 * i + 4 <= len; ++i, ++read) {
    const BYTE* q = info + 40 + 4 * i;
    // The file stores blue first, PALETTEENTRY red first.
    out[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
  }
  return read;
}
