#pragma once

#include "TsBase/Util/String.h"

namespace Tasks {

class TaskImpl;

// Lets work code that knows nothing of tasks (decoders, for instance) report
// to the task that runs it and honour its pause and cancel. Used on the
// task's worker; owns nothing.
class TaskHost {
 public:
  explicit TaskHost(TaskImpl* task) : m_pTask(task) {}
  virtual ~TaskHost() = default;

  // Blocks while the task is paused; true tells the work to stop.
  virtual bool checkpoint();
  virtual bool* getCancelFlag();
  virtual void setProgress(float progress);
  // Further progress detail; not used by tasks.
  virtual void setProgressDetail(float) {}
  virtual void setStatusText(const char* text);

 private:
  TaskImpl* m_pTask;
};

}  // namespace Tasks
