#include "app-frame/TaskMaster.h"

#include <vector>

namespace Tasks {

// --- TaskScheduler ---------------------------------------------------------

void TaskScheduler::add(const std::shared_ptr<Task>& task) {
  if (!task || task->getState() != State::New) return;
  for (const auto& entry : m_mapTasks)
    if (entry.second == task) return;
  m_mapTasks.emplace(Key{task->getPriority(), m_uSequence}, task);
  ++m_uSequence;
}

std::shared_ptr<Task> TaskScheduler::next() {
  std::vector<Key> dropped;
  std::shared_ptr<Task> result;
  for (auto it = m_mapTasks.begin(); it != m_mapTasks.end(); ++it) {
    const std::shared_ptr<Task>& task = it->second;
    if (task->isCancelled()) {
      dropped.push_back(it->first);
      continue;
    }
    const State state = task->getState();
    if (state != State::New && state != State::Queued) continue;
    bool ready = true;
    for (const auto& prerequisite : task->getPrerequisites()) {
      if (prerequisite->isCancelled()) {
        task->cancel();
        ready = false;
        break;
      }
      if (prerequisite->getState() != State::Finished) {
        ready = false;
        break;
      }
    }
    if (ready) {
      result = task;
      m_mapTasks.erase(it);
      break;
    }
  }
  for (const Key& key : dropped) m_mapTasks.erase(key);
  return result;
}

// --- Forward commands ------------------------------------------------------

bool TaskSignalForwardCommand::Complete() {
  master->emitTaskSignal(taskID, signal);
  return false;
}

bool StateChangeForwardCommand::Complete() {
  master->emitStateChange(taskID, oldState, newState);
  return false;
}

bool ProgressUpdateForwardCommand::Complete() {
  master->emitProgress(taskID, progress);
  return false;
}

bool TaskFailureForwardCommand::Complete() {
  master->emitFailure(taskID, reason);
  return false;
}

// --- TaskHandler -----------------------------------------------------------

TaskHandler::TaskHandler(const String& name, const std::shared_ptr<Task>& task, Atomic::CommandPipeLow*& pipe,
                         TaskMaster* master)
    : m_pMaster(master), m_pTask(task), m_pWorkerSignals(task->getSignalBlock()) {
  m_pPipeLock = std::make_shared<Atomic::CriticalSection>(String("%1 Pipe CritSec").Arg(name));
  m_pPipe = std::make_shared<Atomic::CommandPipe>(String("%1 Pipe").Arg(name), this, 2000,
                                                  checked_value<unsigned>(1024u), m_pPipeLock.get());
  m_pWaitCondition = std::make_shared<WaitCondition>(String("%1 Wait Condition").Arg(name));
  m_pTask->setWaitCondition(m_pWaitCondition.get());
  pipe = m_pPipe.get();

  TaskSignalBlock& block = *m_pWorkerSignals;
  m_connections.emplace_back(block.started.connect(this, [this] { forwardTaskSignal(TaskSignal::Started); }));
  m_connections.emplace_back(
      block.cancelled.connect(this, [this] { forwardTaskSignal(TaskSignal::Cancelled); }));
  m_connections.emplace_back(block.finished.connect(this, [this] { forwardTaskSignal(TaskSignal::Finished); }));
  m_connections.emplace_back(
      block.stateChanged.connect(this, [this](State o, State n) { forwardStateChange(o, n); }));
  m_connections.emplace_back(block.progress.connect(this, [this](float p) { forwardProgress(p); }));
  m_connections.emplace_back(block.failed.connect(this, [this](const String& r) { forwardFailure(r); }));
}

TaskHandler::~TaskHandler() {
  m_connections.clear();
  // The task may outlive this handler; it must not keep the condition.
  m_pTask->setWaitCondition(nullptr);
}

void TaskHandler::run() { m_pTask->run(); }

void TaskHandler::forwardTaskSignal(TaskSignal signal) {
  m_pPipe->PostDirect(new TaskSignalForwardCommand(m_pMaster, m_pTask->getID(), signal));
}

void TaskHandler::forwardStateChange(State oldState, State newState) {
  m_pPipe->PostDirect(new StateChangeForwardCommand(m_pMaster, m_pTask->getID(), oldState, newState));
}

void TaskHandler::forwardProgress(float progress) {
  m_pPipe->PostDirect(new ProgressUpdateForwardCommand(m_pMaster, m_pTask->getID(), progress));
}

void TaskHandler::forwardFailure(const String& reason) {
  m_pPipe->PostDirect(new TaskFailureForwardCommand(m_pMaster, m_pTask->getID(), reason));
}

// --- TaskMaster ------------------------------------------------------------

TaskMaster::TaskMaster()
    : m_uRunningCount(0),
      m_lock("TaskMaster CritSec"),
      m_pScheduler(std::make_shared<TaskScheduler>()),
      m_bRunSynchronously(false),
      m_bShuttingDown(false) {}

TaskMaster::~TaskMaster() {
  // Jobs still on the queue run tasks that this master no longer hears of;
  // stop them before the queue goes, as the queue requires.
  if (m_pTaskQueue) {
    for (const auto& task : m_setTasks) task->cancelAndWake();
    m_pTaskQueue->Wait();
  }
}

checked_value<unsigned> TaskMaster::getMaxRunningTasks() const {
  Atomic::ScopedLock lock(m_lock);
  return m_maxRunningTasks;
}

void TaskMaster::setMaxRunningTasks(const checked_value<unsigned>& limit) {
  Atomic::ScopedLock lock(m_lock);
  m_maxRunningTasks = limit;
}

void TaskMaster::add(const std::shared_ptr<Task>& task, bool paused) {
  if (!task) return;
  Atomic::ScopedLock lock(m_lock);
  if (m_setTasks.count(task)) return;
  m_setTasks.insert(task);
  m_pScheduler->add(task);
  task->enqueue(paused);
  taskAdded(task);
  TaskRecord& record = m_mapRecords[task->getID()];
  record.signals = task->getSignalBlock();
  record.state = task->getState();
  record.progressPending = false;
}

void TaskMaster::addTask(const std::shared_ptr<Task>& task) { add(task, false); }

void TaskMaster::addTaskPaused(const std::shared_ptr<Task>& task) { add(task, true); }

const std::set<std::shared_ptr<Task>>& TaskMaster::getTasks() const {
  Atomic::ScopedLock lock(m_lock);
  return m_setTasks;
}

TaskSignalBlock& TaskMaster::signalsFor(uint32_t taskID) {
  Atomic::ScopedLock lock(m_lock);
  auto it = m_mapRecords.find(taskID);
  if (it == m_mapRecords.end() || !it->second.signals) return m_defaultSignals;
  return *it->second.signals;
}

Signal<>& TaskMaster::getStartedSignal(uint32_t taskID) { return signalsFor(taskID).started; }
Signal<>& TaskMaster::getCancelledSignal(uint32_t taskID) { return signalsFor(taskID).cancelled; }
Signal<>& TaskMaster::getFinishedSignal(uint32_t taskID) { return signalsFor(taskID).finished; }
Signal<State, State>& TaskMaster::getStateChangedSignal(uint32_t taskID) { return signalsFor(taskID).stateChanged; }
Signal<float>& TaskMaster::getProgressSignal(uint32_t taskID) { return signalsFor(taskID).progress; }

std::shared_ptr<Util::TaskQueue> TaskMaster::getTaskQueue() {
  Atomic::ScopedLock lock(m_lock);
  if (!m_pTaskQueue) m_pTaskQueue = std::make_shared<Util::TaskQueue>(false);
  return m_pTaskQueue;
}

void TaskMaster::setRunSynchronously() {
  Atomic::ScopedLock lock(m_lock);
  m_bRunSynchronously = true;
}

unsigned TaskMaster::getRunningCount() const {
  Atomic::ScopedLock lock(m_lock);
  return m_uRunningCount;
}

void TaskMaster::runNewTasks() {
  Atomic::ScopedLock lock(m_lock);
  if (m_bShuttingDown) return;
  const checked_value<unsigned> limit = getMaxRunningTasks();
  while (!limit.valid() || m_uRunningCount < limit.get()) {
    std::shared_ptr<Task> task = m_pScheduler->next();
    if (!task) break;
    task->setSignalBlock(std::make_shared<TaskSignalBlock>());
    Atomic::CommandPipeLow* pipe = nullptr;
    auto handler = std::make_shared<TaskHandler>(String("TaskHandler for %1").Arg(task->getName()), task, pipe, this);
    m_mapHandlers[handler] = pipe;
    ++m_uRunningCount;
    if (task->completesAsynchronously() || m_bRunSynchronously) {
      handler->run();
      continue;
    }
    std::shared_ptr<Util::TaskQueue> queue = getTaskQueue();
    if (queue->IsParallel())
      queue->Async([this, handler]() mutable {
        handler->run();
        // The last reference to the handler, and so maybe to its task, is let
        // go on the polling thread, whose signals their connections touch.
        Atomic::ScopedLock lock(m_lock);
        m_ranHandlers.push_back(std::move(handler));
      });
    else
      handler->run();
  }
}

void TaskMaster::poll() {
  Atomic::ScopedLock lock(m_lock);
  // A slot run below may poll again (a message box runs its own loop): the
  // pipe being read and the handlers being walked must stay as they are, so
  // the inner poll does nothing and the outer one carries on.
  if (m_bPolling) return;
  m_bPolling = true;
  struct EndPoll {
    bool& polling;
    ~EndPoll() { polling = false; }
  } endPoll{m_bPolling};
  // Handlers whose work has returned since the last poll go when this one ends.
  std::vector<std::shared_ptr<TaskHandler>> ran;
  ran.swap(m_ranHandlers);
  // Slots run here may add tasks but never handlers, so the walk is stable.
  for (auto& entry : m_mapHandlers) entry.second->Poll();
  {
    std::vector<uint32_t> pending;
    for (const auto& entry : m_mapRecords)
      if (entry.second.progressPending) pending.push_back(entry.first);
    for (uint32_t taskID : pending) deliverPendingProgress(taskID);
  }

  m_uRunningCount = 0;
  std::vector<std::shared_ptr<Task>> wake;
  std::vector<std::shared_ptr<TaskHandler>> finished;
  std::set<Task*> handled;
  for (auto& entry : m_mapHandlers) {
    const std::shared_ptr<Task>& task = entry.first->getTask();
    handled.insert(task.get());
    const TaskRecord& record = m_mapRecords[task->getID()];
    if (record.state == State::Running)
      ++m_uRunningCount;
    else if (record.state == State::ResumeRequested)
      wake.push_back(task);
    else if (record.state == State::Finished)
      finished.push_back(entry.first);
  }
  for (const auto& handler : finished) {
    const std::shared_ptr<Task> task = handler->getTask();
    m_mapHandlers.erase(handler);
    m_setTasks.erase(task);
    m_mapRecords.erase(task->getID());
  }
  // Tasks that finished without ever being started (cancelled while queued)
  // leave too, so that an empty task set means that all work is done.
  for (auto it = m_setTasks.begin(); it != m_setTasks.end();) {
    if (!handled.count(it->get()) && (*it)->getState() == State::Finished) {
      m_mapRecords.erase((*it)->getID());
      it = m_setTasks.erase(it);
    } else {
      ++it;
    }
  }

  const checked_value<unsigned> limit = getMaxRunningTasks();
  for (const auto& task : wake) {
    if (limit.valid() && m_uRunningCount >= limit.get()) break;
    task->wakeWaiter();
    ++m_uRunningCount;
  }

  runNewTasks();
}

void TaskMaster::shutdown() {
  std::set<std::shared_ptr<Task>> tasks;
  std::shared_ptr<Util::TaskQueue> queue;
  {
    Atomic::ScopedLock lock(m_lock);
    m_bShuttingDown = true;
    tasks = m_setTasks;
    queue = getTaskQueue();
  }
  for (const auto& task : tasks) task->cancelAndWake();
  // Not under the master's lock: a worker may call the master on its way out.
  queue->Wait();
  {
    Atomic::ScopedLock lock(m_lock);
    // Every job has returned, so one poll delivers what their tasks signalled.
    poll();
    // Tasks that work added meanwhile, and asynchronous tasks that have not
    // called finish, are cancelled and forgotten too.
    tasks = m_setTasks;
    m_setTasks.clear();
    m_mapRecords.clear();
    m_mapHandlers.clear();
    m_pScheduler = std::make_shared<TaskScheduler>();
    m_uRunningCount = 0;
    m_bShuttingDown = false;
  }
  for (const auto& task : tasks) task->cancelAndWake();
  tasksCleared();
}

void TaskMaster::deliverPendingProgress(uint32_t taskID) {
  auto it = m_mapRecords.find(taskID);
  if (it == m_mapRecords.end() || !it->second.progressPending) return;
  it->second.progressPending = false;
  const float progress = it->second.pendingProgress;
  std::shared_ptr<TaskSignalBlock> block = it->second.signals;
  if (block) block->progress(progress);
}

void TaskMaster::emitTaskSignal(uint32_t taskID, TaskSignal signal) {
  Atomic::ScopedLock lock(m_lock);
  deliverPendingProgress(taskID);
  auto it = m_mapRecords.find(taskID);
  if (it == m_mapRecords.end() || !it->second.signals) return;
  std::shared_ptr<TaskSignalBlock> block = it->second.signals;
  switch (signal) {
    case TaskSignal::Started:
      block->started();
      break;
    case TaskSignal::Cancelled:
      block->cancelled();
      break;
    case TaskSignal::Finished:
      block->finished();
      break;
  }
}

void TaskMaster::emitStateChange(uint32_t taskID, State oldState, State newState) {
  Atomic::ScopedLock lock(m_lock);
  deliverPendingProgress(taskID);
  auto it = m_mapRecords.find(taskID);
  if (it == m_mapRecords.end()) return;
  it->second.state = newState;
  std::shared_ptr<TaskSignalBlock> block = it->second.signals;
  if (block) block->stateChanged(oldState, newState);
}

void TaskMaster::emitProgress(uint32_t taskID, float progress) {
  Atomic::ScopedLock lock(m_lock);
  auto it = m_mapRecords.find(taskID);
  if (it == m_mapRecords.end()) return;
  it->second.pendingProgress = progress;
  it->second.progressPending = true;
}

void TaskMaster::emitFailure(uint32_t taskID, const String& reason) {
  Atomic::ScopedLock lock(m_lock);
  deliverPendingProgress(taskID);
  auto it = m_mapRecords.find(taskID);
  if (it == m_mapRecords.end()) return;
  std::shared_ptr<TaskSignalBlock> block = it->second.signals;
  if (block) block->failed(reason);
}

}  // namespace Tasks
