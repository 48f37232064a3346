#include "platform/raster/raster.h"
#include "platform/raster/mask_runs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>

#include <sys/mman.h>

#include "platform/raster/cpu.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// COLORREF (0x00BBGGRR) to the in-memory 0x00RRGGBB form and back.
std::uint32_t ToRaw(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
         std::uint32_t(GetBValue(c));
}
COLORREF FromRaw(std::uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

constexpr int BITSPIXEL = 12;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// A 0x00RRGGBB colour (or a 0/1 mono value) as a bitmap of format f keeps it.
std::uint32_t StoredValue(PixelFormat f, std::uint32_t v) {
  switch (f) {
    case PixelFormat::Mono: return v ? 1u : 0u;
    case PixelFormat::Screen:
    case PixelFormat::Packed: return (v & 0xFFFFFF) | kOpaque;
    default: return v & 0xFFFFFF;
  }
}

// Block transfers: one loop per source format, destination format and operation,
// chosen once per transfer; nothing is decided per pixel.
struct Same {
  std::uint32_t operator()(std::uint32_t s) const { return s; }
};
struct AddAlpha {
  std::uint32_t operator()(std::uint32_t s) const { return s | kOpaque; }
};
struct DropAlpha {
  std::uint32_t operator()(std::uint32_t s) const { return s & 0xFFFFFF; }
};
// Monochrome to colour: a set bit becomes `one`, a clear one `zero` (without a branch).
struct FromMono {
  std::uint32_t one, zero;
  std::uint32_t operator()(std::uint32_t bit) const {
    return zero ^ ((one ^ zero) & (0u - std::uint32_t(bit != 0)));
  }
};

// Bit t alone, from a table: picking bits by it vectorises, where a shift by
// the loop counter does not (no shift per lane before AVX2).
constexpr std::array<std::uint32_t, 32> kBit = [] {
  std::array<std::uint32_t, 32> b{};
  for (int t = 0; t < 32; ++t) b[std::size_t(t)] = 1u << t;
  return b;
}();

struct Copy {
  std::uint32_t operator()(std::uint32_t, std::uint32_t s) const { return s; }
};
struct And {
  std::uint32_t operator()(std::uint32_t d, std::uint32_t s) const { return d & s; }
};
struct Or {
  std::uint32_t operator()(std::uint32_t d, std::uint32_t s) const { return d | s; }
};

// 32 pixels of a monochrome row from pixel p on, pixel p in bit 0. Reads the
// word after the one holding p: the bitmap's spare word keeps that in bounds.
inline std::uint32_t Fetch32(const std::uint32_t* row, std::size_t p) {
  const std::size_t k = p >> 5;
  const std::uint64_t v = row[k] | (std::uint64_t(row[k + 1]) << 32);
  return std::uint32_t(v >> (p & 31));
}

// Combines the n low bits of `bits` into a monochrome row from pixel p on;
// the n pixels lie in one word.
template <class Op>
inline void StoreBits(std::uint32_t* row, std::size_t p, std::uint32_t bits, int n) {
  const Op op;
  const unsigned r = unsigned(p & 31);
  const auto m = std::uint32_t(((std::uint64_t(1) << n) - 1) << r);
  std::uint32_t& d = row[p >> 5];
  d = (d & ~m) | (op(d, bits << r) & m);
}

// A monochrome destination block of w x h from pixel dBit of row d on: bits(j, i, n)
// gives the n source pixels of row j from column i on. Pieces end at word ends,
// so that each store meets one word.
template <class Op, class Bits>
void MonoRows(std::uint32_t* d, std::size_t dStride, std::size_t dBit, int w, int h, Bits bits) {
  for (int j = 0; j < h; ++j, d += dStride)
    for (int i = 0; i < w;) {
      const int n = std::min(w - i, 32 - int((dBit + std::size_t(i)) & 31));
      StoreBits<Op>(d, dBit + std::size_t(i), bits(j, i, n), n);
      i += n;
    }
}

// Monochrome source to colour destination.
template <class Op>
void FromMonoRows(std::uint32_t* __restrict d, std::size_t dStride,
                  const std::uint32_t* __restrict s, std::size_t sStride, std::size_t sBit, int w, int h, FromMono conv) {
  const Op op;
  auto piece = [&](std::uint32_t* __restrict dd, std::uint32_t bits, int n) {
    for (int t = 0; t < n; ++t) dd[t] = op(dd[t], conv(bits & kBit[std::size_t(t)]));
  };
  for (int j = 0; j < h; ++j, d += dStride, s += sStride)
    for (int i = 0; i < w; i += 32) {
      const std::uint32_t bits = Fetch32(s, sBit + std::size_t(i));
      if (w - i >= 32)
        piece(d + i, bits, 32);  // a known count: no remainder loop
      else
        piece(d + i, bits, w - i);
    }
}

// A monochrome transfer within one bitmap, pixel by pixel in the order of the
// colour loops: rows top down, a copy within a row as memmove makes it.
template <class Op>
void MonoWithinRows(CBitmap& bm, int dx, int dy, int sx, int sy, int w, int h) {
  const Op op;
  const bool backwards = std::is_same_v<Op, Copy> && dy == sy && sx < dx;
  for (int j = 0; j < h; ++j)
    for (int k = 0; k < w; ++k) {
      const int i = backwards ? w - 1 - k : k;
      bm.SetRawPixel(dx + i, dy + j, op(bm.RawPixel(dx + i, dy + j), bm.RawPixel(sx + i, sy + j)));
    }
}

// A block of w x h pixels at the given row starts and strides.
struct Block {
  std::uint32_t* d;
  const std::uint32_t* s;
  std::size_t dStride, sStride;
  int w, h;
};

// One row; the rows of two different bitmaps never overlap.
template <class Op, class Conv>
inline void Row(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t w,
                Conv conv) {
  const Op op;
  for (std::size_t i = 0; i < w; ++i) d[i] = op(d[i], conv(s[i]));
}

template <class Op, int N, class Conv>
void NarrowRows(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t dStride,
                std::size_t sStride, int h, Conv conv) {
  const Op op;
  for (int j = 0; j < h; ++j, d += dStride, s += sStride)
    for (int i = 0; i < N; ++i) d[i] = op(d[i], conv(s[i]));
}

// Rows up to this many pixels are copied inline, in blocks of eight.
constexpr std::size_t kShortRow = 64;
inline void CopyShortRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                         std::size_t w) {
  std::size_t i = 0;
  for (; i + 8 <= w; i += 8) __builtin_memcpy(d + i, s + i, 8 * sizeof *d);
  for (; i < w; ++i) d[i] = s[i];
}

