// The application's command line and the text dump of every track's DSP
// state.
#include <cstdio>
#include <exception>
#include <memory>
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
#include "app/startup/TavroApplication.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"

namespace {

bool isProjectFile(const String& path) { return path.ToLower().EndsWith(String(".tvn")); }

bool pathExists(const String& path) {
  return Util::File(Util::FilePath(path)).Exists() || Util::Dir(Util::FolderPath(path)).Exists();
}

}  // namespace

void TavroApplication::handleCommandLine() {
  const std::vector<String> arguments = getCommandLineArguments();
  if (arguments.empty() || !m_pProject || !m_pMainWindow) return;

  const String programName = Util::FilePath(arguments[0]).GetFileName();
  Util::CommandLine parser(String(TavroApplicationConstants::kProductName), programName);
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
      m_pMainWindow->disconnectOpenFiles();
      m_pProject->openProject(Util::FilePath(path));
    }
    return;
  }

  if (noTrack.supplied && m_pAnalytics) m_pAnalytics->SetEnabled(false);

  std::vector<String> files;
  if (project.supplied)
    files.push_back(project.value);
  else
    m_pProject->newUntitledProject();
  if (audioFile.supplied) files.push_back(audioFile.value);
  if (!files.empty()) {
    m_pMainWindow->openFiles(files, m_pProject.get(), true);
    waitForTasks();
    m_pMainWindow->disconnectOpenFiles();
  }

  if (preset.supplied) {
    waitForTasks();
    applyPresetFile(preset.value);
  }
  if (play.supplied) {
    waitForTasks();
    m_pAudioEngine->play();
  }
  if (saveAs.supplied) {
    waitForTasks();
    m_pProject->saveSessionAs(saveAs.value);
  }
  if (saveDSPState.supplied) {
    waitForTasks();
    saveDSPStates(saveDSPState.value);
  }
}

bool TavroApplication::applyPresetFile(const String& path) {
  Preset::TavroAppPresetHub* hub = m_pProject->getGlobalPresetHub();
  if (!hub) return false;
  std::shared_ptr<Preset::PresetFileBase> file = hub->loadPresetFile(Util::FilePath(path).GetPathString());
  if (!file) {
    std::fprintf(stderr, "error: could not read the preset %s\n", path.CStr());
    return false;
  }
  hub->loadPreset(file, file->getData());
  return true;
}

bool TavroApplication::saveDSPStates(const String& path) {
  bool written = true;
  const unsigned count = m_pProject->getTrackCount();
  for (unsigned i = 0; i < count; ++i) {
    m_pProject->selectTrack(i, true);
    const Util::FilePath target(path + String::Number(i));
    const String failure = UI::writeDumpFile(target, UI::describeDSPState(*m_pDSP->getDSPSet()));
    if (!failure.IsEmpty()) {
      std::fprintf(stderr, "error: could not write the DSP state to %s: %s\n", target.GetPathString().CStr(),
                   failure.CStr());
      written = false;
    }
  }
  return written;
}
