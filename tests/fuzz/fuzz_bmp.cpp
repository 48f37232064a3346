// Picture files: load any bytes as both pictures, build the mask, and draw a
// full board, the path, the strip and the counters into the back buffer.
#include <vector>

#include "fuzz_util.h"
#include "platform/raster/dib.h"
#include "render/bitmaps.h"
#include "rules/board.h"

namespace {

// Every stone picture of every layer, walls among them, a selection and a path.
void FillBoard(CBoard& board) {
  for (int layer = 0; layer < 3; ++layer)
    for (int i = 0; i < 96; ++i) {
      const int kind = (i + 17 * layer) % 50;
      board.m_pLayer[layer][i] = static_cast<unsigned char>(kind == 49 ? 255 : kind);
    }
  board.m_ptMark = CPoint{3, 2};
  board.m_nPathLen = 0;
  for (int x = 0; x < 16; ++x) board.m_path[board.m_nPathLen++] = CPoint{x, 5 - x % 6};
}

void CheckMask(const CBitmap& original, const CBoard& board) {
  const CBitmap& sheet = board.m_bmStones;
  const CBitmap& mask = board.m_bmMask;
  FuzzCheck(sheet.Width() == original.Width() && sheet.Height() == original.Height(),
            "the mask keeps the sheet's size");
  if (sheet.IsEmpty()) {
    FuzzCheck(mask.IsEmpty(), "an empty sheet has no mask");
    return;
  }
  FuzzCheck(mask.IsMonochrome() && mask.Width() == sheet.Width() &&
                mask.Height() == sheet.Height(),
            "the mask is a monochrome copy of the sheet's size");
  // The key as 0x00RRGGBB; pictures keep the screen's opaque top byte besides.
  const std::uint32_t key = (std::uint32_t(GetRValue(kKeyColor)) << 16) |
                            (std::uint32_t(GetGValue(kKeyColor)) << 8) | GetBValue(kKeyColor);
  for (int y = 0; y < original.Height(); ++y)
    for (int x = 0; x < original.Width(); ++x) {
      const std::uint32_t colour = original.RawPixel(x, y);
      const bool transparent = colour == key;
      FuzzCheck(mask.RawPixel(x, y) == (transparent ? 1u : 0u),
                "the mask is 1 exactly on the key colour");
      FuzzCheck(sheet.RawPixel(x, y) == (transparent ? 0u : colour), "only key pixels turn black");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteInput("Back1.bmp", data, size);
  WriteInput("Stone2.bmp", data, size);

  CBitmap original;
  CPalette pal;
  const int r = LoadBitmapFile(path.c_str(), &original, &pal);
  FuzzCheck(r == 1 || original.IsEmpty(), "a refused file gives no picture");
  FuzzCheck(pal.GetEntryCount() <= 256, "a palette has at most 256 entries");
  FuzzCheck(original.IsEmpty() ||
                original.Pixels().size() ==
                    std::size_t(original.Width()) * std::size_t(original.Height()),
            "a picture holds all its pixels");

  // One board for the run, as in the game: its back buffer is made once.
  static CBoard& board = *[] {
    auto* b = new CBoard;
    FillBoard(*b);
    return b;
  }();
  for (CBitmap* bm : {&board.m_bmBack, &board.m_bmStones, &board.m_bmMask}) bm->DeleteObject();
  board.m_palBack.DeleteObject();
  board.m_palStones.DeleteObject();
  {
    CInFuzzDir here;
    board.LoadBitmaps();
  }
  FuzzCheck(board.m_bmBack.Pixels() == original.Pixels(), "both loads read the same picture");
  CheckMask(original, board);

  CDC* screen = CDC::GetScreenDC();
  board.RebuildBackBuffer(screen);
  FuzzCheck(board.m_pBackBuffer != nullptr, "the back buffer exists after a rebuild");
  board.DrawPathMarks(board.m_pBackBuffer.get());
  board.DrawStrip(board.m_pBackBuffer.get(), 1);
  board.DrawStrip(board.m_pBackBuffer.get(), 0);
  board.DrawNumber(board.m_pBackBuffer.get(), 100, 385, 1234567, 7);

  // A key taken from the sheet itself, at a point the input chooses (maybe off it).
  if (size >= 2) {
    CBitmap sheet = original, mask;
    MakeMask(&sheet, &mask, 0, CPoint{int(data[size - 2]) - 8, int(data[size - 1]) - 8});
  }
  return 0;
}
