// Pictures built into the program, as whole BMP files.
#pragma once

// The tile behind the high-score rows: 250 x 250, 8-bit, full colour table.
extern const unsigned char kBitmap138[];
extern const unsigned kBitmap138Size;

// The application icon: 32 x 32, 32-bit.
extern const unsigned char kIcon128[];
extern const unsigned kIcon128Size;
