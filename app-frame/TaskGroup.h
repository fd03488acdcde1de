#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/Task.h"

namespace Tasks {

class TaskMaster;

// Several tasks followed as one job: combined progress, times, cancellation,
// failure and state, one started, one cancelled, one failed and one finished.
// Members are added before they go to the master, so the group's handlers run
// on the UI thread inside the master's poll.
class TaskGroup : public Trackable, private noncopyable {
 public:
  Signal<> started;
  Signal<> finished;
  Signal<> cancelled;
  Signal<float> progress;
  // The first member that fails, with its reason; before the group's finished.
  Signal<String> failed;

  explicit TaskGroup(String name);
  virtual ~TaskGroup();

  // The mean progress, a finished member counting 1; unset while an
  // unfinished member has none, and for an empty group.
  virtual checked_value<float> getProgress() const;
  virtual checked_value<float> getRemainingTime() const;
  virtual checked_value<float> getElapsedTime() const;
  // True when every member is cancelled, false when none is; unset when
  // only some are, and for an empty group.
  virtual checked_value<bool> getCancelled() const;
  // True once a member failed; the reason of the first one.
  bool isFailed() const;
  String getFailureText() const;
  // None until every member has finished; then Failed when a member failed,
  // Cancelled when one was cancelled, else Succeeded.
  Outcome getOutcome() const;
  virtual bool cancel();
  virtual bool pause();
  virtual bool resume();
  // The first member's status text; false for an empty group.
  virtual std::pair<String, bool> getStatusText() const;
  // The distinct member states in member order.
  virtual void getStates(std::vector<State>& states) const;

  bool addTask(const std::shared_ptr<Task>& task);
  bool addToMaster(TaskMaster* master);
  State getCombinedState() const;
  const String& getName() const { return m_strName; }
  const std::vector<std::shared_ptr<Task>>& getMembers() const { return m_vecMembers; }

 protected:
  // Runs just before finished is emitted.
  virtual void onFinished() {}

 private:
  void onTaskStarted();
  void onTaskCancelled();
  void onTaskFailed(const String& reason);
  void onTaskFinished();
  void onTaskProgress(float value);
  checked_value<float> largest(checked_value<float> (Task::*time)() const) const;

  std::vector<std::shared_ptr<Task>> m_vecMembers;
  bool m_bStartedEmitted;
  bool m_bCancelledEmitted;
  bool m_bFailed = false;
  String m_strFailureText;
  String m_strName;
  uint32_t m_uRemaining;
};

}  // namespace Tasks
