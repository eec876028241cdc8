#include "png/cpu_features.h"

#if PNG_HAVE_SSE2_PATHS
#include <cpuid.h>
#endif

// 0: not asked yet; else kSse2 or kScalar. Written with the same value by
// whichever thread asks first, so a relaxed atomic suffices and no lock or
// start-up step is needed.
static DWORD g_simdLevel;
static DWORD g_forceScalar;
const DWORD kScalar = 1;
const DWORD kSse2 = 2;

static DWORD DetectSimdLevel(void) {
#if PNG_HAVE_SSE2_PATHS
  unsigned eax, ebx, ecx, edx;
  // __get_cpuid first tests that cpuid exists and has leaf 1; SSE2 is bit
  // 26 of EDX there.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 26)) != 0) return kSse2;
#endif
  return kScalar;
}

DWORD PngCpuHasSse2(void) {
  if (__atomic_load_n(&g_forceScalar, __ATOMIC_RELAXED) != 0) return 0;
  DWORD level = __atomic_load_n(&g_simdLevel, __ATOMIC_RELAXED);
  if (level == 0) {
    level = DetectSimdLevel();
    __atomic_store_n(&g_simdLevel, level, __ATOMIC_RELAXED);
  }
  return level == kSse2;
}

void PngCpuForceScalar(DWORD scalar) {
  __atomic_store_n(&g_forceScalar, scalar != 0 ? 1u : 0u, __ATOMIC_RELAXED);
}

DWORD PngCpuVectorForm(void) {
#if PNG_HAVE_SSE2_PATHS
  return PngCpuHasSse2() ? kPngFormSse2 : kPngFormScalar;
#elif PNG_HAVE_SIMD128_PATHS
  return __atomic_load_n(&g_forceScalar, __ATOMIC_RELAXED) != 0 ? kPngFormScalar : kPngFormSimd128;
#else
  return kPngFormScalar;
#endif
}
