#pragma once

namespace DSP {

// A command that travels from the UI side to the processing side of an
// element and back. While pending it keeps travelling; ExecuteDSP runs on the
// processing side, ExecuteUI on the UI side each time it comes back.
class DSPCommand {
 public:
  DSPCommand() = default;
  DSPCommand(const DSPCommand&) = delete;
  DSPCommand& operator=(const DSPCommand&) = delete;

  // True asks for another trip through the UI side.
  virtual bool ExecuteDSP() = 0;
  // True sends the command to the processing side once more.
  virtual bool ExecuteUI() = 0;
  virtual bool IsPending() const { return pending_; }
  virtual void Cancel() { cancelled_ = true; }
  virtual ~DSPCommand() = default;

  bool IsCancelled() const { return cancelled_; }
  void ClearPending() { pending_ = false; }

 private:
  bool pending_ = true;
  bool cancelled_ = false;
};

// The posting interface of an element: takes ownership of the command.
class DSPCommandMailbox {
 public:
  virtual ~DSPCommandMailbox() = default;
  virtual void PostCommand(DSPCommand* command) = 0;
};

}  // namespace DSP
