// Helpers shared by the plug-in hosting tests: an environment variable set for
// the life of a scope, and an instantiator that acts at once.

#pragma once

#include <stdlib.h>

#include <string>

#include "Vodove/Hosting/PluginHost.h"

namespace Vodove::Test {

// Sets an environment variable and restores its earlier value (or absence)
// when it leaves scope, also when a fatal assertion returns early.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (old) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), saved_.c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string saved_;
};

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
