#include "app-frame/TaskGroup.h"

#include <algorithm>

#include "app-frame/TaskMaster.h"

namespace Tasks {

TaskGroup::TaskGroup(String name)
    : m_bStartedEmitted(false), m_bCancelledEmitted(false), m_strName(std::move(name)), m_uRemaining(0) {}

TaskGroup::~TaskGroup() = default;

checked_value<float> TaskGroup::getProgress() const {
  if (m_vecMembers.empty()) return checked_value<float>();
  float sum = 0.0f;
  bool valid = true;
  for (const auto& task : m_vecMembers) {
    if (task->getState() == State::Finished) {
      sum += 1.0f;
      continue;
    }
    const checked_value<float> p = task->getProgress();
    if (p.valid())
      sum += p.get();
    else
      valid = false;
  }
  const float mean = sum / static_cast<float>(m_vecMembers.size());
  return valid ? checked_value<float>(mean) : checked_value<float>();
}

checked_value<float> TaskGroup::largest(checked_value<float> (Task::*time)() const) const {
  if (m_vecMembers.empty()) return checked_value<float>();
  float result = 0.0f;
  bool valid = true;
  for (const auto& task : m_vecMembers) {
    const checked_value<float> t = ((*task).*time)();
    if (t.valid())
      result = std::max(result, t.get());
    else
      valid = false;
  }
  return valid ? checked_value<float>(result) : checked_value<float>();
}

checked_value<float> TaskGroup::getRemainingTime() const { return largest(&Task::getRemainingTime); }

checked_value<float> TaskGroup::getElapsedTime() const { return largest(&Task::getElapsedTime); }

checked_value<bool> TaskGroup::getCancelled() const {
  if (m_vecMembers.empty()) return checked_value<bool>();
  size_t count = 0;
  for (const auto& task : m_vecMembers)
    if (task->isCancelled()) ++count;
  if (count == m_vecMembers.size()) return checked_value<bool>(true);
  if (count == 0) return checked_value<bool>(false);
  // Some members: checked_value cannot carry a value while unset.
  return checked_value<bool>();
}

bool TaskGroup::isFailed() const {
  if (m_bFailed) return true;
  for (const auto& task : m_vecMembers)
    if (task->isFailed()) return true;
  return false;
}

String TaskGroup::getFailureText() const {
  if (m_bFailed) return m_strFailureText;
  for (const auto& task : m_vecMembers)
    if (task->isFailed()) return task->getFailureText();
  return String();
}

Outcome TaskGroup::getOutcome() const {
  if (m_vecMembers.empty() || getCombinedState() != State::Finished) return Outcome::None;
  if (isFailed()) return Outcome::Failed;
  for (const auto& task : m_vecMembers)
    if (task->isCancelled()) return Outcome::Cancelled;
  return Outcome::Succeeded;
}

bool TaskGroup::cancel() {
  bool all = true;
  for (const auto& task : m_vecMembers) all = task->cancel() && all;
  return all;
}

bool TaskGroup::pause() {
  bool all = true;
  for (const auto& task : m_vecMembers) all = task->pause() && all;
  return all;
}

bool TaskGroup::resume() {
  bool all = true;
  for (const auto& task : m_vecMembers) all = task->resume() && all;
  return all;
}

std::pair<String, bool> TaskGroup::getStatusText() const {
  if (m_vecMembers.empty()) return {String(), false};
  return {m_vecMembers.front()->getStatusText(), true};
}

void TaskGroup::getStates(std::vector<State>& states) const {
  states.clear();
  for (const auto& task : m_vecMembers) {
    const State state = task->getState();
    if (std::find(states.begin(), states.end(), state) == states.end()) states.push_back(state);
  }
}

bool TaskGroup::addTask(const std::shared_ptr<Task>& task) {
  if (!task) return false;
  m_vecMembers.push_back(task);
  ++m_uRemaining;
  std::shared_ptr<TaskSignalBlock> block = task->getSignalBlock();
  block->finished.connect(this, [this] { onTaskFinished(); });
  block->started.connect(this, [this] { onTaskStarted(); });
  block->progress.connect(this, [this](float value) { onTaskProgress(value); });
  block->cancelled.connect(this, [this] { onTaskCancelled(); });
  block->failed.connect(this, [this](const String& reason) { onTaskFailed(reason); });
  return true;
}

bool TaskGroup::addToMaster(TaskMaster* master) {
  if (!master) return false;
  for (const auto& task : m_vecMembers) master->addTask(task);
  return true;
}

State TaskGroup::getCombinedState() const {
  std::vector<State> states;
  getStates(states);
  if (states.empty()) return m_bStartedEmitted ? State::Finished : State::None;
  if (states.size() == 1) return states.front();
  auto any = [&states](State s) { return std::find(states.begin(), states.end(), s) != states.end(); };
  auto onlyWith = [&states](State a, State b) {
    return std::all_of(states.begin(), states.end(), [a, b](State s) { return s == a || s == b; });
  };
  for (State s : {State::New, State::Queued, State::QueuedPaused, State::PauseRequested, State::ResumeRequested})
    if (any(s)) return s;
  if (onlyWith(State::Finished, State::Finished)) return State::Finished;
  if (onlyWith(State::Paused, State::Finished)) return State::Paused;
  if (onlyWith(State::Running, State::Finished)) return State::Running;
  if (any(State::Paused)) return State::Paused;
  return State::None;
}

void TaskGroup::onTaskStarted() {
  if (!m_bStartedEmitted) started();
  m_bStartedEmitted = true;
}

void TaskGroup::onTaskCancelled() {
  if (!m_bCancelledEmitted) cancelled();
  m_bCancelledEmitted = true;
}

void TaskGroup::onTaskFailed(const String& reason) {
  if (m_bFailed) return;
  m_bFailed = true;
  m_strFailureText = reason;
  failed(reason);
}

void TaskGroup::onTaskProgress(float) {
  const checked_value<float> p = getProgress();
  progress(p.valid() ? p.get() : 0.0f);
}

void TaskGroup::onTaskFinished() {
  if (m_uRemaining > 0) --m_uRemaining;
  const State combined = getCombinedState();
  if (m_uRemaining == 0 && combined == State::Finished) {
    onFinished();
    finished();
  }
}

}  // namespace Tasks
