#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/ConditionVariable.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace Tasks {

enum class State : int32_t {
  New = 0,
  Queued = 1,
  QueuedPaused = 2,
  Running = 3,
  PauseRequested = 4,
  Paused = 5,
  ResumeRequested = 6,
  Finished = 7,
  // Only the combined state of a group of tasks.
  None = 8,
};

// The plain signals of a task, as they are forwarded between threads.
enum class TaskSignal : int32_t { Started = 0, Cancelled = 1, Finished = 2 };

// How a finished task ended.
enum class Outcome : int32_t { None = 0, Succeeded = 1, Cancelled = 2, Failed = 3 };

// The signals of a task. A task may be given a new block while it lives; its
// signals always go out on the current one.
struct TaskSignalBlock {
  Signal<> started;
  Signal<> cancelled;
  Signal<> finished;
  Signal<State, State> stateChanged;
  Signal<float> progress;
  // Emitted with the reason just before finished, when the work failed.
  Signal<String> failed;
};

// The condition a paused worker sleeps on, owned by whoever runs the task.
class WaitCondition : private noncopyable {
 public:
  explicit WaitCondition(const String& name) : m_condition(name) {}
  void wait(Atomic::CriticalSection* lock, const checked_value<unsigned>& timeoutMs = checked_value<unsigned>()) {
    m_condition.Wait(lock, timeoutMs);
  }
  void signal() { m_condition.Signal(); }
  void broadcast() { m_condition.Broadcast(); }

 private:
  Atomic::ConditionVariable m_condition;
};

// One piece of background work with a life cycle of states, pause and
// cancel, progress with a remaining-time estimate and prerequisites.
class Task : public Trackable {
 public:
  virtual uint32_t getID() const = 0;
  virtual State getState() const = 0;
  virtual float getPriority() const = 0;
  virtual String getName() const = 0;
  virtual String getStatusText() const = 0;
  virtual void setStatusText(const String& text) = 0;
  virtual checked_value<float> getElapsedTime() const = 0;
  virtual checked_value<float> getRemainingTime() const = 0;
  virtual checked_value<float> getProgress() const = 0;
  virtual void addPrerequisite(const std::shared_ptr<Task>& task) = 0;
  virtual void addPrerequisites(const std::set<std::shared_ptr<Task>>& tasks) = 0;
  virtual std::set<std::shared_ptr<Task>> getPrerequisites() const = 0;
  virtual bool completesAsynchronously() const = 0;
  virtual Signal<>& getStartedSignal() = 0;
  virtual Signal<>& getCancelledSignal() = 0;
  virtual Signal<>& getFinishedSignal() = 0;
  virtual Signal<State, State>& getStateChangedSignal() = 0;
  virtual Signal<float>& getProgressSignal() = 0;
  virtual bool runNow() = 0;
  virtual bool pause() = 0;
  virtual bool resume() = 0;
  virtual bool cancel() = 0;
  virtual bool isCancelled() const = 0;
  // Set when the work failed (it threw): the task is Finished, not cancelled.
  virtual bool isFailed() const = 0;
  virtual String getFailureText() const = 0;
  // None until Finished; then success, cancellation or failure.
  virtual Outcome getOutcome() const = 0;
  virtual ~Task() = default;
  virtual void enqueue(bool paused) = 0;
  virtual void run() = 0;
  // Kept only while queued; a null condition clears the task's in any state.
  virtual void setWaitCondition(WaitCondition* condition) = 0;
  virtual void wakeWaiter() = 0;
  virtual void setSignalBlock(const std::shared_ptr<TaskSignalBlock>& block) = 0;
  virtual void setState(State state) = 0;
  virtual void cancelAndWake() = 0;
  virtual std::shared_ptr<TaskSignalBlock> getSignalBlock() const = 0;
};

// The base of every concrete task: it overrides execute and may override
// onFinished, completesAsynchronously, cancel, getProgress and the destructor.
// Every operation takes the task's recursive lock, so a task may be steered
// from any thread; signals go out with the lock held.
class TaskImpl : public Task {
 public:
  TaskImpl(String name, float priority);
  ~TaskImpl() override;

  uint32_t getID() const override { return m_uID; }
  State getState() const override;
  float getPriority() const override { return m_fPriority; }
  String getName() const override;
  String getStatusText() const override;
  void setStatusText(const String& text) override;
  // Running time without the pauses that have ended; unset before the start.
  checked_value<float> getElapsedTime() const override;
  checked_value<float> getRemainingTime() const override;
  checked_value<float> getProgress() const override;
  // Only while New; a task already there (same id) or the task itself is
  // not added.
  void addPrerequisite(const std::shared_ptr<Task>& task) override;
  void addPrerequisites(const std::set<std::shared_ptr<Task>>& tasks) override;
  std::set<std::shared_ptr<Task>> getPrerequisites() const override;
  bool completesAsynchronously() const override { return false; }
  Signal<>& getStartedSignal() override;
  Signal<>& getCancelledSignal() override;
  Signal<>& getFinishedSignal() override;
  Signal<State, State>& getStateChangedSignal() override;
  Signal<float>& getProgressSignal() override;
  bool runNow() override;
  bool pause() override;
  bool resume() override;
  bool cancel() override;
  bool isCancelled() const override;
  bool isFailed() const override;
  String getFailureText() const override;
  Outcome getOutcome() const override;
  void enqueue(bool paused) override;
  void run() override;
  void setWaitCondition(WaitCondition* condition) override;
  void wakeWaiter() override;
  void setSignalBlock(const std::shared_ptr<TaskSignalBlock>& block) override;
  void setState(State state) override;
  void cancelAndWake() override;
  std::shared_ptr<TaskSignalBlock> getSignalBlock() const override;

  // The time source of every task, in milliseconds; null restores the clock.
  static void setClockForTesting(uint32_t (*clock)());

  // The pause point of the work: blocks while the task is paused.
  virtual void waitWhilePaused();
  virtual void setProgress(const checked_value<float>& progress);
  // Later estimates leave out the running time so far.
  virtual void restartTimeEstimate();
  bool& getCancelFlag() { return m_bCancelled; }
  // Ends a task that completes asynchronously.
  virtual void finish();
  // Ends a running task as failed, with the reason; a cancelled one ends
  // cancelled. True when the task failed here.
  virtual bool fail(const String& reason);

 protected:
  virtual void execute() {}
  virtual float getMinimumTimeForEstimate() const { return 1.0f; }
  // Runs when the task's first signal block emits finished.
  virtual void onFinished() {}
  // Runs on the failing thread as the task fails, before its failed and
  // finished signals go out (the task's lock held).
  virtual void onFailed(const String& reason) { (void)reason; }

 private:
  static float now();
  checked_value<float> elapsedAt(float now) const;
  void finishLocked();

  uint32_t m_uID;
  float m_fPriority;
  String m_strName;
  String m_strStatusText;
  State m_state;
  bool m_bCancelled;
  bool m_bFailed;
  String m_strFailureText;
  checked_value<float> m_startTime;
  checked_value<float> m_pauseStartTime;
  float m_fPausedTime;
  checked_value<float> m_progress;
  checked_value<float> m_totalTimeEstimate;
  checked_value<float> m_lastEstimateTime;
  checked_value<float> m_estimateBaseline;
  WaitCondition* m_pWaitCondition;
  std::set<std::shared_ptr<Task>> m_setPrerequisites;
  std::shared_ptr<TaskSignalBlock> m_pSignals;
  mutable Atomic::CriticalSection m_lock;
};

}  // namespace Tasks
