#pragma once

// A fixed list of files and the modification time of each at full
// resolution, read again when the owner polls. Files missing when the list
// is made are dropped and never watched.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TsBase/Util/Path.h"

namespace Util {

class FileStamps {
 public:
  // The stamp of a file whose time cannot be read.
  static constexpr int64_t kUnreadable = INT64_MIN;

  explicit FileStamps(std::vector<FilePath> files);

  const std::vector<FilePath>& GetFiles() const { return files_; }
  const std::vector<int64_t>& GetStamps() const { return stamps_; }

  // One stat per file, in list order; each changed stamp is stored, then
  // changed(index) runs. A false answer stops the poll: the owner may be
  // gone, so nothing of this object is touched after it.
  template <typename Changed>
  void Poll(Changed&& changed) {
    for (size_t i = 0; i < files_.size(); ++i) {
      const int64_t now = StampOf(files_[i]);
      if (now == stamps_[i]) continue;
      stamps_[i] = now;
      if (!changed(i)) return;
    }
  }

  // Nanoseconds since the epoch, or kUnreadable.
  static int64_t StampOf(const FilePath& path);

 private:
  std::vector<FilePath> files_;
  std::vector<int64_t> stamps_;
};

}  // namespace Util
