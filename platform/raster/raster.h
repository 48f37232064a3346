// The graphics device, in memory: colour and monochrome bitmaps, drawing
// contexts and block transfers. Plain C++, pixel-exact.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

using COLORREF = std::uint32_t;  // 0x00BBGGRR at the interface
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;

constexpr COLORREF RGB(int r, int g, int b) {
  return COLORREF(BYTE(r)) | (COLORREF(BYTE(g)) << 8) | (COLORREF(BYTE(b)) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Raster operations the game uses.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCPAINT = 0x00EE0086;

// Device capabilities.
constexpr int RASTERCAPS = 38;
constexpr int RC_PALETTE = 0x0100;
constexpr int MM_TEXT = 1;
// Background modes of text drawing.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Region kinds SelectClipRgn and GetClipBox report.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

struct CPoint {
  int x = 0;
  int y = 0;
};

struct CSize {
  int cx = 0;
  int cy = 0;
};

struct CRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const CRect&) const = default;
};

// The overlap of a and b; empty (all zero) when they do not meet.
inline CRect IntersectRects(const CRect& a, const CRect& b) {
  const CRect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return r.IsRectEmpty() ? CRect{} : r;
}
// The smallest rectangle holding both; an empty one adds nothing.
inline CRect UnionRects(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty()) return b.IsRectEmpty() ? CRect{} : b;
  if (b.IsRectEmpty()) return a;
  return CRect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
               a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

class CDC;

// A rectangular region, enough for clipping a drawing context.
class CRgn {
 public:
  bool CreateRectRgnIndirect(const CRect* r);
  void DeleteObject() { m_valid = false; }
  bool IsEmpty() const { return !m_valid; }
  const CRect& Box() const { return m_box; }

 private:
  CRect m_box;
  bool m_valid = false;
};

// A solid brush.
class CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
  bool CreateSolidBrush(COLORREF c) {
    m_color = c & 0xFFFFFF;
    m_valid = true;
    return true;
  }
  bool IsEmpty() const { return !m_valid; }
  COLORREF Color() const { return m_color; }

 private:
  COLORREF m_color = 0;
  bool m_valid = false;
};

// A logical font: what to draw text with. The windows layer realises it;
// a context only carries it.
class CFont {
 public:
  // Face name and cell height in pixels; weight 400 is normal, 700 bold.
  bool CreateFont(int nHeight, const char* face, int nWeight = 400);
  bool IsEmpty() const { return m_height <= 0; }
  int Height() const { return m_height; }
  int Weight() const { return m_weight; }
  const char* Face() const { return m_face; }

 private:
  char m_face[32] = {};
  int m_height = 0;
  int m_weight = 400;
};

// How a bitmap keeps its pixels.
enum class PixelFormat {
  Mono,    // one bit per pixel, packed (see CBitmap::BitRow)
  Color,   // 0x00RRGGBB
  Screen,  // 0xFFRRGGBB: what the window system paints from, so a window surface needs no conversion
  Packed,  // blue, green, red bytes, as a 24-bit picture file has them: a picture only copied from.
           // Read as a Screen bitmap; the first drawing into it, or a look at Pixels(), makes it one.
};

// n pixels of blue, green, red bytes as 32-bit pixels 0x00RRGGBB | alpha.
void ExpandPacked(const std::uint8_t* src, std::uint32_t* dst, int n, std::uint32_t alpha);

// Memory for a bitmap's pixels other than the heap: a window surface may live
// where the display reads it, so that showing it copies nothing.
class CPixelStore {
 public:
  virtual ~CPixelStore() = default;
  // Null where the store has none to give: the heap serves then.
  virtual void* Allocate(std::size_t bytes) = 0;
  virtual bool Owns(const void* p) const = 0;
  virtual void Free(void* p, std::size_t bytes) = 0;
};

