#pragma once

#include <cstdint>

#include "TsBase/Util/Path.h"

namespace Util {

// A file opened for reading (close-on-exec, never blocking on a FIFO) and
// what tells it apart: device and inode, size and the time of its last
// change, to the nanosecond, all taken through the open descriptor, so that
// bytes read through it are of the file stamped. A file that names something
// but cannot be opened is stamped by its path, without descriptor. Closes
// the descriptor when it goes.
class OpenedFile {
 public:
  struct Identity {
    bool valid = false;  // false for an empty path or one that names nothing
    bool regular = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
  };

  explicit OpenedFile(const FilePath& path);
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  const Identity& identity() const { return identity_; }
  // -1 when the file could not be opened (identity alone, maybe valid).
  int descriptor() const { return fd_; }

 private:
  Identity identity_;
  int fd_ = -1;
};

}  // namespace Util
