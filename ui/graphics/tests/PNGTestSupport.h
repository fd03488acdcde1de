#pragma once

// Raw libpng access for the image tests (what a file holds, without the
// readers' transformations, and small hand-made files) and temporary
// resource folders.

#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "tests/support/GoldenImage.h"

namespace UI {
namespace testing_png {

using golden::RawPng;
using golden::readRaw;
using golden::writeRaw;

inline std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the temporary folder, removed with its files.
struct TempFolder {
  std::string path;
  TempFolder() {
    char pattern[] = "/tmp/tavro-gfx-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "/tmp";
  }
  ~TempFolder() {
    std::error_code error;
    if (path.rfind("/tmp/tavro-gfx-", 0) == 0) std::filesystem::remove_all(path, error);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Serves files of a temporary folder as resources (the resource manager's
// override folder) and restores the previous override afterwards.
struct ResourceFolder {
  TempFolder dir;
  checked_value<Util::FolderPath> previous;
  ResourceFolder() {
    previous = Util::ResourceManager::GetInstance().GetOverrideFolder();
    std::filesystem::create_directories(dir.path + "/UI/png");
    Util::ResourceManager::GetInstance().SetOverrideFolder(Util::FolderPath(String(dir.path + "/")));
  }
  ~ResourceFolder() { Util::ResourceManager::GetInstance().SetOverrideFolder(previous); }
  std::string file(const std::string& name) const { return dir.path + "/UI/png/" + name; }
};

}  // namespace testing_png
}  // namespace UI
