// Loading the two picture files and the transparency mask of the sprite sheet.
#pragma once
#include "platform/raster/raster.h"

// Pixels of exactly this colour are transparent on the sprite sheet.
constexpr COLORREF kKeyColor = 4418819;  // red 3, green 109, blue 67

// Reads a BMP file into bm (and its colour table into pal, when given and it has
// at most 256 entries). 1 when the file was read and handed to the decoder, 0
// when it cannot be opened, is no "BM" file, has no complete info header or
// cannot be read in full. A file the decoder refuses still gives 1, with bm empty.
// With packed, a 24-bit picture stays in PixelFormat::Packed; otherwise its rows
// from asideFrom on are kept aside (CBitmap::RowsAsideFrom).
int LoadBitmapFile(const char* name, CBitmap* bm, CPalette* pal, bool packed = false,
                   int asideFrom = CBitmap::kNoRowsAside);

// Builds the monochrome mask of sheet (1 where the sheet has the key colour) and
// turns the key pixels of the sheet black. Key 0 means: the colour of the
// sheet's pixel at pt. An empty sheet leaves the mask empty.
void MakeMask(CBitmap* sheet, CBitmap* mask, COLORREF key, CPoint pt);
