#include "app/startup/TavroApplication.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "ui/cocoa/Menu.h"

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/FileFaults.h"
#include "app-frame/Analytics.h"
#include "app-frame/AppLog.h"
#include "app-frame/CommandManager.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"
#include "app/dialogs/AppOption.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "app/startup/tests/StartupTestSupport.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/ScopedEnv.h"
#include "Vodove/Engine.h"
#include "Vodove/Hosting/PluginID.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/MainThreadDispatcher.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/RunLoop.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/SimpleTimer.h"
#include "ui/panels/dialogs/IOOptionTab.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/product/TavroCreationHooks.h"

extern char** environ;

namespace {

using startup_test::PrivateFolders;
using State = TavroApp::TavroProject::State;

const char kPreferencesDomain[] = "com.tessaly.tavro7app";

std::vector<String> programOnly() { return {String("/opt/tavro/Tavro7App")}; }

TEST(TavroApplication, IdentityAndConstants) {
  const ApplicationIdentity& identity = tavroApplicationIdentity();
  EXPECT_EQ(identity.company, "Tessaly");
  EXPECT_EQ(identity.applicationName, "Tavro7App");
  EXPECT_EQ(identity.version, "7000");
  EXPECT_EQ(identity.displayName, "Tessaly Tavro 7");
  EXPECT_EQ(identity.buildNumber, checked_value<int>(1299));
  EXPECT_EQ(identity.referenceId, checked_value<int>(10000));
  EXPECT_EQ(identity.resourceArchiveName, "TavroAppResEmbed");
  EXPECT_EQ(identity.canvasNumber, checked_value<int>(5));
  EXPECT_EQ(identity.resourceFolder, "Tavro/Shared/resources");
  EXPECT_EQ(identity.layoutFolder, "UI/Layout");
  EXPECT_EQ(TavroApplicationConstants::defaultContentRect(), UI::Rect(300, 1451, 400, 1168));
}

// Launching without arguments builds every service, wires them to one
// another and leaves an untitled project; the window keeps its default size
// but takes its saved position.
TEST(TavroApplication, LaunchBuildsTheServicesAndAnUntitledProject) {
  PrivateFolders folders;
  {
    Util::ConfigFile preferences{String(kPreferencesDomain)};
    preferences.SetString("HostWindowGeometry/Font Sandbox Host Window.Geometry",
                          UI::Rect::toString(UI::Rect(40, 639, 60, 459)));
    preferences.Synchronize();
  }
  TavroApplication app(programOnly());
  EXPECT_EQ(app.getMainWindow(), nullptr);
  EXPECT_EQ(app.getProject(), nullptr);
  app.handleDidFinishLaunching();

  ASSERT_NE(app.getTaskMaster(), nullptr);
  ASSERT_NE(app.getHostWindow(), nullptr);
  ASSERT_NE(app.getDSP(), nullptr);
  ASSERT_NE(app.getAudioEngine(), nullptr);
  ASSERT_NE(app.getPluginInstantiator(), nullptr);
  ASSERT_NE(app.getAnalytics(), nullptr);
  ASSERT_NE(app.getProject(), nullptr);
  ASSERT_NE(app.getMainWindow(), nullptr);

  EXPECT_EQ(app.getProject()->getState(), State::Untitled);
  EXPECT_EQ(app.getProject()->getTrackCount(), 0u);

  UI::MainWindow& window = *app.getMainWindow();
  EXPECT_EQ(window.getHostWindow(), app.getHostWindow());
  EXPECT_EQ(window.getAudioEngine(), app.getAudioEngine());
  EXPECT_EQ(window.getTaskMaster(), app.getTaskMaster());
  EXPECT_EQ(window.getDSP(), app.getDSP());
  EXPECT_EQ(window.getPluginInstantiator(), app.getPluginInstantiator());
  EXPECT_EQ(window.getPreferences(), app.getConfigFile());
  EXPECT_EQ(window.getProject(), app.getProject());
  EXPECT_TRUE(window.isConnectedToOpenFiles());
  EXPECT_EQ(app.getDelegate()->getApplicationMainWindow(), &window);

  UI::Native::HostWindow& host = *app.getHostWindow();
  EXPECT_EQ(host.getName(), "Font Sandbox Host Window");
  // The main window titles its host window with the project's name.
  EXPECT_EQ(host.getTitle(), app.getProject()->getStateFilePath().GetFileNameWithoutExtension());
  EXPECT_EQ(host.getTitle(), "Untitled Tavro Project");
  EXPECT_TRUE(host.isVisible());
  EXPECT_EQ(app.getMainNativeWindow(), host.getNativeView());
  EXPECT_EQ(app.getCanvas()->getDefaultFrame(), host.getFrame());
  const UI::Rect content = host.getContentRect();
  // The window opens at its layout's size (the headless display holds it
  // whole); the menu bar strip stands above the content.
  EXPECT_EQ(content.width(), 1290);
  EXPECT_EQ(content.height(), 900);
  const UI::Rect frame = host.getFrameRect();
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.top, 60);

