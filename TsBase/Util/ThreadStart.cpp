#include "TsBase/Util/ThreadStart.h"

#include <atomic>

namespace Util {

namespace {
std::atomic<ThreadStartHook> gHook{nullptr};
std::atomic<const WorkArenaHooks*> gWorkArena{nullptr};
}  // namespace

void SetThreadStartHook(ThreadStartHook hook) { gHook.store(hook, std::memory_order_release); }

void RunThreadStartHook() {
  if (const ThreadStartHook hook = gHook.load(std::memory_order_acquire)) hook();
}

void SetWorkArenaHooks(const WorkArenaHooks* hooks) { gWorkArena.store(hooks, std::memory_order_release); }

WorkArena::WorkArena() : hooks_(gWorkArena.load(std::memory_order_acquire)) {
  if (hooks_) previous_ = hooks_->enter();
}

WorkArena::~WorkArena() {
  if (hooks_) hooks_->leave(previous_);
}

}  // namespace Util
