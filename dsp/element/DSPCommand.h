#pragma once

#include <atomic>

namespace DSP {

// A command that travels from the UI side to the processing side of an
// element and back. While pending it keeps travelling; ExecuteDSP runs on the
// processing side, ExecuteUI on the UI side each time it comes back. The UI
// side makes it (sizing whatever it will carry) and deletes it.
class DSPCommand {
 public:
  DSPCommand() = default;
  DSPCommand(const DSPCommand&) = delete;
  DSPCommand& operator=(const DSPCommand&) = delete;

  // Audio side, with the processing mutex held (the UI thread runs it while
  // the host is idle): no allocation, no freeing, no waiting lock. True asks
  // for another trip through the UI side.
  virtual bool ExecuteDSP() = 0;
  // UI: may allocate and free. True sends the command to the processing side
  // once more.
  virtual bool ExecuteUI() = 0;
  // Any.
  virtual bool IsPending() const noexcept { return pending_.load(std::memory_order_acquire); }
  // UI (or a host thread): the next UI-side pass ends the command.
  virtual void Cancel() noexcept { cancelled_.store(true, std::memory_order_release); }
  // UI, once the command has come back for good.
  virtual ~DSPCommand() = default;

  // Any.
  bool IsCancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }
  void ClearPending() noexcept { pending_.store(false, std::memory_order_release); }

 private:
  // Each side may write them while the other reads: an owner ends a command
  // (ClearPending) wherever the command is, and Cancel may come from another
  // thread than the pump that reads it.
  std::atomic<bool> pending_{true};
  std::atomic<bool> cancelled_{false};
};

// The posting interface of an element: takes ownership of the command.
class DSPCommandMailbox {
 public:
  virtual ~DSPCommandMailbox() = default;
  // UI.
  virtual void PostCommand(DSPCommand* command) = 0;
};

}  // namespace DSP
