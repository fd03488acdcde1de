#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "TsBase/Util/SystemInfo.h"
#include "Vodove/ClipDecoder/ClipDecoder.h"

namespace Vodove {

Util::FilePath CreateExclusiveTempFile(const Util::FilePath& wanted, unsigned maxAttempts, int* error) {
  int last = EEXIST;
  for (unsigned attempt = 0; attempt < maxAttempts; ++attempt) {
    const Util::FilePath candidate = Util::MakeUniqueFilePath(wanted, false, maxAttempts, true);
    if (candidate.IsEmpty()) break;
    // O_EXCL: a file that appeared since the name was chosen is never taken over.
    const int fd = ::open(candidate.GetPathString().CStr(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    last = errno;
    if (last != EEXIST) break;
  }
  if (error) *error = last;
  return Util::FilePath();
}

}  // namespace Vodove
