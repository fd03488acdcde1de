// Helpers shared by the plug-in hosting tests: an environment variable set for
// the life of a scope, and an instantiator that acts at once.

#pragma once

#include <string>

#include "Vodove/Hosting/PluginHost.h"
#include "tests/support/ScopedEnv.h"

namespace Vodove::Test {

using TestSupport::ScopedEnv;

// LV2_PATH naming only the test bundles, for as long as it lives.
struct TestLV2Path : ScopedEnv {
  TestLV2Path() : ScopedEnv("LV2_PATH", TAVRO_TEST_LV2_FOLDER) {}
};

// Instantiates and releases on the calling thread, as soon as asked.
struct NowInstantiator : PluginInstantiator {
  void requestInstantiation(PluginInstantiatorHandler* h) override { h->instantiate(this); }
  void requestRelease(PluginInstantiatorHandler* h) override { h->releasePlugin(); }
};

}  // namespace Vodove::Test
