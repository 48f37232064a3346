// Text, focus frames, image lists and bitmap resources on top of the raster contexts.
#include <QCursor>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <optional>

#include "platform/raster/dib.h"
#include "platform/ui/ui_internal.h"

namespace {
// Position handed in through SetMessagePos. While it is empty, GetMessagePos asks for the live
// cursor instead.
std::optional<CPoint> g_msgPos;

// What a drawing into dc may reach within r (the context's clip and bitmap).
CRect Reach(CDC* dc, const CRect& r) {
  CRect box;
  dc->GetClipBox(&box);
  return IntersectRects(box, r);
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The width of s in the font: a list paints the same few texts at every
// paint, and each measure shapes the text anew.
int Advance(const QFont& font, const QFontMetrics& fm, const QString& s) {
  // One cache serves all fonts, so the key holds the font's key as well as the text. The zero
  // character between them keeps the end of one from reading as the start of the other.
  static QHash<QString, int> widths;
  const QString key = font.key() + QChar(0) + s;
  if (auto it = widths.constFind(key); it != widths.constEnd()) return *it;
  // The whole cache is emptied once it holds 512 entries, which bounds it however many different
  // texts are painted.
  if (widths.size() >= 512) widths.clear();
  const int w = fm.horizontalAdvance(s);
  widths.insert(key, w);
  return w;
}

// The longest start of s that fits in width with "..." after it.
QString EndEllipsis(const QString& s, const QFont& font, const QFontMetrics& fm, int width) {
  if (Advance(font, fm, s) <= width) return s;
  const QString dots = QStringLiteral("...");
  // Characters are dropped from the end one at a time, and the dots are measured along with the
  // rest. At n = 0 the dots come back even if they are wider than width. The trial strings are
  // measured directly, so they do not fill Advance's cache.
  int n = int(s.size());
  while (n > 0 && fm.horizontalAdvance(s.left(n) + dots) > width) --n;
  return s.left(n) + dots;
}
}  // namespace

void SetMessagePos(const CPoint* pt) {
  if (pt)
    g_msgPos = *pt;
  else
    g_msgPos.reset();
}

CPoint GetMessagePos() {
  if (g_msgPos) return *g_msgPos;
  const QPoint p = QCursor::pos();
  return CPoint{p.x(), p.y()};
}

// A null or empty font gives the dialog font. Weights fall into two steps: 700 and up is bold, so
// 600 still comes out normal.
QFont QFontOf(const CFont* f) {
  if (!f || f->IsEmpty()) return DialogFont();
  QFont q(QString::fromUtf8(f->Face()));
  q.setStyleHint(QFont::SansSerif);
  q.setPixelSize(f->Height());
  q.setWeight(f->Weight() >= 700 ? QFont::Bold : QFont::Normal);
  return q;
}

CFont* GetStockFont(int nIndex) {
  if (nIndex != DEFAULT_GUI_FONT) return nullptr;
  // Built on the first call and shared by every caller after that, so the pointer stays valid and
  // is not the caller's to delete.
  static CFont gui = [] {
    CFont f;
    const QFont q = DialogFont();
    f.CreateFont(q.pixelSize(), q.family().toUtf8().constData());
    return f;
  }();
  return &gui;
}

CSize GetTextExtent(CDC* pDC, const char* text, int nCount) {
  const QFontMetrics fm(QFontOf(pDC ? pDC->GetCurrentFont() : nullptr));
  // A negative count means text up to its terminating zero. Otherwise nCount counts UTF-8 bytes,
  // not characters.
  const QString s = nCount < 0 ? ToQ(text) : QString::fromUtf8(text ? text : "", nCount);
  return CSize{fm.horizontalAdvance(s), fm.height()};
}

// Draws a single line and returns the font's line height, even when nothing gets painted. Only a
// null context, rectangle or text returns 0.
int DrawText(CDC* pDC, const char* text, int nCount, CRect* pRect, UINT nFormat) {
  if (!pDC || !pRect || !text) return 0;
  CBitmap* bm = pDC->GetCurrentBitmap();
  const QFont font = QFontOf(pDC->GetCurrentFont());
  const QFontMetrics fm(font);
  if (!bm || bm->IsEmpty() || bm->IsMonochrome()) return fm.height();
  QString s = nCount < 0 ? ToQ(text) : QString::fromUtf8(text, nCount);
  if (s.isEmpty()) return fm.height();
  const CRect& r = *pRect;
  if (nFormat & DT_END_ELLIPSIS) s = EndEllipsis(s, font, fm, std::max(0, r.Width()));

  const int width = Advance(font, fm, s);
  // With r from 10 to 110 and a text 40 wide, centring gives x = 10 + (100 - 40) / 2 = 40 and
  // right alignment gives 70. Centring wins when both flags are set. A text wider than r gets an x
  // left of it, and the clipping below cuts it.
  int x = r.left;
  if (nFormat & DT_CENTER)
    x = r.left + (r.Width() - width) / 2;
  else if (nFormat & DT_RIGHT)
    x = r.right - width;
  int y = r.top;
  if ((nFormat & DT_VCENTER) && (nFormat & DT_SINGLELINE)) y = r.top + (r.Height() - fm.height()) / 2;

  const CRect cell{x, y, x + width, y + fm.height()};
  // DT_NOCLIP lets the text leave r, but never the context's own clip box.
  const CRect reach = Reach(pDC, (nFormat & DT_NOCLIP) ? cell : IntersectRects(cell, r));
  if (reach.IsRectEmpty()) return fm.height();

  // Draw on a copy of the pixels within reach, then put them back. Reach lies
  // within the bitmap (the context's clip box does), so rows go whole.
  QImage img(reach.Width(), reach.Height(), QImage::Format_RGB32);
  const bool screen = bm->Format() == PixelFormat::Screen;
  // Screen and Color bitmaps are reached through their pixel rows directly. For other formats px
  // stays null and each pixel goes through RawPixel and SetRawPixel.
  PixelVector* px = screen || bm->Format() == PixelFormat::Color ? &bm->Pixels() : nullptr;
  auto row = [&](int j) { return px->data() + std::size_t(reach.top + j) * std::size_t(bm->Width()) + reach.left; };
  for (int j = 0; j < reach.Height(); ++j) {
    auto* line = reinterpret_cast<std::uint32_t*>(img.scanLine(j));
    if (px) {
      const std::uint32_t* from = row(j);
      for (int i = 0; i < reach.Width(); ++i) line[i] = from[i] | 0xFF000000u;
      continue;
    }
    for (int i = 0; i < reach.Width(); ++i)
      line[i] = bm->RawPixel(reach.left + i, reach.top + j) | 0xFF000000u;
  }
  {
    // The painter lives in its own block so that it has finished with img before the pixels are
    // read back.
    QPainter p(&img);
    // Shifts the origin so that the calls below can go on using bitmap coordinates.
    p.translate(-reach.left, -reach.top);
    if (pDC->GetBkMode() == OPAQUE)
      p.fillRect(QRect(cell.left, cell.top, cell.Width(), cell.Height()), ToQColor(pDC->GetBkColor()));
    p.setFont(font);
    p.setPen(ToQColor(pDC->GetTextColor()));
    // Qt places text by its baseline, so the ascent is added to the top of the cell.
    p.drawText(QPoint(x, y + fm.ascent()), s);
  }
  // Back in the bitmap's own form: a screen pixel keeps its opaque byte.
  const std::uint32_t keep = screen ? 0xFFFFFFFFu : 0xFFFFFFu;
  px = px ? &bm->Pixels() : nullptr;
  for (int j = 0; j < reach.Height(); ++j) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(j));
    if (px) {
      std::uint32_t* to = row(j);
      for (int i = 0; i < reach.Width(); ++i) to[i] = line[i] & keep;
      continue;
    }
    for (int i = 0; i < reach.Width(); ++i) bm->SetRawPixel(reach.left + i, reach.top + j, line[i] & 0xFFFFFFu);
  }
  return fm.height();
}

