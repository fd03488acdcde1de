/*
 * Gives a test its own directory tree and temporary environment changes, and undoes both in one
 * destructor. The constructor makes the root with mkdtemp, and the call operator joins relative
 * names onto it, which Put and MakeFolder build on. SetEnv notes what a variable held before its
 * first change; the destructor writes those values back and then deletes the tree.
 */
#pragma once

// A fresh folder under /tmp for one test, removed with everything in it, and
// environment variables that are put back afterwards.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ScratchTest {

inline void RemoveTree(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link is itself unlinked and the folder it points to
  // keeps its contents.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A test may have taken away the folder's permissions; listing and emptying it need them.
    chmod(path.c_str(), 0755);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

class ScratchFolder {
 public:
  ScratchFolder() {
    char tmpl[] = "/tmp/TsScratchXXXXXX";
    if (mkdtemp(tmpl)) root_ = tmpl;
  }
  ~ScratchFolder() {
    for (auto& v : saved_) {
      if (v.second.first)
        setenv(v.first.c_str(), v.second.second.c_str(), 1);
      else
        unsetenv(v.first.c_str());
    }
    RemoveTree(root_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Root() const { return root_; }
  std::string operator()(const std::string& relative) const { return root_ + "/" + relative; }

  // Sets (or with null clears) a variable until the folder goes.
  void SetEnv(const std::string& name, const char* value) {
    // Only the first change is saved, so setting a variable twice still restores the value from
    // before both.
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      // The flag keeps an unset variable apart from one set to an empty text; the destructor
      // unsets the first and sets the second.
      saved_[name] = std::make_pair(old != nullptr, std::string(old ? old : ""));
    }
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

  std::string Put(const std::string& relative, const std::string& content) const {
    std::string p = (*this)(relative);
    // The temporary stream closes at the end of this statement, so the content is written before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  std::string MakeFolder(const std::string& relative) const {
    std::string p = (*this)(relative);
    mkdir(p.c_str(), 0755);
    return p;
  }
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The names in a folder, "." and ".." left out, in no set order.
  static std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
    }
    return names;
  }
  static bool Exists(const std::string& p) {
    struct stat st;
    // A link whose target is gone still exists here, while IsFolder follows links.
    return lstat(p.c_str(), &st) == 0;
  }
  static bool IsFolder(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

 private:
  std::string root_;
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

}  // namespace ScratchTest
