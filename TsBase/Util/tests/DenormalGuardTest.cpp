#include <cfloat>

#include <gtest/gtest.h>

#include "TsBase/Util/DenormalGuard.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

TEST(DenormalGuardTest, SubnormalsReadAndComeOutAsZeroOnlyInside) {
  if (!Util::DenormalGuard::IsSupported()) GTEST_SKIP() << "no flush-to-zero mode on this processor";
  volatile float tiny = 1e-30f, small = 1e-10f;
  volatile float subnormal = FLT_MIN / 4.0f;
  volatile double dtiny = 1e-300, dsmall = 1e-20;
  EXPECT_NE(tiny * small, 0.0f);
  EXPECT_NE(subnormal * 1.0f, 0.0f);
  {
    Util::DenormalGuard guard;
    EXPECT_EQ(tiny * small, 0.0f);      // a subnormal result
    EXPECT_EQ(dtiny * dsmall, 0.0);
#if defined(__SSE__) || defined(__x86_64__)
    EXPECT_EQ(subnormal * 1.0f, 0.0f);  // a subnormal operand (denormals-are-zero)
#endif
  }
  EXPECT_NE(tiny * small, 0.0f);
}

TEST(DenormalGuardTest, RestoresExactlyTheWordFoundIncludingChangesInside) {
  const uint64_t before = Util::DenormalGuard::ReadControl();
  {
    Util::DenormalGuard outer;
    EXPECT_EQ(outer.GetSaved(), before);
    const uint64_t inOuter = Util::DenormalGuard::ReadControl();
    {
      Util::DenormalGuard inner;
      EXPECT_EQ(inner.GetSaved(), inOuter);
#if defined(__SSE__) || defined(__x86_64__)
      EXPECT_EQ(inOuter & 0x8140u, 0x8140u);
      // Guarded code changes the rounding mode; the guard undoes it.
      _MM_SET_ROUNDING_MODE(_MM_ROUND_TOWARD_ZERO);
#endif
    }
    EXPECT_EQ(Util::DenormalGuard::ReadControl(), inOuter);
  }
  EXPECT_EQ(Util::DenormalGuard::ReadControl(), before);
}