// Inverts pixels with XOR, so a second call with the same rectangle and clip takes the frame off
// again.
void DrawFocusRect(CDC* pDC, const CRect* pRect) {
  if (!pDC || !pRect || pRect->IsRectEmpty()) return;
  CBitmap* bm = pDC->GetCurrentBitmap();
  if (!bm || bm->IsMonochrome()) return;
  const CRect& r = *pRect;
  const CRect reach = Reach(pDC, r);
  auto flip = [&](int x, int y) {
    // Every other pixel, counted from the rectangle's corner.
    if (((x - r.left) + (y - r.top)) % 2) return;
    // The clip is tested per pixel while the pattern still counts from r, so a partly clipped
    // frame keeps the same dots.
    if (x < reach.left || x >= reach.right || y < reach.top || y >= reach.bottom) return;
    bm->SetRawPixel(x, y, bm->RawPixel(x, y) ^ 0xFFFFFFu);
  };
  for (int x = r.left; x < r.right; ++x) {
    flip(x, r.top);
    // In a rectangle one pixel high both edges are the same row, and a second flip would undo the
    // first.
    if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
  }
  // The corners were already flipped with the top and bottom edges, so the sides start and stop
  // one row inside them.
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    flip(r.left, y);
    if (r.right - 1 > r.left) flip(r.right - 1, y);
  }
}

