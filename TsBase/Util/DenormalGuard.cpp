#include "TsBase/Util/DenormalGuard.h"

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define TS_DENORMAL_SSE 1
#elif defined(__aarch64__)
#define TS_DENORMAL_ARM64 1
#endif

namespace Util {

uint64_t DenormalGuard::ReadControl() {
#if defined(TS_DENORMAL_SSE)
  return _mm_getcsr();
#elif defined(TS_DENORMAL_ARM64)
  uint64_t fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
#else
  return 0;
#endif
}

void DenormalGuard::WriteControl(uint64_t value) {
#if defined(TS_DENORMAL_SSE)
  _mm_setcsr(static_cast<unsigned>(value));
#elif defined(TS_DENORMAL_ARM64)
  __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
#else
  (void)value;
#endif
}

bool DenormalGuard::IsSupported() {
#if defined(TS_DENORMAL_SSE) || defined(TS_DENORMAL_ARM64)
  return true;
#else
  return false;
#endif
}

DenormalGuard::DenormalGuard() : saved_(ReadControl()) {
#if defined(TS_DENORMAL_SSE)
  WriteControl(saved_ | 0x8140u);  // flush-to-zero, denormals-are-zero, denormal exception masked
#elif defined(TS_DENORMAL_ARM64)
  WriteControl(saved_ | (uint64_t(1) << 24));  // FZ
#endif
}

DenormalGuard::~DenormalGuard() { WriteControl(saved_); }

}  // namespace Util
