/*
 * Turns a masked sprite transfer into set and keep words per pixel, grouped into runs of changed
 * pixels, and tells whether stored runs still match their sources. Make draws the transfer over a
 * black and a white probe bitmap and derives the words from the two results. It also keeps the
 * parameters and copies of the source pixels and mask words, against which Fits checks a later
 * request by content. CDC::DrawMaskRuns replays the runs.
 */
#include "platform/raster/mask_runs.h"

#include <cstring>

namespace {

bool ColourFormat(PixelFormat f) { return f == PixelFormat::Color || f == PixelFormat::Screen; }

// The sprite lies inside both sources, whose formats the runs can be made of.
bool Usable(const CBitmap& mask, const CBitmap& src, int sx, int sy, int w, int h, PixelFormat into) {
  return mask.IsMonochrome() && ColourFormat(src.Format()) && ColourFormat(into) && w > 0 && h > 0 &&
         w <= CMaskRuns::kMaxW && sx >= 0 && sy >= 0 && sx + w <= mask.Width() && sy + h <= mask.Height() &&
         sx + w <= src.Width() && sy + h <= src.Height();
}

// The mask's words holding bits sx .. sx + w - 1 of row y.
void MaskWords(const CBitmap& mask, int sx, int w, int y, std::uint32_t out[2]) {
  const std::uint32_t* row = mask.BitRow(y);
  // With w at most 32 the bits span one or two words: sx 30 and w 4 give words 0 and 1, sx 0 and w
  // 32 give word 0 twice.
  out[0] = row[std::size_t(sx) >> 5];
  out[1] = row[std::size_t(sx + w - 1) >> 5];
}

}  // namespace

bool CMaskRuns::Fits(const CBitmap& mask, const CBitmap& src, int sx, int sy, int w, int h, PixelFormat into,
                     COLORREF bk, COLORREF text) const {
  // Equal sizes and offsets carry over the bounds Make checked, so the reads below stay inside
  // both bitmaps.
  if (m_w == 0 || w != m_w || h != m_h || sx != m_sx || sy != m_sy || into != m_into || bk != m_bk ||
      text != m_text || src.Format() != m_srcFormat || mask.Width() != m_maskW || mask.Height() != m_maskH ||
      src.Width() != m_srcW || src.Height() != m_srcH || !mask.IsMonochrome())
    return false;
  const std::uint32_t* px = src.Pixels().data();
  for (int j = 0; j < h; ++j) {
    std::uint32_t words[2];
    MaskWords(mask, sx, w, sy + j, words);
    // Whole mask words are compared, so a changed bit beside the sprite in the same word also
    // returns false.
    if (words[0] != m_maskWords[2 * std::size_t(j)] || words[1] != m_maskWords[2 * std::size_t(j) + 1] ||
        std::memcmp(px + std::size_t(sy + j) * std::size_t(m_srcW) + std::size_t(sx),
                    m_srcPixels.data() + std::size_t(j) * std::size_t(w), std::size_t(w) * 4) != 0)
      return false;
  }
  return true;
}

bool CMaskRuns::Make(const CBitmap& mask, const CBitmap& src, int sx, int sy, int w, int h, PixelFormat into,
                     COLORREF bk, COLORREF text) {
  *this = CMaskRuns();
  if (!Usable(mask, src, sx, sy, w, h, into)) return false;
  // The transfer itself, over the darkest and the lightest pixel the format
  // holds: each bit of a result is a constant or the destination's own.
  CBitmap lo, hi;
  if (into == PixelFormat::Screen ? !lo.CreateScreen(w, h) || !hi.CreateScreen(w, h)
                                  : !lo.CreateColor(w, h) || !hi.CreateColor(w, h))
    return false;
  CDC maskDC, srcDC, dst;
  maskDC.CreateCompatibleDC(nullptr);
  srcDC.CreateCompatibleDC(nullptr);
  // Only read: the transfer draws into lo and hi.
  maskDC.SelectObject(const_cast<CBitmap*>(&mask));
  srcDC.SelectObject(const_cast<CBitmap*>(&src));
  dst.AttachBitmap(&hi);
  dst.FillSolidRect(0, 0, w, h, 0xFFFFFF);
  const std::uint32_t dark = lo.Pixels()[0], light = hi.Pixels()[0];
  for (CBitmap* probe : {&lo, &hi}) {
    dst.AttachBitmap(probe);
    // Must follow the fill, which leaves white as the background colour.
    dst.SetBkColor(bk);
    dst.SetTextColor(text);
    dst.MaskedBlt(0, 0, w, h, &maskDC, &srcDC, sx, sy);
  }
  const std::uint32_t free = dark ^ light;  // the bits a pixel of the format may vary in
  const std::size_t n = std::size_t(w) * std::size_t(h);
  m_set.resize(n);
  m_keep.resize(n);
  m_rowRuns.assign(std::size_t(h) + 1, 0);
  for (int j = 0; j < h; ++j) {
    m_rowRuns[std::size_t(j)] = int(m_runs.size());
    int from = -1;
    // The extra step at i == w counts as unchanged and so closes a run reaching the right edge.
    for (int i = 0; i <= w; ++i) {
      const std::size_t k = std::size_t(j) * std::size_t(w) + std::size_t(i);
      bool changes = false;
      if (i < w) {
        const std::uint32_t a = lo.Pixels()[k], b = hi.Pixels()[k];
        // Bits set in both results are constant ones, bits set only over white are the
        // destination's. With white bk, a set mask bit and source 0x102030, a is 0x102030, b is
        // 0xFFFFFF and keep is 0xEFDFCF.
        m_set[k] = a;
        m_keep[k] = b & ~a & free;
        changes = a != dark || b != light;
      }
      if (changes && from < 0) from = i;
      if (!changes && from >= 0) {
        bool opaque = true;
        // A single pixel that keeps destination bits makes the whole run non-opaque, since an
        // opaque run is copied without reading the destination.
        for (int t = from; t < i; ++t) opaque = opaque && m_keep[std::size_t(j) * std::size_t(w) + std::size_t(t)] == 0;
        m_runs.push_back(Run{j, from, i, opaque, j * w + from});
        from = -1;
      }
    }
  }
  m_rowRuns[std::size_t(h)] = int(m_runs.size());
  // A non-zero m_w ends the empty state, so it is set only once no refusal can follow.
  m_w = w, m_h = h, m_sx = sx, m_sy = sy;
  m_into = into, m_srcFormat = src.Format();
  m_bk = bk, m_text = text;
  m_maskW = mask.Width(), m_maskH = mask.Height(), m_srcW = src.Width(), m_srcH = src.Height();
  m_srcPixels.resize(n);
  m_maskWords.resize(2 * std::size_t(h));
  for (int j = 0; j < h; ++j) {
    std::memcpy(m_srcPixels.data() + std::size_t(j) * std::size_t(w),
                src.Pixels().data() + std::size_t(sy + j) * std::size_t(m_srcW) + std::size_t(sx),
                std::size_t(w) * 4);
    MaskWords(mask, sx, w, sy + j, m_maskWords.data() + 2 * std::size_t(j));
  }
  return true;
}
