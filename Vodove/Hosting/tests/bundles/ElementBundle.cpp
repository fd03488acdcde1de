// A bundle of elements for the wrapped-element tests: index 0 makes the
// three-parameter element, every other index nothing.
#include "Vodove/Hosting/tests/ThreeParamElement.h"

namespace {
// Belongs to this library, so a test must read it through the exported function while the library
// is still loaded.
int g_destroyed = 0;
}

extern "C" __attribute__((visibility("default"))) DSP::Element* ElementFactory_Create(unsigned index,
                                                                                    DSP::ElementHost* host,
                                                                                    DSP::ChannelConfig config,
                                                                                    float rate) {
  if (index != 0) return nullptr;
  // An exception must not leave a C entry point, so a failed construction looks the same to the
  // caller as an unknown index.
  try {
    return new hosting_test::ThreeParamElement(host, config, rate);
  } catch (...) {
    return nullptr;
  }
}

// Deletes in the library that allocated, so new and delete match. A null element is counted too.
extern "C" __attribute__((visibility("default"))) void ElementFactory_Destroy(DSP::Element* element) {
  ++g_destroyed;
  delete element;
}

extern "C" __attribute__((visibility("default"))) int ElementBundle_DestroyedCount() { return g_destroyed; }
