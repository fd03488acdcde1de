/*
 * Serves named blocks of bytes from one packed archive, and builds such archives from folders.
 * Loading picks a source, has BuildIndex check it and fill the name index, and only then marks the
 * manager loaded; GetResource tries the override folder first and that index second. Results point
 * into the archive or the override cache without copying, so both have to stay in place while
 * callers use them. The mutex covers the override state alone, so loading must be finished before
 * other threads look names up.
 */
#include "TsBase/Util/ResourceManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"

namespace Util {

namespace {

const char* const kSource = "TsBase/Util/ResourceManager";

struct EmbeddedArchive {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The static is made at the first call, so code that registers an archive during static
// initialisation does not depend on the order in which source files are initialised.
EmbeddedArchive& Embedded() {
  static EmbeddedArchive archive;
  return archive;
}

// Built byte by byte because the integers follow names of any length and may be unaligned.
// Widening before the shift keeps the top byte out of a signed int's sign bit.
uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void WriteLE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A resource name may not leave the override folder.
bool IsSafeRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name[0] == '~') return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of("/\\", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Whole parts are compared, so "a..b/c" passes while "a/../b" and "a\..\b" are refused.
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Appends paths relative to root. A subfolder that can't be read makes the result false, but its
// siblings are still collected.
bool CollectFiles(const std::string& root, const std::string& relative, std::vector<std::string>& names, int depth) {
  // stat() below follows links, so a link back to a parent folder would recurse without end; this
  // limit turns such a loop into a failure.
  if (depth > 64) return false;
  std::string dirText = relative.empty() ? root : root + "/" + relative;
  DIR* dir = ::opendir(dirText.c_str());
  if (!dir) return false;
  bool ok = true;
  // Names are gathered first so that the directory is closed before recursing, and nested folders
  // don't each hold a handle open.
  std::vector<std::string> entries;
  while (struct dirent* e = ::readdir(dir)) {
    std::string n = e->d_name;
    if (n.empty() || n[0] == '.') continue;
    entries.push_back(n);
  }
  ::closedir(dir);
  for (const std::string& n : entries) {
    std::string rel = relative.empty() ? n : relative + "/" + n;
    struct stat st;
    // An entry that can't be examined, such as a link to nothing, is skipped without failing the
    // whole collection.
    if (::stat((root + "/" + rel).c_str(), &st) != 0) continue;
    // The recursive call stands before "&& ok" so that it still runs after an earlier failure.
    if (S_ISDIR(st.st_mode))
      ok = CollectFiles(root, rel, names, depth + 1) && ok;
    else if (S_ISREG(st.st_mode))
      names.push_back(rel);
  }
  return ok;
}

}  // namespace

ResourceManager::ResourceManager() = default;
ResourceManager::~ResourceManager() = default;

ResourceManager& ResourceManager::GetInstance() {
  static ResourceManager instance;
  return instance;
}

// Just records the range; its contents are checked when LoadArchive uses it. A second registration
// replaces the first.
bool ResourceManager::RegisterEmbeddedArchive(const uint8_t* data, size_t size) {
  Embedded().data = data;
  Embedded().size = size;
  return true;
}

// Fills a local map and swaps it in at the end, so a refused archive leaves index_ as it was.
// Callers must have checked size against kMaxArchiveSize, which lets the offsets fit int32_t.
bool ResourceManager::BuildIndex(const uint8_t* data, size_t size) {
  std::map<String, std::pair<int32_t, int32_t>> index;
  size_t pos = 0;
  // An archive of 0 bytes holds no end byte; it counts as empty.
  while (pos < size && data[pos] != 0) {
    const void* end = std::memchr(data + pos, 0, size - pos);
    if (!end) return false;
    size_t nameEnd = static_cast<size_t>(static_cast<const uint8_t*>(end) - data);
    if (size - (nameEnd + 1) < 8) return false;
    uint32_t offset = ReadLE32(data + nameEnd + 1);
    uint32_t length = ReadLE32(data + nameEnd + 5);
    // Subtracting avoids the overflow that offset + length could have. With size 100 and offset
    // 90, length 10 is accepted and 11 refused.
    if (offset > size || length > size - offset) return false;
    String name(reinterpret_cast<const char*>(data + pos), static_cast<unsigned>(nameEnd - pos));
    // If a name occurs twice, the later entry wins.
    index[name] = std::make_pair(static_cast<int32_t>(offset), static_cast<int32_t>(length));
    pos = nameEnd + 9;
  }
  if (pos >= size && size != 0) return false;  // no end byte
  index_.swap(index);
  return true;
}

bool ResourceManager::LoadArchiveData(const uint8_t* data, size_t size) {
  // The first successful load stays: later calls return true without looking at their arguments.
  if (loaded_) return true;
  if ((size && !data) || size > kMaxArchiveSize) return false;
  if (!BuildIndex(data, size)) return false;
  data_ = data;
  size_ = size;
  loaded_ = true;
  return true;
}

bool ResourceManager::LoadArchive(const FolderPath& folder, const checked_value<String>& name) {
  if (loaded_) return true;
  // An embedded archive that is refused is not final; the search goes on with the files.
  if (Embedded().data || Embedded().size) {
    if (LoadArchiveData(Embedded().data, Embedded().size)) return true;
  }
  const String archiveName = name.valid() ? name.get() : String("resources.resembed");
  std::vector<uint8_t> buffer;
  bool found = false;
  // The first place where the file exists decides. If it can't be read or is too large, the load
  // fails without trying the other place.
  for (const char* place : {"Contents/Resources/", "Resources/"}) {
    File file(FilePath(folder.GetRawString() + String(place) + archiveName, false));
    if (!file.Exists()) continue;
    try {
      file.Open(File::OpenFlags::Read | File::OpenFlags::Binary);
      checked_value<uint64_t> size = file.GetSize();
      if (!size.valid()) return false;
      if (*size > kMaxArchiveSize) return false;
      std::vector<uint8_t> bytes(static_cast<size_t>(*size));
      file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
      file.Close();
      buffer.swap(bytes);
      found = true;
    } catch (const Exception::FileIO&) {
      return false;
    }
  }
  if (!found) return false;
  if (!BuildIndex(buffer.data(), buffer.size())) return false;
  // The index holds offsets, not pointers, so it stays right when the bytes change owner. data_ is
  // taken after the swap, from the buffer the manager keeps.
  buffer_.swap(buffer);
  data_ = buffer_.data();
  size_ = buffer_.size();
  loaded_ = true;
  return true;
}

namespace {
// False when nothing is at the path.
bool StampOf(const std::string& path, std::pair<int64_t, int64_t>& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp.first = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.second = int64_t(st.st_size);
  return true;
}
}  // namespace

// The caller must hold overrideLock_, since this changes the cache. The entry is added after the
// read has succeeded, so an exception leaves no empty slot behind.
const ResourceManager::CachedFile* ResourceManager::ReadOverride(const FilePath& path, const FileStamp& stamp) {
  File file(path);
  file.Open(File::OpenFlags::Read | File::OpenFlags::Binary);
  checked_value<uint64_t> remaining = file.GetRemaining();
  if (!remaining.valid() || *remaining > kMaxArchiveSize)
    throw Exception::FileIO(String("Cannot get file size"), path, Exception::FileIO::UnexpectedError, 0)
        .At(String(kSource), __LINE__);
  std::unique_ptr<CachedFile> cached(new CachedFile);
  cached->bytes.resize(static_cast<size_t>(*remaining));
  file.Read(cached->bytes.data(), static_cast<uint32_t>(cached->bytes.size()));
  file.Close();
  // Earlier versions stay: callers may still hold their bytes.
  auto& slot = override_.cache[path.GetRawString().StdString()][stamp];
  if (!slot) slot = std::move(cached);
  return slot.get();
}

ResourceManager::Resource ResourceManager::GetResource(const String& name) {
  if (name.IsEmpty()) return Resource();
  {
    // Held through the file read as well, so two threads asking for the same new file don't both
    // load it. It is released before the archive lookup.
    std::lock_guard<std::mutex> lock(overrideLock_);
    if (override_.folder.valid() && IsSafeRelativeName(name.StdString()) && Dir(override_.folder.get()).Exists()) {
      FilePath path(override_.folder.get().GetRawString() + name, false);
      const std::string key = path.GetRawString().StdString();
      FileStamp stamp;
      const CachedFile* used = nullptr;
      // A cached file removed since is treated like one never there.
      if (StampOf(key, stamp)) {
        auto entry = override_.cache.find(key);
        if (entry != override_.cache.end()) {
          // A rewritten file has another stamp, misses here and is read anew.
          auto copy = entry->second.find(stamp);
          if (copy != entry->second.end()) used = copy->second.get();
        }
        if (!used) used = ReadOverride(path, stamp);
      }
      // An empty override file does not hide the archive's resource of that name; the lookup falls
      // through to the index.
      if (used && !used->bytes.empty()) {
        Resource r;
        r.data = used->bytes.data();
        r.size = static_cast<uint32_t>(used->bytes.size());
        return r;
      }
    }
  }
  if (!loaded_) return Resource();
  auto it = index_.find(name);
  if (it == index_.end()) return Resource();
  Resource r;
  // An entry of length 0 gives a non-null pointer with size 0, unlike a missing name.
  r.data = data_ + it->second.first;
  r.size = static_cast<uint32_t>(it->second.second);
  return r;
}

// Lists the archive's index; files in the override folder do not appear.
std::vector<ResourceManager::Entry> ResourceManager::ListResources() const {
  std::vector<Entry> entries;
  for (const auto& item : index_) {
    Entry e;
    e.name = item.first;
    e.offset = item.second.first;
    e.size = item.second.second;
    entries.push_back(e);
  }
  return entries;
}

void ResourceManager::SetOverrideFolder(const checked_value<FolderPath>& folder) {
  std::lock_guard<std::mutex> lock(overrideLock_);
  // The cache is kept when the folder changes, because callers may still hold pointers into it.
  override_.folder = folder;
}

checked_value<FolderPath> ResourceManager::GetOverrideFolder() const {
  std::lock_guard<std::mutex> lock(overrideLock_);
  return override_.folder;
}

bool ResourceManager::PackFolder(const FolderPath& folder, std::vector<uint8_t>& archive, String* error) {
  return PackFolders(std::vector<FolderPath>{folder}, archive, error);
}

bool ResourceManager::PackFolders(const std::vector<FolderPath>& folders, std::vector<uint8_t>& archive,
                                  String* error) {
  // Cleared first and filled after all files have been read, so a false result leaves it empty.
  archive.clear();
  // Each name with the root it is read from; a later folder replaces it.
  std::map<std::string, std::string> sources;
  for (const FolderPath& folder : folders) {
    std::string root = folder.GetPathString().StdString();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::vector<std::string> found;
    if (!CollectFiles(root, std::string(), found, 0)) {
      if (error) *error = String("Cannot read the folder %1").Arg(String(root));
      return false;
    }
    for (const std::string& n : found) sources[n] = root;
  }
  // The map yields the names sorted; contents is filled in the same order, so index i means the
  // same file in both.
  std::vector<std::string> names;
  for (const auto& source : sources) names.push_back(source.first);

  std::vector<std::vector<uint8_t>> contents;
  // Starts at 1 for the 0 byte that ends the index.
  uint64_t indexSize = 1;
  uint64_t dataSize = 0;
  for (const std::string& n : names) {
    File file(FilePath(String(sources[n] + "/" + n), false));
    try {
      file.Open(File::OpenFlags::Read | File::OpenFlags::Binary);
      contents.push_back(file.ReadAll());
      file.Close();
    } catch (const Exception::FileIO& e) {
      if (error) *error = e.Message() + String(": ") + String(n);
      return false;
    }
    indexSize += n.size() + 1 + 8;
    dataSize += contents.back().size();
    // Checked after each file, so packing stops early; the limit also keeps the offsets within 32
    // bits.
    if (indexSize + dataSize > kMaxArchiveSize) {
      if (error) *error = String("The archive would exceed %1 bytes").Arg(static_cast<unsigned long long>(kMaxArchiveSize));
      return false;
    }
  }
  // Offsets count from the start of the archive, so the first data follows the index directly.
  // Files "a" of 3 bytes and "bc" of 5 need an index of 1 + 10 + 11 = 22 bytes; their offsets are
  // 22 and 25, and the archive has 30 bytes.
  uint64_t offset = indexSize;
  for (size_t i = 0; i < names.size(); ++i) {
    archive.insert(archive.end(), names[i].begin(), names[i].end());
    archive.push_back(0);
    WriteLE32(archive, static_cast<uint32_t>(offset));
    WriteLE32(archive, static_cast<uint32_t>(contents[i].size()));
    offset += contents[i].size();
  }
  archive.push_back(0);
  // The data must go out in the order in which the offsets were given.
  for (const auto& c : contents) archive.insert(archive.end(), c.begin(), c.end());
  return true;
}

}  // namespace Util