  // The product's styled widgets replace the framework's.
  const UI::CreationHooks& product = UI::getTavroCreationHooks();
  const UI::CreationHooks* hooks = app.getCanvas()->getCreationHooks();
  ASSERT_NE(hooks, nullptr);
  ASSERT_FALSE(product.getPushButtonCreator().empty());
  EXPECT_EQ(hooks->getPushButtonCreator().target_type(), product.getPushButtonCreator().target_type());
  EXPECT_EQ(hooks->getEditCreator().target_type(), product.getEditCreator().target_type());

  // The DSP holder made its preset hubs with the instantiator's manager.
  EXPECT_FALSE(app.getDSP()->hubsPending());
  EXPECT_NE(app.getProject()->getGlobalPresetHub(), nullptr);
  // The application's own set: the tracks' fade sits in it.
  EXPECT_NE(app.getDSP()->getDSPSet()->GetElementPointer(String("Fade In Out")), nullptr);
}

#ifdef TAVRO_TEST_TDSP_BUNDLE
// "Instantiate Plugin" hosts a testable bundle in the application's set
// (its kind's maker is installed at start-up) and files it under "Plugin".
TEST(TavroApplication, InstantiatePluginHostsTheBundleInTheSet) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
  std::set<String> before;
  for (const auto& entry : set.GetChainElements()) before.insert(entry.first);

  const Vodove::PluginID plugin = Vodove::PluginID::makeTDSP(String(TAVRO_TEST_TDSP_BUNDLE), 0);
  const Command::InstantiatePluginCommand command(plugin);
  EXPECT_TRUE(app.getCanvas()->getCommandManager()->dispatchInvocation(command));

  std::vector<String> added;
  for (const auto& entry : set.GetChainElements())
    if (!before.count(entry.first)) added.push_back(entry.first);
  ASSERT_EQ(added.size(), 1u);
  const auto* element = dynamic_cast<const DSP::CompositeElement*>(set.GetChainElements().at(added[0]).get());
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(element->IsPluginElement());
  // A plug-in that did not load leaves a placeholder without an identity.
  EXPECT_EQ(element->GetPluginIdentity(), plugin.ToString());
  auto* metadata = dynamic_cast<Preset::PresetMetadata*>(set.GetPresetMetadata());
  ASSERT_NE(metadata, nullptr);
  const Preset::PresetMetadata::OptionalCategory category = metadata->getElementCategory(added[0]);
  ASSERT_TRUE(category.is_initialized());
  EXPECT_EQ(*category, "Plugin");
}
#endif

// The commands that start-up registers answer only their own invocations.
// The messages the main window shows under `title`.
std::vector<std::string> shownMessages(const TavroApplication& app, const char* title) {
  std::vector<std::string> texts;
  for (const UI::UserMessage& message : app.getMainWindow()->getUserMessageView()->getMessages())
    if (message.title == String(title)) texts.push_back(message.text.StdString());
  return texts;
}

