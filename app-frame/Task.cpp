#include "app-frame/Task.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/Exception.h"

namespace Tasks {

namespace {

std::atomic<uint32_t> g_nextID{0};
std::atomic<uint32_t (*)()> g_clock{nullptr};

// Milliseconds counted from the first reading, so that seconds held as float
// keep their precision however long the machine has been up.
uint32_t processClockMs() {
  static const uint64_t base = Util::GetTimeMs();
  return static_cast<uint32_t>(Util::GetTimeMs() - base);
}

}  // namespace

TaskImpl::TaskImpl(String name, float priority)
    : m_uID(++g_nextID),
      m_fPriority(priority),
      m_strName(std::move(name)),
      m_state(State::New),
      m_bCancelled(false),
      m_bFailed(false),
      m_fPausedTime(0.0f),
      m_pWaitCondition(nullptr),
      m_pSignals(std::make_shared<TaskSignalBlock>()),
      m_lock(String("CritSec for Task '%1'").Arg(m_strName)) {
  m_pSignals->finished.connect(static_cast<Trackable*>(this), [this] { onFinished(); });
}

TaskImpl::~TaskImpl() = default;

void TaskImpl::setClockForTesting(uint32_t (*clock)()) { g_clock.store(clock); }

float TaskImpl::now() {
  uint32_t (*clock)() = g_clock.load();
  const uint32_t ms = clock ? clock() : processClockMs();
  return static_cast<float>(ms) * 0.001f;
}

State TaskImpl::getState() const {
  Atomic::ScopedLock lock(m_lock);
  return m_state;
}

String TaskImpl::getName() const {
  Atomic::ScopedLock lock(m_lock);
  return m_strName;
}

String TaskImpl::getStatusText() const {
  Atomic::ScopedLock lock(m_lock);
  return m_strStatusText;
}

void TaskImpl::setStatusText(const String& text) {
  Atomic::ScopedLock lock(m_lock);
  m_strStatusText = text;
}

checked_value<float> TaskImpl::elapsedAt(float t) const {
  if (!m_startTime.valid()) return checked_value<float>();
  return checked_value<float>(t - m_startTime.get() - m_fPausedTime);
}

checked_value<float> TaskImpl::getElapsedTime() const {
  Atomic::ScopedLock lock(m_lock);
  return elapsedAt(now());
}

checked_value<float> TaskImpl::getRemainingTime() const {
  Atomic::ScopedLock lock(m_lock);
  if (!m_progress.valid() || !m_totalTimeEstimate.valid()) return checked_value<float>();
  return checked_value<float>((1.0f - m_progress.get()) * m_totalTimeEstimate.get());
}

checked_value<float> TaskImpl::getProgress() const {
  Atomic::ScopedLock lock(m_lock);
  return m_progress;
}

void TaskImpl::addPrerequisite(const std::shared_ptr<Task>& task) {
  Atomic::ScopedLock lock(m_lock);
  if (!task || m_state != State::New) return;
  // A task waiting for itself would never start and never be freed.
  if (task.get() == this) return;
  const uint32_t id = task->getID();
  for (const auto& existing : m_setPrerequisites)
    if (existing->getID() == id) return;
  m_setPrerequisites.insert(task);
}

void TaskImpl::addPrerequisites(const std::set<std::shared_ptr<Task>>& tasks) {
  for (const auto& task : tasks) addPrerequisite(task);
}

std::set<std::shared_ptr<Task>> TaskImpl::getPrerequisites() const {
  Atomic::ScopedLock lock(m_lock);
  return m_setPrerequisites;
}

Signal<>& TaskImpl::getStartedSignal() {
  Atomic::ScopedLock lock(m_lock);
  return m_pSignals->started;
}

Signal<>& TaskImpl::getCancelledSignal() {
  Atomic::ScopedLock lock(m_lock);
  return m_pSignals->cancelled;
}

Signal<>& TaskImpl::getFinishedSignal() {
  Atomic::ScopedLock lock(m_lock);
  return m_pSignals->finished;
}

Signal<State, State>& TaskImpl::getStateChangedSignal() {
  Atomic::ScopedLock lock(m_lock);
  return m_pSignals->stateChanged;
}

Signal<float>& TaskImpl::getProgressSignal() {
  Atomic::ScopedLock lock(m_lock);
  return m_pSignals->progress;
}

bool TaskImpl::runNow() {
  {
    Atomic::ScopedLock lock(m_lock);
    if (m_state != State::New) return false;
    enqueue(false);
  }
  run();
  return true;
}

bool TaskImpl::pause() {
  Atomic::ScopedLock lock(m_lock);
  switch (m_state) {
    case State::Queued:
      setState(State::QueuedPaused);
      return true;
    case State::Running:
      if (!m_pWaitCondition) return false;
      setState(State::PauseRequested);
      return true;
    case State::ResumeRequested:
      if (!m_pWaitCondition) return false;
      setState(State::Paused);
      return true;
    default:
      return false;
  }
}

bool TaskImpl::resume() {
  Atomic::ScopedLock lock(m_lock);
  switch (m_state) {
    case State::QueuedPaused:
      setState(State::Queued);
      return true;
    case State::Paused:
      if (!m_pWaitCondition) return false;
      setState(State::ResumeRequested);
      return true;
    default:
      return false;
  }
}

void TaskImpl::finishLocked() {
  const State old = m_state;
  m_state = State::Finished;
  std::shared_ptr<TaskSignalBlock> block = m_pSignals;
  block->finished();
  block->stateChanged(old, State::Finished);
}

bool TaskImpl::cancel() {
  Atomic::ScopedLock lock(m_lock);
  if (m_state == State::Finished || m_bCancelled) return false;
  m_bCancelled = true;
  std::shared_ptr<TaskSignalBlock> block = m_pSignals;
  block->cancelled();
  if (m_state == State::QueuedPaused || m_state == State::Paused) resume();
  if (m_state == State::New || m_state == State::Queued) finishLocked();
  return true;
}

bool TaskImpl::isCancelled() const {
  Atomic::ScopedLock lock(m_lock);
  return m_bCancelled;
}

bool TaskImpl::isFailed() const {
  Atomic::ScopedLock lock(m_lock);
  return m_bFailed;
}

String TaskImpl::getFailureText() const {
  Atomic::ScopedLock lock(m_lock);
  return m_strFailureText;
}

Outcome TaskImpl::getOutcome() const {
  Atomic::ScopedLock lock(m_lock);
  if (m_state != State::Finished) return Outcome::None;
  if (m_bFailed) return Outcome::Failed;
  return m_bCancelled ? Outcome::Cancelled : Outcome::Succeeded;
}

void TaskImpl::enqueue(bool paused) {
  Atomic::ScopedLock lock(m_lock);
  if (m_state != State::New) return;
  setState(paused ? State::QueuedPaused : State::Queued);
}

void TaskImpl::run() {
  {
    Atomic::ScopedLock lock(m_lock);
    if (m_bCancelled || m_state != State::Queued) return;
    m_state = State::Running;
    m_startTime = now();
    std::shared_ptr<TaskSignalBlock> block = m_pSignals;
    block->started();
    block->stateChanged(State::Queued, State::Running);
  }
  // Nothing may leave the work: run is the top of a worker job.
  try {
    execute();
  } catch (const std::bad_alloc&) {
    fail("not enough memory");
  } catch (const Exception::Base& e) {
    fail(e.Message().IsEmpty() ? String("Unknown error") : e.Message());
  } catch (const std::exception& e) {
    fail(*e.what() ? String(e.what()) : String("Unknown error"));
  } catch (...) {
    fail("Unknown error");
  }
  if (!completesAsynchronously()) {
    Atomic::ScopedLock lock(m_lock);
    if (m_state == State::Running || m_state == State::PauseRequested) finishLocked();
  }
}

void TaskImpl::finish() {
  Atomic::ScopedLock lock(m_lock);
  if (m_state == State::Running || m_state == State::PauseRequested) finishLocked();
}

bool TaskImpl::fail(const String& reason) {
  Atomic::ScopedLock lock(m_lock);
  if (m_state != State::Running && m_state != State::PauseRequested) return false;
  // Work that throws after a cancel was most likely stopped by it: the task
  // ends cancelled.
  if (m_bCancelled) {
    finishLocked();
    return false;
  }
  m_bFailed = true;
  m_strFailureText = reason;
  onFailed(reason);
  std::shared_ptr<TaskSignalBlock> block = m_pSignals;
  block->failed(reason);
  finishLocked();
  return true;
}

void TaskImpl::setWaitCondition(WaitCondition* condition) {
  Atomic::ScopedLock lock(m_lock);
  if (!condition || m_state == State::Queued || m_state == State::QueuedPaused) m_pWaitCondition = condition;
}

void TaskImpl::wakeWaiter() {
  Atomic::ScopedLock lock(m_lock);
  if (m_pWaitCondition) m_pWaitCondition->broadcast();
}

void TaskImpl::setSignalBlock(const std::shared_ptr<TaskSignalBlock>& block) {
  Atomic::ScopedLock lock(m_lock);
  std::atomic_store(&m_pSignals, block);
}

std::shared_ptr<TaskSignalBlock> TaskImpl::getSignalBlock() const { return std::atomic_load(&m_pSignals); }

void TaskImpl::setState(State state) {
  Atomic::ScopedLock lock(m_lock);
  const State old = m_state;
  m_state = state;
  std::shared_ptr<TaskSignalBlock> block = m_pSignals;
  block->stateChanged(old, state);
}

void TaskImpl::cancelAndWake() {
  Atomic::ScopedLock lock(m_lock);
  cancel();
  wakeWaiter();
}

void TaskImpl::waitWhilePaused() {
  Atomic::ScopedLock lock(m_lock);
  if (m_state != State::PauseRequested || m_bCancelled) return;
  m_pauseStartTime = now();
  setState(State::Paused);
  while (m_state == State::Paused && m_pWaitCondition) m_pWaitCondition->wait(&m_lock);
  setState(State::Running);
  m_fPausedTime += now() - m_pauseStartTime.get();
}

void TaskImpl::setProgress(const checked_value<float>& progress) {
  Atomic::ScopedLock lock(m_lock);
  const float t = now();
  m_progress = progress;
  std::shared_ptr<TaskSignalBlock> block = m_pSignals;
  block->progress(progress.get());

  checked_value<float> elapsed = elapsedAt(t);
  if (elapsed.valid() && m_estimateBaseline.valid()) elapsed = elapsed.get() - m_estimateBaseline.get();
  if (!progress.valid() || progress.get() < 0.01f || !elapsed.valid() ||
      getMinimumTimeForEstimate() > elapsed.get())
    return;

  const float w = m_lastEstimateTime.valid()
                      ? std::clamp(0.95f - 0.95f * (t - m_lastEstimateTime.get()), 0.0f, 0.95f)
                      : 0.95f;
  float estimate = elapsed.get() / progress.get();
  if (m_totalTimeEstimate.valid()) estimate = (1.0f - w) * estimate + w * m_totalTimeEstimate.get();
  m_totalTimeEstimate = estimate;
  m_lastEstimateTime = t;
}

void TaskImpl::restartTimeEstimate() {
  Atomic::ScopedLock lock(m_lock);
  m_estimateBaseline = elapsedAt(now());
  m_lastEstimateTime.reset();
}

}  // namespace Tasks
