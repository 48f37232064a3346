#include "platform/raster/raster.h"

#include <algorithm>
#include <cstring>

namespace {

// COLORREF (0x00BBGGRR) to the in-memory 0x00RRGGBB form and back.
std::uint32_t ToRaw(COLORREF c) {
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
         std::uint32_t(GetBValue(c));
}
COLORREF FromRaw(std::uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

constexpr int BITSPIXEL = 12;

}  // namespace

CRect IntersectRects(const CRect& a, const CRect& b) {
  const CRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  return r.IsRectEmpty() ? CRect{} : r;
}

CRect UnionRects(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty()) return b.IsRectEmpty() ? CRect{} : b;
  if (b.IsRectEmpty()) return a;
  return CRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

bool CRgn::CreateRectRgnIndirect(const CRect* r) {
  if (!r) return false;
  m_box = *r;
  m_valid = true;
  return true;
}

bool CFont::CreateFont(int nHeight, const char* face, int nWeight) {
  if (nHeight <= 0 || !face) return false;
  std::strncpy(m_face, face, sizeof m_face - 1);
  m_face[sizeof m_face - 1] = '\0';
  m_height = nHeight;
  m_weight = nWeight;
  return true;
}

bool CBitmap::CreateColor(int w, int h) {
  DeleteObject();
  if (w <= 0 || h <= 0) return false;
  m_w = w;
  m_h = h;
  m_mono = false;
  m_px.assign(std::size_t(w) * std::size_t(h), 0);
  return true;
}

bool CBitmap::CreateMonochrome(int w, int h) {
  if (!CreateColor(w, h)) return false;
  m_mono = true;
  return true;
}

bool CBitmap::CreateCompatibleBitmap(CDC*, int w, int h) { return CreateColor(w, h); }

void CBitmap::DeleteObject() {
  m_w = m_h = 0;
  m_mono = false;
  m_px.clear();
  m_px.shrink_to_fit();
}

std::uint32_t CBitmap::RawPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return 0;
  return m_px[std::size_t(y) * std::size_t(m_w) + std::size_t(x)];
}

void CBitmap::SetRawPixel(int x, int y, std::uint32_t v) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
  m_px[std::size_t(y) * std::size_t(m_w) + std::size_t(x)] = m_mono ? (v ? 1u : 0u) : (v & 0xFFFFFF);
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
  m_default.CreateMonochrome(1, 1);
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

CRect CDC::DrawableArea() const {
  const CBitmap* b = m_pSelected;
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

bool CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  CBitmap* dst = m_pSelected;
  if (!m_valid || !dst || dst->IsEmpty() || w <= 0 || h <= 0) return false;
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT) return false;
  CBitmap* sb = (src && src->m_valid) ? src->m_pSelected : nullptr;
  if (!sb || sb->IsEmpty()) return false;

  // Clip to both bitmaps and to the clip rectangle.
  const CRect area = DrawableArea();
  int i0 = std::max({0, area.left - x, -sx});
  int j0 = std::max({0, area.top - y, -sy});
  int i1 = std::min({w, area.right - x, sb->Width() - sx});
  int j1 = std::min({h, area.bottom - y, sb->Height() - sy});
  if (i0 >= i1 || j0 >= j1) return true;

  const bool srcMono = sb->IsMonochrome();
  const bool dstMono = dst->IsMonochrome();
  const std::uint32_t srcKey = ToRaw(src->m_bk);
  const std::uint32_t one = ToRaw(m_bk), zero = ToRaw(m_text);
  const int sw = sb->Width(), dw = dst->Width();
  const auto& sp = sb->Pixels();
  auto& dp = dst->Pixels();

  for (int j = j0; j < j1; ++j) {
    for (int i = i0; i < i1; ++i) {
      std::uint32_t s = sp[std::size_t(sy + j) * sw + std::size_t(sx + i)];
      if (srcMono && !dstMono)
        s = s ? one : zero;
      else if (!srcMono && dstMono)
        s = (s == srcKey) ? 1u : 0u;
      std::uint32_t& d = dp[std::size_t(y + j) * dw + std::size_t(x + i)];
      if (rop == SRCCOPY)
        d = s;
      else if (rop == SRCAND)
        d &= s;
      else
        d |= s;
    }
  }
  return true;
}

void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
  SetBkColor(c);
  CBrush brush(c);
  const CRect r{x, y, x + std::max(0, w), y + std::max(0, h)};
  FillRect(&r, &brush);
}

void CDC::FillRect(const CRect* r, CBrush* brush) {
  CBitmap* dst = m_pSelected;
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
  CBitmap* dst = m_pSelected;
  const CRect a = IntersectRects(r, DrawableArea());
  for (int j = a.top; j < a.bottom; ++j)
    for (int i = a.left; i < a.right; ++i) dst->Pixels()[std::size_t(j) * dst->Width() + i] = v;
}

COLORREF CDC::GetPixel(int x, int y) const {
  const CBitmap* b = m_pSelected;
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
