// The command line, run in-process: each case launches the application with
// an argument list on the headless platform and the null device, looks at
// what it left, and destroys it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/Preset/AppPresetHub.h"
#include "TsBase/Util/Path.h"
#include "app-frame/Analytics.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioDevicesController.h"
#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "app/startup/TavroApplication.h"
#include "app/startup/TavroCommandLine.h"
#include "app/startup/tests/StartupTestSupport.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "dsp/element/Element.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace {

namespace fs = std::filesystem;
using startup_test::PrivateFolders;
using startup_test::readBytes;
using startup_test::writeWav;
using State = TavroApp::TavroProject::State;

const char kProgram[] = "/opt/tavro/Tavro7App";
const char kDumpElement[] = "Gain Input";
const char kDumpParam[] = "Bypass Gain";

std::vector<String> withProgram(const std::vector<std::string>& arguments) {
  std::vector<String> list{String(kProgram)};
  for (const std::string& a : arguments) list.emplace_back(a);
  return list;
}

std::vector<std::string> originalNames(const TavroApp::TavroProject& project) {
  std::vector<std::string> names;
  for (const auto& track : project.getTracks())
    names.push_back(track ? track->getOriginalFilePath().GetFileName().StdString() : std::string("<null>"));
  return names;
}

// The application, launched with the arguments, and the openings its
// project reported as failed while the command line ran.
struct Launched {
  explicit Launched(const std::vector<std::string>& arguments) : app(withProgram(arguments)) {
    ready = app.servicesReady.connect([this] {
      openFailed = app.getProject()->openFailed.connect([this](Util::FilePath) { ++openFailures; });
    });
  }

  // The launch, then the main loop's turns until the command line is done.
  void launch() {
    app.handleDidFinishLaunching();
    app.waitForTasks();
  }

  TavroApplication app;
  unsigned openFailures = 0;
  ScopedConnection ready;
  ScopedConnection openFailed;
};

class CommandLine : public ::testing::Test {
 protected:
  // A saved project "Mix" at 48 kHz beside the media, with a track for every
  // file; track i has "Bypass Gain" at values[i].
  fs::path makeProject(const std::vector<std::string>& files, const std::vector<float>& values) {
    TavroApplication app(withProgram({}));
    app.handleDidFinishLaunching();
    TavroApp::TavroProject& project = *app.getProject();
    project.newProject(checked_value<float>(48000.0f), Util::FolderPath(String(folders.root().string())),
                       String("Mix"), false);
    std::vector<Util::FilePath> paths;
    for (const std::string& f : files) paths.emplace_back(String(folders.media(f).string()));
    project.importAudio(paths, {});
    app.waitForTasks();
    EXPECT_EQ(project.getTrackCount(), files.size());
    for (unsigned i = 0; i < project.getTrackCount() && i < values.size(); ++i) {
      project.selectTrack(i, true);
      app.waitForTasks();
      setDumpParam(app, values[i]);
    }
    EXPECT_TRUE(project.saveProject());
    EXPECT_EQ(project.getState(), State::Saved);
    return fs::path(project.getStateFilePath().GetPathString().StdString());
  }

  static float dumpParam(TavroApplication& app) {
    DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
    auto element = set.GetElements().find(String(kDumpElement));
    if (element == set.GetElements().end()) return -1000.0f;
    Controller::FloatParam* param = element->second->GetFloatController(String(kDumpParam));
    return param ? param->get() : -1000.0f;
  }

  static void setDumpParam(TavroApplication& app, float value) {
    DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
    auto element = set.GetElements().find(String(kDumpElement));
    ASSERT_NE(element, set.GetElements().end());
    Controller::FloatParam* param = element->second->GetFloatController(String(kDumpParam));
    ASSERT_NE(param, nullptr);
    param->set(value);
  }

  PrivateFolders folders;
};

