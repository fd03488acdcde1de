#pragma once

#include <cstdint>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Model {

// A track's session folder, "<temporary folder>/<name>.tssession": the state
// file "SessionState", the engine's "Data" folder and, while the session is
// being recovered, the empty marker "Data/Recovering". Folders are made with
// mode 0700 and a symbolic link in their place is refused. File errors are
// turned into false. An empty path is allowed: every operation then fails or
// answers empty paths.
class SessionFolder {
 public:
  explicit SessionFolder(const Util::FolderPath& folder = Util::FolderPath());
  virtual ~SessionFolder();
  SessionFolder(const SessionFolder&) = default;
  SessionFolder& operator=(const SessionFolder&) = default;

  // The recovery marker exists.
  virtual bool isRecovering() const;
  // Creates (with the data folder) or deletes the marker; false on a file error.
  virtual bool setRecovering(bool on);
  virtual Util::FolderPath getPath() const;
  virtual Util::FilePath getStateFilePath() const;
  virtual Util::FolderPath getDataFolder() const;
  // Creates the folder and its data folder; existing ones are accepted.
  virtual bool create();
  // Deletes the data folder's entries, the data folder, the folder's entries
  // and the folder, one level each; false on the first entry it cannot delete.
  virtual bool remove();
  // The data folder exists.
  virtual bool exists() const;
  // The folder's name without its extension.
  virtual String getName() const;

  // "tssession".
  static String getExtension();
  Util::FilePath getRecoveryMarkerPath() const;

  // "<$TMPDIR or /tmp>/<name>.tssession", made unique ("name 2.tssession",
  // ...) within maxTries attempts and created 0700; the empty path when no
  // folder could be made (reason, when given, tells why).
  // The folder records its maker's process id in an "Owner" file.
  // A name too long for one directory entry with its number and extension
  // is cut, at a character's end, to the bytes that fit.
  static Util::FolderPath createUniqueFolder(const String& name, int32_t maxTries = 10000, String* reason = nullptr);
  static String fittingName(const String& name, int32_t maxTries);
  // The name cut, at a character's end, so that it and tailBytes more fit
  // in one directory entry.
  static String cutToFit(const String& name, unsigned tailBytes);
  // Removes the session folders in folder whose maker has ended (killed or
  // crashed: a clean end removes its own); the count. Folders without an
  // owner, of another user, or links are left.
  static unsigned removeAbandoned(const Util::FolderPath& folder);

 private:
  Util::FolderPath m_folder;
};

// Private folders of the application in shared places such as /tmp.
// Creates the folder with mode 0700 without its parents. True when it made
// it, false when a real folder of this user was already there. Throws
// Util::Exception::FileIO when mkdir fails or something else sits there (a
// symbolic link, a file, another user's folder).
bool CreatePrivateFolder(const Util::FolderPath& folder);
// A new 0700 folder next to wanted under a free name ("Mix", "Mix 2", ...),
// never reusing an entry that exists; empty when none could be made.
Util::FolderPath CreateUniquePrivateFolder(const Util::FolderPath& wanted, int32_t maxTries, String* reason = nullptr);

}  // namespace Model
