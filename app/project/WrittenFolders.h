#pragma once

// The folders a run of the program writes temporaries in (a save's state
// file, an export's hidden part files, a copy's partial file), noted in the
// user's state folder so that what a killed run left there goes at the next
// start, not only when its project is opened again.

#include <functional>
#include <set>
#include <string>

#include "TsBase/Util/Path.h"
#include "app/project/NoteFile.h"

namespace TavroApp {

class WrittenFolders {
 public:
  // Notes kept in notes (a folder, made when the first note is).
  explicit WrittenFolders(std::string notes);
  // Closes this run's note: its lock goes, and the next start sweeps the
  // folders it names (an ended run's temporaries are gone already, a killed
  // one's are not).
  ~WrittenFolders();
  WrittenFolders(const WrittenFolders&) = delete;
  WrittenFolders& operator=(const WrittenFolders&) = delete;

  // Notes folder before a write in it begins: once for each folder, in this
  // run's note ("run-" + 6 characters), held locked while the run lasts.
  // False when it could not be noted (the write goes on all the same), with
  // failure() saying why.
  bool note(const Util::FolderPath& folder);
  const std::string& failure() const { return failure_; }

  // For each note in notes that no running program holds: sweep is run on
  // each folder it names that is there now; the note then goes, or keeps
  // only the folders that are not there (a disk not plugged in), for a
  // later start. The sum of what sweep gives.
  static unsigned sweep(const std::string& notes, const std::function<unsigned(const Util::FolderPath&)>& sweep);

 private:
  std::string notes_;
  NoteFile note_;
  std::string failure_;
  std::set<std::string> noted_;
};

}  // namespace TavroApp
