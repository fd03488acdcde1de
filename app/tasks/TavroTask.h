#pragma once

#include <memory>
#include <set>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"
#include "app-frame/Task.h"
#include "app-frame/TaskReport.h"

namespace Tasks {

// The report of an application task. The texts are copied out under a lock,
// so a reader on the UI thread never sees one half-written by the worker.
class TavroTaskInfo : public TaskReport {
 public:
  explicit TavroTaskInfo(std::shared_ptr<Task> task = std::shared_ptr<Task>());
  ~TavroTaskInfo() override;
  TavroTaskInfo(const TavroTaskInfo&) = delete;
  TavroTaskInfo& operator=(const TavroTaskInfo&) = delete;

  // Each unset until the task sets it.
  checked_value<String> getProgressText() const override;
  checked_value<String> getErrorMessage() const override;
  checked_value<String> getErrorTitle() const override;
  // The task this describes: the stored one here.
  std::shared_ptr<Task> getTask() const override;
  // An empty text is a set, empty text.
  virtual void setProgressText(const String& text);
  // Sets (or replaces) both texts.
  virtual void setError(const String& message, const String& title);
  // The same with a title that may be unset: the reader then chooses one.
  void setError(const String& message, const checked_value<String>& title);
  void setError(const String& message) { setError(message, checked_value<String>()); }

 private:
  mutable Atomic::CriticalSection m_textLock;
  checked_value<String> m_progressText;
  checked_value<String> m_errorMessage;
  checked_value<String> m_errorTitle;
  std::shared_ptr<Task> m_pTask;
};

// The base of the application's own tasks. Always owned by a shared pointer:
// it hands itself out through its info's getTask. A task that fails in a way
// the user must hear of calls setError and then cancel; the error stays
// readable after the task has finished.
class TavroTask : public TaskImpl,
                  public TavroTaskInfo,
                  public DescribedTask,
                  public std::enable_shared_from_this<TavroTask> {
 public:
  // The description is the caption the task view shows beside the progress text.
  TavroTask(String name, float weight, String description = String());
  ~TavroTask() override;

  // Throws std::bad_weak_ptr when no shared pointer owns the task.
  std::shared_ptr<Task> getTask() const override;

  String getDescription() const override;
  void setDescription(const String& description);

  // The task's info part, sharing the task's ownership.
  static std::shared_ptr<TavroTaskInfo> infoOf(const std::shared_ptr<TavroTask>& task) {
    return std::shared_ptr<TavroTaskInfo>(task, static_cast<TavroTaskInfo*>(task.get()));
  }

 protected:
  // A failure the work did not tell itself (it threw) is told with its
  // reason, as "<description, else name> failed: <reason>.".
  void onFailed(const String& reason) override;

 private:
  mutable Atomic::CriticalSection m_descriptionLock;
  String m_strDescription;
};

// A task that hands every operation to an inner task: its state, progress,
// cancel flag and signals are the inner task's.
class TaskDecorator : public Task {
 public:
  explicit TaskDecorator(std::shared_ptr<Task> inner);
  ~TaskDecorator() override;

  const std::shared_ptr<Task>& getInnerTask() const { return m_pInner; }

  uint32_t getID() const override;
  State getState() const override;
  float getPriority() const override;
  String getName() const override;
  String getStatusText() const override;
  void setStatusText(const String& text) override;
  checked_value<float> getElapsedTime() const override;
  checked_value<float> getRemainingTime() const override;
  checked_value<float> getProgress() const override;
  void addPrerequisite(const std::shared_ptr<Task>& task) override;
  void addPrerequisites(const std::set<std::shared_ptr<Task>>& tasks) override;
  std::set<std::shared_ptr<Task>> getPrerequisites() const override;
  bool completesAsynchronously() const override;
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

 private:
  std::shared_ptr<Task> m_pInner;
};

// A wrapped task with the application's information: the info's task is the
// inner task; the progress text starts set and empty, the error unset.
class TavroTaskDecorator : public TaskDecorator, public TavroTaskInfo {
 public:
  explicit TavroTaskDecorator(const std::shared_ptr<Task>& inner);
  ~TavroTaskDecorator() override;
};

}  // namespace Tasks