// "-y" makes the untitled project itself and asks the engine front to play
// it; the front plays only when there is a track to play.
TEST_F(CommandLine, PlayMakesAnUntitledProjectAndStartsPlayback) {
  writeWav(folders.media("song.wav"), 44100, 44100);
  const struct {
    std::vector<std::string> arguments;
    unsigned tracks;
    bool playing;
  } cases[] = {
      {{"-y"}, 0, false},
      {{"-play"}, 0, false},
      {{"-a", folders.media("song.wav").string(), "-y"}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    unsigned untitled = 0;
    Launched run(c.arguments);
    ScopedConnection states = run.app.servicesReady.connect([&] {
      run.app.getProject()->stateChanged.connect([&](unsigned state) {
        if (state == static_cast<unsigned>(State::Untitled)) ++untitled;
      });
    });
    run.launch();
    EXPECT_EQ(run.app.getProject()->getState(), c.tracks ? State::UntitledModified : State::Untitled);
    EXPECT_EQ(untitled, 1u);
    EXPECT_EQ(run.app.getProject()->getTrackCount(), c.tracks);
    EXPECT_EQ(run.app.getAudioEngine()->isPlaying(), c.playing);
    // Without a file list the platform's open-files requests stay connected.
    EXPECT_EQ(run.app.getMainWindow()->isConnectedToOpenFiles(), c.tracks == 0);
  }
}

TEST_F(CommandLine, ProjectOpensFirstThenTheAudioFileJoinsIt) {
  writeWav(folders.media("first.wav"), 48000, 4800);
  writeWav(folders.media("second.wav"), 48000, 9600);
  const fs::path project = makeProject({"first.wav"}, {});
  ASSERT_TRUE(fs::exists(project));

  Launched run({"-p", project.string(), "-a", folders.media("second.wav").string()});
  run.launch();
  TavroApp::TavroProject& opened = *run.app.getProject();
  EXPECT_EQ(fs::path(opened.getStateFilePath().GetPathString().StdString()), project);
  EXPECT_EQ(originalNames(opened), (std::vector<std::string>{"first.wav", "second.wav"}));
  EXPECT_EQ(opened.getState(), State::SavedModified);
  // Every task the opening started has finished before the command line
  // ends; only the plug-in scan may run on behind it.
  EXPECT_FALSE(run.app.hasForegroundTasks());
  EXPECT_FALSE(run.app.getMainWindow()->isConnectedToOpenFiles());
  EXPECT_FALSE(run.app.getAudioEngine()->isPlaying());
}

// The launch only starts opening the file and returns to the main loop, so
// the window paints while the file opens; playing waits for the file.
TEST_F(CommandLine, TheFileOpensInTheMainLoopAfterTheLaunch) {
  writeWav(folders.media("song.wav"), 44100, 44100);
  Launched run({"-a", folders.media("song.wav").string(), "-y"});
  run.app.handleDidFinishLaunching();
  EXPECT_TRUE(run.app.hasForegroundTasks());
  EXPECT_EQ(run.app.getProject()->getTrackCount(), 0u);
  EXPECT_FALSE(run.app.getAudioEngine()->isPlaying());
  EXPECT_TRUE(run.app.getMainWindow()->isConnectedToOpenFiles());
  run.app.waitForTasks();
  EXPECT_EQ(originalNames(*run.app.getProject()), (std::vector<std::string>{"song.wav"}));
  EXPECT_TRUE(run.app.getAudioEngine()->isPlaying());
  EXPECT_FALSE(run.app.getMainWindow()->isConnectedToOpenFiles());
}

// With a window server the main window paints before the command line opens
// its file: the loop's own work alone does not open it.
TEST_F(CommandLine, WithAWindowServerTheFileOpensAfterTheFirstPaint) {
  writeWav(folders.media("song.wav"), 44100, 44100);
  auto* headless = dynamic_cast<UI::Native::HeadlessPlatformSupport*>(&UI::Native::getPlatformSupport());
  ASSERT_NE(headless, nullptr);
  headless->setWindowServer(true);
  struct Restore {
    UI::Native::HeadlessPlatformSupport* platform;
    ~Restore() { platform->setWindowServer(false); }
  } restore{headless};
  Launched run({"-a", folders.media("song.wav").string()});
  run.app.handleDidFinishLaunching();
  unsigned paints = 0;
  ScopedConnection counted = run.app.getHostWindow()->painted.connect([&paints] { ++paints; });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int turns = 0; turns < 20 || (run.app.hasForegroundTasks() && std::chrono::steady_clock::now() < until);
       ++turns) {
    run.app.serviceMainThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(paints, 0u);
  EXPECT_EQ(run.app.getProject()->getTrackCount(), 0u);
  headless->processPendingEvents();
  EXPECT_GE(paints, 1u);
  run.app.waitForTasks();
  EXPECT_EQ(originalNames(*run.app.getProject()), (std::vector<std::string>{"song.wav"}));
  EXPECT_FALSE(run.app.getMainWindow()->isConnectedToOpenFiles());
}

// A plug-in scan that holds until it is let go (or ten seconds have passed).
class HeldScan : public Tasks::TaskImpl {
 public:
  explicit HeldScan(std::shared_ptr<std::atomic<bool>> release)
      : Tasks::TaskImpl(String("held scan"), 1.0f), release_(std::move(release)) {}
  // Held until released; the limit only ends a test whose launch waits for
  // the scan (on a loaded machine a launch under the sanitizers can take
  // longer than ten seconds, so the limit is far beyond that).
  void execute() override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!*release_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::shared_ptr<std::atomic<bool>> release_;
};

// The plug-in scan runs behind the program: opening a file from the command
// line and the switches after it wait for the opening, not for the scan.
TEST_F(CommandLine, TheCommandLineDoesNotWaitForThePluginScan) {
  writeWav(folders.media("song.wav"), 44100, 4410);
  auto release = std::make_shared<std::atomic<bool>>(false);
  Launched run({"-a", folders.media("song.wav").string(), "-y"});
  std::shared_ptr<Tasks::TaskImpl> scan;
  ScopedConnection ready = run.app.servicesReady.connect([&] {
    Vodove::PluginManager* plugins = run.app.getPluginInstantiator()->GetPluginManager();
    plugins->setScanTaskFactory(
        [&](std::set<Vodove::PluginRecord>) -> std::shared_ptr<Tasks::TaskImpl> { return std::make_shared<HeldScan>(release); });
    scan = plugins->ScanPlugins(Vodove::PluginManager::Update);
  });
  run.launch();
  ASSERT_NE(scan, nullptr);
  EXPECT_FALSE(*release);
  // Still scanning, while the file is open and playing.
  EXPECT_NE(scan->getState(), Tasks::State::Finished);
  EXPECT_EQ(originalNames(*run.app.getProject()), (std::vector<std::string>{"song.wav"}));
  EXPECT_TRUE(run.app.getAudioEngine()->isPlaying());
  EXPECT_FALSE(run.app.hasForegroundTasks());
  EXPECT_TRUE(run.app.getPluginInstantiator()->GetPluginManager()->isScanTask(scan.get()));
  *release = true;
  run.app.waitForTasks();
  while (!run.app.getTaskMaster()->getTasks().empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.app.serviceMainThread();
  }
  EXPECT_EQ(scan->getState(), Tasks::State::Finished);
}

// Playing into the null device is told once, naming the sound devices that
// could play instead.
TEST_F(CommandLine, PlayingIntoTheNullDeviceIsToldOnce) {
  writeWav(folders.media("song.wav"), 44100, 4410);
  Launched run({"-a", folders.media("song.wav").string(), "-y"});
  run.launch();
  AudioEngine::AudioEngine& engine = *run.app.getAudioEngine();
  ASSERT_TRUE(engine.isPlaying());
  engine.pause();
  engine.play();
  const AudioEngine::AudioDevicesController* devices = engine.getDevicesController();
  ASSERT_NE(devices, nullptr);
  unsigned told = 0;
  for (const UI::UserMessage& message : run.app.getMainWindow()->getUserMessageView()->getMessages())
    if (message.title == String("Audio Output")) {
      ++told;
      EXPECT_EQ(message.text, TavroApplication::silentPlaybackText(devices->getSoundOutputNames()));
    }
  EXPECT_EQ(told, devices->isOutputSilent() ? 1u : 0u);
}

TEST(SilentPlaybackText, NamesTheSoundDevicesThatCouldPlay) {
  const String none = TavroApplication::silentPlaybackText({});
  EXPECT_NE(none.StdString().find("null device"), std::string::npos);
  EXPECT_NE(none.StdString().find("No sound card"), std::string::npos);
  const String two = TavroApplication::silentPlaybackText({String("Card A"), String("Card B")});
  EXPECT_NE(two.StdString().find("Card A, Card B"), std::string::npos) << two.StdString();
  EXPECT_NE(two.StdString().find("Audio Devices"), std::string::npos);
}

// The command line acts only on a launched application's project and main
// window; without them it neither waits nor plays.
TEST(CommandLineServices, WithoutAProjectOrAMainWindowNothingHappens) {
  int waits = 0;
  TavroApp::CommandLineServices services;
  services.productName = String("Tavro");
  services.afterTasks = [&waits](std::function<void()>) { ++waits; };
  TavroApp::HandleCommandLine({String("tavro"), String("-y"), String("-s"), String("/nonexistent.preset")},
                              services);
  TavroApp::HandleCommandLine({}, services);
  EXPECT_EQ(waits, 0);
}

TEST_F(CommandLine, LaterValueOfASwitchWins) {
  writeWav(folders.media("early.wav"), 48000, 4800);
  writeWav(folders.media("late.wav"), 48000, 4800);
  Launched run({"-a", folders.media("early.wav").string(), "-audio_file", folders.media("late.wav").string()});
  run.launch();
  const std::vector<std::string> names = originalNames(*run.app.getProject());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("late", 0), 0u) << names[0];
}

