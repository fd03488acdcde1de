#pragma once

// The project-side partner of the dialog presenter: relays the project's and
// the engine's notices and started tasks under one roof, carries out the
// project commands the project dialogs end in, and holds the closing flag.

#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app/project/TrackAudio.h"

namespace Util {
class ConfigFile;
}
namespace AudioEngine {
class AudioEngine;
}
namespace TavroApp {
class TavroProject;
}
namespace Tasks {
class TaskMaster;
class TavroTask;
}  // namespace Tasks

namespace UIControllers {

class DialogController : public Trackable {
 public:
  // None is owned. prefs: the store of "LastTvnFilesFolder"; the
  // application's when null.
  DialogController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project, Tasks::TaskMaster* taskMaster,
                   Util::ConfigFile* prefs = nullptr);
  ~DialogController();
  DialogController(const DialogController&) = delete;
  DialogController& operator=(const DialogController&) = delete;

  Tasks::TaskMaster* getTaskMaster() const { return taskMaster_; }
  AudioEngine::AudioEngine* getEngine() const { return engine_; }
  TavroApp::TavroProject* getProject() const { return project_; }

  // Emits taskStarted with a task; an empty pointer is ignored.
  void relayTask(const std::shared_ptr<Tasks::TavroTask>& task);

  // The project commands; a name that is empty, "." or "..", or holds '/'
  // or NUL is refused and nothing happens.
  // A new project with a folder of its own in folder, at that rate.
  void newProject(const Util::FolderPath& folder, const String& name, float samplingRate);
  // Saves the state file under name in the project's folder.
  void saveSessionAs(const String& name);
  // Saves the project as a new project folder named name inside folder and
  // continues in the copy. The project offers no copy that leaves it where
  // it is, so openCopy false is not honoured.
  void saveProjectCopy(const Util::FolderPath& folder, const String& name, bool openCopy);
  // Closes the current project (no untitled one in its place), stores the
  // file's folder under "LastTvnFilesFolder" and opens the file; the project
  // reports the outcome, and a failed open leaves an untitled project.
  // Nothing for an empty path.
  void openProject(const Util::FilePath& path);

  void setClosing(bool closing);
  bool isClosing() const { return closing_; }

  Signal<Util::FilePath&> fileNotFound;
  Signal<const Util::FilePath&> fileNotSupported;
  // Files the user named that were passed over for their type.
  Signal<const std::vector<Util::FilePath>&> fileTypesNotImported;
  // The file and why it did not open.
  Signal<const Util::FilePath&, const String&> fileNotOpened;
  // The file, the seconds it holds and the more its header says.
  Signal<const Util::FilePath&, double, double> fileTruncated;
  // The file, its channel count and the most the engine plays.
  Signal<const Util::FilePath&, unsigned, unsigned> channelCountNotSupported;
  Signal<Util::FilePath&> fileAlreadyExists;
  Signal<void> filenameTooLong;
  // An export that did not start: the reason to tell.
  Signal<const String&> exportNotStarted;
  Signal<std::shared_ptr<Tasks::TavroTask>> taskStarted;
  Signal<Util::FilePath&> fileNotImported;
  Signal<Util::FolderPath&> projectFolderNotFound;
  Signal<const Util::FilePath&> projectFileCorrupted;
  Signal<void> saveFailed;
  // The opened project is held by another running program: its state file.
  Signal<const Util::FilePath&> projectHeldElsewhere;
  // The project kept tracks whose audio files are missing: those files.
  Signal<const std::vector<Util::FilePath>&> missingTracksKept;
  // Tracks of the opened project whose files hold other audio than saved.
  Signal<const std::vector<TavroApp::ChangedTrackAudio>&> trackAudioChanged;
  // Open tracks' files that changed on disk since the tracks were opened,
  // and what that stopped (a play, an export) or what a save kept.
  Signal<const std::vector<TavroApp::ChangedTrackFile>&, TavroApp::TrackFileUse> trackFilesChanged;
  // Parts of the opened project that did not read back whole: the file, one
  // line a damaged track, and the copy of the file kept beside it (empty
  // when none could be made).
  Signal<const Util::FilePath&, const std::vector<String>&, const Util::FilePath&> projectStateDamaged;

 private:
  AudioEngine::AudioEngine* engine_;
  TavroApp::TavroProject* project_;
  Tasks::TaskMaster* taskMaster_;
  Util::ConfigFile* prefs_;
  bool closing_ = false;
};

}  // namespace UIControllers
