// Reading text files line by line and the numbers on their lines.
#pragma once
#include <cstdio>

// Reads one line of at most size - 1 characters into buf (a longer line comes
// in pieces). A CR LF ending reads as LF; past the end of the file (or after a
// read error) the line reads as empty.
void ReadLine(std::FILE* f, char* buf, int size);

// Removes trailing CR and LF characters; returns how many.
int StripLineEnd(char* line);

// strtol in base 10 (white space, sign, digits), held to the int range; false
// when p starts with no number.
bool ParseInt(const char* p, int& out);

// The integer at the start of a text as atoi reads it, but held to the int
// range where atoi's result would be undefined.
int LeadingInt(const char* text);
