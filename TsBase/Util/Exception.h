#pragma once

#include "TsBase/Util/String.h"

// Base of every exception of the system: a message and the place of the throw.
namespace Exception {

class Base {
 public:
  Base(const String& message, const String& file, int line)
      : message_(message), file_(file), line_(line), lastError_(0) {}
  explicit Base(const String& message) : message_(message), line_(-1), lastError_(-1) {}
  virtual ~Base() = default;

  // "Base:\n\t<message>\n\t<file> (<line>): Thrown, GetLastError(): 0\n"
  virtual String getDescription() const;

  const String& Message() const { return message_; }
  const String& File() const { return file_; }
  int Line() const { return line_; }
  int LastError() const { return lastError_; }
  // Records the throw site on an exception built without one.
  void SetLocation(const String& file, int line) {
    file_ = file;
    line_ = line;
    lastError_ = 0;
  }

 private:
  String message_;
  String file_;
  int line_;
  int lastError_;
};

}  // namespace Exception

// Throws an exception of the given type with the throw site's file and line.
#define TS_THROW(Type, message) throw Type((message), String(__FILE__), __LINE__)
