// One installed LV2 bundle as the only one a test sees: a folder of the
// test's own holding a link to it, named by LV2_PATH for the life of a scope.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "tests/support/ScopedEnv.h"

namespace TestSupport {

class InstalledLV2Bundle {
 public:
  // The bundle's folder, and a file of it that says the plug-in is there.
  InstalledLV2Bundle(const std::string& bundle, const std::string& file) {
    if (!std::filesystem::exists(bundle + "/" + file)) return;
    char made[] = "/tmp/lv2-bundle-XXXXXX";
    if (!mkdtemp(made)) return;
    folder_ = made;
    std::error_code ec;
    std::filesystem::create_directory_symlink(bundle, folder_ / std::filesystem::path(bundle).filename(), ec);
    if (ec) return;
    path_ = std::make_unique<ScopedEnv>("LV2_PATH", folder_.string());
  }
  ~InstalledLV2Bundle() {
    path_.reset();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);  // the link, not the bundle
  }
  InstalledLV2Bundle(const InstalledLV2Bundle&) = delete;
  InstalledLV2Bundle& operator=(const InstalledLV2Bundle&) = delete;

  // False when the bundle is not installed (or no folder could be made).
  bool ready() const { return path_ != nullptr; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ScopedEnv> path_;
};

}  // namespace TestSupport