// Loops that run twice as fast in 32-byte registers get a second build for
// processors that have them (every x86-64 since 2013), chosen once.
#if defined(__x86_64__) && defined(__GNUC__)
#define TESSIK_WIDE __attribute__((target("avx2")))
bool HasWide() {
  static const bool avx2 = CpuHasAvx2();
  return avx2;
}
#else
#define TESSIK_WIDE
constexpr bool HasWide() { return false; }
#endif

// Rows of a width known here (a stone, a counter's digit): straight moves, no loop per row.
template <int N>
inline __attribute__((always_inline)) void CopyFixedRowsBody(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                                             std::size_t dStride, std::size_t sStride, int h) {
  for (int j = 0; j < h; ++j, d += dStride, s += sStride) __builtin_memcpy(d, s, N * sizeof *d);
}
#if defined(__x86_64__) && defined(__GNUC__)
template <int N>
TESSIK_WIDE void CopyFixedRowsWide(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t dStride,
                                   std::size_t sStride, int h) {
  static_assert(N % 8 == 0);
  for (int j = 0; j < h; ++j, d += dStride, s += sStride)
    for (int i = 0; i < N; i += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
}
#else
template <int N>
void CopyFixedRowsWide(std::uint32_t* d, const std::uint32_t* s, std::size_t dStride, std::size_t sStride, int h) {
  CopyFixedRowsBody<N>(d, s, dStride, sStride, h);
}
#endif
template <int N>
void CopyFixedRows(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t dStride,
                   std::size_t sStride, int h) {
  if (HasWide()) return CopyFixedRowsWide<N>(d, s, dStride, sStride, h);
  CopyFixedRowsBody<N>(d, s, dStride, sStride, h);
}

template <class Op, class Conv>
void Transfer(const Block& b, Conv conv, bool sameBitmap) {
  // Locals, so that the stores cannot be taken to change the sizes.
  std::uint32_t* d = b.d;
  const std::uint32_t* s = b.s;
  const std::size_t w = std::size_t(b.w), dStride = b.dStride, sStride = b.sStride;
  const int h = b.h;
  if constexpr (std::is_same_v<Op, Copy> && std::is_same_v<Conv, Same>) {
    if (sameBitmap) {
      for (int j = 0; j < h; ++j, d += dStride, s += sStride) std::memmove(d, s, w * sizeof *d);
    } else if (w == dStride && w == sStride) {
      std::memcpy(d, s, w * std::size_t(h) * sizeof *d);  // whole rows: one block
    } else if (w == 32) {
      CopyFixedRows<32>(d, s, dStride, sStride, h);
    } else if (w == 16) {
      CopyFixedRows<16>(d, s, dStride, sStride, h);
    } else if (w <= kShortRow) {
      // Shadows and sprites of other widths: a library call per row costs more than its copy.
      for (int j = 0; j < h; ++j, d += dStride, s += sStride) CopyShortRow(d, s, w);
    } else {
      for (int j = 0; j < h; ++j, d += dStride, s += sStride) std::memcpy(d, s, w * sizeof *d);
    }
  } else if (sameBitmap) {
    const Op op;
    for (int j = 0; j < h; ++j, d += dStride, s += sStride)
      for (std::size_t i = 0; i < w; ++i) d[i] = op(d[i], conv(s[i]));
  } else if (w <= 4) {
    // The shadow strips beside a stone are 3 pixels wide: rows of a known width
    // unroll, where the vector loop would set up and fall back on every row.
    switch (w) {
      case 1: return NarrowRows<Op, 1>(d, s, dStride, sStride, h, conv);
      case 2: return NarrowRows<Op, 2>(d, s, dStride, sStride, h, conv);
      case 3: return NarrowRows<Op, 3>(d, s, dStride, sStride, h, conv);
      default: return NarrowRows<Op, 4>(d, s, dStride, sStride, h, conv);
    }
  } else {
    for (int j = 0; j < h; ++j, d += dStride, s += sStride) Row<Op>(d, s, w, conv);
  }
}

// d = (d & mask) | src, the mask's bits converted to colour, from mask pixel mBit on.
template <int N>
inline __attribute__((always_inline)) void MaskedNarrowRows(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
                      const std::uint32_t* __restrict s, std::size_t dStride, std::size_t mStride,
                      std::size_t sStride, std::size_t mBit, int h, FromMono conv) {
  for (int j = 0; j < h; ++j, d += dStride, m += mStride, s += sStride) {
    const std::uint32_t bits = Fetch32(m, mBit);
    for (int i = 0; i < N; ++i) d[i] = (d[i] & conv(bits & kBit[std::size_t(i)])) | s[i];
  }
}

inline __attribute__((always_inline)) void MaskedRowsBody(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
                                                          const std::uint32_t* __restrict s, std::size_t dStride,
                                                          std::size_t mStride, std::size_t sStride, std::size_t mBit,
                                                          int w, int h, FromMono conv) {
  switch (w) {  // the shadow strips beside a stone, as in Transfer
    case 1: return MaskedNarrowRows<1>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    case 2: return MaskedNarrowRows<2>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    case 3: return MaskedNarrowRows<3>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    case 4: return MaskedNarrowRows<4>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    default: break;
  }
  auto piece = [conv](std::uint32_t* __restrict dd, const std::uint32_t* __restrict ss,
                      std::uint32_t bits, int n) {
    for (int t = 0; t < n; ++t) dd[t] = (dd[t] & conv(bits & kBit[std::size_t(t)])) | ss[t];
  };
  if (w == 32) {  // a bottom shadow: a known count
    for (int j = 0; j < h; ++j, d += dStride, m += mStride, s += sStride)
      piece(d, s, Fetch32(m, mBit), 32);
  } else if (w < 32) {  // the marks, and the pieces of a clipped redraw: one word a row
    for (int j = 0; j < h; ++j, d += dStride, m += mStride, s += sStride)
      piece(d, s, Fetch32(m, mBit), w);
  } else {  // a whole bottom shadow: words of a known count, then the rest
    const int whole = w - w % 32;
    for (int j = 0; j < h; ++j, d += dStride, m += mStride, s += sStride) {
      for (int i = 0; i < whole; i += 32) piece(d + i, s + i, Fetch32(m, mBit + std::size_t(i)), 32);
      if (whole < w) piece(d + whole, s + whole, Fetch32(m, mBit + std::size_t(whole)), w - whole);
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// N (1 to 4) pixels of a row into the lanes of a register and back, touching no other.
template <int N>
TESSIK_WIDE inline __attribute__((always_inline)) __m128i LoadNarrow(const std::uint32_t* p) {
  if constexpr (N == 1) return _mm_cvtsi32_si128(int(p[0]));
  if constexpr (N == 2) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  if constexpr (N == 3) return _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), int(p[2]), 2);
  if constexpr (N == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
template <int N>
TESSIK_WIDE inline __attribute__((always_inline)) void StoreNarrow(std::uint32_t* p, __m128i v) {
  if constexpr (N == 1) p[0] = std::uint32_t(_mm_cvtsi128_si32(v));
  if constexpr (N == 2 || N == 3) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  if constexpr (N == 3) p[2] = std::uint32_t(_mm_extract_epi32(v, 2));
  if constexpr (N == 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// A shadow strip: each row's few pixels side by side in one register, each
// lane taking its own bit of the mask.
template <int N>
TESSIK_WIDE void MaskedNarrowRowsWide(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
                                      const std::uint32_t* __restrict s, std::size_t dStride, std::size_t mStride,
                                      std::size_t sStride, std::size_t mBit, int h, FromMono conv) {
  const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
  const __m128i one = _mm_set1_epi32(int(conv.one)), zero = _mm_set1_epi32(int(conv.zero));
  const std::size_t k = mBit >> 5;
  const unsigned shift = unsigned(mBit & 31);
  // Pixels within one mask word need only that word.
  const bool oneWord = shift + N <= 32;
  for (int j = 0; j < h; ++j, d += dStride, m += mStride, s += sStride) {
    const std::uint32_t bits = oneWord ? m[k] >> shift : Fetch32(m, mBit);
    const __m128i set = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(bits)), bit), bit);
    const __m128i keep = _mm_blendv_epi8(zero, one, set);
    StoreNarrow<N>(d, _mm_or_si128(_mm_and_si128(LoadNarrow<N>(d), keep), LoadNarrow<N>(s)));
  }
}

TESSIK_WIDE void MaskedRowsWide(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
                                const std::uint32_t* __restrict s, std::size_t dStride, std::size_t mStride,
                                std::size_t sStride, std::size_t mBit, int w, int h, FromMono conv) {
  switch (w) {
    case 1: return MaskedNarrowRowsWide<1>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    case 2: return MaskedNarrowRowsWide<2>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    case 3: return MaskedNarrowRowsWide<3>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    case 4: return MaskedNarrowRowsWide<4>(d, m, s, dStride, mStride, sStride, mBit, h, conv);
    default: return MaskedRowsBody(d, m, s, dStride, mStride, sStride, mBit, w, h, conv);
  }
}
#else
void MaskedRowsWide(std::uint32_t* __restrict d, const std::uint32_t* __restrict m, const std::uint32_t* __restrict s,
                    std::size_t dStride, std::size_t mStride, std::size_t sStride, std::size_t mBit, int w, int h,
                    FromMono conv) {
  MaskedRowsBody(d, m, s, dStride, mStride, sStride, mBit, w, h, conv);
}
#endif

void MaskedRows(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
                const std::uint32_t* __restrict s, std::size_t dStride, std::size_t mStride,
                std::size_t sStride, std::size_t mBit, int w, int h, FromMono conv) {
  if (HasWide()) return MaskedRowsWide(d, m, s, dStride, mStride, sStride, mBit, w, h, conv);
  MaskedRowsBody(d, m, s, dStride, mStride, sStride, mBit, w, h, conv);
}

template <class Op>
void MonoTransfer(CBitmap& dst, int dx, int dy, const CBitmap& src, int sx, int sy, int w, int h,
                  std::uint32_t key) {
  std::uint32_t* d = dst.BitRow(dy);
  const std::size_t dStride = dst.BitStride(), dBit = std::size_t(dx);
  if (&src == &dst) return MonoWithinRows<Op>(dst, dx, dy, sx, sy, w, h);
  if (src.IsMonochrome()) {
    const std::uint32_t* s = src.BitRow(sy);
    const std::size_t sStride = src.BitStride(), sBit = std::size_t(sx);
    return MonoRows<Op>(d, dStride, dBit, w, h, [&](int j, int i, int) {
      return Fetch32(s + std::size_t(j) * sStride, sBit + std::size_t(i));
    });
  }
  // Colour to monochrome: the key colour becomes 1, every other 0.
  const std::size_t sw = std::size_t(src.Width());
  const std::uint32_t* s = src.PixelsAbove(sy + h) + std::size_t(sy) * sw + std::size_t(sx);
  auto pack = [key](const std::uint32_t* __restrict row, int n) {
    std::uint32_t bits = 0;
    for (int t = 0; t < n; ++t)
      bits |= kBit[std::size_t(t)] & (0u - std::uint32_t((row[t] & 0xFFFFFF) == key));
    return bits;
  };
  MonoRows<Op>(d, dStride, dBit, w, h, [&](int j, int i, int n) {
    const std::uint32_t* row = s + std::size_t(j) * sw + std::size_t(i);
    return n == 32 ? pack(row, 32) : pack(row, n);  // whole words: a known count
  });
}

template <class Op>
void TransferOp(CBitmap& dst, int dx, int dy, const CBitmap& src, int sx, int sy, int w, int h,
                std::uint32_t one, std::uint32_t zero, std::uint32_t key) {
  using F = PixelFormat;
  // Drawing into a packed picture makes it a Screen one; a packed source is
  // expanded row by row where it is copied into colour, else it is unpacked.
  if (dst.Format() == F::Packed) dst.Unpack();
  if (src.Format() == F::Packed) {
    const F to = dst.Format();
    if (std::is_same_v<Op, Copy> && (to == F::Screen || to == F::Color)) {
      const std::size_t dw = std::size_t(dst.Width());
      std::uint32_t* d = dst.PixelsAbove(dy + h) + std::size_t(dy) * dw + std::size_t(dx);
      const std::uint32_t alpha = to == F::Screen ? kOpaque : 0u;
      for (int j = 0; j < h; ++j, d += dw) ExpandPacked(src.PackedRow(sy + j) + 3 * std::size_t(sx), d, w, alpha);
      return;
    }
    src.Unpack();
  }
  const PixelFormat sf = src.Format(), df = dst.Format();
  if (df == F::Mono) return MonoTransfer<Op>(dst, dx, dy, src, sx, sy, w, h, key);
  const std::size_t dw = std::size_t(dst.Width());
  std::uint32_t* d = dst.PixelsAbove(dy + h) + std::size_t(dy) * dw + std::size_t(dx);
  if (sf == F::Mono) {
    const FromMono conv{StoredValue(df, one), StoredValue(df, zero)};
    return FromMonoRows<Op>(d, dw, src.BitRow(sy), src.BitStride(), std::size_t(sx), w, h, conv);
  }
  const std::size_t sw = std::size_t(src.Width());
  const Block b{d, src.PixelsAbove(sy + h) + std::size_t(sy) * sw + std::size_t(sx), dw, sw, w, h};
  const bool same = &src == &dst;
  if (sf == df) return Transfer<Op>(b, Same{}, same);
  if (df == F::Screen) return Transfer<Op>(b, AddAlpha{}, same);
  return Transfer<Op>(b, DropAlpha{}, same);
}

// A block of w x h from (sx, sy) of src to (dx, dy) of dst, both inside their
// bitmaps. one, zero: the monochrome-to-colour colours; key: the
// colour-to-monochrome key (all 0x00RRGGBB).
void TransferBlock(DWORD rop, CBitmap& dst, int dx, int dy, const CBitmap& src, int sx, int sy,
                   int w, int h, std::uint32_t one, std::uint32_t zero, std::uint32_t key) {
  if (rop == SRCCOPY)
    TransferOp<Copy>(dst, dx, dy, src, sx, sy, w, h, one, zero, key);
  else if (rop == SRCAND)
    TransferOp<And>(dst, dx, dy, src, sx, sy, w, h, one, zero, key);
  else
    TransferOp<Or>(dst, dx, dy, src, sx, sy, w, h, one, zero, key);
}

}  // namespace

bool CRgn::CreateRectRgnIndirect(const CRect* r) {
  if (!r) return false;
  m_box = *r;
  m_valid = true;
  return true;
}

namespace {

// Four pixels a byte shuffle while 16 bytes can be read from the pixel's first
// byte, on processors that have it (every x86-64 of the last fifteen years);
// returns where it stopped.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("ssse3"))) int ExpandSsse3(const std::uint8_t* src, std::uint32_t* dst, int n,
                                                  std::uint32_t alpha) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i top = _mm_set1_epi32(int(alpha));
  int x = 0;
  for (; x + 5 < n; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * std::size_t(x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_shuffle_epi8(in, spread), top));
  }
  return x;
}

