/*
 * Keeps the texts a task shows the user (progress, error, description) behind locks, and wraps one
 * task in another. A worker writes through the setters while other threads take copies through the
 * getters. A failure the work did not report itself arrives in onFailed, which builds an error
 * text only when none is set. The decorators pass Task calls on to the inner task; the info half
 * of TavroTaskDecorator has texts of its own, separate from those an inner TavroTask may hold.
 */
#include "app/tasks/TavroTask.h"

#include <utility>

#include "app-frame/AppLog.h"

namespace Tasks {

// ---- TavroTaskInfo -------------------------------------------------------------

TavroTaskInfo::TavroTaskInfo(std::shared_ptr<Task> task) : m_textLock("TavroTaskInfo"), m_pTask(std::move(task)) {}

TavroTaskInfo::~TavroTaskInfo() = default;

// Returned by value, so the copy is finished before the lock goes; a reference would let
// setProgressText change the string under the reader.
checked_value<String> TavroTaskInfo::getProgressText() const {
  Atomic::ScopedLock lock(m_textLock);
  return m_progressText;
}

checked_value<String> TavroTaskInfo::getErrorMessage() const {
  Atomic::ScopedLock lock(m_textLock);
  return m_errorMessage;
}

checked_value<String> TavroTaskInfo::getErrorTitle() const {
  Atomic::ScopedLock lock(m_textLock);
  return m_errorTitle;
}

std::shared_ptr<Task> TavroTaskInfo::getTask() const { return m_pTask; }

void TavroTaskInfo::setProgressText(const String& text) {
  Atomic::ScopedLock lock(m_textLock);
  m_progressText = text;
}

void TavroTaskInfo::setError(const String& message, const String& title) {
  // Wrapping the title picks the checked_value overload; passing the plain String on would call
  // this method again without end.
  setError(message, checked_value<String>(title));
}

// An empty message is not logged but is still stored as a set value, so getErrorMessage() is valid
// afterwards and onFailed leaves it alone.
void TavroTaskInfo::setError(const String& message, const checked_value<String>& title) {
  // Every failure a task tells the user also goes into the log.
  if (!message.IsEmpty())
    AppLog::writef("task", "%s: %s", title.valid() ? title.get().CStr() : "Error", message.CStr());
  // Taken after the log write, so readers do not wait for the log, and held over both assignments
  // so that message and title are replaced together.
  Atomic::ScopedLock lock(m_textLock);
  m_errorMessage = message;
  m_errorTitle = title;
}

// ---- TavroTask -----------------------------------------------------------------

TavroTask::TavroTask(String name, float weight, String description)
    : TaskImpl(std::move(name), weight),
      m_descriptionLock("TavroTask description"),
      m_strDescription(std::move(description)) {}

TavroTask::~TavroTask() = default;

// In a const method shared_from_this gives a pointer to const, hence the cast; the result shares
// ownership with the pointers that already hold the task.
std::shared_ptr<Task> TavroTask::getTask() const {
  return std::const_pointer_cast<TavroTask>(shared_from_this());
}

String TavroTask::getDescription() const {
  Atomic::ScopedLock lock(m_descriptionLock);
  return m_strDescription;
}

void TavroTask::setDescription(const String& description) {
  Atomic::ScopedLock lock(m_descriptionLock);
  m_strDescription = description;
}

void TavroTask::onFailed(const String& reason) {
  // An error the work set itself says more than the general text below, so it is kept.
  if (getErrorMessage().valid()) return;
  // With the description "Import", the reason "disk full" gives "Import failed: disk full."; an
  // empty reason gives "Import failed: unknown error.".
  String what = getDescription();
  if (what.IsEmpty()) what = getName();
  setError(String("%1 failed: %2.").Arg(what).Arg(reason.IsEmpty() ? String("unknown error") : reason),
           String("Error"));
}

// ---- TaskDecorator -------------------------------------------------------------

TaskDecorator::TaskDecorator(std::shared_ptr<Task> inner) : m_pInner(std::move(inner)) {}

TaskDecorator::~TaskDecorator() = default;

// The inner pointer is used without a check, here and in the calls below, so a decorator must be
// built on a real task.
uint32_t TaskDecorator::getID() const { return m_pInner->getID(); }
State TaskDecorator::getState() const { return m_pInner->getState(); }
float TaskDecorator::getPriority() const { return m_pInner->getPriority(); }
String TaskDecorator::getName() const { return m_pInner->getName(); }
String TaskDecorator::getStatusText() const { return m_pInner->getStatusText(); }
void TaskDecorator::setStatusText(const String& text) { m_pInner->setStatusText(text); }
checked_value<float> TaskDecorator::getElapsedTime() const { return m_pInner->getElapsedTime(); }
checked_value<float> TaskDecorator::getRemainingTime() const { return m_pInner->getRemainingTime(); }
checked_value<float> TaskDecorator::getProgress() const { return m_pInner->getProgress(); }
void TaskDecorator::addPrerequisite(const std::shared_ptr<Task>& task) { m_pInner->addPrerequisite(task); }
void TaskDecorator::addPrerequisites(const std::set<std::shared_ptr<Task>>& tasks) {
  m_pInner->addPrerequisites(tasks);
}
std::set<std::shared_ptr<Task>> TaskDecorator::getPrerequisites() const { return m_pInner->getPrerequisites(); }
bool TaskDecorator::completesAsynchronously() const { return m_pInner->completesAsynchronously(); }
Signal<>& TaskDecorator::getStartedSignal() { return m_pInner->getStartedSignal(); }
Signal<>& TaskDecorator::getCancelledSignal() { return m_pInner->getCancelledSignal(); }
Signal<>& TaskDecorator::getFinishedSignal() { return m_pInner->getFinishedSignal(); }
Signal<State, State>& TaskDecorator::getStateChangedSignal() { return m_pInner->getStateChangedSignal(); }
Signal<float>& TaskDecorator::getProgressSignal() { return m_pInner->getProgressSignal(); }
bool TaskDecorator::runNow() { return m_pInner->runNow(); }
bool TaskDecorator::pause() { return m_pInner->pause(); }
bool TaskDecorator::resume() { return m_pInner->resume(); }
bool TaskDecorator::cancel() { return m_pInner->cancel(); }
bool TaskDecorator::isCancelled() const { return m_pInner->isCancelled(); }
bool TaskDecorator::isFailed() const { return m_pInner->isFailed(); }
String TaskDecorator::getFailureText() const { return m_pInner->getFailureText(); }
Outcome TaskDecorator::getOutcome() const { return m_pInner->getOutcome(); }
void TaskDecorator::enqueue(bool paused) { m_pInner->enqueue(paused); }
void TaskDecorator::run() { m_pInner->run(); }
void TaskDecorator::setWaitCondition(WaitCondition* condition) { m_pInner->setWaitCondition(condition); }
void TaskDecorator::wakeWaiter() { m_pInner->wakeWaiter(); }
void TaskDecorator::setSignalBlock(const std::shared_ptr<TaskSignalBlock>& block) { m_pInner->setSignalBlock(block); }
void TaskDecorator::setState(State state) { m_pInner->setState(state); }
void TaskDecorator::cancelAndWake() { m_pInner->cancelAndWake(); }
std::shared_ptr<TaskSignalBlock> TaskDecorator::getSignalBlock() const { return m_pInner->getSignalBlock(); }

// ---- TavroTaskDecorator --------------------------------------------------------

TavroTaskDecorator::TavroTaskDecorator(const std::shared_ptr<Task>& inner)
    : TaskDecorator(inner), TavroTaskInfo(inner) {
  // Makes the progress text valid and empty. A virtual call in a constructor stops at this class,
  // so a further derived override would not run here.
  setProgressText(String());
}

TavroTaskDecorator::~TavroTaskDecorator() = default;

}  // namespace Tasks
