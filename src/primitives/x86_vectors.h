// Whether the x86 vector kernels are compiled in: with GCC or Clang on x86,
// where each kernel is built for its own instruction set (target attributes)
// and chosen when the library is loaded; elsewhere the plain loops do all the
// work.
#pragma once

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define MORVANE_X86_VECTORS 1
#include <immintrin.h>
#else
#define MORVANE_X86_VECTORS 0
#endif
