// A small sprite over its transparency mask kept as what the masked transfer
// does to each pixel, along the runs of pixels it changes: drawn again it
// touches no pixel the mask leaves alone and reads no mask.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"

class CMaskRuns {
 public:
  // The widest sprite kept; a wider one is not made.
  static constexpr int kMaxW = 32;

  // Whether the runs are those of MaskedBlt(0, 0, w, h, mask, src, sx, sy)
  // into a bitmap of format `into` through a context of background bk and
  // text colour text, with the sources as they are now.
  bool Fits(const CBitmap& mask, const CBitmap& src, int sx, int sy, int w, int h, PixelFormat into, COLORREF bk,
            COLORREF text) const;
  // Makes them so; false (and empty) where they cannot be kept: a sprite wider
  // than kMaxW, a source or a format other than 32-bit colour.
  bool Make(const CBitmap& mask, const CBitmap& src, int sx, int sy, int w, int h, PixelFormat into, COLORREF bk,
            COLORREF text);
  bool IsEmpty() const { return m_w == 0; }
  int Width() const { return m_w; }
  int Height() const { return m_h; }

  // Pixels [from, to) of sprite row `row` that the transfer changes; opaque
  // where it sets them whatever they were.
  struct Run {
    int row, from, to;
    bool opaque;
    int at;  // row * width + from: where its pixels start in the sprite
  };

 private:
  friend class CDC;
  std::vector<Run> m_runs;
  std::vector<int> m_rowRuns;  // row j's runs are [m_rowRuns[j], m_rowRuns[j + 1]) of m_runs
  // Per sprite pixel: the transfer makes set | (d & keep) of a pixel d.
  std::vector<std::uint32_t> m_set, m_keep;

  // What they were made from, to tell when that changes.
  int m_w = 0, m_h = 0, m_sx = 0, m_sy = 0;
  PixelFormat m_into = PixelFormat::Color, m_srcFormat = PixelFormat::Color;
  COLORREF m_bk = 0, m_text = 0;
  int m_maskW = 0, m_maskH = 0, m_srcW = 0, m_srcH = 0;
  std::vector<std::uint32_t> m_srcPixels;  // the source's rows of the sprite
  std::vector<std::uint32_t> m_maskWords;  // the mask's words under each row, two a row
};
