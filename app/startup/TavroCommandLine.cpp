/*
 * Turns the program's arguments into work on the launched application's services. Parsing,
 * switching off usage reporting and starting to open files happen during the call itself. Whatever
 * needs the opened files is queued through `afterTasks` in a fixed order: preset, playback,
 * project save, DSP dump. Without `afterTasks` the same steps run immediately, in that order.
 * Queued steps may outlive the call, so they hold copies of the option values and plain pointers
 * to the services, which must still exist when the steps run.
 */
#include "app/startup/TavroCommandLine.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "PluginCore/Preset/AppPresetHub.h"
#include "TsBase/Util/CommandLine.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"
#include "app-frame/Analytics.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/DSPStateDump.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"

namespace {

// Case does not matter, so "Song.TVN" passes; only the ending is looked at, not the content.
bool isProjectFile(const String& path) { return path.ToLower().EndsWith(String(".tvn")); }

// A folder at the path counts as well as a file.
bool pathExists(const String& path) {
  return Util::File(Util::FilePath(path)).Exists() || Util::Dir(Util::FolderPath(path)).Exists();
}

// Reads a preset file through the project's global hub and applies it;
// false when there is no hub or the file does not read.
bool applyPresetFile(TavroApp::TavroProject& project, const String& path) {
  Preset::TavroAppPresetHub* hub = project.getGlobalPresetHub();
  // A missing hub fails silently, while an unreadable preset is also reported on stderr.
  if (!hub) return false;
  std::shared_ptr<Preset::PresetFileBase> file = hub->loadPresetFile(Util::FilePath(path).GetPathString());
  if (!file) {
    std::fprintf(stderr, "error: could not read the preset %s\n", path.CStr());
    return false;
  }
  hub->loadPreset(file, file->getData());
  return true;
}

// Writes the DSP state of every track to `path` with the track's index
// appended; false when a file could not be written.
bool saveDSPStates(TavroApp::TavroProject& project, TavroApp::TavroDSP& dsp, const String& path) {
  bool written = true;
  const unsigned count = project.getTrackCount();
  for (unsigned i = 0; i < count; ++i) {
    // `getDSPSet` takes no track index, so each track is selected before its state is described.
    // The last track stays selected afterwards.
    project.selectTrack(i, true);
    // The index follows the whole path, extension included: "state.txt" with two tracks gives
    // "state.txt0" and "state.txt1".
    const Util::FilePath target(path + String::Number(i));
    const String failure = UI::writeDumpFile(target, UI::describeDSPState(*dsp.getDSPSet()));
    if (!failure.IsEmpty()) {
      std::fprintf(stderr, "error: could not write the DSP state to %s: %s\n", target.GetPathString().CStr(),
                   failure.CStr());
      // One failed file does not stop the loop; the remaining tracks are still written.
      written = false;
    }
  }
  return written;
}

}  // namespace

namespace TavroApp {

void HandleCommandLine(const std::vector<String>& arguments, const CommandLineServices& services) {
  TavroProject* const tavroProject = services.project;
  UI::MainWindow* const mainWindow = services.mainWindow;
  // The program path in `arguments[0]` is read below, so an empty list has to stop here.
  if (arguments.empty() || !tavroProject || !mainWindow) return;
  const auto after = [&services](std::function<void()> step) {
    if (services.afterTasks)
      services.afterTasks(std::move(step));
    else
      step();
  };

  const String programName = Util::FilePath(arguments[0]).GetFileName();
  Util::CommandLine parser(services.productName, programName);
  const int hidden = Util::CommandArg::Hidden;
  Util::CommandArgString project(&parser, "project", "p", String(), "The path to a project file to open", hidden,
                                 String());
  Util::CommandArgString audioFile(&parser, "audio_file", "a", String(), "The path to an audio file to open", hidden,
                                   String());
  Util::CommandArgString preset(&parser, "preset", "s", String(), "The path to a preset file to apply", hidden,
                                String());
  Util::CommandArgBool play(&parser, "play", "y", String(), "Begin playback on startup", hidden);
  Util::CommandArgBool noTrack(&parser, "notrack", "r", String(), "Turn off usage reporting for this run", hidden);
  Util::CommandArgString saveAs(&parser, "saveas", "v", String(), "Save project as ", hidden, String());
  Util::CommandArgString saveDSPState(&parser, "savedspstate", "d", String(), "Save DSP state as ", hidden,
                                      String());

  if (!parser.Parse(static_cast<int>(arguments.size()), arguments)) {
    // Only a project file is taken from a command line that does not parse:
    // anything else opened as a state file would be written over by a save.
    const String path = arguments.size() > 1 ? Util::FilePath(arguments[1]).GetPathString() : String();
    if (!path.IsEmpty() && isProjectFile(path) && pathExists(path)) {
      mainWindow->disconnectOpenFiles();
      tavroProject->openProject(Util::FilePath(path));
    }
    return;
  }

  // Comes before any project is created or opened, so reporting is already off while that happens.
  if (noTrack.supplied && services.analytics) services.analytics->SetEnabled(false);

  // The project goes ahead of the audio file. With only an audio file given, an untitled project
  // is created first and the list holds just that file.
  std::vector<String> files;
  if (project.supplied)
    files.push_back(project.value);
  else
    tavroProject->newUntitledProject();
  if (audioFile.supplied) files.push_back(audioFile.value);
  if (!files.empty()) {
    mainWindow->openFiles(files, tavroProject, true);
    // Queued rather than called here, because the opening started above may still be running.
    after([mainWindow] { mainWindow->disconnectOpenFiles(); });
  }

  if (preset.supplied)
    after([tavroProject, path = preset.value] { applyPresetFile(*tavroProject, path); });
  if (play.supplied) {
    AudioEngine::AudioEngine* const engine = services.engine;
    after([engine] {
      if (engine) engine->play();
    });
  }
  // Queued after the preset, so the saved session is written once the preset has been applied.
  if (saveAs.supplied) after([tavroProject, path = saveAs.value] { tavroProject->saveSessionAs(path); });
  if (saveDSPState.supplied) {
    TavroDSP* const dsp = services.dsp;
    after([tavroProject, dsp, path = saveDSPState.value] {
      if (dsp) saveDSPStates(*tavroProject, *dsp, path);
    });
  }
}

}  // namespace TavroApp
