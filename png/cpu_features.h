// Processor features the decoder's inner loops may use, found once at run
// time. The DLL is plain i686 code and must run on processors without SSE2;
// the SSE2 loops sit beside the scalar ones and are taken only when cpuid
// reports SSE2 (always, on x86-64).
#ifndef PNG_CPU_FEATURES_H
#define PNG_CPU_FEATURES_H

#include "platform/platform.h"

#if defined(__i386__) || defined(__x86_64__)
#define PNG_HAVE_SSE2_PATHS 1
// For SSE2 entry points: the instructions are enabled for them alone, and
// each realigns its own stack, which is only 4-byte aligned on i686 Windows,
// so that spilled vectors land on 16-byte boundaries. Helpers they inline
// take PNG_SSE2_INLINE.
#define PNG_SSE2_FUNCTION __attribute__((target("sse2"), force_align_arg_pointer))
#define PNG_SSE2_INLINE __attribute__((target("sse2"), always_inline)) inline
#else
#define PNG_HAVE_SSE2_PATHS 0
#endif

// Nonzero when the SSE2 loops may run.
DWORD PngCpuHasSse2(void);

// Test hook: nonzero makes PngCpuHasSse2 report no SSE2, so that the scalar
// loops run on any processor; 0 goes back to what cpuid reports.
void PngCpuForceScalar(DWORD scalar);

#endif  // PNG_CPU_FEATURES_H
