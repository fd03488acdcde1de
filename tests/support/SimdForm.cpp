// The main of the test programs whose kernels are built as one form (see
// math/Simd.h and tavro_simd_form_tests): where the processor cannot run
// that form, the program lists its cases but runs none, says why, and exits
// with the code that CTest counts as a skip.

#include <gtest/gtest.h>

#include <cstdio>

#include "math/Simd.h"

namespace {

// Where the kernels have no variants, every form is their baseline code.
#if defined(TAVRO_SIMD_VARIANTS) && defined(TAVRO_SIMD_FORM)
#define TAVRO_FORM_TEXT(level) #level
#define TAVRO_FORM_NAME(level) "x86-64-v" TAVRO_FORM_TEXT(level)
#define TAVRO_FORM_LEVEL TAVRO_FORM_NAME(TAVRO_SIMD_FORM)

bool ProcessorRunsForm() {
  __builtin_cpu_init();
  return __builtin_cpu_supports(TAVRO_FORM_LEVEL);
}

const char* const kForm = TAVRO_FORM_LEVEL;
#else
bool ProcessorRunsForm() { return true; }

const char* const kForm = "baseline";
#endif

}  // namespace

#ifndef TAVRO_SIMD_FORM_SKIPPED
#error "the skip code comes from tavro_simd_form_tests"
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!ProcessorRunsForm() && !GTEST_FLAG_GET(list_tests)) {
    std::printf("[  SKIPPED ] this processor cannot run the %s form of the kernels\n", kForm);
    return TAVRO_SIMD_FORM_SKIPPED;
  }
  return RUN_ALL_TESTS();
}
