// A test bundle of testable DSP objects. Index 0 makes an object with a gain;
// index 1 makes the first object it is asked for and then no more.

#include <atomic>
#include <string>

#include "devtools/testable/tests/FakeTestableDSP.h"

#ifndef TDSP_TEST_FACTORY_VERSION
// A build can define another number to get a bundle that the plug-in's version check refuses.
#define TDSP_TEST_FACTORY_VERSION 1
#endif

namespace {

std::atomic<int> liveObjects{0};
std::atomic<int> created{0};
std::string lastArguments;

class BundleDSP : public testable_test::FakeTestableDSP {
 public:
  BundleDSP()
      : FakeTestableDSP({testable_test::FakeParam::Float("Gain", 1, 0, 4),
                         testable_test::FakeParam::UInt("Mode", 0, 0, 2, {{0, "Plain"}, {1, "Wide"}, {2, "Wider"}}),
                         testable_test::FakeParam::Bool("On", true), testable_test::FakeParam::Text("Note", "")}) {
    name = "Bundle DSP";
    ++liveObjects;
  }
  ~BundleDSP() override { --liveObjects; }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) unsigned TestableDSP_GetTestableDSPFactoryVersion() {
  return TDSP_TEST_FACTORY_VERSION;
}

__attribute__((visibility("default"))) TestableDSP* TestableDSP_Create(unsigned index, unsigned argc,
                                                                       const char** argv) {
  // Recorded before the index is looked at, so refused requests leave their arguments too.
  lastArguments.clear();
  for (unsigned i = 0; i < argc; ++i) lastArguments += std::string(i ? "|" : "") + argv[i];
  // Counts every request, refused ones included. Index 1 is refused on odd counts: with the
  // counter at 4, the first request gets an object and the second, at 5, gets null. This works
  // because the plug-in asks in pairs.
  const int made = created++;
  if (index == 1 && made % 2 == 1) return nullptr;
  if (index > 1) return nullptr;
  return new BundleDSP;
}

__attribute__((visibility("default"))) void TestableDSP_Destroy(TestableDSP* object) {
  // The cast fits because Create makes no other type.
  delete static_cast<BundleDSP*>(object);
}

__attribute__((visibility("default"))) int TestBundle_LiveObjects() { return liveObjects; }
// The pointer holds only until the next Create rewrites the string.
__attribute__((visibility("default"))) const char* TestBundle_LastArguments() { return lastArguments.c_str(); }
}