int ExpandWide(const std::uint8_t* src, std::uint32_t* dst, int n, std::uint32_t alpha) {
  static const bool ssse3 = CpuHasSsse3();
  return ssse3 ? ExpandSsse3(src, dst, n, alpha) : 0;
}
#else
int ExpandWide(const std::uint8_t*, std::uint32_t*, int, std::uint32_t) { return 0; }
#endif

}  // namespace

void ExpandPacked(const std::uint8_t* src, std::uint32_t* dst, int n, std::uint32_t alpha) {
  int x = ExpandWide(src, dst, n, alpha);
  src += 3 * std::size_t(x);
  // Four pixels from three words while a whole fifth pixel follows them (so no
  // read passes the row), then one word a pixel, the fourth byte belonging to
  // the next pixel; the last pixel may end the data, so it is read byte by byte.
  for (; x + 4 < n; x += 4, src += 12) {
    std::uint32_t a, b, c;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + 4, 4);
    std::memcpy(&c, src + 8, 4);
    dst[x] = (a & 0xFFFFFF) | alpha;
    dst[x + 1] = (((a >> 24) | (b << 8)) & 0xFFFFFF) | alpha;
    dst[x + 2] = (((b >> 16) | (c << 16)) & 0xFFFFFF) | alpha;
    dst[x + 3] = (c >> 8) | alpha;
  }
  for (; x + 1 < n; ++x, src += 3) {
    std::uint32_t v;
    std::memcpy(&v, src, 4);
    dst[x] = (v & 0xFFFFFF) | alpha;
  }
  for (; x < n; ++x, src += 3)
    dst[x] = alpha | (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
}

