#include "render/bitmaps.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/base/files.h"
#include "platform/raster/dib.h"
#include "rules/board.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int LoadBitmapFile(const char* name, CBitmap* bm, CPalette* pal) {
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
  CPageBuffer buf;
  if (!buf.Allocate(len)) return 0;
  if (std::fread(buf.Data(), 1, len, f.get()) != len) return 0;
  f.reset();

  const DibLayout layout = ReadDibLayout(buf.Data());

  // The palette comes from the colour table, which stays within what was read.
  if (pal && layout.colors <= 256) {
    PALETTEENTRY entries[256];
    if (ReadDibColors(buf.Data(), len, layout.colors, entries) == int(layout.colors))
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
    CreateDIBitmap(*bm, buf.Data(), len, off);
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
static void LoadGameBitmap(const char* name, CBitmap* bm, CPalette* pal) {
  if (LoadBitmapFile(name, bm, pal) && !bm->IsEmpty()) return;
  std::FILE* f = OpenRegularFile(name, "rb");
  if (!f) {
    ReportGameFile(name, errno);
    return;
  }
  std::fclose(f);
  ReportGameFile(name, 0, "not a BMP picture the game can read");
}

int CBoard::LoadBitmaps() {
  LoadGameBitmap("Back1.bmp", &m_bmBack, &m_palBack);
  LoadGameBitmap("Stone2.bmp", &m_bmStones, &m_palStones);
  MakeMask(&m_bmStones, &m_bmMask, kKeyColor, CPoint{0, 0});
  m_shown.valid = false;  // new pictures: the back buffer shows the old ones
  return 0;
}

void CBoard::DrawTransparent(CDC*, int x, int y, int w, int h, int sx, int sy) {
  if (!m_pBackBuffer || m_bmMask.IsEmpty() || m_bmStones.IsEmpty()) return;
  if (!m_dcMask.IsValid()) m_dcMask.CreateCompatibleDC(nullptr);
  m_dcMask.SelectObject(&m_bmMask);
  m_pBackBuffer->MaskedBlt(x, y, w, h, &m_dcMask, Lend(&m_bmStones), sx, sy);
}