// Unsaved edits a signal kept, offered at the next start: edits that a
// later save of the project followed are offered with No as the default
// answer, so that Return keeps the newer save; edits no save followed keep
// Yes. Without a window server the question reads as No: they go.
TEST(TavroApplication, KeptEditsOlderThanALaterSaveAreOfferedWithNoAsTheDefault) {
  for (const bool savedSince : {true, false}) {
    SCOPED_TRACE(savedSince ? "saved since" : "no save since");
    PrivateFolders folders;
    const std::filesystem::path state = folders.root() / "state";
    const std::filesystem::path notes = state / "Tessaly" / "Interrupted Projects";
    const std::filesystem::path mix = folders.root() / "Mix";
    std::filesystem::create_directories(notes);
    std::filesystem::create_directories(mix);
    const std::filesystem::path tvn = mix / "Mix.tvn", copy = mix / "Mix (unsaved edits).tvn";
    std::ofstream(tvn) << "saved";
    std::ofstream(copy) << "kept";
    // The note holds no stamp of the project: the files' times tell.
    const auto now = std::filesystem::last_write_time(copy);
    std::filesystem::last_write_time(tvn, now + std::chrono::seconds(savedSince ? 60 : -60));
    std::ofstream(notes / "edits-a1b2c3") << tvn.string() << "\n" << copy.string() << "\n";
    const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", state.string());
    TavroApplication app(programOnly());
    app.handleDidFinishLaunching();
    app.serviceMainThread();
    std::vector<UI::UserMessage> offers;
    for (const UI::UserMessage& message : app.getMainWindow()->getUserMessageView()->getMessages())
      if (message.title == String("Interrupted Project")) offers.push_back(message);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].buttons, 2u);
    EXPECT_EQ(offers[0].defaultAnswer, savedSince ? 4u : 3u) << offers[0].text.StdString();
    EXPECT_EQ(offers[0].text.StdString().find("older than the saved project") != std::string::npos, savedSince);
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the edits stay after No";
    EXPECT_EQ(app.getProject()->getState(), State::Untitled);
  }
}

// A device that fails to open while the application sets up, before the main
// window listens to the engine, is shown to the user once the window is
// there; a set-up that opens its device shows nothing.
TEST(TavroApplication, ADeviceThatFailsToOpenAtSetUpIsShownToTheUser) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing device" : "device that opens");
    PrivateFolders folders;
    TavroApplication app(programOnly());
    std::string reason;
    ScopedConnection made = app.engineReady.connect([&] {
      if (!fail) return;
      // A bounce holds the device: opening it again for the new rate fails.
      AudioEngine::AudioEngine& front = *app.getAudioEngine();
      Vodove::Engine* engine = front.getEngine();
      ASSERT_NE(engine, nullptr);
      front.stop();
      ASSERT_TRUE(engine->BeginBounce(512, 0));
      front.setSampleRate(checked_value<float>(48000.0f));
      engine->EndBounce();
      reason = front.getDeviceError().StdString();
    });
    app.handleDidFinishLaunching();
    const std::vector<std::string> shown = shownMessages(app, "Audio Device");
    if (!fail) {
      EXPECT_TRUE(shown.empty()) << shown.front();
      continue;
    }
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(shown, std::vector<std::string>{"The audio device could not be opened: " + reason});
  }
}

TEST(TavroApplication, CommandsAnswerOnlyTheirOwnInvocations) {
  PrivateFolders folders;
  startup_test::giveAnalyticsConsent(kPreferencesDomain);
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  ASSERT_TRUE(app.getAnalytics()->IsEnabled());
  app.getConfigFile()->SetBool(String("EnableAnalyticsFromCode"), false);
  app.getConfigFile()->Synchronize();
  Command::CommandManager& commands = *app.getCanvas()->getCommandManager();

  // Another invocation type delivered to "Instantiate Plugin" is not handled
  // and adds nothing to the set.
  const size_t elements = app.getDSP()->getDSPSet()->GetElements().size();
  const Command::CommandInvocation wrongKind(String("Instantiate Plugin"));
  EXPECT_FALSE(commands.dispatchInvocation(wrongKind));
  EXPECT_EQ(app.getDSP()->getDSPSet()->GetElements().size(), elements);
  const Command::CommandInvocation notAnEvent(String("Post Event"));
  EXPECT_FALSE(commands.dispatchInvocation(notAnEvent));

  // "EnableAnalyticsFromCode" false keeps analytics off once it is off; the
  // flag clear switches it off whatever the preference.
  const Command::EnableAnalyticsCommand enable(true);
  const Command::EnableAnalyticsCommand disable(false);
  EXPECT_TRUE(commands.dispatchInvocation(disable));
  EXPECT_FALSE(app.getAnalytics()->IsEnabled());
  EXPECT_TRUE(commands.dispatchInvocation(enable));
  EXPECT_FALSE(app.getAnalytics()->IsEnabled());
  app.getConfigFile()->SetBool(String("EnableAnalyticsFromCode"), true);
  app.getConfigFile()->Synchronize();
  EXPECT_TRUE(commands.dispatchInvocation(enable));
  EXPECT_TRUE(app.getAnalytics()->IsEnabled());
  app.getAnalytics()->SetEnabled(false);
}