// A command line that does not parse prints its error and the usage; of its
// first argument only an existing project file is opened.
TEST_F(CommandLine, UnparsedCommandLineReportsAndOpensOnlyAProjectFile) {
  writeWav(folders.media("song.wav"), 44100, 4410);
  const std::string untouched = readBytes(folders.media("song.wav"));

  const struct {
    std::vector<std::string> arguments;
    const char* printed;
  } cases[] = {
      {{"-x"}, "error: unrecognized argument -x\n\n"},
      {{folders.media("song.wav").string()}, "error: unrecognized argument "},
      {{"-p"}, "error: didn't find argument for project"},
      {{folders.media("missing.tvn").string()}, "error: unrecognized argument "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    Launched run(c.arguments);
    testing::internal::CaptureStdout();
    run.launch();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    // The usage follows an unrecognized argument: its title line.
    if (std::string(c.printed).rfind("error: unrecognized", 0) == 0) {
      EXPECT_NE(printed.find("Tessaly Tavro 7"), std::string::npos) << printed;
    }
    TavroApp::TavroProject& project = *run.app.getProject();
    EXPECT_EQ(project.getState(), State::Untitled);
    EXPECT_EQ(project.getTrackCount(), 0u);
    EXPECT_NE(project.getStateFilePath().GetPathString().StdString(), folders.media("song.wav").string());
    EXPECT_TRUE(run.app.getMainWindow()->isConnectedToOpenFiles());
    // Nothing was tried as a state file.
    EXPECT_EQ(run.openFailures, 0u);
  }
  EXPECT_EQ(readBytes(folders.media("song.wav")), untouched);
}

// A bare audio file is not taken as a state file, so a save afterwards
// cannot write over it.
TEST_F(CommandLine, BareAudioFileThenSaveLeavesItByteIdentical) {
  writeWav(folders.media("song.wav"), 44100, 44100);
  const std::string before = readBytes(folders.media("song.wav"));
  {
    Launched run({folders.media("song.wav").string()});
    testing::internal::CaptureStdout();
    run.launch();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run.openFailures, 0u);
    TavroApp::TavroProject& project = *run.app.getProject();
    EXPECT_NE(project.getStateFilePath().GetPathString().StdString(), folders.media("song.wav").string());
    project.saveProject();
    run.app.waitForTasks();
  }
  EXPECT_EQ(readBytes(folders.media("song.wav")), before);
}

