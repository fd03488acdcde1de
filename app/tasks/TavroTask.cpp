#include "app/tasks/TavroTask.h"

namespace Tasks {

TavroTaskInfo::TavroTaskInfo(TavroTask* task) : m_pTask(task), m_lock("TavroTaskInfo") {}

TavroTaskInfo::~TavroTaskInfo() = default;

checked_value<String> TavroTaskInfo::getStatusText() const {
  Atomic::ScopedLock lock(m_lock);
  return m_statusText;
}

checked_value<String> TavroTaskInfo::getErrorMessage() const {
  Atomic::ScopedLock lock(m_lock);
  return m_errorMessage;
}

checked_value<String> TavroTaskInfo::getErrorTitle() const {
  Atomic::ScopedLock lock(m_lock);
  return m_errorTitle;
}

std::shared_ptr<TavroTask> TavroTaskInfo::getTask() const { return m_pTask->shared_from_this(); }

void TavroTaskInfo::storeStatusText(const String& text) {
  Atomic::ScopedLock lock(m_lock);
  m_statusText = text;
}

void TavroTaskInfo::storeError(const String& message, const checked_value<String>& title) {
  Atomic::ScopedLock lock(m_lock);
  m_errorMessage = message;
  m_errorTitle = title;
}

TavroTask::TavroTask(String name, float priority, String description)
    : TaskImpl(std::move(name), priority),
      TavroTaskInfo(this),
      m_descriptionLock("TavroTask description"),
      m_strDescription(std::move(description)) {}

TavroTask::~TavroTask() = default;

String TavroTask::getDescription() const {
  Atomic::ScopedLock lock(m_descriptionLock);
  return m_strDescription;
}

void TavroTask::setDescription(const String& description) {
  Atomic::ScopedLock lock(m_descriptionLock);
  m_strDescription = description;
}

void TavroTask::setStatusText(const String& text) {
  TaskImpl::setStatusText(text);
  storeStatusText(text);
}

void TavroTask::setError(const String& message, const checked_value<String>& title) { storeError(message, title); }

}  // namespace Tasks
