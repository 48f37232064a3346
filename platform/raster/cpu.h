// What the processor offers the drawing loops, asked of it directly: the
// compiler's own check links in a start-up routine that reads a page of
// tables the program otherwise never touches.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>

// 256-bit integer moves: the processor has them and the system saves their registers.
inline bool CpuHasAvx2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  unsigned lo, hi;
  __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  if ((lo & 6) != 6) return false;  // the XMM and YMM state
  return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}

inline bool CpuHasSsse3() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3);
}
#endif