TEST_F(CommandLine, UnparsedFirstArgumentNamingAProjectOpensIt) {
  writeWav(folders.media("first.wav"), 48000, 4800);
  const fs::path project = makeProject({"first.wav"}, {});
  // Any case of the extension.
  const fs::path upper = project.parent_path() / "MIX-COPY.TVN";
  fs::copy_file(project, upper);
  for (const fs::path& path : {project, upper}) {
    SCOPED_TRACE(path.string());
    Launched run({path.string()});
    testing::internal::CaptureStdout();
    run.launch();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("error: unrecognized argument " + path.string()), std::string::npos) << printed;
    // The opening goes on in the main loop after the command line.
    run.app.waitForTasks();
    TavroApp::TavroProject& opened = *run.app.getProject();
    EXPECT_EQ(fs::path(opened.getStateFilePath().GetPathString().StdString()), path);
    EXPECT_EQ(originalNames(opened), (std::vector<std::string>{"first.wav"}));
    EXPECT_FALSE(run.app.getMainWindow()->isConnectedToOpenFiles());
  }
}

// "-d X" writes X0, X1 and X2, each with its own track's DSP state.
TEST_F(CommandLine, DSPStateDumpWritesOneFilePerTrack) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) writeWav(folders.media(name), 48000, 4800);
  const fs::path project = makeProject({"a.wav", "b.wav", "c.wav"}, {-2.25f, 0.5f, 3.75f});
  const fs::path dump = folders.root() / "dump";

  Launched run({"-p", project.string(), "-d", dump.string()});
  run.launch();
  ASSERT_EQ(run.app.getProject()->getTrackCount(), 3u);
  const char* expected[] = {"\n\tBypass Gain (Float): -2.250000", "\n\tBypass Gain (Float): 0.500000",
                            "\n\tBypass Gain (Float): 3.750000"};
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const fs::path file = dump.string() + std::to_string(i);
    ASSERT_TRUE(fs::exists(file));
    const std::string text = readBytes(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '\n');
    EXPECT_NE(text.back(), '\n');
    const size_t element = text.find("\nElement: Gain Input\n\tParam count: ");
    ASSERT_NE(element, std::string::npos);
    const size_t value = text.find(expected[i]);
    EXPECT_NE(value, std::string::npos) << text.substr(element, 600);
    EXPECT_GT(value, element);
    EXPECT_NE(text.find("\n\tAuto Bypass Gain (Bool): 0.000000"), std::string::npos);
    EXPECT_NE(text.find("\n\tCurrently Visible Panel (Enum): "), std::string::npos);
    // A set bool reads 1.000000, an enum its index in the same form.
    EXPECT_NE(text.find("\n\tInput Lock (Bool): 1.000000"), std::string::npos);
    EXPECT_NE(text.find("\n\tDisplay Type (Enum): 2.000000"), std::string::npos);
    // Elements in name order: "Gain Input" after "Global"'s sorted neighbours.
    EXPECT_LT(text.find("\nElement: Gain Input\n"), text.find("\nElement: Gain Output\n"));
  }
  EXPECT_FALSE(fs::exists(dump.string() + "3"));
}

