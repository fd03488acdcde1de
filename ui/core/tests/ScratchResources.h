#pragma once

// A scratch folder installed as the resource manager's override folder for
// one test; the earlier override comes back afterwards.

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <string>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"

namespace UITest {

class ScratchResources {
 public:
  ScratchResources() : saved_(Util::ResourceManager::GetInstance().GetOverrideFolder()) {
    char pattern[] = "/tmp/TsUiResXXXXXX";
    if (mkdtemp(pattern)) root_ = pattern;
    Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>(Util::FolderPath(root_.c_str())));
  }
  ~ScratchResources() {
    Util::ResourceManager::GetInstance().SetOverrideFolder(saved_);
    if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
  }
  ScratchResources(const ScratchResources&) = delete;
  ScratchResources& operator=(const ScratchResources&) = delete;

  // Writes a file under the folder, making the folders of its relative name.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = root_ + "/" + name;
    for (size_t slash = path.find('/', root_.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << bytes;
    // The resource manager keeps override files by name and modification
    // time in seconds, across folders: give every write a time of its own.
    static long stamp = 1000000000;
    utimbuf times{stamp, stamp};
    ++stamp;
    utime(path.c_str(), &times);
    return path;
  }
  const std::string& root() const { return root_; }

 private:
  checked_value<Util::FolderPath> saved_;
  std::string root_;
};

}  // namespace UITest
