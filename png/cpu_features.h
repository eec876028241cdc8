// Processor features the decoder's inner loops may use. On x86 they are
// found once at run time: the DLL is plain i686 code and must run on
// processors without SSE2, so the SSE2 loops sit beside the scalar ones and
// are taken only when cpuid reports SSE2 (always, on x86-64). A wasm module
// cannot ask: its SIMD128 loops are there when it is built with -msimd128,
// and a runtime without SIMD128 refuses the whole module.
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

#if defined(__wasm_simd128__)
#define PNG_HAVE_SIMD128_PATHS 1
#else
#define PNG_HAVE_SIMD128_PATHS 0
#endif

// The forms of the inner loops that have vector forms.
const DWORD kPngFormScalar = 0;
const DWORD kPngFormSse2 = 1;
const DWORD kPngFormSimd128 = 2;

// The vector form such loops take now: SSE2 where cpuid reports it, SIMD128
// in a module built for it, else (and while PngCpuForceScalar holds) none.
DWORD PngCpuVectorForm(void);

// "scalar", "SSE2" or "SIMD128" (png/cpu_form_names.cpp: not in the DLL).
const char *PngFormName(DWORD form);

// Nonzero when the SSE2 loops may run.
DWORD PngCpuHasSse2(void);

// Test hook: nonzero makes PngCpuHasSse2 report no SSE2 and PngCpuVectorForm
// no vector form, so that the scalar loops run on any processor; 0 goes back
// to what the processor or the build offers.
void PngCpuForceScalar(DWORD scalar);

#endif  // PNG_CPU_FEATURES_H
