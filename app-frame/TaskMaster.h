#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Command.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/TaskQueue.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/Task.h"

namespace Tasks {

class TaskMaster;

// Orders waiting tasks: higher priority first, equal priorities in the order
// they were added.
class TaskScheduler {
 public:
  virtual ~TaskScheduler() = default;

  // Only New tasks, each once.
  void add(const std::shared_ptr<Task>& task);
  // The first task that may start (its prerequisites all Finished), taken out
  // of the order; null when none may. Cancelled tasks are dropped; a task
  // with a cancelled prerequisite is cancelled.
  std::shared_ptr<Task> next();
  size_t size() const { return m_mapTasks.size(); }

 private:
  struct Key {
    float priority;
    uint32_t sequence;
    bool operator<(const Key& other) const {
      if (priority != other.priority) return priority > other.priority;
      return sequence < other.sequence;
    }
  };
  uint32_t m_uSequence = 0;
  std::map<Key, std::shared_ptr<Task>> m_mapTasks;
};

// Runs one task and carries what it signals on its worker, through its own
// command pipe, to the master's poll on the UI thread.
class TaskHandler : public Trackable, private noncopyable {
 public:
  TaskHandler(const String& name, const std::shared_ptr<Task>& task, Atomic::CommandPipeLow*& pipe,
              TaskMaster* master);
  ~TaskHandler();

  void run();
  const std::shared_ptr<Task>& getTask() const { return m_pTask; }

 private:
  void forwardTaskSignal(TaskSignal signal);
  void forwardStateChange(State oldState, State newState);
  void forwardProgress(float progress);
  void forwardFailure(const String& reason);

  TaskMaster* m_pMaster;
  std::shared_ptr<Task> m_pTask;
  std::shared_ptr<TaskSignalBlock> m_pWorkerSignals;
  std::shared_ptr<Atomic::CriticalSection> m_pPipeLock;
  std::shared_ptr<Atomic::CommandPipe> m_pPipe;
  std::shared_ptr<WaitCondition> m_pWaitCondition;
  // Ended first, before the pipe they post to goes.
  std::vector<ScopedConnection> m_connections;
};

class TaskHandlerCommand : public Atomic::Command {
 public:
  TaskHandlerCommand(TaskMaster* master, uint32_t taskID) : master(master), taskID(taskID) {}

  TaskMaster* master;
  uint32_t taskID;
};

class TaskSignalForwardCommand : public TaskHandlerCommand {
 public:
  TaskSignalForwardCommand(TaskMaster* master, uint32_t taskID, TaskSignal signal)
      : TaskHandlerCommand(master, taskID), signal(signal) {}
  bool Complete() override;

  TaskSignal signal;
};

class StateChangeForwardCommand : public TaskHandlerCommand {
 public:
  StateChangeForwardCommand(TaskMaster* master, uint32_t taskID, State oldState, State newState)
      : TaskHandlerCommand(master, taskID), oldState(oldState), newState(newState) {}
  bool Complete() override;

  State oldState;
  State newState;
};

class ProgressUpdateForwardCommand : public TaskHandlerCommand {
 public:
  ProgressUpdateForwardCommand(TaskMaster* master, uint32_t taskID, float progress)
      : TaskHandlerCommand(master, taskID), progress(progress) {}
  bool Complete() override;

  float progress;
};

class TaskFailureForwardCommand : public TaskHandlerCommand {
 public:
  TaskFailureForwardCommand(TaskMaster* master, uint32_t taskID, String reason)
      : TaskHandlerCommand(master, taskID), reason(std::move(reason)) {}
  bool Complete() override;

  String reason;
};

// The background tasks of the application. Tasks run on the process's work
// queue (or on the polling thread); everything they signal reaches the UI
// thread only through poll, re-emitted on their first signal block and on
// the signals handed out by task id.
class TaskMaster : private noncopyable {
 public:
  Signal<std::shared_ptr<Task>> taskAdded;
  Signal<> tasksCleared;

  TaskMaster();
  virtual ~TaskMaster();

  virtual checked_value<unsigned> getMaxRunningTasks() const;
  virtual void setMaxRunningTasks(const checked_value<unsigned>& limit);
  virtual void addTask(const std::shared_ptr<Task>& task);
  virtual void addTaskPaused(const std::shared_ptr<Task>& task);
  virtual const std::set<std::shared_ptr<Task>>& getTasks() const;
  virtual Signal<>& getStartedSignal(uint32_t taskID);
  virtual Signal<>& getCancelledSignal(uint32_t taskID);
  virtual Signal<>& getFinishedSignal(uint32_t taskID);
  virtual Signal<State, State>& getStateChangedSignal(uint32_t taskID);
  virtual Signal<float>& getProgressSignal(uint32_t taskID);
  // UI thread: delivers what the workers signalled, removes finished tasks,
  // wakes resumed ones and starts new ones within the limit. A poll from a
  // slot that poll runs does nothing.
  virtual void poll();
  // Cancels every task, waits for the workers (without holding the master's
  // lock, so work may still call the master) and forgets everything. Starts
  // nothing new meanwhile.
  virtual void shutdown();

  std::shared_ptr<Util::TaskQueue> getTaskQueue();
  // Every later task runs inside poll, on the polling thread.
  void setRunSynchronously();
  unsigned getRunningCount() const;

  void emitTaskSignal(uint32_t taskID, TaskSignal signal);
  void emitStateChange(uint32_t taskID, State oldState, State newState);
  void emitProgress(uint32_t taskID, float progress);
  void emitFailure(uint32_t taskID, const String& reason);

 private:
  struct TaskRecord {
    std::shared_ptr<TaskSignalBlock> signals;
    State state = State::New;
    // The latest progress of this poll, not yet delivered: consecutive values
    // collapse into the last one, delivered before the task's next signal or
    // when the poll has read every pipe.
    bool progressPending = false;
    float pendingProgress = 0.0f;
  };

  void add(const std::shared_ptr<Task>& task, bool paused);
  void runNewTasks();
  TaskSignalBlock& signalsFor(uint32_t taskID);
  void deliverPendingProgress(uint32_t taskID);

  unsigned m_uRunningCount;
  checked_value<unsigned> m_maxRunningTasks;
  mutable Atomic::CriticalSection m_lock;
  std::shared_ptr<TaskScheduler> m_pScheduler;
  std::set<std::shared_ptr<Task>> m_setTasks;
  std::shared_ptr<Util::TaskQueue> m_pTaskQueue;
  bool m_bRunSynchronously;
  bool m_bShuttingDown;
  // Inside poll, on the polling thread.
  bool m_bPolling = false;
  std::map<uint32_t, TaskRecord> m_mapRecords;
  TaskSignalBlock m_defaultSignals;
  std::map<std::shared_ptr<TaskHandler>, Atomic::CommandPipeLow*> m_mapHandlers;
  // Handlers whose work has returned, handed back by the workers.
  std::vector<std::shared_ptr<TaskHandler>> m_ranHandlers;
};

}  // namespace Tasks
