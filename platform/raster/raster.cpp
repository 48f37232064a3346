#include "platform/raster/raster.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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
    case PixelFormat::Screen: return (v & 0xFFFFFF) | kOpaque;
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
// Monochrome to colour: 1 becomes `one`, 0 becomes `zero` (without a branch).
struct FromMono {
  std::uint32_t one, zero;
  std::uint32_t operator()(std::uint32_t s) const {
    return zero ^ ((one ^ zero) & (0u - std::uint32_t(s != 0)));
  }
};
// Colour to monochrome: the key colour becomes 1, every other 0.
struct ToMono {
  std::uint32_t key;
  std::uint32_t operator()(std::uint32_t s) const { return (s & 0xFFFFFF) == key ? 1u : 0u; }
};

struct Copy {
  std::uint32_t operator()(std::uint32_t, std::uint32_t s) const { return s; }
};
struct And {
  std::uint32_t operator()(std::uint32_t d, std::uint32_t s) const { return d & s; }
};
struct Or {
  std::uint32_t operator()(std::uint32_t d, std::uint32_t s) const { return d | s; }
};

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
    } else {
      for (int j = 0; j < h; ++j, d += dStride, s += sStride) std::memcpy(d, s, w * sizeof *d);
    }
  } else if (sameBitmap) {
    const Op op;
    for (int j = 0; j < h; ++j, d += dStride, s += sStride)
      for (std::size_t i = 0; i < w; ++i) d[i] = op(d[i], conv(s[i]));
  } else {
    for (int j = 0; j < h; ++j, d += dStride, s += sStride) Row<Op>(d, s, w, conv);
  }
}

template <class Conv>
void TransferRop(DWORD rop, const Block& b, Conv conv, bool same) {
  if (rop == SRCCOPY)
    Transfer<Copy>(b, conv, same);
  else if (rop == SRCAND)
    Transfer<And>(b, conv, same);
  else
    Transfer<Or>(b, conv, same);
}

// one, zero: the monochrome-to-colour colours; key: the colour-to-monochrome key
// (all 0x00RRGGBB).
void TransferBlock(PixelFormat sf, PixelFormat df, DWORD rop, const Block& b, std::uint32_t one,
                   std::uint32_t zero, std::uint32_t key, bool same) {
  using F = PixelFormat;
  if (sf == df) return TransferRop(rop, b, Same{}, same);
  if (df == F::Mono) return TransferRop(rop, b, ToMono{key}, same);
  if (sf == F::Mono)
    return TransferRop(rop, b, FromMono{StoredValue(df, one), StoredValue(df, zero)}, same);
  if (df == F::Screen) return TransferRop(rop, b, AddAlpha{}, same);
  return TransferRop(rop, b, DropAlpha{}, same);
}

}  // namespace

bool CBitmap::Create(int w, int h, PixelFormat f, std::uint32_t fill) {
  DeleteObject();
  if (w <= 0 || h <= 0) return false;
  m_w = w;
  m_h = h;
  m_format = f;
  m_px.assign(std::size_t(w) * std::size_t(h), fill);
  return true;
}

bool CBitmap::CreateColor(int w, int h) { return Create(w, h, PixelFormat::Color, 0); }
bool CBitmap::CreateMonochrome(int w, int h) { return Create(w, h, PixelFormat::Mono, 0); }
bool CBitmap::CreateScreen(int w, int h) { return Create(w, h, PixelFormat::Screen, kOpaque); }

bool CBitmap::CreateCompatibleBitmap(CDC*, int w, int h) { return CreateColor(w, h); }

void CBitmap::DeleteObject() {
  m_w = m_h = 0;
  m_format = PixelFormat::Color;
  m_px.clear();
  m_px.shrink_to_fit();
}

std::uint32_t CBitmap::RawPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return 0;
  const std::uint32_t v = m_px[std::size_t(y) * std::size_t(m_w) + std::size_t(x)];
  return m_format == PixelFormat::Screen ? v & 0xFFFFFF : v;
}

void CBitmap::SetRawPixel(int x, int y, std::uint32_t v) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
  m_px[std::size_t(y) * std::size_t(m_w) + std::size_t(x)] = StoredValue(m_format, v);
}

