#include "render/bitmaps.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/base/files.h"
#include "platform/raster/dib.h"
#include "rules/board.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// What reading a picture file found: whether it was a BMP file, and the
// colour table to make its palette from (count -1: none).
struct PictureRead {
  int ok = 0;
  int colors = -1;
  PALETTEENTRY entries[256];
};

// Reads the file and decodes it into bm; touches nothing else, so a thread of
// its own may do it.
PictureRead ReadPicture(const char* name, CBitmap* bm, bool wantColors) {
  PictureRead r;
  std::unique_ptr<std::FILE, FileCloser> f(OpenRegularFile(name, "rb"));
  if (!f) return r;
  BYTE fileHeader[14];
  if (std::fread(fileHeader, 1, 14, f.get()) != 14) return r;
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return r;

  if (std::fseek(f.get(), 0, SEEK_END) != 0) return r;
  const long fileLen = std::ftell(f.get());
  if (fileLen < 14 || std::fseek(f.get(), 14, SEEK_SET) != 0) return r;
  const std::size_t len = std::size_t(fileLen) - 14;
  // Without a whole info header there are no fields to read.
  if (len < 40) return r;
  CPageBuffer buf;
  if (!buf.Allocate(len)) return r;
  if (std::fread(buf.Data(), 1, len, f.get()) != len) return r;
  f.reset();

  const DibLayout layout = ReadDibLayout(buf.Data());
  r.ok = 1;
  // The palette comes from the colour table, which stays within what was read.
  if (wantColors && layout.colors <= 256 &&
      ReadDibColors(buf.Data(), len, layout.colors, r.entries) == int(layout.colors))
    r.colors = int(layout.colors);
  if (bm) {
    const std::size_t off = layout.bitsOffset > len ? len + 1 : std::size_t(layout.bitsOffset);
    CreateDIBitmap(*bm, buf.Data(), len, off);
  }
  return r;
}

// The palette of what was read, realised on the screen. The display is true
// colour, so realising it changes no pixel of the picture made before.
int TakePalette(const PictureRead& r, CPalette* pal) {
  if (!r.ok) return 0;
  if (pal && r.colors >= 0) pal->CreatePalette(r.entries, r.colors);
  if (pal && !pal->IsEmpty()) {
    CDC* screen = CDC::GetScreenDC();
    CPalette* oldPal = screen->SelectPalette(pal, false);
    screen->RealizePalette();
    screen->SelectPalette(oldPal, false);
  }
  return 1;
}

// The game still runs without a picture, so the console says which one is wrong.
void ReportUnreadPicture(const char* name, const PictureRead& r, const CBitmap* bm) {
  if (r.ok && !bm->IsEmpty()) return;
  std::FILE* f = OpenRegularFile(name, "rb");
  if (!f) {
    ReportGameFile(name, errno);
    return;
  }
  std::fclose(f);
  ReportGameFile(name, 0, "not a BMP picture the game can read");
}

}  // namespace

int LoadBitmapFile(const char* name, CBitmap* bm, CPalette* pal) {
  return TakePalette(ReadPicture(name, bm, pal != nullptr), pal);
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

int CBoard::LoadBitmaps() {
  // The backdrop is read on a thread of its own while the sheet is read and
  // its mask made here: the start waits for the longer of the two, not their
  // sum. The palettes and any report follow, in the order of old.
  PictureRead back, stones;
  std::thread reader;
  try {
    reader = std::thread([&] { back = ReadPicture("Back1.bmp", &m_bmBack, true); });
  } catch (const std::system_error&) {
    back = ReadPicture("Back1.bmp", &m_bmBack, true);  // no thread to be had: one after the other
  }
  stones = ReadPicture("Stone2.bmp", &m_bmStones, true);
  MakeMask(&m_bmStones, &m_bmMask, kKeyColor, CPoint{0, 0});
  if (reader.joinable()) reader.join();
  TakePalette(back, &m_palBack);
  ReportUnreadPicture("Back1.bmp", back, &m_bmBack);
  TakePalette(stones, &m_palStones);
  ReportUnreadPicture("Stone2.bmp", stones, &m_bmStones);
  m_shown.valid = false;  // new pictures: the back buffer shows the old ones
  return 0;
}

void CBoard::DrawTransparent(CDC*, int x, int y, int w, int h, int sx, int sy) {
  if (!m_pBackBuffer || m_bmMask.IsEmpty() || m_bmStones.IsEmpty()) return;
  if (!m_dcMask.IsValid()) m_dcMask.CreateCompatibleDC(nullptr);
  m_dcMask.SelectObject(&m_bmMask);
  m_pBackBuffer->MaskedBlt(x, y, w, h, &m_dcMask, Lend(&m_bmStones), sx, sy);
}
