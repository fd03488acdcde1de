#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"

namespace Atomic {

class CommandPipe;

// Base of every command carried by a command pipe. The posting (low-priority)
// side allocates it; the pipe owns it from the post on and deletes it on the
// low-priority side. Execute and Complete must not throw.
class Command : private noncopyable {
 public:
  static constexpr uint32_t kAliveMark = 0x61FDCD88u;
  static constexpr uint32_t kDeadMark = 0x1BADF00Du;

  Command() = default;

  // On the posting thread, inside CommandPipe::Post, before the command is queued.
  virtual void OnPost() {}
  // On the high-priority side (or the low-priority side during a watchdog
  // drain). True when the command still needs its Complete step.
  virtual bool Execute() { return false; }
  // On the high-priority side, inside CommandPipe::PostDirect.
  virtual void OnPostDirect() {}
  // On the low-priority side, inside CommandPipe::Poll. True sends the command
  // to the high-priority side again (unless it cleared pending).
  virtual bool Complete() { return false; }
  // Overwrites the liveness mark so that a command used after its deletion
  // can be recognised in a debugger.
  virtual ~Command() { *static_cast<volatile uint32_t*>(&mark_) = kDeadMark; }

  void* GetContext() const { return context_; }
  bool IsPending() const { return pending_; }
  void SetPending(bool pending) { pending_ = pending; }
  bool IsAlive() const { return mark_ == kAliveMark; }

 private:
  friend class CommandPipe;
  void* context_ = nullptr;
  bool pending_ = true;
  uint32_t mark_ = kAliveMark;
  Command* overflowNext_ = nullptr;  // link of the pipe's overflow list
};

}  // namespace Atomic