bool CPalette::CreatePalette(const PALETTEENTRY* entries, int count) {
  m_entries.clear();
  if (!entries || count <= 0) return false;
  m_entries.assign(entries, entries + count);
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
  m_saved.clear();
  m_clip.clear();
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

CBitmap* CDC::Selected() const {
  if (m_pSelected == &m_default && m_default.IsEmpty()) m_default.CreateMonochrome(1, 1);
  return m_pSelected;
}

void CDC::SetClipRects(const CRect* rects, int count) {
  m_clip.clear();
  if (!rects || count <= 0) return;
  m_clip.assign(rects, rects + count);
}

void CDC::AddBounds(int x0, int y0, int x1, int y1) {
  if (m_bounds.right <= m_bounds.left || m_bounds.bottom <= m_bounds.top) {
    m_bounds = CRect{x0, y0, x1, y1};
    return;
  }
  m_bounds = CRect{std::min(m_bounds.left, x0), std::min(m_bounds.top, y0),
                   std::max(m_bounds.right, x1), std::max(m_bounds.bottom, y1)};
}

bool CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  CBitmap* dst = m_valid ? Selected() : nullptr;
  if (!dst || dst->IsEmpty() || w <= 0 || h <= 0) return false;
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return false;
  CBitmap* sb = (src && src->m_valid) ? src->Selected() : nullptr;
  if (!sb || sb->IsEmpty()) return false;

  // Destination rectangle clipped to both bitmaps.
  const int x0 = x + std::max({0, -x, -sx}), y0 = y + std::max({0, -y, -sy});
  const int x1 = x + std::min({w, dst->Width() - x, sb->Width() - sx});
  const int y1 = y + std::min({h, dst->Height() - y, sb->Height() - sy});
  if (x0 >= x1 || y0 >= y1) return true;

  const std::uint32_t key = ToRaw(src->m_bk), one = ToRaw(m_bk), zero = ToRaw(m_text);
  const std::size_t dw = std::size_t(dst->Width()), sw = std::size_t(sb->Width());
  auto run = [&](int cx0, int cy0, int cx1, int cy1) {
    cx0 = std::max(cx0, x0), cy0 = std::max(cy0, y0);
    cx1 = std::min(cx1, x1), cy1 = std::min(cy1, y1);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const Block b{dst->Pixels().data() + std::size_t(cy0) * dw + std::size_t(cx0),
                  sb->Pixels().data() + std::size_t(sy + cy0 - y) * sw + std::size_t(sx + cx0 - x),
                  dw, sw, cx1 - cx0, cy1 - cy0};
    TransferBlock(sb->Format(), dst->Format(), rop, b, one, zero, key, sb == dst);
    AddBounds(cx0, cy0, cx1, cy1);
  };
  if (m_clip.empty()) {
    run(x0, y0, x1, y1);
  } else {
    for (const CRect& c : m_clip) run(c.left, c.top, c.right, c.bottom);
  }
  return true;
}

void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
  SetBkColor(c);
  CBitmap* dst = m_valid ? Selected() : nullptr;
  if (!dst || dst->IsEmpty()) return;
  std::uint32_t v = ToRaw(c);
  if (dst->IsMonochrome()) {
    int lum = GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11;
    v = lum >= 12750 ? 1u : 0u;
  }
  v = StoredValue(dst->Format(), v);
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst->Width(), x + std::max(0, w));
  const int y1 = std::min(dst->Height(), y + std::max(0, h));
  const std::size_t dw = std::size_t(dst->Width());
  auto run = [&](int cx0, int cy0, int cx1, int cy1) {
    cx0 = std::max(cx0, x0), cy0 = std::max(cy0, y0);
    cx1 = std::min(cx1, x1), cy1 = std::min(cy1, y1);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    std::uint32_t* row = dst->Pixels().data() + std::size_t(cy0) * dw + std::size_t(cx0);
    for (int j = cy0; j < cy1; ++j, row += dw) std::fill_n(row, cx1 - cx0, v);
    AddBounds(cx0, cy0, cx1, cy1);
  };
  if (m_clip.empty()) {
    run(x0, y0, x1, y1);
  } else {
    for (const CRect& c : m_clip) run(c.left, c.top, c.right, c.bottom);
  }
}

COLORREF CDC::GetPixel(int x, int y) const {
  const CBitmap* b = m_valid ? Selected() : nullptr;
  if (!m_valid || !b || x < 0 || y < 0 || x >= b->Width() || y >= b->Height()) return CLR_INVALID;
  std::uint32_t v = b->RawPixel(x, y);
  if (b->IsMonochrome()) return v ? 0xFFFFFF : 0;
  return FromRaw(v);
}

int CDC::SaveDC() {
  m_saved.push_back({m_bk, m_text, m_mapMode, m_pSelected});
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
  m_saved.resize(std::size_t(n - 1));
  return true;
}

COffscreenDC::COffscreenDC(int width, int height, CDC* ref, COLORREF fill) {
  CDC* screen = CDC::GetScreenDC();
  if (!ref) ref = screen;
  m_pBitmap = std::make_unique<CBitmap>();
  m_pBitmap->CreateCompatibleBitmap(ref, width, height);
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
