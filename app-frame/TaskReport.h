#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Tasks {

class Task;

// What the progress windows read of a task beside its name, state and
// progress: a detail line (the progress text), an error message with its
// title, and the task itself.
class TaskReport {
 public:
  virtual ~TaskReport() = default;
  // Each unset until the task sets it.
  virtual checked_value<String> getProgressText() const = 0;
  virtual checked_value<String> getErrorMessage() const = 0;
  virtual checked_value<String> getErrorTitle() const = 0;
  virtual std::shared_ptr<Task> getTask() const = 0;
};

// A task with a caption of its own, which the task view shows beside the
// progress text (other tasks show their status text there).
class DescribedTask {
 public:
  virtual ~DescribedTask() = default;
  virtual String getDescription() const = 0;
};

}  // namespace Tasks
