#pragma once

// Application tasks that stay running until the test ends them, on a task
// master that runs them inside its poll.
#include <memory>
#include <vector>

#include "app-frame/TaskMaster.h"
#include "app/tasks/TavroTask.h"

namespace progress_test {

class HeldTask : public Tasks::TavroTask {
 public:
  HeldTask(const String& name, const String& description) : Tasks::TavroTask(name, 0.0f, description) {}
  bool completesAsynchronously() const override { return true; }
  bool cancel() override {
    ++cancelCalls;
    return Tasks::TavroTask::cancel();
  }
  int cancelCalls = 0;
  // Reports progress from the work's side; it reaches the windows at the next poll.
  void report(float fraction) { setProgress(fraction); }
};

struct TaskRig {
  TaskRig() { master.setRunSynchronously(); }
  ~TaskRig() { master.shutdown(); }

  // Added to the master and started by one poll.
  std::shared_ptr<HeldTask> start(const String& name, const String& description = String("Working")) {
    auto task = std::make_shared<HeldTask>(name, description);
    master.addTask(task);
    tasks.push_back(task);
    return task;
  }
  void poll() { master.poll(); }

  Tasks::TaskMaster master;
  std::vector<std::shared_ptr<HeldTask>> tasks;
};

}  // namespace progress_test
