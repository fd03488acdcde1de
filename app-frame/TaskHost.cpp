#include "app-frame/TaskHost.h"

#include "app-frame/Task.h"

namespace Tasks {

bool TaskHost::checkpoint() {
  m_pTask->waitWhilePaused();
  return m_pTask->isCancelled();
}

bool* TaskHost::getCancelFlag() { return &m_pTask->getCancelFlag(); }

void TaskHost::setProgress(float progress) { m_pTask->setProgress(checked_value<float>(progress)); }

void TaskHost::setStatusText(const char* text) { m_pTask->setStatusText(String(text)); }

}  // namespace Tasks