// Records on which thread it was asked to instantiate.
class ThreadRecordingHandler : public Vodove::PluginInstantiatorHandler {
 public:
  void instantiate(Vodove::PluginInstantiator* provider) override {
    thread = std::this_thread::get_id();
    instantiator = provider;
  }
  void releasePlugin() override {}
  std::thread::id thread;
  Vodove::PluginInstantiator* instantiator = nullptr;
};

// An instantiation that another thread hands to the instantiator's
// dispatcher runs on the main thread when it services its loop.
TEST(TavroApplication, MainThreadWorkDrainsTheInstantiatorsDispatcher) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  DSP::MainThreadDispatcher& dispatcher = *app.getPluginInstantiator()->GetMainThreadDispatcher();

  ThreadRecordingHandler handler;
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    dispatcher.Send(0, reinterpret_cast<unsigned long>(&handler));
    answered = true;
  });
  pollfd wake{dispatcher.GetWakeDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&wake, 1, -1), 1);
  app.serviceMainThread();
  sender.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(handler.thread, std::this_thread::get_id());
  EXPECT_EQ(handler.instantiator, app.getPluginInstantiator());
  wake.revents = 0;
  EXPECT_EQ(poll(&wake, 1, 0), 0);
}

// The two kinds of failure a handler may throw, and a handler that works.
std::vector<std::function<void()>> throwingHandlers() {
  return {
      [] {
        throw Util::Exception::FileIO(String("refused"), Util::FilePath(String("/nowhere/x")),
                                      Util::Exception::FileIO::RemoveError, 13);
      },
      [] { throw std::runtime_error("refused"); },
  };
}

// A task's handler that throws while the main loop polls the task master
// is reported; the loop goes on serving later tasks.
TEST(TavroApplication, AFailingHandlerDoesNotLeaveTheMainLoop) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  Tasks::TaskMaster& tasks = *app.getTaskMaster();
  unsigned worked = 0;
  std::vector<std::function<void()>> handlers = throwingHandlers();
  handlers.push_back([&worked] { ++worked; });
  std::vector<ScopedConnection> connections;
  for (const std::function<void()>& handler : handlers) {
    auto task = std::make_shared<Tasks::TaskImpl>(String("Step"), 1.0f);
    tasks.addTask(task);
    connections.emplace_back(tasks.getFinishedSignal(task->getID()).connect(handler));
    // The main loop's timers, as its turns run them.
    for (int turn = 0; turn < 5000 && !tasks.getTasks().empty(); ++turn) {
      EXPECT_NO_THROW(UI::RunLoop::current()->runDueTimers(UI::RunLoop::Clock::now() + std::chrono::seconds(1)));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(tasks.getTasks().empty());
  }
  EXPECT_EQ(worked, 1u);
}

// A step of the main loop that runs out of memory and cannot answer it
// itself: the failure does not leave the loop unsaid; the terminal and the
// log say so, and the loop ends there, for the program's own shut-down.
TEST(TavroApplication, AStepWithoutMemoryIsToldAndEndsTheLoop) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  app.waitForTasks();
  const std::string logPath = (std::filesystem::temp_directory_path() /
                               ("tavro-loop-memory-" + std::to_string(::getpid()) + ".log"))
                                  .string();
  ASSERT_TRUE(AppLog::openAt(logPath, false));
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  const int token = 0;
  bool wentOn = false;
  loop.postFor(&token, [] { throw std::bad_alloc(); });
  // A bound: ends the loop if nothing else does.
  loop.postFor(&token, [&] {
    wentOn = true;
    app.stop();
  });
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(app.run());
  const std::string said = testing::internal::GetCapturedStderr();
  loop.cancel(&token);
  EXPECT_FALSE(wentOn) << "the loop ended at the failure";
  EXPECT_NE(said.find("Tavro7App: Not Enough Memory: The program ran out of memory"), std::string::npos) << said;
  std::ifstream in(logPath);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("Not Enough Memory: The program ran out of memory"), std::string::npos) << log;
  std::remove(logPath.c_str());
}