bool CFont::CreateFont(int nHeight, const char* face, int nWeight) {
  if (nHeight <= 0 || !face) return false;
  std::strncpy(m_face, face, sizeof m_face - 1);
  m_face[sizeof m_face - 1] = '\0';
  m_height = nHeight;
  m_weight = nWeight;
  return true;
}

// Empty, then of w x h in format f with no pixels yet; false for sizes <= 0.
bool CBitmap::Reshape(int w, int h, PixelFormat f) {
  DeleteObject();
  if (w <= 0 || h <= 0) return false;
  m_w = w;
  m_h = h;
  m_format = f;
  return true;
}

bool CBitmap::Create(int w, int h, PixelFormat f, std::uint32_t fill, int asideFrom) {
  if (!Reshape(w, h, f)) return false;
  if (f == PixelFormat::Mono) {
    m_bitStride = (std::size_t(w) + 31) / 32;
    m_bits.assign(m_bitStride * std::size_t(h) + 1, 0u);  // + the spare word
  } else {
    const int rows = std::clamp(asideFrom, 0, h);
    SizePixels(rows);
    std::fill_n(m_px.data(), std::size_t(rows) * std::size_t(w), fill);
    if (rows < h) {
      m_asideFrom = rows;
      m_aside = Aside::Fill;
      m_asideFill = fill;
    }
  }
  return true;
}

