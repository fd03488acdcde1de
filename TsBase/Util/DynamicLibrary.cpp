#include "TsBase/Util/DynamicLibrary.h"

#include <dlfcn.h>
#include <json/json.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "TsBase/Util/File.h"

namespace Util {

namespace {

const uint64_t kMaxInfoSize = 1 << 20;

uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint32_t BigEndian32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// (CPU type, subtype) of the object-header records, tested in this order.
struct ArchRecord {
  uint32_t type;
  uint32_t subtype;
  Architecture architecture;
};
const ArchRecord kRecords[] = {
    {7, 3, Architecture::I386},
    {18, 0, Architecture::PPC},
    {0x01000007, 3, Architecture::X86_64},
    {0x01000012, 0, Architecture::PPC64},
};

void AppendPair(std::vector<Architecture>& out, uint32_t type, uint32_t subtype) {
  for (const ArchRecord& r : kRecords) {
    if (r.type == type && r.subtype == subtype) {
      out.push_back(r.architecture);
      return;
    }
  }
}

std::map<String, String> ReadInfo(const FilePath& path) {
  std::map<String, String> info;
  File file(path);
  try {
    if (!file.Exists()) return info;
    checked_value<uint64_t> size = file.GetSize();
    if (!size.valid() || *size > kMaxInfoSize) return info;
    file.Open(File::OpenFlags::Read | File::OpenFlags::Binary);
    std::vector<uint8_t> bytes = file.ReadAll();
    file.Close();
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    if (!reader->parse(begin, begin + bytes.size(), &root, &errors) || !root.isObject()) return info;
    for (const std::string& key : root.getMemberNames()) {
      const Json::Value& v = root[key];
      if (v.isString()) info[String(key)] = String(v.asString());
    }
  } catch (const Exception::FileIO&) {
    info.clear();
  }
  return info;
}

void PinAnchor() {}

}  // namespace

DynamicLibrary::DynamicLibrary(const FilePath& path) : path_(path.GetPathString()), isBundle_(false) {}
DynamicLibrary::DynamicLibrary(const String& path) : path_(path), isBundle_(false) {}
DynamicLibrary::DynamicLibrary(const FolderPath& bundle) : path_(bundle.GetPathString()), isBundle_(true) {}

DynamicLibrary::~DynamicLibrary() {
  if (IsLoaded()) Unload();
  // With keepLoaded the code stays mapped; the bookkeeping goes all the same.
  delete bundle_;
}

bool DynamicLibrary::IsLoaded() const { return isBundle_ ? bundle_ != nullptr : handle_ != nullptr; }

bool DynamicLibrary::Load() {
  if (IsLoaded()) return true;
  if (path_.IsEmpty()) return false;
  if (!isBundle_) {
    handle_ = ::dlopen(path_.CStr(), RTLD_LAZY | RTLD_LOCAL);
    return handle_ != nullptr;
  }
  struct stat st;
  if (::stat(path_.CStr(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  FolderPath folder(path_, false);
  std::unique_ptr<Bundle> bundle(new Bundle);
  bundle->info = ReadInfo(folder.GetSubFolder(String("Contents")).GetFilePath(String("Info.json")));
  auto named = bundle->info.find(String("CFBundleExecutable"));
  String name = named != bundle->info.end() && !named->second.IsEmpty() ? named->second
                                                                         : folder.GetNameWithoutExtension();
  // The name must stay inside the bundle.
  if (name.IsEmpty() || name.Find('/').valid() || name == ".." || name == ".") return false;
  bundle->executable = folder.GetSubFolder(String("Contents/Linux")).GetFilePath(name + String(".so"));
  bundle_ = bundle.release();
  return true;
}

void* DynamicLibrary::GetSymbol(const String& name) {
  if (!IsLoaded() || name.IsEmpty()) return nullptr;
  if (isBundle_ && !handle_) {
    // A bundle's code is loaded by its first lookup.
    handle_ = ::dlopen(bundle_->executable.GetPathString().CStr(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) return nullptr;
  }
  return ::dlsym(handle_, name.CStr());
}

void DynamicLibrary::Unload() {
  if (!IsLoaded() || keepLoaded) return;
  if (handle_ && ::dlclose(handle_) != 0) {
    const char* why = ::dlerror();
    String message = String("Can't free library: %1").Arg(String(why ? why : ""));
    (void)message;
  }
  handle_ = nullptr;
  delete bundle_;
  bundle_ = nullptr;
}

String DynamicLibrary::GetInfoString(const String& key) const {
  if (!bundle_) return String();
  auto it = bundle_->info.find(key);
  return it == bundle_->info.end() ? String() : it->second;
}

std::vector<Architecture> DynamicLibrary::GetArchitectures() const {
  if (isBundle_) {
    if (!bundle_) return std::vector<Architecture>();
    return ReadArchitectures(bundle_->executable);
  }
  return ReadArchitectures(FilePath(path_, false));
}

std::vector<Architecture> DynamicLibrary::ReadArchitectures(const FilePath& path) {
  std::vector<Architecture> out;
  File file(path);
  try {
    checked_value<uint64_t> size = file.GetSize();
    if (!size.valid() || *size < 4) return out;
    file.Open(File::OpenFlags::Read);
    uint8_t head[32] = {};
    file.Read(head, 4);
    uint32_t magic;
    std::memcpy(&magic, head, 4);

    if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
      if (*size < 20) return out;
      file.Seek(0);
      file.Read(head, 20);
      uint16_t machine = head[5] == 2 ? static_cast<uint16_t>((head[18] << 8) | head[19])
                                      : static_cast<uint16_t>(head[18] | (head[19] << 8));
      switch (machine) {
        case 3: out.push_back(Architecture::I386); break;
        case 62: out.push_back(Architecture::X86_64); break;
        case 20: out.push_back(Architecture::PPC); break;
        case 21: out.push_back(Architecture::PPC64); break;
        default: break;
      }
    } else if (magic == 0xCAFEBABEu || magic == Swap32(0xCAFEBABEu)) {
      if (*size < 8) return out;
      file.Seek(0);
      file.Read(head, 8);
      uint32_t count = BigEndian32(head + 4);
      if (BigEndian32(head) != 0xCAFEBABEu || count >= 20 || *size < 8 + 20ull * count) return out;
      std::vector<uint8_t> entries(20u * count);
      file.Read(entries.data(), static_cast<uint32_t>(entries.size()));
      std::vector<Architecture> found;
      for (uint32_t i = 0; i < count; ++i)
        AppendPair(found, BigEndian32(&entries[20u * i]), BigEndian32(&entries[20u * i + 4]));
      out.swap(found);
    } else if (magic == 0xFEEDFACEu || magic == Swap32(0xFEEDFACEu) || magic == 0xFEEDFACFu ||
               magic == Swap32(0xFEEDFACFu)) {
      bool wide = magic == 0xFEEDFACFu || magic == Swap32(0xFEEDFACFu);
      file.Seek(0);
      file.Read(head, wide ? 32 : 28);
      bool little = LittleEndian32(head) == 0xFEEDFACEu || LittleEndian32(head) == 0xFEEDFACFu;
      uint32_t type = little ? LittleEndian32(head + 4) : BigEndian32(head + 4);
      uint32_t subtype = little ? LittleEndian32(head + 8) : BigEndian32(head + 8);
      AppendPair(out, type, subtype);
    }
    file.Close();
  } catch (const Exception::FileIO&) {
    out.clear();
  }
  return out;
}

bool PinRunningModule() {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&PinAnchor), &info) == 0 || !info.dli_fname || !info.dli_fname[0])
    return false;
  // The handle is kept on purpose: it holds the module in the process.
  return ::dlopen(info.dli_fname, RTLD_NOLOAD | RTLD_NODELETE | RTLD_LAZY) != nullptr;
}

}  // namespace Util