// A failure while the project closes is reported and the rest of the
// shut-down still runs: the application's share of analytics goes.
TEST(TavroApplication, AFailureWhileTheProjectClosesDoesNotLeaveTheDestructor) {
  PrivateFolders folders;
  for (const std::function<void()>& handler : throwingHandlers()) {
    auto app = std::make_unique<TavroApplication>(programOnly());
    app->handleDidFinishLaunching();
    std::weak_ptr<Analytics::AnalyticsManager> analytics = app->getAnalytics();
    app->getProject()->projectClosing.connect(handler);
    testing::internal::CaptureStderr();
    app.reset();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("closing the project failed"), std::string::npos) << reported;
    EXPECT_TRUE(analytics.expired());
  }
}

// Options changed and kept only at the end (the preference-kept meter
// settings) that the preferences folder refuses at a clean quit: the
// terminal and the log say which file and why, since no window can.
TEST(TavroApplication, PreferencesThatCannotBeWrittenAtTheEndAreTold) {
  PrivateFolders folders;
  auto app = std::make_unique<TavroApplication>(programOnly());
  app->handleDidFinishLaunching();
  ASSERT_NE(app->getMainWindow(), nullptr);
  UI::Dialog::AppOption* dialog = app->getMainWindow()->getOptionsDialog();
  ASSERT_NE(dialog, nullptr);
  UI::Dialog::OptionTab::IOTab* io = nullptr;
  for (auto* tab : dialog->getTabs())
    if (auto* page = dynamic_cast<UI::Dialog::OptionTab::IOTab*>(tab)) io = page;
  ASSERT_NE(io, nullptr);
  auto* peaks = std::get<Controller::BoolParam*>(io->getParams()[2]);
  ASSERT_NE(peaks, nullptr);
  peaks->set(!peaks->get());
  const std::string file = Util::ConfigFile::FileFor(app->getConfigFile()->GetDomain()).StdString();
  const std::string folder = file.substr(0, file.rfind('/'));
  testing::internal::CaptureStderr();
  {
    Util::FileFaults::Scoped fault(folder, EROFS);
    app.reset();
  }
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("the preferences cannot be saved to \"" + file + "\": " + std::strerror(EROFS)), std::string::npos)
      << told;
}

// Turns the main loop until done answers true; false after two minutes, a
// bound only against a hang (a rebuild of the panel under the sanitizers on
// a loaded machine outlasts ten seconds).
bool turnUntil(const std::function<bool()>& done) {
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (!loop.turn(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Once the window stands, a new rate rebuilds the DSP set over turns of the
// main loop, in which timers keep firing; a second rate asked for meanwhile
// is where the change ends, with the chain as it was.
TEST(TavroApplication, ARateChangeLeavesTheMainLoopTurning) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  app.waitForTasks();
  AudioEngine::AudioEngine& engine = *app.getAudioEngine();
  DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
  const std::vector<String> order = set.GetSerialChainController()->getOrderedElements(DSP::kUIThread);
  ASSERT_FALSE(order.empty());
  int aboutToChange = 0;
  std::vector<float> changed;
  ScopedConnection counting = engine.sampleRateAboutToChange.connect([&] { ++aboutToChange; });
  ScopedConnection ending = engine.sampleRateChanged.connect([&](float rate) { changed.push_back(rate); });
  unsigned firingsInFlight = 0;
  UI::SimpleTimer timer([&] { firingsInFlight += engine.isRateChangeInFlight() ? 1 : 0; }, 1);

  UI::Native::getPlatformSupport().getMainLoop().post([&] { engine.setSampleRate(checked_value<float>(96000.0f)); });
  ASSERT_TRUE(turnUntil([&] { return engine.isRateChangeInFlight(); }));
  ASSERT_TRUE(turnUntil([&] { return firingsInFlight >= 2; })) << "no timer fired while the set was rebuilt";
  ASSERT_TRUE(engine.isRateChangeInFlight());
  engine.setSampleRate(checked_value<float>(48000.0f));
  ASSERT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight(); }));

  EXPECT_EQ(aboutToChange, 1);
  EXPECT_EQ(changed, std::vector<float>{48000.0f});
  EXPECT_EQ(set.GetSampleRate(), 48000.0f);
  EXPECT_EQ(set.GetElement(String("Equalizer"))->GetSampleRate(), 48000.0f);
  EXPECT_EQ(engine.getSampleRate().value_or(0), 48000.0f);
  EXPECT_EQ(set.GetSerialChainController()->getOrderedElements(DSP::kUIThread), order);
  EXPECT_FALSE(engine.getInserts().empty());
  ASSERT_TRUE(turnUntil([&] { return app.getMainWindow()->getTavroMainWindow() != nullptr; }));
}

