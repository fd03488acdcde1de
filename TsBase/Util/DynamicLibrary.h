#pragma once

#include <map>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/SystemInfo.h"

namespace Util {

// Code loaded at run time: a plain shared library, or a bundle folder whose
// code is "Contents/Linux/<name>.so" (name from the info key
// "CFBundleExecutable", else the folder's name without extension) and whose
// info strings are the JSON object in "Contents/Info.json".
class DynamicLibrary {
 public:
  explicit DynamicLibrary(const FilePath& path);
  explicit DynamicLibrary(const String& path);
  explicit DynamicLibrary(const FolderPath& bundle);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool Load();
  bool IsLoaded() const;
  void* GetSymbol(const String& name);
  void Unload();
  String GetInfoString(const String& key) const;
  std::vector<Architecture> GetArchitectures() const;

  // Architectures of an executable or library file (ELF, and the fat and
  // thin object headers with the 0xCAFEBABE / 0xFEEDFACE(F) magics).
  static std::vector<Architecture> ReadArchitectures(const FilePath& file);

  // Once set after a successful load, unloading does nothing.
  bool keepLoaded = false;

 private:
  struct Bundle {
    std::map<String, String> info;
    FilePath executable;
  };

  String path_;
  bool isBundle_;
  Bundle* bundle_ = nullptr;
  void* handle_ = nullptr;
};

// Opens the module holding this code once more with RTLD_NODELETE, so that
// it stays mapped after its host unloads it. Runs at static initialisation.
bool PinRunningModule();

}  // namespace Util
