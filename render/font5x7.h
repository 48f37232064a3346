// The game's 5 x 7 block font, shared by the board's notices and the art
// generator, so a letter looks the same wherever it is drawn.
#pragma once

namespace font5x7 {

constexpr int kGlyphW = 5;
constexpr int kGlyphH = 7;

// The seven bit rows of a glyph (bit 4 the leftmost pixel), or null for a
// character the font lacks. Upper-case letters, digits and a little
// punctuation; the look-up is case-sensitive.
const unsigned char* Rows(char c);

}  // namespace font5x7