// An import whose file sets the project's rate keeps the settings made
// before it, though the set is rebuilt on later turns.
TEST(TavroApplication, AnImportThatSetsTheRateKeepsTheSettingsMadeBeforeIt) {
  PrivateFolders folders;
  startup_test::writeWav(folders.media("song.wav"), 48000, 4800);
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  app.waitForTasks();
  TavroApp::TavroProject& project = *app.getProject();
  ASSERT_TRUE(app.getAudioEngine()->adoptNextFileRate);
  DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
  const String bypass("Bypass");
  Controller::BoolParam* before = set.GetElement(String("Maximizer"))->GetBoolController(bypass);
  ASSERT_NE(before, nullptr);
  ASSERT_FALSE(before->get());
  before->setInOneGesture(true);

  UI::Native::getPlatformSupport().getMainLoop().post(
      [&] { project.importAudio({Util::FilePath(String(folders.media("song.wav").string()))}, {}); });
  ASSERT_TRUE(turnUntil([&] { return app.getAudioEngine()->isRateChangeInFlight(); }));
  ASSERT_TRUE(turnUntil([&] { return !app.getAudioEngine()->isRateChangeInFlight(); }));
  ASSERT_EQ(set.GetSampleRate(), 48000.0f);
  Controller::BoolParam* after = set.GetElement(String("Maximizer"))->GetBoolController(bypass);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the set was not rebuilt";
  EXPECT_TRUE(after->get());
}

// With no track open, what the set holds after a change of rate that goes
// on over later turns: the settings made before it when the user sets the
// rate (the same rate again rebuilds nothing), the defaults for a new
// project (also one made while the set is rebuilt), the file's for an
// opened one.
TEST(TavroApplication, ARateChangeWithNoTrackEndsWithTheSettingsThatBelong) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  app.waitForTasks();
  TavroApp::TavroProject& project = *app.getProject();
  ASSERT_EQ(project.getTrackCount(), 0u);
  DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
  const String bypass("Bypass");
  const auto maximizerBypass = [&] { return set.GetElement(String("Maximizer"))->GetBoolController(bypass); };
  ASSERT_NE(maximizerBypass(), nullptr);
  // Runs the step on the main loop and waits until the set stands at the rate.
  const auto reach = [&](float rate, const std::function<void()>& step) {
    Controller::BoolParam* before = maximizerBypass();
    const bool rebuilds = set.GetSampleRate() != rate;
    UI::Native::getPlatformSupport().getMainLoop().post(step);
    if (rebuilds) {
      EXPECT_TRUE(turnUntil([&] { return app.getAudioEngine()->isRateChangeInFlight(); }));
    }
    EXPECT_TRUE(turnUntil([&] { return !app.getAudioEngine()->isRateChangeInFlight() && set.GetSampleRate() == rate; }));
    EXPECT_EQ(maximizerBypass() != before, rebuilds) << "rebuilt";
  };

  maximizerBypass()->setInOneGesture(true);
  for (float rate : {96000.0f, 44100.0f, 44100.0f}) {
    SCOPED_TRACE(rate);
    reach(rate, [&, rate] { project.setSamplingRate(rate); });
    EXPECT_TRUE(maximizerBypass()->get());
  }

  // A new project made while the set is rebuilt for a rate the user set.
  reach(96000.0f, [&] {
    project.setSamplingRate(96000.0f);
    project.newUntitledProject();
  });
  EXPECT_FALSE(maximizerBypass()->get()) << "a new project starts at the defaults";
  maximizerBypass()->setInOneGesture(true);
  reach(48000.0f, [&] { project.newProject(checked_value<float>(48000.0f), Util::FolderPath(String(folders.root().string())),
                                           String("Fresh"), false); });
  EXPECT_FALSE(maximizerBypass()->get()) << "a new project starts at the defaults";
  const Util::FilePath saved = project.getStateFilePath();
  ASSERT_FALSE(saved.IsEmpty());

  maximizerBypass()->setInOneGesture(true);
  ASSERT_TRUE(project.save(saved));
  maximizerBypass()->setInOneGesture(false);
  reach(88200.0f, [&] { project.setSamplingRate(88200.0f); });
  EXPECT_FALSE(maximizerBypass()->get());
  reach(48000.0f, [&] { project.openProject(saved); });
  EXPECT_TRUE(maximizerBypass()->get()) << "an opened project has the file's settings";
}

