#include "platform/raster/dib.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

namespace {

using dib::Channel;

// Pixels of a 24-bit row, src to dst, from x on while 16 bytes can be read
// from the pixel's first byte; returns where it stopped. One byte shuffle makes
// four pixels, on processors that have it (every x86-64 of the last fifteen years).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("ssse3"))) int Expand24Ssse3(const std::uint8_t* src, std::uint32_t* dst, int x, int w) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  for (; x + 5 < w; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * std::size_t(x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_shuffle_epi8(in, spread), opaque));
  }
  return x;
}

int Expand24Wide(const std::uint8_t* src, std::uint32_t* dst, int w) {
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  return ssse3 ? Expand24Ssse3(src, dst, 0, w) : 0;
}
#else
int Expand24Wide(const std::uint8_t*, std::uint32_t*, int) { return 0; }
#endif

}  // namespace

bool CDibDecoder::Begin(CBitmap& bm, const BYTE* info, std::size_t head, std::size_t len,
                        std::size_t bitsOffset) {
  bm.DeleteObject();
  m_bm = nullptr;
  if (!info || head < 40 || head > len) return false;

  const std::uint32_t headerSize = Le32(info);
  const std::int64_t width = std::int32_t(Le32(info + 4));
  const std::int64_t rawHeight = std::int32_t(Le32(info + 8));
  const int bits = int(Le16(info + 14));
  const std::uint32_t compression = Le32(info + 16);
  const std::uint32_t clrUsed = Le32(info + 32);

  if (headerSize < 40 || headerSize > head) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    return false;

  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) return false;
  if (std::size_t(width) * std::size_t(height) > kMaxDibPixels) return false;

  // Colour table (indexed formats) or channel masks (packed formats).
  std::size_t tableOffset = headerSize;
  std::uint32_t rMask = 0, gMask = 0, bMask = 0;
  if (compression == BI_BITFIELDS) {
    if (head < 52) return false;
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
    m_tableEntries = (clrUsed && clrUsed < full) ? clrUsed : full;
    if (tableOffset > head || (head - tableOffset) / 4 < m_tableEntries) return false;
    for (std::size_t i = 0; i < m_tableEntries; ++i) {
      const BYTE* q = info + tableOffset + 4 * i;
      m_table[i] = (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
    }
  }

  // Every row padded to 4 bytes; the last one need not carry its padding.
  m_rowBytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
  m_stride = (m_rowBytes + 3) & ~std::size_t(3);
  if (bitsOffset > len) return false;
  const std::size_t avail = len - bitsOffset;
  if ((std::size_t(height) - 1) * m_stride + m_rowBytes > avail) return false;

  // In the screen's format, as a picture for drawing is: copies to the window are then plain.
  if (!bm.CreateScreenForOverwrite(int(width), int(height))) return false;
  m_bm = &bm;
  m_bits = bits;
  m_topDown = topDown;
  m_row = 0;
  m_r = Channel(rMask), m_g = Channel(gMask), m_b = Channel(bMask);
  return true;
}

void CDibDecoder::Decode(const BYTE* rows, int n) {
  if (!m_bm || n <= 0) return;
  auto& px = m_bm->Pixels();
  const int w = m_bm->Width(), h = m_bm->Height();
  const int bits = m_bits;
  const Channel &r = m_r, &g = m_g, &b = m_b;
  const int end = std::min(h, m_row + n);
  for (int row = m_row; row < end; ++row) {
    const BYTE* src = rows + std::size_t(row - m_row) * m_stride;
    const int y = m_topDown ? row : h - 1 - row;
    std::uint32_t* dst = px.data() + std::size_t(y) * std::size_t(w);
    // The formats the game's pictures come in, read during start-up, have loops of their own.
    if (bits == 24) {
      int x = Expand24Wide(src, dst, w);
      src += 3 * std::size_t(x);
      // Four pixels from three words while a whole fifth pixel follows them
      // (so no read passes the row's data), then one word a pixel, the fourth
      // byte belonging to the next pixel; the last pixel of a row may end the
      // data, so it is read byte by byte.
      for (; x + 4 < w; x += 4, src += 12) {
        std::uint32_t a, b, c;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + 4, 4);
        std::memcpy(&c, src + 8, 4);
        dst[x] = a | 0xFF000000u;
        dst[x + 1] = (a >> 24) | (b << 8) | 0xFF000000u;
        dst[x + 2] = (b >> 16) | (c << 16) | 0xFF000000u;
        dst[x + 3] = (c >> 8) | 0xFF000000u;
      }
      for (; x + 1 < w; ++x, src += 3) {
        std::uint32_t v;
        std::memcpy(&v, src, 4);
        dst[x] = v | 0xFF000000u;
      }
      for (; x < w; ++x, src += 3)
        dst[x] = 0xFF000000u | (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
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
  m_row = end;
}

bool CreateDIBitmap(CBitmap& bm, const BYTE* info, std::size_t len, std::size_t bitsOffset) {
  CDibDecoder d;
  if (!d.Begin(bm, info, len, len, bitsOffset)) return false;
  d.Decode(info + bitsOffset, d.RowsLeft());
  return true;
}

DibLayout ReadDibLayout(const BYTE* info) {
  DibLayout d;
  d.bitCount = int(Le16(info + 14));
  d.compression = Le32(info + 16);
  d.clrUsed = Le32(info + 32);
  d.colors = d.clrUsed ? d.clrUsed : (d.bitCount < 64 ? std::uint64_t(1) << d.bitCount : ~std::uint64_t(0));
  if (d.bitCount <= 8)
    d.bitsOffset = 40 + 4 * d.colors;
  else
    d.bitsOffset = 40 + 4 * std::uint64_t(d.clrUsed) + (d.compression == BI_BITFIELDS ? 12 : 0);
  return d;
}

int ReadDibColors(const BYTE* info, std::size_t len, std::uint64_t n, PALETTEENTRY* out) {
  int read = 0;
  for (std::uint64_t i = 0; i < n && i < 256 && 40 + 4 * i + 4 <= len; ++i, ++read) {
    const BYTE* q = info + 40 + 4 * i;
    out[i] = PALETTEENTRY{q[2], q[1], q[0], 0};
  }
  return read;
}