TEST_F(CommandLine, DSPStateDumpOfAnEmptyProjectWritesNothing) {
  const fs::path dump = folders.root() / "dump";
  Launched run({"-d", dump.string()});
  run.launch();
  EXPECT_EQ(run.app.getProject()->getTrackCount(), 0u);
  EXPECT_FALSE(fs::exists(dump.string() + "0"));
}

TEST_F(CommandLine, NoTrackSwitchesAnalyticsOffForThisRunOnly) {
  startup_test::giveAnalyticsConsent("com.tessaly.tavro7app");
  {
    Launched run({"-r"});
    run.launch();
    EXPECT_FALSE(run.app.getAnalytics()->IsEnabled());
  }
  Launched run({"-y"});
  run.launch();
  EXPECT_TRUE(run.app.getAnalytics()->IsEnabled());
  run.app.getAnalytics()->SetEnabled(false);
}

// A project switch naming anything but a state file opens nothing; the
// untitled project is made afterwards and the file is left alone.
TEST_F(CommandLine, ProjectSwitchWithAnotherFileLeavesAnUntitledProject) {
  writeWav(folders.media("song.wav"), 44100, 4410);
  std::ofstream(folders.media("notes.txt")) << "not a project";
  for (const char* name : {"song.wav", "notes.txt"}) {
    SCOPED_TRACE(name);
    const std::string before = readBytes(folders.media(name));
    {
      Launched run({"-p", folders.media(name).string()});
      run.launch();
      run.app.waitForTasks();
      EXPECT_EQ(run.app.getProject()->getState(), State::Untitled);
      EXPECT_EQ(run.app.getProject()->getTrackCount(), 0u);
      EXPECT_EQ(run.openFailures, 0u);
      run.app.getProject()->saveProject();
    }
    EXPECT_EQ(readBytes(folders.media(name)), before);
  }
}