// A rate change that does not come through the project (the engine's own,
// as a file's rate or a given-up resample makes it) with no current track
// keeps the settings too; one that a new project interrupts ends at the
// defaults, and a second change goes on from the carried settings.
TEST(TavroApplication, AnEngineRateChangeWithNoTrackKeepsTheSettings) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  app.waitForTasks();
  TavroApp::TavroProject& project = *app.getProject();
  AudioEngine::AudioEngine& engine = *app.getAudioEngine();
  ASSERT_EQ(project.getTrackCount(), 0u);
  ASSERT_EQ(engine.getCurrentTrack(), nullptr);
  ASSERT_NE(app.getMainWindow(), nullptr);
  DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
  const auto maximizerBypass = [&] { return set.GetElement(String("Maximizer"))->GetBoolController(String("Bypass")); };
  const auto reach = [&](float rate, const std::function<void()>& step) {
    UI::Native::getPlatformSupport().getMainLoop().post(step);
    EXPECT_TRUE(turnUntil([&] { return engine.isRateChangeInFlight(); }));
    EXPECT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight() && set.GetSampleRate() == rate; }));
  };
  maximizerBypass()->setInOneGesture(true);
  for (float rate : {96000.0f, 44100.0f}) {
    SCOPED_TRACE(rate);
    Controller::BoolParam* before = maximizerBypass();
    reach(rate, [&, rate] { engine.setSampleRate(checked_value<float>(rate)); });
    EXPECT_NE(maximizerBypass(), before) << "rebuilt";
    EXPECT_TRUE(maximizerBypass()->get()) << "the setting made with no track";
  }
  reach(88200.0f, [&] {
    engine.setSampleRate(checked_value<float>(88200.0f));
    project.newUntitledProject();
  });
  EXPECT_FALSE(maximizerBypass()->get()) << "a new project starts at the defaults";
}