// Both outputs are cleared first, so an early failure does not leave the previous bitmap or its
// info behind.
BOOL LoadBitmapResource(UINT nID, CBitmap* pBitmap, DIBSECTIONINFO* pInfo) {
  if (pBitmap) pBitmap->DeleteObject();
  if (pInfo) *pInfo = DIBSECTIONINFO{};
  const CImageResource* res = AfxFindImage(nID);
  // The data must hold at least the 14-byte file header and a 40-byte info header before either is
  // read.
  if (!res || !pBitmap || res->size < 14 + 40) return FALSE;
  const auto* file = static_cast<const BYTE*>(res->data);
  if (file[0] != 'B' || file[1] != 'M') return FALSE;
  const BYTE* info = file + 14;
  const std::size_t len = res->size - 14;
  const DibLayout layout = ReadDibLayout(info);
  // An offset past the data becomes len + 1, which is still out of range: with len 1000, an offset
  // of 5000 gives 1001.
  const std::size_t bitsOffset = layout.bitsOffset > len ? len + 1 : std::size_t(layout.bitsOffset);
  if (!CreateDIBitmap(*pBitmap, info, len, bitsOffset)) return FALSE;
  if (pInfo) {
    pInfo->biBitCount = layout.bitCount;
    pInfo->biCompression = layout.compression;
    pInfo->biClrUsed = layout.clrUsed;
    PALETTEENTRY table[256];
    const int n = ReadDibColors(info, len, std::min<std::uint64_t>(layout.colors, 256), table);
    pInfo->colors.assign(table, table + n);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// CImageList

struct CImageList::Picture {
  CBitmap colors;  // transparent pixels black
  CBitmap mask;    // 1 where transparent
};

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

// A valid size drops the images held so far; a bad one leaves the list untouched.
BOOL CImageList::Create(int cx, int cy, UINT, int, int) {
  if (cx <= 0 || cy <= 0) return FALSE;
  m_cx = cx;
  m_cy = cy;
  m_images.clear();
  return TRUE;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  if (!pbmImage || pbmImage->IsEmpty() || m_cx <= 0 || pbmImage->Height() < m_cy) return -1;
  const int first = int(m_images.size());
  // A COLORREF keeps red in its low byte, raw pixels keep it in the high one: RGB(255, 0, 128) is
  // 0x8000FF as a COLORREF and 0xFF0080 as the key.
  const std::uint32_t key = (std::uint32_t(GetRValue(crMask)) << 16) |
                            (std::uint32_t(GetGValue(crMask)) << 8) | GetBValue(crMask);
  // Cuts the strip into cells of m_cx columns and ignores a narrower rest: a width of 50 with
  // cells of 16 gives three images, at 0, 16 and 32.
  for (int x0 = 0; x0 + m_cx <= pbmImage->Width(); x0 += m_cx) {
    auto pic = std::make_unique<Picture>();
    pic->colors.CreateColor(m_cx, m_cy);
    pic->mask.CreateMonochrome(m_cx, m_cy);
    for (int j = 0; j < m_cy; ++j)
      for (int i = 0; i < m_cx; ++i) {
        const std::uint32_t v = pbmImage->RawPixel(x0 + i, j);
        const bool clear = v == key;
        pic->mask.SetRawPixel(i, j, clear);
        pic->colors.SetRawPixel(i, j, clear ? 0 : v);
      }
    m_images.push_back(std::move(pic));
  }
  // The index of the first image added, or -1 when the strip was narrower than one cell.
  return int(m_images.size()) > first ? first : -1;
}

int CImageList::GetImageCount() const { return int(m_images.size()); }

BOOL CImageList::Draw(CDC* pDC, int nImage, CPoint pt, UINT nStyle) {
  if (!pDC || nImage < 0 || nImage >= GetImageCount()) return FALSE;
  DrawOne(pDC, nImage, pt, nStyle & ILD_BLEND50);
  return TRUE;
}

// Relies on Draw having checked the context and the index.
void CImageList::DrawOne(CDC* pDC, int nImage, CPoint pt, bool blend) {
  Picture& pic = *m_images[std::size_t(nImage)];
  CBitmap shown;
  CBitmap* colors = &pic.colors;
  if (blend) {
    // Half the picture, half the highlight colour: a selected row's images.
    const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t hi = (std::uint32_t(GetRValue(h)) << 16) | (std::uint32_t(GetGValue(h)) << 8) | GetBValue(h);
    // Blending works on a copy, so the stored picture stays as it was added. Transparent pixels
    // are skipped and stay black.
    shown = pic.colors;
    for (int j = 0; j < m_cy; ++j)
      for (int i = 0; i < m_cx; ++i)
        if (!pic.mask.RawPixel(i, j)) {
          const std::uint32_t v = pic.colors.RawPixel(i, j);
          // The mask drops the bit each channel shifts into its neighbour, so the two halves add
          // up without a carry: 0xFF8040 with highlight 0x000080 gives 0x7F4020 + 0x000040 =
          // 0x7F4060.
          shown.SetRawPixel(i, j, ((v >> 1) & 0x7F7F7Fu) + ((hi >> 1) & 0x7F7F7Fu));
        }
    colors = &shown;
  }
  // Mask in with AND (transparent pixels keep the destination), colours in with OR.
  CDC src;
  src.CreateCompatibleDC(pDC);
  // The monochrome mask is drawn in these two colours: its 1 bits as white, which AND leaves
  // alone, and its 0 bits as black, which clears the place for the picture. The caller's colours
  // are put back at the end.
  const COLORREF bk = pDC->SetBkColor(0xFFFFFF), text = pDC->SetTextColor(0);
  src.SelectObject(&pic.mask);
  pDC->BitBlt(pt.x, pt.y, m_cx, m_cy, &src, 0, 0, SRCAND);
  src.SelectObject(colors);
  // Must follow the AND, since OR only gives the true colours over cleared pixels. The picture's
  // black transparent pixels add nothing here.
  pDC->BitBlt(pt.x, pt.y, m_cx, m_cy, &src, 0, 0, SRCPAINT);
  pDC->SetBkColor(bk);
  pDC->SetTextColor(text);
}
