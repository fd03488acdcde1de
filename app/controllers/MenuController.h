#pragma once

// The logic behind the application's File and Edit menus: audio import, the
// preferences request, the recent-projects list and the project's state and
// track-list relays the menu bar enables its items from.

#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"

namespace Util {
class ConfigFile;
}
namespace TavroApp {
class TavroProject;
}

namespace UIControllers {

// At most ten project files, the newest first, kept under "RecentProject1"
// to "RecentProject10" of the preferences. Every change is stored at once.
class RecentProjects {
 public:
  static constexpr unsigned kMaxEntries = 10;

  // Loads the list from prefs (the application's preferences store when
  // null); empty values are skipped.
  explicit RecentProjects(Util::ConfigFile* prefs = nullptr);
  ~RecentProjects();
  RecentProjects(const RecentProjects&) = delete;
  RecentProjects& operator=(const RecentProjects&) = delete;

  // Puts path at the front. An entry naming the same file (whole path,
  // file-path equality) is replaced by it; a full list drops its oldest.
  void addProject(const Util::FilePath& path);
  // Removes every entry equal to path; emits changed only when one went.
  void removeProject(const Util::FilePath& path);
  // Empties the list and removes its keys.
  void clear();
  // Writes the entries under the keys of their positions and removes the
  // keys after the last one. Entries another running program wrote since
  // are merged in behind this list's own (those removed here stay out), and
  // the store is written at once.
  void save();

  static String keyFor(unsigned index);

  Signal<> changed;
  std::vector<Util::FilePath> projects;

 private:
  Util::ConfigFile* prefs_;
  // Entries removed here: another program's copy of the list does not
  // bring them back.
  std::vector<Util::FilePath> removed_;
};

class MenuController : public Trackable {
 public:
  // prefs: the store of "LastAudioFilesFolder" and the recent projects; the
  // application's preferences store when null.
  explicit MenuController(TavroApp::TavroProject* project, Util::ConfigFile* prefs = nullptr);
  ~MenuController();
  MenuController(const MenuController&) = delete;
  MenuController& operator=(const MenuController&) = delete;

  void importAudioFiles(const std::vector<Util::FilePath>& files);
  // Stores the last file's folder as "LastAudioFilesFolder", where the
  // next import panel starts; every way of importing calls it.
  void rememberAudioFolder(const std::vector<Util::FilePath>& files);
  void requestPreferences();
  // True when the file exists; otherwise it leaves the list and false.
  bool checkRecentProject(const Util::FilePath& path);
  const std::vector<Util::FilePath>& getRecentProjects() const;
  void clearRecentProjects();
  TavroApp::TavroProject* getProject() const { return project_; }
  // The store of "LastAudioFilesFolder" and "LastTvnFilesFolder".
  Util::ConfigFile* getPreferences() const { return prefs_; }
  RecentProjects& getRecentProjectList() { return *recent_; }

  Signal<> tracksChanged;
  Signal<> preferencesRequested;
  Signal<> recentProjectsChanged;
  Signal<unsigned int> projectStateChanged;

 private:
  Util::ConfigFile* prefs_;
  TavroApp::TavroProject* project_;
  std::unique_ptr<RecentProjects> recent_;
};

}  // namespace UIControllers
