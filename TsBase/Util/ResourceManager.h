#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Util {

// The deliverable's resources by name: from the archive "resources.resembed"
// (linked into the module, or read from its bundle folder), shadowed by the
// files of an override folder when one is set.
//
// Archive layout, integers little-endian: entries of (name bytes, 0 byte,
// 32-bit offset, 32-bit size) ended by a 0 byte, then the data the offsets
// point at. An archive whose index or entries reach past its end is refused.
class ResourceManager {
 public:
  struct Resource {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
  };
  struct Entry {
    String name;
    int32_t offset = 0;
    int32_t size = 0;
  };

  static constexpr uint64_t kMaxArchiveSize = 100000000;

  ResourceManager();
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  static ResourceManager& GetInstance();

  // Called by the code that embeds an archive in a module, before main().
  // The bytes must stay valid for the life of the process.
  static bool RegisterEmbeddedArchive(const uint8_t* data, size_t size);

  // Loads the archive once: the embedded one when the module has one, else
  // the file under "Contents/Resources/" or "Resources/" of the folder.
  bool LoadArchive(const FolderPath& folder, const checked_value<String>& name = checked_value<String>());
  // Loads an archive held in memory that outlives the manager (no copy).
  bool LoadArchiveData(const uint8_t* data, size_t size);
  bool IsLoaded() const { return loaded_; }

  // The named resource, or (null, 0). Throws Util::Exception::FileIO for
  // errors reading the override folder.
  Resource GetResource(const String& name);
  std::vector<Entry> ListResources() const;

  void SetOverrideFolder(const checked_value<FolderPath>& folder);
  checked_value<FolderPath> GetOverrideFolder() const;

  // Packs the regular files under folder (names relative to it, '/'
  // separated, sorted, hidden names skipped) into an archive. False when the
  // folder can't be read or the archive would be too large.
  static bool PackFolder(const FolderPath& folder, std::vector<uint8_t>& archive, String* error = nullptr);
  // Packs several folders into one archive; a name present in more than one
  // folder takes the file of the later folder.
  static bool PackFolders(const std::vector<FolderPath>& folders, std::vector<uint8_t>& archive,
                          String* error = nullptr);

 private:
  struct CachedFile {
    std::vector<uint8_t> bytes;
  };
  // A version of an override file: its modification time in nanoseconds and
  // its size, so that a rewrite within the same second is seen.
  typedef std::pair<int64_t, int64_t> FileStamp;
  struct Override {
    checked_value<FolderPath> folder;
    // By full path, so that files of an earlier folder are never served.
    std::map<std::string, std::map<FileStamp, std::unique_ptr<CachedFile>>> cache;
  };
  bool BuildIndex(const uint8_t* data, size_t size);
  const CachedFile* ReadOverride(const FilePath& path, const FileStamp& stamp);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool loaded_ = false;
  std::vector<uint8_t> buffer_;
  std::map<String, std::pair<int32_t, int32_t>> index_;
  Override override_;
  mutable std::mutex overrideLock_;
};

}  // namespace Util
