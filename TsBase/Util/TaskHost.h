#pragma once

namespace Util {

// Lets work code that knows nothing of tasks report to whoever runs it and
// honour a request to stop.
class TaskHost {
 public:
  // True: stop the work.
  virtual bool checkpoint() = 0;
  virtual bool* getCancelFlag() = 0;
  // 0 to 1.
  virtual void setProgress(float progress) = 0;
  // Further progress detail; implementations may ignore it.
  virtual void setProgressDetail(float detail) = 0;
  virtual void setStatusText(const char* text) = 0;
  virtual ~TaskHost() = default;
};

}  // namespace Util