bool autoGain(TavroApplication& app) {
  DSP::Element* global = app.getDSP()->getDSPSet()->GetElementPointer(String("Global"));
  Controller::BoolParam* param = global ? global->GetBoolController(String("Global AutoGain Enable")) : nullptr;
  EXPECT_NE(param, nullptr);
  return param && param->get();
}

// "-s" applies a preset file through the project's global hub; a preset that
// does not read changes nothing.
TEST_F(CommandLine, PresetSwitchAppliesThePresetFile) {
  const fs::path preset = folders.root() / "AutoGain.xml";
  {
    TavroApplication app(withProgram({}));
    app.handleDidFinishLaunching();
    ASSERT_FALSE(autoGain(app));
    DSP::Element* global = app.getDSP()->getDSPSet()->GetElementPointer(String("Global"));
    ASSERT_NE(global, nullptr);
    global->GetBoolController(String("Global AutoGain Enable"))->set(true);
    Preset::TavroAppPresetHub* hub = app.getProject()->getGlobalPresetHub();
    ASSERT_NE(hub, nullptr);
    std::shared_ptr<Preset::PresetFileBase> file = hub->getCurrentPresetFile();
    Preset::PresetData data = file->getDefaultPresetData();
    Preset::CaptureCurrentValues(data);
    file->saveAs(Util::FilePath(String(preset.string())), data, false);
  }
  ASSERT_TRUE(fs::exists(preset));
  {
    Launched run({"-s", preset.string()});
    run.launch();
    EXPECT_TRUE(autoGain(run.app));
  }
  Launched run({"-preset", (folders.root() / "missing.xml").string()});
  run.launch();
  EXPECT_FALSE(autoGain(run.app));
}

TEST_F(CommandLine, SaveAsWritesAFurtherStateFileInTheProjectFolder) {
  writeWav(folders.media("first.wav"), 48000, 4800);
  const fs::path project = makeProject({"first.wav"}, {});
  Launched run({"-p", project.string(), "-v", "Second"});
  run.launch();
  const fs::path second = project.parent_path() / "Second.tvn";
  EXPECT_TRUE(fs::exists(second));
  EXPECT_EQ(fs::path(run.app.getProject()->getStateFilePath().GetPathString().StdString()), second);
}

}  // namespace
