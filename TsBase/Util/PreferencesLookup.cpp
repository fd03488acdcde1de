/*
 * Hands code the preferences store through an atomically held function pointer that is called anew
 * on each request, so no store is cached here.
 */
#include "TsBase/Util/PreferencesLookup.h"

#include <atomic>

namespace Util {

namespace {
std::atomic<PreferencesLookup> g_lookup{nullptr};
}

void SetPreferencesLookup(PreferencesLookup lookup) { g_lookup.store(lookup, std::memory_order_release); }

ConfigFile* CurrentPreferences() {
  const PreferencesLookup lookup = g_lookup.load(std::memory_order_acquire);
  return lookup ? lookup() : nullptr;
}

}  // namespace Util