// The set stands at its new rate, still at the defaults, for a turn before
// the change ends and gives it the settings kept: a rate the user sets in
// that turn keeps those settings, not the defaults it finds.
TEST(TavroApplication, ARateSetJustAfterTheNewSetStandsKeepsTheSettings) {
  PrivateFolders folders;
  TavroApplication app(programOnly());
  app.handleDidFinishLaunching();
  app.waitForTasks();
  TavroApp::TavroProject& project = *app.getProject();
  AudioEngine::AudioEngine& engine = *app.getAudioEngine();
  ASSERT_EQ(project.getTrackCount(), 0u);
  DSP::AutoDSPSet& set = *app.getDSP()->getDSPSet();
  const auto maximizerBypass = [&] { return set.GetElement(String("Maximizer"))->GetBoolController(String("Bypass")); };
  const float first = set.GetSampleRate();
  for (float second : {first, 88200.0f}) {
    SCOPED_TRACE(second);
    maximizerBypass()->setInOneGesture(true);
    UI::Native::getPlatformSupport().getMainLoop().post([&] { project.setSamplingRate(96000.0f); });
    ASSERT_TRUE(turnUntil([&] { return engine.isRateChangeInFlight() && set.GetSampleRate() == 96000.0f; }));
    project.setSamplingRate(second);
    ASSERT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight() && set.GetSampleRate() == second; }));
    EXPECT_TRUE(maximizerBypass()->get());
    project.setSamplingRate(first);
    ASSERT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight() && set.GetSampleRate() == first; }));
  }

  // A save in that turn writes those settings too.
  project.newProject(checked_value<float>(first), Util::FolderPath(String(folders.root().string())), String("Kept"),
                     false);
  ASSERT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight(); }));
  const Util::FilePath saved = project.getStateFilePath();
  ASSERT_FALSE(saved.IsEmpty());
  maximizerBypass()->setInOneGesture(true);
  UI::Native::getPlatformSupport().getMainLoop().post([&] { project.setSamplingRate(96000.0f); });
  ASSERT_TRUE(turnUntil([&] { return engine.isRateChangeInFlight() && set.GetSampleRate() == 96000.0f; }));
  ASSERT_TRUE(project.save(saved));
  ASSERT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight(); }));
  ASSERT_TRUE(maximizerBypass()->get());
  maximizerBypass()->setInOneGesture(false);
  project.openProject(saved);
  ASSERT_TRUE(turnUntil([&] { return !engine.isRateChangeInFlight() && set.GetSampleRate() == 96000.0f; }));
  EXPECT_TRUE(maximizerBypass()->get()) << "the saved file holds the defaults";
}

#ifdef TAVRO_APP_PROGRAM
// A display number with no X server on it: neither its lock file nor its
// socket (a file, or a name in the abstract space that Xlib tries first).
std::string absentDisplay() {
  std::string sockets;
  {
    std::ifstream in("/proc/net/unix");
    std::stringstream all;
    all << in.rdbuf();
    sockets = all.str();
  }
  for (int n = 317; n < 10000; n += 7) {
    const std::string number = std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists("/tmp/.X" + number + "-lock", ec) ||
        std::filesystem::exists("/tmp/.X11-unix/X" + number, ec))
      continue;
    const std::string name = "/tmp/.X11-unix/X" + number;
    bool listed = false;
    for (size_t at = sockets.find(name); at != std::string::npos; at = sockets.find(name, at + 1)) {
      const size_t after = at + name.size();
      if (after == sockets.size() || sockets[after] == '\n') listed = true;
    }
    if (!listed) return ":" + number;
  }
  return std::string();
}

// The program needs a display: without one (none named, one that cannot be
// reached, or the headless platform asked for) it says so and fails at once.
TEST(TavroApplication, ProgramWithoutADisplaySaysSoAndFails) {
  const char* program = TAVRO_APP_PROGRAM;
  const std::string absent = absentDisplay();
  ASSERT_FALSE(absent.empty()) << "every display number has a server";
  const std::vector<std::vector<std::string>> settings = {
      {},
      {"DISPLAY=" + absent},
      {"TAVRO_PLATFORM=headless"},
  };
  PrivateFolders folders;
  for (const std::vector<std::string>& setting : settings) {
    SCOPED_TRACE(setting.empty() ? std::string("nothing set") : setting[0]);
    std::vector<std::string> environment = TestSupport::EnvironmentWithout([](const std::string& entry) {
      return entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("TAVRO_PLATFORM=", 0) == 0;
    });
    environment.insert(environment.end(), setting.begin(), setting.end());
    TestSupport::ProgramRun run;
    run.output = (folders.root() / "program-output.txt").string();
    run.errorToOutput = true;
    const int status = TestSupport::RunProgram(program, {program}, environment, run);
    ASSERT_GE(status, 0) << std::strerror(run.error);
    EXPECT_FALSE(run.timedOut) << "the program did not end";
    std::ifstream in(run.output);
    std::stringstream output;
    output << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(output.str().find("no display"), std::string::npos) << output.str();
  }
}
#endif

}  // namespace
