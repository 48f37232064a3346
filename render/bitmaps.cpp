#include "render/bitmaps.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/files.h"
#include "platform/raster/dib.h"
#include "rules/board.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads of this size keep the pictures' bytes in a few pages that stay in use,
// where reading a whole file first would touch a megabyte of fresh memory.
constexpr std::size_t kReadChunk = std::size_t(64) << 10;

static_assert(kMaxDibHeader + 12 + 4 * 256 <= kReadChunk, "the headers of a picture come in its first piece");

// Decodes the DIB of len bytes whose first buf.size() bytes are in buf and the
// rest still in f (at its offset 14 + buf.size()), one buffer's rows at a time.
// Everything the decoder needs before the rows lies in that first piece, so a
// file is never read further than its rows go. A file the decoder refuses, or
// one that ends early, leaves bm empty.
void DecodeInPieces(std::FILE* f, std::vector<BYTE>& buf, std::size_t len, std::size_t off, CBitmap& bm,
                    bool packed, int asideFrom) {
  CDibDecoder dib;
  const std::size_t first = buf.size();
  if (!dib.Begin(bm, buf.data(), first, len, off, packed, asideFrom)) return;
  std::size_t have = first, at = off;  // bytes in buf; where the next row starts
  std::size_t left = len - first;      // bytes of the file not yet read
  if (off > first) {
    // Rows after a long colour table: what lies between is never read.
    if (std::fseek(f, long(14 + off), SEEK_SET) != 0) {
      bm.DeleteObject();
      return;
    }
    have = at = 0;
    left = len - off;
  }
  const std::size_t stride = dib.Stride();
  if (buf.size() < 2 * stride) buf.resize(2 * stride);  // a row never spans more than the buffer
  while (dib.RowsLeft() > 0) {
    // The last row need not carry its padding.
    const std::size_t whole = (have - at) / stride;
    int n = int(std::min<std::size_t>(whole, std::size_t(dib.RowsLeft())));
    if (n == 0 && dib.RowsLeft() == 1 && have - at >= dib.RowBytes()) n = 1;
    if (n > 0) {
      dib.Decode(buf.data() + at, n);
      at = std::min(have, at + std::size_t(n) * stride);
      continue;
    }
    std::memmove(buf.data(), buf.data() + at, have - at);
    have -= at;
    at = 0;
    const std::size_t want = std::min(buf.size() - have, left);
    if (want == 0 || std::fread(buf.data() + have, 1, want, f) != want) {
      bm.DeleteObject();
      return;  // the file changed under us: no picture
    }
    have += want;
    left -= want;
  }
}

}  // namespace

int LoadBitmapFile(const char* name, CBitmap* bm, CPalette* pal, bool packed, int asideFrom) {
  std::unique_ptr<std::FILE, FileCloser> f(OpenRegularFile(name, "rb"));
  if (!f) return 0;
  BYTE fileHeader[14];
  if (std::fread(fileHeader, 1, 14, f.get()) != 14) return 0;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return 0;

  if (std::fseek(f.get(), 0, SEEK_END) != 0) return 0;
  const long fileLen = std::ftell(f.get());
  if (fileLen < 14 || std::fseek(f.get(), 14, SEEK_SET) != 0) return 0;
  const std::size_t len = std::size_t(fileLen) - 14;
  // Without a whole info header there are no fields to read.
  if (len < 40) return 0;
  // The headers and the first rows; the rest come through the same buffer.
  std::vector<BYTE> buf(std::min(len, kReadChunk));
  if (std::fread(buf.data(), 1, buf.size(), f.get()) != buf.size()) return 0;

  const DibLayout layout = ReadDibLayout(buf.data());

  // The palette comes from the colour table, which stays within what was read.
  if (pal && layout.colors <= 256) {
    PALETTEENTRY entries[256];
    if (ReadDibColors(buf.data(), buf.size(), layout.colors, entries) == int(layout.colors))
      pal->CreatePalette(entries, int(layout.colors));
  }

  CDC* screen = CDC::GetScreenDC();
  CPalette* oldPal = nullptr;
  const bool realised = pal && !pal->IsEmpty();
  if (realised) {
    oldPal = screen->SelectPalette(pal, false);
    screen->RealizePalette();
  }
  if (bm) {
    const std::size_t off = layout.bitsOffset > len ? len + 1 : std::size_t(layout.bitsOffset);
    if (buf.size() == len)
      CreateDIBitmap(*bm, buf.data(), len, off, packed, asideFrom);
    else
      DecodeInPieces(f.get(), buf, len, off, *bm, packed, asideFrom);
  }
  if (realised) screen->SelectPalette(oldPal, false);
  return 1;
}

