#include "TsBase/Util/OpenedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Util {

OpenedFile::OpenedFile(const FilePath& path) {
  if (path.IsEmpty()) return;
  fd_ = ::open(path.GetPathString().CStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0 && ::stat(path.GetPathString().CStr(), &st) != 0) return;
  identity_.valid = true;
  identity_.regular = S_ISREG(st.st_mode);
  identity_.device = static_cast<uint64_t>(st.st_dev);
  identity_.inode = static_cast<uint64_t>(st.st_ino);
  identity_.size = static_cast<uint64_t>(st.st_size);
  identity_.seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  identity_.nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
}

OpenedFile::~OpenedFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace Util
