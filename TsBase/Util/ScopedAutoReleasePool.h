#pragma once

namespace Util {

// Scope object kept for code shared with platforms whose object runtime needs
// a release pool per thread; this platform has none, so it does nothing.
class ScopedAutoReleasePool {
 public:
  ScopedAutoReleasePool() = default;
  ScopedAutoReleasePool(const ScopedAutoReleasePool&) = delete;
  ScopedAutoReleasePool& operator=(const ScopedAutoReleasePool&) = delete;
};

}  // namespace Util