// Pages of their own for a picture of at least kPicturePageBytes, untouched:
// the rows a picture keeps aside cost no memory. Throws std::bad_alloc when
// the system has none.
constexpr std::size_t kPicturePageBytes = std::size_t(256) << 10;
void* AllocatePicturePages(std::size_t bytes);
void FreePicturePages(void* p, std::size_t bytes);
// Makes the first bytes of such pages in one call, instead of a fault at
// every page's first touch: the start writes a few megabytes of pictures at once.
void PopulatePicturePages(void* p, std::size_t bytes);

// The heap, or a store's memory where it gives some; a big picture's own pages.
// New pixels are left as they come (pages from the system are zero): every
// creator of a bitmap fills it or writes each pixel.
template <class T>
struct PixelAllocator {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  CPixelStore* store = nullptr;

  PixelAllocator() = default;
  explicit PixelAllocator(CPixelStore* s) : store(s) {}
  template <class U>
  PixelAllocator(const PixelAllocator<U>& o) : store(o.store) {}
  // A copy of the pixels is a heap bitmap of its own.
  PixelAllocator select_on_container_copy_construction() const { return PixelAllocator(); }

  T* allocate(std::size_t n) {
    if (store)
      if (void* p = store->Allocate(n * sizeof(T))) return static_cast<T*>(p);
    if (n >= kPicturePageBytes / sizeof(T)) return static_cast<T*>(AllocatePicturePages(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    if (store && store->Owns(p))
      store->Free(p, n * sizeof(T));
    else if (n >= kPicturePageBytes / sizeof(T))
      FreePicturePages(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const PixelAllocator<U>& o) const { return store == o.store; }
};

using PixelVector = std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>;

// A number no other picture of the process has had: each bitmap, each copy and
// each picture made anew in one (Create..., DeleteObject) takes the next.
class CPictureSerial {
 public:
  CPictureSerial() : m_n(Next()) {}
  CPictureSerial(const CPictureSerial&) : m_n(Next()) {}
  CPictureSerial& operator=(const CPictureSerial&) {
    m_n = Next();
    return *this;
  }
  std::uint64_t Value() const { return m_n; }
  void Renew() { m_n = Next(); }

 private:
  static std::uint64_t Next();
  std::uint64_t m_n;
};

// A colour bitmap (32-bit, rows top-down), a monochrome one, or empty.
class CBitmap {
 public:
  CBitmap() = default;
  virtual ~CBitmap() = default;

  bool IsEmpty() const { return m_w <= 0 || m_h <= 0; }
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  bool IsMonochrome() const { return m_format == PixelFormat::Mono; }
  PixelFormat Format() const { return m_format; }

  // A colour bitmap of w x h, all black. False (and empty) for sizes <= 0.
  bool CreateColor(int w, int h);
  // A monochrome bitmap of w x h, all 0 (black).
  bool CreateMonochrome(int w, int h);
  // A colour bitmap in the screen's format, all black (a window surface).
  // Rows from asideFrom on are kept aside (see RowsAsideFrom).
  bool CreateScreen(int w, int h, int asideFrom = kNoRowsAside);
  // The same with its pixels left undefined, for a caller that writes every one
  // (a decoded picture): a megabyte is not written twice. Rows from asideFrom
  // on are written with AsideRowForOverwrite.
  bool CreateScreenForOverwrite(int w, int h, int asideFrom = kNoRowsAside);
  // A Packed bitmap of w x h whose rows (PackedRow) the caller writes.
  bool CreatePackedForOverwrite(int w, int h);
  // A colour bitmap in the reference context's format: the screen's, here.
  bool CreateCompatibleBitmap(CDC* ref, int w, int h);
  // Back to empty.
  void DeleteObject();
  // Which picture this is: it changes whenever the bitmap is made anew, so a
  // new picture at the address of an old one is not taken for it.
  std::uint64_t Serial() const { return m_serial.Value(); }

  // Raw pixel of a colour bitmap as 0x00RRGGBB (whatever its format), or 0/1 of
  // a monochrome one. Off the bitmap: 0 on read, ignored on write.
  std::uint32_t RawPixel(int x, int y) const;
  void SetRawPixel(int x, int y, std::uint32_t v);
  // Row-major pixels of a colour bitmap as stored, Width() * Height() values.
  // Empty for a monochrome bitmap, whose pixels are bits (BitRow).
  const PixelVector& Pixels() const {
    if (m_format == PixelFormat::Packed) Unpack();
    if (m_aside != Aside::None) MakeAsideRows();
    return m_px;
  }
  PixelVector& Pixels() {
    if (m_format == PixelFormat::Packed) Unpack();
    if (m_aside != Aside::None) MakeAsideRows();
    return m_px;
  }
  // Row y of a Packed bitmap, 3 * Width() bytes; null for any other.
  const std::uint8_t* PackedRow(int y) const {
    return m_format == PixelFormat::Packed ? m_packed.data() + std::size_t(y) * 3 * std::size_t(m_w) : nullptr;
  }
  std::uint8_t* PackedRow(int y) {
    return m_format == PixelFormat::Packed ? m_packed.data() + std::size_t(y) * 3 * std::size_t(m_w) : nullptr;
  }
  // A Packed bitmap becomes a Screen one of the same pixels; others stay as they are.
  void Unpack() const;

  // Rows no window shows (the bottom of the back buffer and of the background)
  // are kept aside while nothing looks at them: a fill of all of them keeps its
  // colour, a copy of all of them from a picture that keeps the same rows aside
  // shares that picture's three bytes a pixel, and their pixels are made only
  // when something else reads or draws there. Their memory is never touched
  // till then. Height() when a bitmap keeps no rows aside.
  static constexpr int kNoRowsAside = 1 << 30;
  int RowsAsideFrom() const { return m_asideFrom < m_h ? m_asideFrom : m_h; }
  // Whether those rows are aside now, not yet made into pixels.
  bool RowsAreAside() const { return m_aside != Aside::None; }
  // Pixels() for a drawing that reads or writes only rows above `bottom`: the
  // rows kept aside are made only when the drawing reaches them.
  std::uint32_t* PixelsAbove(int bottom) {
    if (m_format == PixelFormat::Packed) Unpack();
    if (m_aside != Aside::None && bottom > m_asideFrom) MakeAsideRows();
    return m_px.data();
  }
  const std::uint32_t* PixelsAbove(int bottom) const {
    if (m_format == PixelFormat::Packed) Unpack();
    if (m_aside != Aside::None && bottom > m_asideFrom) MakeAsideRows();
    return m_px.data();
  }
  // A fill of c (within the bitmap) that covers every row kept aside keeps
  // them aside as v, a value as this bitmap stores it; the rows left to fill end
  // at the returned row.
  int FillAside(const CRect& c, std::uint32_t v);
  // A copy of w x h from (sx, sy) of src to (x, y), both within their bitmaps,
  // that covers every row kept aside here from the same rows src keeps aside
  // shares them; the rows left to copy from y end at the returned row.
  int ShareAside(int x, int y, int w, int h, const CBitmap& src, int sx, int sy);
  // Row y (at least RowsAsideFrom()) of a picture made by
  // CreateScreenForOverwrite, 3 * Width() bytes of blue, green, red to write.
  std::uint8_t* AsideRowForOverwrite(int y) {
    return m_asideRows.get() + std::size_t(y - m_asideFrom) * 3 * std::size_t(m_w);
  }
  // Keeps the pixels in store's memory from now on (null: the heap), as they are.
  void SetStore(CPixelStore* store);

  // Row y of a monochrome bitmap: pixel x is bit x % 32 of word x / 32, rows
  // BitStride() words apart, the bits past the width 0. A spare word after the
  // last row lets a reader take any row word together with the next one.
  // Null for a colour bitmap.
  const std::uint32_t* BitRow(int y) const {
    return m_bits.empty() ? nullptr : m_bits.data() + std::size_t(y) * m_bitStride;
  }
  std::uint32_t* BitRow(int y) {
    return m_bits.empty() ? nullptr : m_bits.data() + std::size_t(y) * m_bitStride;
  }
  std::size_t BitStride() const { return m_bitStride; }

 private:
  bool Reshape(int w, int h, PixelFormat f);
  bool Create(int w, int h, PixelFormat f, std::uint32_t fill, int asideFrom = kNoRowsAside);
  // m_px of Width() x Height() pixels, the memory of rows from `rows` on left untouched.
  void SizePixels(int rows) const;
  void MakeAsideRows() const;
  int m_w = 0, m_h = 0;
  // The rows kept aside: as one value, or as shared rows of three bytes a pixel.
  enum class Aside : std::uint8_t { None, Fill, Rows };
  int m_asideFrom = kNoRowsAside;
  mutable Aside m_aside = Aside::None;
  std::uint32_t m_asideFill = 0;
  mutable std::shared_ptr<std::uint8_t[]> m_asideRows;
  // A Packed picture turns into its Screen form on a look at its pixels.
  mutable PixelFormat m_format = PixelFormat::Color;
  mutable PixelVector m_px;
  mutable std::vector<std::uint8_t, PixelAllocator<std::uint8_t>> m_packed;
  std::vector<std::uint32_t> m_bits;
  std::size_t m_bitStride = 0;
  CPictureSerial m_serial;
};

// A colour table. Displays here are true colour, so realising it changes no pixel.
class CPalette {
 public:
  bool IsEmpty() const { return m_entries.empty(); }
  bool CreatePalette(const PALETTEENTRY* entries, int count);
  void DeleteObject() { m_entries.clear(); }
  int GetEntryCount() const { return int(m_entries.size()); }
  // The 256-colour halftone table for pictures of more colours than a palette holds.
  bool CreateHalftonePalette(CDC* ref);
  const std::vector<PALETTEENTRY>& Entries() const { return m_entries; }

 private:
  std::vector<PALETTEENTRY> m_entries;
};

class CMaskRuns;

// A drawing context: a selected bitmap, a background and a text colour.
class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // The context of the whole screen (true colour).
  static CDC* GetScreenDC();

  // A memory context whose selected bitmap is a 1 x 1 monochrome default.
  bool CreateCompatibleDC(CDC* ref);
  // A context that draws into a bitmap owned elsewhere (a window surface).
  void AttachBitmap(CBitmap* surface);
  bool DeleteDC();
  bool IsValid() const { return m_valid; }

  // Selects a bitmap; returns the one selected before.
  CBitmap* SelectObject(CBitmap* bm);
  CBitmap* GetCurrentBitmap() const { return Selected(); }
  CPalette* SelectPalette(CPalette* pal, bool forceBackground);
  // Selects a font for text drawing; returns the one selected before (null: none).
  CFont* SelectObject(CFont* font);
  CFont* GetCurrentFont() const { return m_pFont; }
  // TRANSPARENT or OPAQUE (text cells filled with the background colour).
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }
  // Limits all drawing to the region's rectangle (null: no limit); replaces the
  // previous clip. Returns SIMPLEREGION, NULLREGION or RGN_ERROR.
  int SelectClipRgn(CRgn* rgn);
  // The area drawing may reach: the clip rectangle within the selected bitmap.
  int GetClipBox(CRect* r) const;
  UINT RealizePalette();

  COLORREF SetBkColor(COLORREF c);
  COLORREF SetTextColor(COLORREF c);
  COLORREF GetBkColor() const { return m_bk; }
  COLORREF GetTextColor() const { return m_text; }
  int GetMapMode() const { return m_mapMode; }
  int SetMapMode(int mode);
  int GetDeviceCaps(int index) const;

  // Block transfer with SRCCOPY, SRCAND or SRCPAINT, clipped to both bitmaps and the clip.
  // Colour to monochrome: source background colour becomes 1, others 0.
  // Monochrome to colour: 1 becomes this context's background colour, 0 its text colour.
  bool BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
  // The pixels of BitBlt(mask, SRCAND) then BitBlt(src, SRCPAINT) at the same
  // place: a sprite over its transparency mask. One pass over the destination
  // for a monochrome mask and a source of the destination's format and size.
  bool MaskedBlt(int x, int y, int w, int h, CDC* mask, CDC* src, int sx, int sy);
  // The pixels of the MaskedBlt that runs were made of, at (x, y), touching only
  // those it changes; false (nothing drawn) where the selected bitmap is not of
  // the format they were made for.
  bool DrawMaskRuns(int x, int y, const CMaskRuns& runs);
  // Fills the rectangle and leaves the background colour set to the fill colour.
  void FillSolidRect(int x, int y, int w, int h, COLORREF c);
  // Fills the rectangle with the brush; the colours of the context stay.
  void FillRect(const CRect* r, CBrush* brush);
  // Pixel as a COLORREF; CLR_INVALID off the bitmap.
  COLORREF GetPixel(int x, int y) const;

  // Limits BitBlt and the fills further, to the union of these rectangles
  // (count 0: no further limit), as a paint is limited to what was invalidated.
  // Every operation the game uses gives the same pixels when repeated, so the
  // rectangles may overlap.
  void SetClipRects(const CRect* rects, int count);
  bool HasClipRects() const { return !m_clipRects.empty(); }
  const std::vector<CRect>& ClipRects() const { return m_clipRects; }
  // Whether drawing into r could change a pixel: r meets the drawable area and,
  // when there are clip rectangles, one of them.
  bool Reaches(const CRect& r) const;
  // The smallest rectangle holding every pixel drawn since the last ResetBounds.
  CRect GetBounds() const { return m_bounds; }
  void ResetBounds() { m_bounds = CRect{}; }
  int SaveDC();
  bool RestoreDC(int saved);

 private:
  // Every transfer asks for these: inline, they cost a compare.
  CBitmap* Selected() const {
    if (m_pSelected == &m_default && m_default.IsEmpty()) MakeDefault();
    return m_pSelected;
  }
  void MakeDefault() const;
  void AddBounds(const CRect& r) { m_bounds = UnionRects(m_bounds, r); }
  // Whether the block lies inside dst and no clip limits drawing into it.
  bool Unclipped(int x, int y, int w, int h, const CBitmap& dst) const;
  // Runs draw on each part of r the context may draw to.
  template <class Draw>
  void ForEachClipped(const CRect& r, Draw draw);

  bool m_valid = false;
  CBitmap* m_pSelected = nullptr;
  // The 1 x 1 monochrome bitmap of a new memory context, made only when it is
  // used: a context that only lends a bitmap to a transfer costs no allocation.
  mutable CBitmap m_default;
  std::vector<CRect> m_clipRects;
  CRect m_bounds;
  COLORREF m_bk = 0xFFFFFF;
  COLORREF m_text = 0;
  int m_mapMode = MM_TEXT;
  CPalette* m_pPalette = nullptr;
  CFont* m_pFont = nullptr;
  int m_bkMode = OPAQUE;
  bool m_bClip = false;
  CRect m_clip;
  struct Saved {
    COLORREF bk, text;
    int mapMode;
    CBitmap* bitmap;
    CPalette* palette;
    CFont* font;
    int bkMode;
    bool clip;
    CRect clipRect;
  };
  // The destination area a drawing may touch, in bitmap pixels.
  CRect DrawableArea() const;
  void Fill(const CRect& r, std::uint32_t v);
  std::vector<Saved> m_saved;
};

// A context with a bitmap of its own (the back buffer).
class COffscreenDC : public CDC {
 public:
  // ref may be null: the screen then serves as the reference. Rows from
  // asideFrom on are kept aside (CBitmap::RowsAsideFrom).
  COffscreenDC(int width, int height, CDC* ref, COLORREF fill, int asideFrom = CBitmap::kNoRowsAside);
  ~COffscreenDC() override;
  // Selects the old bitmap back and hands the own one to the caller.
  std::unique_ptr<CBitmap> DetachBitmap();

  std::unique_ptr<CBitmap> m_pBitmap;
  CBitmap* m_pOldBitmap = nullptr;
};