bool CBitmap::CreateScreenForOverwrite(int w, int h, int asideFrom) {
  if (!Reshape(w, h, PixelFormat::Screen)) return false;
  const int rows = std::clamp(asideFrom, 0, h);
  SizePixels(rows);
  if (rows < h) {
    m_asideFrom = rows;
    m_aside = Aside::Rows;
    m_asideRows = std::make_shared_for_overwrite<std::uint8_t[]>(std::size_t(h - rows) * 3 * std::size_t(w));
  }
  return true;
}

bool CBitmap::CreatePackedForOverwrite(int w, int h) {
  if (!Reshape(w, h, PixelFormat::Packed)) return false;
  m_packed.resize(std::size_t(w) * std::size_t(h) * 3);
  if (m_packed.size() >= kPicturePageBytes) PopulatePicturePages(m_packed.data(), m_packed.size());
  return true;
}

void CBitmap::SizePixels(int rows) const {
  m_px.resize(std::size_t(m_w) * std::size_t(m_h));  // nothing written
  const CPixelStore* store = m_px.get_allocator().store;
  if (m_px.size() >= kPicturePageBytes / sizeof(std::uint32_t) && !(store && store->Owns(m_px.data())))
    PopulatePicturePages(m_px.data(), std::size_t(rows) * std::size_t(m_w) * sizeof(std::uint32_t));
}

void CBitmap::MakeAsideRows() const {
  if (m_aside == Aside::None) return;
  const std::size_t w = std::size_t(m_w), rows = std::size_t(m_h - m_asideFrom);
  std::uint32_t* p = m_px.data() + std::size_t(m_asideFrom) * w;
  if (m_aside == Aside::Fill) {
    std::fill_n(p, rows * w, m_asideFill);
  } else {
    const std::uint32_t alpha = m_format == PixelFormat::Screen ? kOpaque : 0u;
    for (std::size_t r = 0; r < rows; ++r) ExpandPacked(m_asideRows.get() + r * 3 * w, p + r * w, m_w, alpha);
  }
  m_aside = Aside::None;
  m_asideRows.reset();
}

int CBitmap::FillAside(const CRect& c, std::uint32_t v) {
  if (m_asideFrom >= m_h || c.left > 0 || c.right < m_w || c.top > m_asideFrom || c.bottom < m_h) return c.bottom;
  m_aside = Aside::Fill;
  m_asideFill = v;
  m_asideRows.reset();
  return m_asideFrom;
}

int CBitmap::ShareAside(int x, int y, int w, int h, const CBitmap& src, int sx, int sy) {
  const int bottom = y + h;
  if (m_asideFrom >= m_h || &src == this || src.m_aside == Aside::None) return bottom;
  // Exactly the rows src keeps aside land on exactly the rows kept aside here.
  if (x != 0 || sx != 0 || w != m_w || src.m_w != m_w || bottom != m_h || sy + h != src.m_h || y > m_asideFrom ||
      src.m_asideFrom - sy != m_asideFrom - y)
    return bottom;
  m_aside = src.m_aside;
  m_asideRows = src.m_asideRows;
  m_asideFill = StoredValue(m_format, src.m_asideFill);
  return m_asideFrom;
}

void CBitmap::Unpack() const {
  if (m_format != PixelFormat::Packed) return;
  SizePixels(m_h);
  for (int y = 0; y < m_h; ++y)
    ExpandPacked(m_packed.data() + std::size_t(y) * 3 * std::size_t(m_w), m_px.data() + std::size_t(y) * std::size_t(m_w),
                 m_w, kOpaque);
  m_format = PixelFormat::Screen;
  m_packed.clear();
  m_packed.shrink_to_fit();
}

bool CBitmap::CreateColor(int w, int h) { return Create(w, h, PixelFormat::Color, 0); }
bool CBitmap::CreateMonochrome(int w, int h) { return Create(w, h, PixelFormat::Mono, 0); }
bool CBitmap::CreateScreen(int w, int h, int asideFrom) { return Create(w, h, PixelFormat::Screen, kOpaque, asideFrom); }

bool CBitmap::CreateCompatibleBitmap(CDC*, int w, int h) { return CreateScreen(w, h); }

std::uint64_t CPictureSerial::Next() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void CBitmap::DeleteObject() {
  m_serial.Renew();
  m_w = m_h = 0;
  m_format = PixelFormat::Color;
  m_px.clear();
  m_px.shrink_to_fit();
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_bitStride = 0;
  m_packed.clear();
  m_packed.shrink_to_fit();
  m_asideFrom = kNoRowsAside;
  m_aside = Aside::None;
  m_asideFill = 0;
  m_asideRows.reset();
}

void* AllocatePicturePages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void PopulatePicturePages(void* p, std::size_t bytes) {
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
  const std::size_t page = 4096;
  // A kernel without it gives each page at its first touch instead.
  if (bytes > 0) madvise(p, (bytes + page - 1) / page * page, MADV_POPULATE_WRITE);
}

void FreePicturePages(void* p, std::size_t bytes) { munmap(p, bytes); }

void CBitmap::SetStore(CPixelStore* store) {
  Unpack();
  if (m_px.get_allocator().store == store) return;
  PixelVector moved(m_px.begin(), m_px.end(), PixelAllocator<std::uint32_t>(store));
  m_px = std::move(moved);
}

