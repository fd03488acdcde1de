#pragma once

#include "TsBase/Util/String.h"
#include "TsBase/Util/TaskHost.h"

namespace Tasks {

class TaskImpl;

// Lets work code that knows nothing of tasks (decoders, for instance) report
// to the task that runs it and honour its pause and cancel. Used on the
// task's worker; owns nothing.
class TaskHost : public Util::TaskHost {
 public:
  explicit TaskHost(TaskImpl* task) : m_pTask(task) {}
  ~TaskHost() override = default;

  // Blocks while the task is paused; true tells the work to stop.
  bool checkpoint() override;
  bool* getCancelFlag() override;
  void setProgress(float progress) override;
  // Further progress detail; not used by tasks.
  void setProgressDetail(float) override {}
  void setStatusText(const char* text) override;

 private:
  TaskImpl* m_pTask;
};

}  // namespace Tasks
