/*
 * Opens a helper's standard streams in the parent as high close-on-exec descriptors, which spawn
 * file actions then duplicate onto 0, 1 and 2.
 */
#include "Vodove/Hosting/HelperDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace Vodove {

int moveDescriptorHigh(int fd) {
  if (fd < 0) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  // This is -1 if the duplication failed; the given descriptor is closed even then.
  return high;
}

HelperDescriptors::HelperDescriptors(const std::string& logPath) {
  int log = logPath.empty() ? -1 : ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  output = moveDescriptorHigh(log);
  input = moveDescriptorHigh(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

HelperDescriptors::~HelperDescriptors() { close(); }

void HelperDescriptors::addTo(posix_spawn_file_actions_t* actions) const {
  // The duplicate does not inherit close-on-exec, so it outlives the child's exec while the
  // original closes there.
  if (input >= 0) posix_spawn_file_actions_adddup2(actions, input, STDIN_FILENO);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions, output, STDERR_FILENO);
  }
}

void HelperDescriptors::close() {
  // Resetting to -1 lets the destructor run after an explicit close without closing a reused
  // number.
  for (int* fd : {&input, &output})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

}  // namespace Vodove
