#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Util {

// A folder on disk. Failures throw Util::Exception::FileIO naming the folder;
// queries, listings and searches never throw.
class Dir {
 public:
  Dir() = default;
  explicit Dir(const FolderPath& folder) : folder_(folder) {}

  const FolderPath& GetFolder() const { return folder_; }

  bool Exists() const;
  // Creates the folder (with its missing parents when recursive), each with
  // the mode (less the umask). False when the (last) folder to create was
  // already taken by the time mkdir ran. A failure throws with the system's
  // error number, the folder that could not be made and the cause in words
  // (DescribeCreateError).
  bool Create(bool recursive, mode_t mode = 0755);
  // Why a folder could not be made, in words for the user: "the folder is on
  // a read-only disk" for EROFS, "the disk is full" for ENOSPC, ...
  static String DescribeCreateError(int error);
  // Removes the folder when it exists and is empty.
  void Remove();
  void Rename(const FolderPath& to);
  void SetTimes(const FileTimes& times);
  void GetTimes(FileTimes& times) const;
  bool GetFreeSpace(uint64_t& bytes) const;

  // Names matching a pattern with at most one '*', compared without ASCII
  // case, sorted in byte order. Regular files (or everything with
  // includeAll), and everything that is not a regular file, respectively.
  void GetFileNames(std::vector<String>& names, const String& pattern, bool append, bool includeAll = false) const;
  void GetFolderNames(std::vector<String>& names, const String& pattern, bool append) const;
  static void GetFileNames(const String& folder, std::vector<String>& names, const String& pattern, bool append,
                           bool includeAll = false);
  static void GetFolderNames(const String& folder, std::vector<String>& names, const String& pattern, bool append);

  // The file of exactly that name in the folder (and its sub-folders when
  // recursive); empty when not found or when more than limit (default 5000)
  // other files were seen.
  static FilePath FindFile(const String& name, const String& folder, bool recursive, uint32_t& counter,
                           checked_value<uint32_t> limit = checked_value<uint32_t>());
  // The first file with that extension; the limit counts folders without one.
  static FilePath FindFileWithExtension(const String& extension, const FolderPath& folder, bool recursive,
                                        checked_value<uint32_t> limit = checked_value<uint32_t>());

  // Creates a new folder next to wanted under a free name ("Mix.abc",
  // "Mix 2.abc", ...) with the mode; an entry already there (a link
  // included) is never reused. Returns the empty folder when no name could
  // be created; failureReason (when given) then tells why.
  static FolderPath CreateUnique(const FolderPath& wanted, int32_t maxTries, bool randomSuffix,
                                 String* failureReason = nullptr, mode_t mode = 0755);

  // The icon shown for the folder, recorded in its ".directory" entry.
  void SetIcon(const FilePath& image);
  void SetGenericIcon();

  // Upper bound on the attempts of CreateUnique, whatever maxTries asks.
  static constexpr int32_t kMaxUniqueAttempts = 100000;

 private:
  FolderPath folder_;
};

}  // namespace Util