std::uint32_t CBitmap::RawPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return 0;
  if (m_format == PixelFormat::Mono) return (BitRow(y)[x >> 5] >> (x & 31)) & 1u;
  if (m_aside != Aside::None && y >= m_asideFrom) {
    if (m_aside == Aside::Fill) return m_asideFill & 0xFFFFFF;
    const std::uint8_t* q = m_asideRows.get() + (std::size_t(y - m_asideFrom) * std::size_t(m_w) + std::size_t(x)) * 3;
    return (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
  }
  if (const std::uint8_t* q = PackedRow(y)) {
    q += 3 * std::size_t(x);
    return (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
  }
  const std::uint32_t v = m_px[std::size_t(y) * std::size_t(m_w) + std::size_t(x)];
  return m_format == PixelFormat::Screen ? v & 0xFFFFFF : v;
}

void CBitmap::SetRawPixel(int x, int y, std::uint32_t v) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
  Unpack();
  if (m_aside != Aside::None && y >= m_asideFrom) MakeAsideRows();
  if (m_format == PixelFormat::Mono) {
    std::uint32_t& word = BitRow(y)[x >> 5];
    const std::uint32_t bit = 1u << (x & 31);
    word = v ? word | bit : word & ~bit;
    return;
  }
  m_px[std::size_t(y) * std::size_t(m_w) + std::size_t(x)] = StoredValue(m_format, v);
}

bool CPalette::CreatePalette(const PALETTEENTRY* entries, int count) {
  m_entries.clear();
  if (!entries || count <= 0) return false;
  m_entries.assign(entries, entries + count);
  return true;
}

