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
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "app/startup/TavroApplication.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"

namespace {

// Appends "\n\t<name> (<type>): <value>" for every parameter it visits, the
// value being the UI side's as a float with six decimals.
class PrettifyParamVisitor : public DSP::Element::ParamVisitor {
 public:
  explicit PrettifyParamVisitor(String* text) : text_(text) {}

  void VisitFloat(const String& name, const DSP::ElementParam<float>& param) override {
    append(name, "Float", param.GetValue(DSP::kUIThread));
  }
  void VisitBool(const String& name, const DSP::ElementParam<bool>& param) override {
    append(name, "Bool", param.GetValue(DSP::kUIThread) ? 1.0f : 0.0f);
  }
  void VisitEnum(const String& name, const DSP::ElementParamEnum& param) override {
    append(name, "Enum", static_cast<float>(param.GetValue(DSP::kUIThread)));
  }

 private:
  void append(const String& name, const char* type, float value) {
    *text_ += String("\n\t%1 (%2): %3").Arg(name).Arg(String(type)).Arg(value);
  }

  String* text_;
};

// The DSP set's elements in name order, each with its parameters.
String describeDSPSet(DSP::AutoDSPSet& set) {
  String text;
  for (const auto& entry : set.GetElements()) {
    const std::shared_ptr<DSP::Element>& element = entry.second;
    if (!element) continue;
    text += String("\nElement: %1\n\tParam count: %2").Arg(element->GetName()).Arg(element->GetNumParams());
    PrettifyParamVisitor visitor(&text);
    element->VisitParams(visitor);
  }
  return text;
}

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
    const String text = describeDSPSet(*m_pDSP->getDSPSet());
    const Util::FilePath target(path + String::Number(i));
    String failure;
    try {
      Util::File file(target);
      file.Open(Util::File::OpenFlags::Write | Util::File::OpenFlags::Truncate | Util::File::OpenFlags::Binary);
      const std::string bytes = text.StdString();
      file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
      if (!file.Flush()) failure = String("the data did not reach the disk");
      file.Close();
    } catch (const ::Exception::Base& e) {
      failure = e.Message();
    }
    if (!failure.IsNull() && !failure.IsEmpty()) {
      std::fprintf(stderr, "error: could not write the DSP state to %s: %s\n", target.GetPathString().CStr(),
                   failure.CStr());
      written = false;
    }
  }
  return written;
}
