/*
 * Holds one process-wide hook; release and acquire let a thread that sees it see earlier writes
 * too.
 */
#include "TsBase/Util/ThreadStart.h"

#include <atomic>

namespace Util {

namespace {
std::atomic<ThreadStartHook> gHook{nullptr};
}  // namespace

void SetThreadStartHook(ThreadStartHook hook) { gHook.store(hook, std::memory_order_release); }

void RunThreadStartHook() {
  if (const ThreadStartHook hook = gHook.load(std::memory_order_acquire)) hook();
}

}  // namespace Util
