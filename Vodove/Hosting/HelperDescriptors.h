#pragma once

#include <spawn.h>

#include <string>

namespace Vodove {

// `fd` moved to 10 or above, close on exec (the one given is closed), so
// that it is never among a child's descriptors 0 to 3; -1 stays -1.
int moveDescriptorHigh(int fd);

// The standard descriptors of a helper program this process starts: input
// from /dev/null, output and errors appended to `logPath` (to /dev/null
// when it is empty or cannot be opened). Closed when it ends.
class HelperDescriptors {
 public:
  explicit HelperDescriptors(const std::string& logPath);
  ~HelperDescriptors();
  HelperDescriptors(const HelperDescriptors&) = delete;
  HelperDescriptors& operator=(const HelperDescriptors&) = delete;

  // Makes them the child's 0, 1 and 2; one that did not open is left as
  // this process has it.
  void addTo(posix_spawn_file_actions_t* actions) const;
  // Closes this process's copies, once the child is started.
  void close();

 private:
  int input = -1;
  int output = -1;
};

}  // namespace Vodove