bool CPalette::CreateHalftonePalette(CDC*) {
  // A 6 x 6 x 6 colour cube, then a grey ramp between its greys, 256 entries in all.
  m_entries.clear();
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        m_entries.push_back(PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
  for (int i = 0; m_entries.size() < 256; ++i) {
    const BYTE v = BYTE(8 + i * 12);
    m_entries.push_back(PALETTEENTRY{v, v, v, 0});
  }
  return true;
}

CDC::CDC() = default;
CDC::~CDC() { DeleteDC(); }

CDC* CDC::GetScreenDC() {
  static CDC screen;
  screen.m_valid = true;
  return &screen;
}

bool CDC::CreateCompatibleDC(CDC*) {
  m_pSelected = &m_default;
  m_valid = true;
  m_bk = 0xFFFFFF;
  m_text = 0;
  m_pFont = nullptr;
  m_bkMode = OPAQUE;
  m_bClip = false;
  return true;
}

void CDC::AttachBitmap(CBitmap* surface) {
  m_pSelected = surface;
  m_valid = true;
}

bool CDC::DeleteDC() {
  bool was = m_valid;
  m_valid = false;
  m_pSelected = nullptr;
  m_pPalette = nullptr;
  m_pFont = nullptr;
  m_bkMode = OPAQUE;
  m_bClip = false;
  m_saved.clear();
  m_clipRects.clear();
  return was;
}

CBitmap* CDC::SelectObject(CBitmap* bm) {
  CBitmap* prev = m_pSelected;
  m_pSelected = bm ? bm : &m_default;
  return prev;
}

CPalette* CDC::SelectPalette(CPalette* pal, bool) {
  CPalette* prev = m_pPalette;
  m_pPalette = pal;
  return prev;
}

CFont* CDC::SelectObject(CFont* font) {
  CFont* prev = m_pFont;
  m_pFont = font;
  return prev;
}

int CDC::SetBkMode(int mode) {
  const int prev = m_bkMode;
  if (mode == TRANSPARENT || mode == OPAQUE) m_bkMode = mode;
  return prev;
}

int CDC::SelectClipRgn(CRgn* rgn) {
  if (!rgn) {
    m_bClip = false;
    return SIMPLEREGION;
  }
  if (rgn->IsEmpty()) return RGN_ERROR;
  m_bClip = true;
  m_clip = rgn->Box();
  return m_clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

inline CRect CDC::DrawableArea() const {
  const CBitmap* b = Selected();
  const CRect all = b ? CRect{0, 0, b->Width(), b->Height()} : CRect{};
  return m_bClip ? IntersectRects(all, m_clip) : all;
}

int CDC::GetClipBox(CRect* r) const {
  const CRect box = DrawableArea();
  if (r) *r = box;
  return box.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

// True-colour displays: realising a palette maps no entry.
UINT CDC::RealizePalette() { return 0; }

COLORREF CDC::SetBkColor(COLORREF c) {
  COLORREF prev = m_bk;
  m_bk = c & 0xFFFFFF;
  return prev;
}

COLORREF CDC::SetTextColor(COLORREF c) {
  COLORREF prev = m_text;
  m_text = c & 0xFFFFFF;
  return prev;
}

int CDC::SetMapMode(int mode) {
  int prev = m_mapMode;
  m_mapMode = mode;
  return prev;
}

int CDC::GetDeviceCaps(int index) const {
  if (index == BITSPIXEL) return 32;
  return 0;  // RASTERCAPS: no RC_PALETTE on true-colour displays
}

void CDC::MakeDefault() const { m_default.CreateMonochrome(1, 1); }

void CDC::SetClipRects(const CRect* rects, int count) {
  m_clipRects.clear();
  if (!rects || count <= 0) return;
  m_clipRects.assign(rects, rects + count);
}

bool CDC::Reaches(const CRect& r) const {
  const CRect a = IntersectRects(r, DrawableArea());
  if (a.IsRectEmpty()) return false;
  if (m_clipRects.empty()) return true;
  for (const CRect& c : m_clipRects)
    if (!IntersectRects(a, c).IsRectEmpty()) return true;
  return false;
}

inline bool CDC::Unclipped(int x, int y, int w, int h, const CBitmap& dst) const {
  return m_clipRects.empty() && !m_bClip && x >= 0 && y >= 0 && w > 0 && h > 0 && w <= dst.Width() - x &&
         h <= dst.Height() - y;
}

template <class Draw>
void CDC::ForEachClipped(const CRect& r, Draw draw) {
  const CRect a = IntersectRects(r, DrawableArea());
  if (a.IsRectEmpty()) return;
  auto one = [&](const CRect& c) {
    const CRect part = IntersectRects(a, c);
    if (part.IsRectEmpty()) return;
    draw(part);
    AddBounds(part);
  };
  if (m_clipRects.empty()) {
    draw(a);
    AddBounds(a);
  } else {
    for (const CRect& c : m_clipRects) one(c);
  }
}

bool CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  CBitmap* dst = m_valid ? Selected() : nullptr;
  if (!dst || dst->IsEmpty() || w <= 0 || h <= 0) return false;
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return false;
  CBitmap* sb = (src && src->m_valid) ? src->Selected() : nullptr;
  if (!sb || sb->IsEmpty()) return false;

  // A copy between two colour bitmaps of one format that lies inside both and
  // meets no clip (a stone, the background between them) goes straight to its loop.
  const PixelFormat df = dst->Format();
  if (rop == SRCCOPY && sb != dst && sb->Format() == df && df != PixelFormat::Mono && df != PixelFormat::Packed &&
      Unclipped(x, y, w, h, *dst) && sx >= 0 && sy >= 0 && w <= sb->Width() - sx && h <= sb->Height() - sy) {
    const std::size_t dw = std::size_t(dst->Width()), sw = std::size_t(sb->Width());
    const int rows = dst->ShareAside(x, y, w, h, *sb, sx, sy) - y;
    if (rows > 0)
      Transfer<Copy>(Block{dst->PixelsAbove(y + rows) + std::size_t(y) * dw + std::size_t(x),
                           sb->PixelsAbove(sy + rows) + std::size_t(sy) * sw + std::size_t(sx), dw, sw, w, rows},
                     Same{}, false);
    AddBounds(CRect{x, y, x + w, y + h});
    return true;
  }
  // The destination block the source covers, then the clip.
  const CRect covered = IntersectRects(CRect{x, y, x + w, y + h},
                                       CRect{x - sx, y - sy, x - sx + sb->Width(), y - sy + sb->Height()});
  const std::uint32_t key = ToRaw(src->m_bk), one = ToRaw(m_bk), zero = ToRaw(m_text);
  ForEachClipped(covered, [&](const CRect& c) {
    const int px = sx + c.left - x, py = sy + c.top - y;
    const int bottom = rop == SRCCOPY ? dst->ShareAside(c.left, c.top, c.Width(), c.Height(), *sb, px, py) : c.bottom;
    if (bottom > c.top) TransferBlock(rop, *dst, c.left, c.top, *sb, px, py, c.Width(), bottom - c.top, one, zero, key);
  });
  return true;
}

bool CDC::MaskedBlt(int x, int y, int w, int h, CDC* mask, CDC* src, int sx, int sy) {
  CBitmap* dst = m_valid ? Selected() : nullptr;
  CBitmap* mb = (mask && mask->m_valid) ? mask->Selected() : nullptr;
  CBitmap* sb = (src && src->m_valid) ? src->Selected() : nullptr;
  // Both sources clip alike only when they have one size; a source that is the
  // destination needs the order of the two passes.
  const bool fused = dst && mb && sb && !dst->IsEmpty() && !sb->IsEmpty() && mb != dst &&
                     sb != dst && mb->IsMonochrome() && !dst->IsMonochrome() &&
                     sb->Format() == dst->Format() && mb->Width() == sb->Width() &&
                     mb->Height() == sb->Height();
  if (!fused) {
    const bool anded = BitBlt(x, y, w, h, mask, sx, sy, SRCAND);
    const bool ored = BitBlt(x, y, w, h, src, sx, sy, SRCPAINT);
    return anded && ored;
  }
  if (w <= 0 || h <= 0) return false;
  const CRect covered = IntersectRects(CRect{x, y, x + w, y + h},
                                       CRect{x - sx, y - sy, x - sx + sb->Width(), y - sy + sb->Height()});
  const FromMono conv{StoredValue(dst->Format(), ToRaw(m_bk)), StoredValue(dst->Format(), ToRaw(m_text))};
  const std::size_t dw = std::size_t(dst->Width()), sw = std::size_t(sb->Width());
  if (Unclipped(x, y, w, h, *dst) && covered == CRect{x, y, x + w, y + h}) {  // a shadow, the marker
    MaskedRows(dst->PixelsAbove(y + h) + std::size_t(y) * dw + std::size_t(x), mb->BitRow(sy),
               sb->PixelsAbove(sy + h) + std::size_t(sy) * sw + std::size_t(sx), dw, mb->BitStride(), sw,
               std::size_t(sx), w, h, conv);
    AddBounds(covered);
    return true;
  }
  ForEachClipped(covered, [&](const CRect& c) {
    const int px = sx + c.left - x, py = sy + c.top - y;
    MaskedRows(dst->PixelsAbove(c.bottom) + std::size_t(c.top) * dw + std::size_t(c.left),
               mb->BitRow(py), sb->PixelsAbove(py + c.Height()) + std::size_t(py) * sw + std::size_t(px), dw,
               mb->BitStride(), sw, std::size_t(px), c.Width(), c.Height(), conv);
  });
  return true;
}

void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
  SetBkColor(c);
  CBrush brush(c);
  const CRect r{x, y, x + std::max(0, w), y + std::max(0, h)};
  FillRect(&r, &brush);
}

void CDC::FillRect(const CRect* r, CBrush* brush) {
  CBitmap* dst = m_valid ? Selected() : nullptr;
  if (!r || !brush || brush->IsEmpty() || !m_valid || !dst || dst->IsEmpty()) return;
  const COLORREF c = brush->Color();
  std::uint32_t v = ToRaw(c);
  if (dst->IsMonochrome()) {
    const int lum = GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11;
    v = lum >= 12750 ? 1u : 0u;
  }
  Fill(*r, v);
}

void CDC::Fill(const CRect& r, std::uint32_t v) {
  CBitmap* dst = Selected();
  v = StoredValue(dst->Format(), v);
  if (dst->IsMonochrome()) {
    const std::uint32_t bits = 0u - v;
    return ForEachClipped(r, [&](const CRect& c) {
      MonoRows<Copy>(dst->BitRow(c.top), dst->BitStride(), std::size_t(c.left), c.Width(),
                     c.Height(), [&](int, int, int) { return bits; });
    });
  }
  const std::size_t dw = std::size_t(dst->Width());
  ForEachClipped(r, [&](const CRect& c) {
    const int bottom = dst->FillAside(c, v);
    std::uint32_t* row = dst->PixelsAbove(bottom) + std::size_t(c.top) * dw + std::size_t(c.left);
    for (int j = c.top; j < bottom; ++j, row += dw) std::fill_n(row, c.Width(), v);
  });
}

COLORREF CDC::GetPixel(int x, int y) const {
  const CBitmap* b = m_valid ? Selected() : nullptr;
  if (!m_valid || !b || x < 0 || y < 0 || x >= b->Width() || y >= b->Height()) return CLR_INVALID;
  std::uint32_t v = b->RawPixel(x, y);
  if (b->IsMonochrome()) return v ? 0xFFFFFF : 0;
  return FromRaw(v);
}

int CDC::SaveDC() {
  m_saved.push_back({m_bk, m_text, m_mapMode, m_pSelected, m_pPalette, m_pFont, m_bkMode, m_bClip, m_clip});
  return int(m_saved.size());
}

bool CDC::RestoreDC(int saved) {
  int n = saved < 0 ? int(m_saved.size()) + saved + 1 : saved;
  if (n <= 0 || n > int(m_saved.size())) return false;
  const Saved& s = m_saved[std::size_t(n - 1)];
  m_bk = s.bk;
  m_text = s.text;
  m_mapMode = s.mapMode;
  m_pSelected = s.bitmap;
  m_pPalette = s.palette;
  m_pFont = s.font;
  m_bkMode = s.bkMode;
  m_bClip = s.clip;
  m_clip = s.clipRect;
  m_saved.resize(std::size_t(n - 1));
  return true;
}

COffscreenDC::COffscreenDC(int width, int height, CDC* ref, COLORREF fill, int asideFrom) {
  CDC* screen = CDC::GetScreenDC();
  if (!ref) ref = screen;
  m_pBitmap = std::make_unique<CBitmap>();
  m_pBitmap->CreateScreen(width, height, asideFrom);  // the screen's format: a compatible bitmap
  CreateCompatibleDC(ref);
  m_pOldBitmap = SelectObject(m_pBitmap.get());
  SetMapMode(ref->GetMapMode());
  FillSolidRect(0, 0, width, height, fill);
}

COffscreenDC::~COffscreenDC() { DetachBitmap(); }

std::unique_ptr<CBitmap> COffscreenDC::DetachBitmap() {
  if (m_pOldBitmap) SelectObject(m_pOldBitmap);
  return std::move(m_pBitmap);
}

namespace {

// A run of a few pixels in at most three moves: the last block of eight (or
// four) overlaps the one before instead of a loop over the rest.
inline void CopyRun(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, int n) {
  static_assert(CMaskRuns::kMaxW <= 32);
  if (n >= 8) {
    if (n > 8) __builtin_memcpy(d, s, 8 * sizeof *d);
    if (n > 16) __builtin_memcpy(d + 8, s + 8, 8 * sizeof *d);
    if (n > 24) __builtin_memcpy(d + 16, s + 16, 8 * sizeof *d);
    __builtin_memcpy(d + n - 8, s + n - 8, 8 * sizeof *d);
  } else if (n >= 4) {
    __builtin_memcpy(d, s, 4 * sizeof *d);
    __builtin_memcpy(d + n - 4, s + n - 4, 4 * sizeof *d);
  } else {
    for (int i = 0; i < n; ++i) d[i] = s[i];
  }
}

// Over the rows of the sprite at (x, y) that part c holds, each run held to c:
// op(run, window row, first pixel, end pixel, sprite row, sprite index of the first).
template <class Op>
void ForEachRun(const CMaskRuns::Run* runs, const int* rowRuns, int x, int y, int h, const CRect& c, Op op) {
  const int top = std::max(c.top, y), bottom = std::min(c.bottom, y + h);
  for (int py = top; py < bottom; ++py) {
    const int j = py - y;
    for (const CMaskRuns::Run* r = runs + rowRuns[j]; r != runs + rowRuns[j + 1]; ++r) {
      const int from = std::max(x + r->from, c.left), to = std::min(x + r->to, c.right);
      if (to > from) op(*r, py, from, to, j, from - x);
    }
  }
}

}  // namespace

bool CDC::DrawMaskRuns(int x, int y, const CMaskRuns& runs) {
  CBitmap* dst = m_valid ? Selected() : nullptr;
  if (!dst || runs.IsEmpty() || dst->Format() != runs.m_into) return false;
  const std::size_t dw = std::size_t(dst->Width()), w = std::size_t(runs.m_w);
  std::uint32_t* px = dst->Pixels().data();
  const std::uint32_t* set = runs.m_set.data();
  const std::uint32_t* keep = runs.m_keep.data();
  const CRect box{x, y, x + runs.m_w, y + runs.m_h};
  ForEachClipped(box, [&](const CRect& c) {
    if (c == box) {  // the whole sprite: its runs one after another
      std::uint32_t* at = px + std::size_t(y) * dw + std::size_t(x);
      for (const CMaskRuns::Run& r : runs.m_runs) {
        std::uint32_t* __restrict d = at + std::size_t(r.row) * dw + std::size_t(r.from);
        const std::uint32_t* __restrict s = set + r.at;
        const int n = r.to - r.from;
        if (r.opaque) {
          CopyRun(d, s, n);
          continue;
        }
        const std::uint32_t* __restrict k = keep + r.at;
        for (int t = 0; t < n; ++t) d[t] = s[t] | (d[t] & k[t]);
      }
      return;
    }
    ForEachRun(runs.m_runs.data(), runs.m_rowRuns.data(), x, y, runs.m_h, c,
               [&](const CMaskRuns::Run& r, int py, int from, int to, int j, int i) {
                 std::uint32_t* __restrict d = px + std::size_t(py) * dw + std::size_t(from);
                 const std::uint32_t* __restrict s = set + std::size_t(j) * w + std::size_t(i);
                 if (r.opaque) return CopyRun(d, s, to - from);
                 const std::uint32_t* __restrict k = keep + std::size_t(j) * w + std::size_t(i);
                 for (int t = 0; t < to - from; ++t) d[t] = s[t] | (d[t] & k[t]);
               });
  });
  return true;
}
