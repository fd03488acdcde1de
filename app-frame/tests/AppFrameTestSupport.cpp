#include "AppFrameTestSupport.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace AppFrameTest {

namespace {

struct Scratch {
  std::string folder;
  pid_t owner;
  Scratch() : owner(::getpid()) {
    char pattern[] = "/tmp/tavro-appframe-tests-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    const std::string runtime = folder + "/runtime";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  ~Scratch() {
    if (::getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

Scratch& scratch() {
  static Scratch instance;
  return instance;
}

// The folders are in place before any test runs.
[[maybe_unused]] const bool kReady = (scratch(), true);

}  // namespace

const std::string& scratchFolder() { return scratch().folder; }

std::string makeFolder(const std::string& name) {
  const std::string path = scratchFolder() + "/" + name;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directories(path);
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace AppFrameTest
