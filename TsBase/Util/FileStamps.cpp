/*
 * Drops missing files before the first stamps are taken, so both vectors keep equal length and
 * order, which Poll needs to index them together.
 */
#include "TsBase/Util/FileStamps.h"

#include <sys/stat.h>

#include <algorithm>

#include "TsBase/Util/File.h"

namespace Util {

FileStamps::FileStamps(std::vector<FilePath> files) : files_(std::move(files)) {
  files_.erase(std::remove_if(files_.begin(), files_.end(), [](const FilePath& path) { return !File(path).Exists(); }),
               files_.end());
  stamps_.reserve(files_.size());
  for (const FilePath& path : files_) stamps_.push_back(StampOf(path));
}

int64_t FileStamps::StampOf(const FilePath& path) {
  struct stat st;
  if (::stat(path.GetNativePathString().CStr(), &st) != 0) return kUnreadable;
  // Two seconds and 5 ns give 2000000005, so changes within one second still differ.
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace Util
