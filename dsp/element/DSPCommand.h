#pragma once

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
  virtual bool IsPending() const noexcept { return pending_; }
  // UI: the next UI-side pass ends the command.
  virtual void Cancel() noexcept { cancelled_ = true; }
  // UI, once the command has come back for good.
  virtual ~DSPCommand() = default;

  // Any.
  bool IsCancelled() const noexcept { return cancelled_; }
  void ClearPending() noexcept { pending_ = false; }

 private:
  bool pending_ = true;
  bool cancelled_ = false;
};

// The posting interface of an element: takes ownership of the command.
class DSPCommandMailbox {
 public:
  virtual ~DSPCommandMailbox() = default;
  // UI.
  virtual void PostCommand(DSPCommand* command) = 0;
};

}  // namespace DSP