void MakeMask(CBitmap* sheet, CBitmap* mask, COLORREF key, CPoint pt) {
  if (!sheet || !mask) return;
  mask->DeleteObject();
  if (sheet->IsEmpty()) return;
  const int w = sheet->Width(), h = sheet->Height();
  mask->CreateMonochrome(w, h);

  CDC* screen = CDC::GetScreenDC();
  CDC sheetDC, maskDC;
  sheetDC.CreateCompatibleDC(screen);
  maskDC.CreateCompatibleDC(screen);
  CBitmap* oldSheet = sheetDC.SelectObject(sheet);
  CBitmap* oldMask = maskDC.SelectObject(mask);

  if (key == 0) key = sheetDC.GetPixel(pt.x, pt.y);
  if (key == CLR_INVALID) {
    // A point off the sheet names no colour: nothing is transparent.
    sheetDC.SelectObject(oldSheet);
    maskDC.SelectObject(oldMask);
    return;
  }

  const COLORREF oldBk = sheetDC.SetBkColor(key);
  maskDC.BitBlt(0, 0, w, h, &sheetDC, 0, 0, SRCCOPY);
  const COLORREF oldText = sheetDC.SetTextColor(0xFFFFFF);
  sheetDC.SetBkColor(0);
  sheetDC.BitBlt(0, 0, w, h, &maskDC, 0, 0, SRCAND);

  sheetDC.SetBkColor(oldBk);
  sheetDC.SetTextColor(oldText);
  sheetDC.SelectObject(oldSheet);
  maskDC.SelectObject(oldMask);
  sheetDC.DeleteDC();
  maskDC.DeleteDC();
}

// The game still runs without a picture, so the console says which one is wrong.
static void LoadGameBitmap(const char* name, CBitmap* bm, CPalette* pal, int asideFrom = CBitmap::kNoRowsAside) {
  if (LoadBitmapFile(name, bm, pal, false, asideFrom) && !bm->IsEmpty()) return;
  std::FILE* f = OpenRegularFile(name, "rb");
  if (!f) {
    ReportGameFile(name, errno);
    return;
  }
  std::fclose(f);
  ReportGameFile(name, 0, "not a BMP picture the game can read");
}

int CBoard::LoadBitmaps() {
  // The background is copied into the back buffer on every rebuild: it is kept
  // in the buffer's own four bytes a pixel, so that the copy is a plain one;
  // the rows below the window only ever go to the back buffer's rows that no
  // window shows, so both keep them aside.
  LoadGameBitmap("Back1.bmp", &m_bmBack, &m_palBack, geo::kWindowH);
  LoadGameBitmap("Stone2.bmp", &m_bmStones, &m_palStones);
  MakeMask(&m_bmStones, &m_bmMask, kKeyColor, CPoint{0, 0});
  m_shown.Forget();  // new pictures: the back buffer shows the old ones
  return 0;
}

void CBoard::DrawTransparent(CDC*, int x, int y, int w, int h, int sx, int sy) {
  if (!m_pBackBuffer || m_bmMask.IsEmpty() || m_bmStones.IsEmpty()) return;
  if (!m_dcMask.IsValid()) m_dcMask.CreateCompatibleDC(nullptr);
  m_dcMask.SelectObject(&m_bmMask);
  m_pBackBuffer->MaskedBlt(x, y, w, h, &m_dcMask, Lend(&m_bmStones), sx, sy);
}
