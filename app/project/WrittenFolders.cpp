#include "app/project/WrittenFolders.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace TavroApp {

namespace {

const char* const kNotePrefix = "run-";

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

WrittenFolders::WrittenFolders(std::string notes) : notes_(std::move(notes)) {}

WrittenFolders::~WrittenFolders() = default;

bool WrittenFolders::note(const Util::FolderPath& folder) {
  const std::string text = folder.GetPathString().StdString();
  failure_.clear();
  if (text.empty()) {
    failure_ = "the folder has no path";
    return false;
  }
  if (noted_.count(text)) return true;
  failure_ = NoteFile::refusal(text);
  if (!failure_.empty()) return false;
  if (!note_.isOpen() && !note_.make(notes_, kNotePrefix)) {
    failure_ = note_.failure();
    return false;
  }
  if (!note_.append({text})) {
    failure_ = note_.failure();
    return false;
  }
  noted_.insert(text);
  return true;
}

unsigned WrittenFolders::sweep(const std::string& notes,
                               const std::function<unsigned(const Util::FolderPath&)>& sweep) {
  unsigned removed = 0;
  NoteFile::sweep(notes, kNotePrefix, [&](const std::string&, std::vector<std::string>& lines) {
    // Only the folders not there now (a disk not plugged in) stay noted.
    std::vector<std::string> away;
    for (const std::string& folder : lines) {
      if (folder.empty() || folder[0] != '/') continue;
      if (!isFolder(folder)) {
        away.push_back(folder);
        continue;
      }
      if (sweep) removed += sweep(Util::FolderPath(String(folder.c_str())));
    }
    lines = std::move(away);
    return NoteFile::Verdict::Rewrite;
  });
  return removed;
}

}  // namespace TavroApp
