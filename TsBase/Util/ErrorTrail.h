#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

// The context of a multi-step operation, described in one line for an error
// report ("Reader:open:header:Invalid file:0x3"). The first failure freezes it.
class ErrorTrail {
 public:
  explicit ErrorTrail(const String& name) : name_(name) {}

  // Records the failure unless one is recorded already.
  void fail(const String& text, int kind, int detail);
  void push(String&& step);
  // Leaves the last step when it equals `step` and the trail has not failed.
  void pop(const String& step);
  String describe() const;

  bool failed() const { return failed_; }
  const checked_value<int>& kind() const { return kind_; }
  int detail() const { return detail_; }
  const String& failureText() const { return failureText_; }

 private:
  String name_;
  bool failed_ = false;
  String failureText_;
  checked_value<int> kind_;
  int detail_ = 0;
  std::vector<String> steps_;
};
