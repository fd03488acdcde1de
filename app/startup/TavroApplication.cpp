/*
 * Builds the application's long-lived objects once launching finishes, keeps them going from a
 * timer on the main loop and takes them down again in the destructor. Work that needs a painted
 * window is put off: the paint signals only set flags and the start fills lists, and
 * serviceMainThread later turns these into messages, project offers and the opening of the command
 * line's files. Steps the command line queues run there one by one, between tasks and rate
 * changes. A termination signal, a lost display and a lack of memory share one routine that keeps
 * unsaved work, and the next start finds that work and offers it. The members point at each other
 * through raw pointers and references, so the order of making and of resetting them matters.
 */
#include "app/startup/TavroApplication.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Exception.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/TestableDSP/TestableDSPPlugin.h"
#include "app-frame/Analytics.h"
#include "app-frame/AppLog.h"
#include "app-frame/CommandManager.h"
#include "app-frame/TaskMaster.h"
#include "app-frame/application/TerminationSignals.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioDevicesController.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/mainwindow/ApplicationVersion.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "app/startup/LibraryLogs.h"
#include "app/startup/TavroCommandLine.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/MainThreadDispatcher.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "ui/core/Canvas.h"
#include "ui/core/SimpleTimer.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/panels/plugins/PluginCommands.h"
#include "ui/widgets/product/TavroCreationHooks.h"

namespace TavroApplicationConstants {

const char* const kVersionText = UI::kVersionText;
const int kBuildNumber = static_cast<int>(UI::kBuildNumber);
const char* const kProductName = "Tessaly Tavro 7";
const char* const kApplicationId = UI::kApplicationId;
const char* const kAnalyticsApplicationName = "Tavro 7 Application";
// Empty: the analytics store's "TrackingID" names the property.
const char* const kAnalyticsTrackingId = "";
// The analytics keep a config file of their own under this domain, apart from the application's
// preferences, which only supply the daily-use record and the domain for the command hooks.
const char* const kAnalyticsDomain = "com.tessaly.Tavro7.Analytics";
const char* const kEventFileOpen = "File Open";
const char* const kEventFileSave = "File Save";
const char* const kEventSeconds = "Seconds";
const char* const kEventNumberOfTracks = "Number of Tracks";
const char* const kEventModuleInChain = "Module in Chain";
const char* const kHostWindowName = "Font Sandbox Host Window";

UI::Rect defaultContentRect() { return UI::Rect(300, 1451, 400, 1168); }

}  // namespace TavroApplicationConstants

namespace {

namespace K = TavroApplicationConstants;

// How often the main loop drains the instantiator's dispatcher, pumps the
// engine front and polls the task master.
const unsigned kServiceIntervalMs = 10;

ApplicationIdentity makeIdentity() {
  ApplicationIdentity identity;
  identity.company = "Tessaly";
  identity.applicationName = K::kApplicationId;
  identity.version = String::Number(7000);
  identity.displayName = K::kProductName;
  identity.buildNumber = K::kBuildNumber;
  identity.referenceId = 10000;
  identity.resourceArchiveName = "TavroAppResEmbed";
  identity.canvasNumber = 5;
  identity.resourceFolder = "Tavro/Shared/resources";
  identity.layoutFolder = "UI/Layout";
  return identity;
}

// Filled while the program's statics are initialized. It reads the constants above, which are set
// first because they stand earlier in the same file; moved above them it could read values not set
// yet. For the same reason another file's static initializer has no guarantee of finding it
// filled.
const ApplicationIdentity g_identity = makeIdentity();

// Runs `step` and reports on standard error whatever it throws, so that
// nothing leaves the destructor or a call from the main loop.
template <typename Step>
void reportFailure(const char* what, Step&& step) noexcept {
  // Each handler ends normally, so the caller goes on with its next statement, but what the step
  // did before it threw is not undone. The function is noexcept: an exception raised inside a
  // handler, while the message is being fetched for instance, would end the process.
  try {
    step();
  } catch (const ::Exception::Base& e) {
    std::fprintf(stderr, "Tavro7App: %s failed: %s\n", what, e.Message().CStr());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tavro7App: %s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "Tavro7App: %s failed\n", what);
  }
}

}  // namespace

const ApplicationIdentity& tavroApplicationIdentity() { return g_identity; }

// Leaves m_arguments unset, so that getCommandLineArguments falls back on the arguments the base
// class holds.
TavroApplication::TavroApplication() : Application(tavroApplicationIdentity()) {}

TavroApplication::TavroApplication(std::vector<String> arguments)
    : Application(tavroApplicationIdentity()), m_arguments(std::move(arguments)) {}

// The order follows who points at whom. The timer goes first, so that no turn of serviceMainThread
// meets members half gone. The main window goes before the engine, DSP, instantiator and project
// it was given as raw pointers. The task master is shut down early but destroyed last, because the
// window, engine, instantiator and project were all handed it.
TavroApplication::~TavroApplication() {
  // Each step goes to the log with its time, so that a slow exit shows where.
  AppLog::write("shutdown", "begins");
  // The options as they stand are kept, saved project or not.
  reportFailure("keeping the options", [this] {
    // The DSP saves its parameters before Synchronize, so that what it puts in the preferences is
    // part of this last write.
    if (m_pDSP) m_pDSP->savePersistentParams();
    Util::ConfigFile* preferences = getConfigFile();
    if (!preferences) return;
    preferences->Synchronize();
    // No window can tell it now: the log and the terminal do.
    const String why = preferences->GetWriteError();
    // This return, like the one for absent preferences, leaves only the lambda: the shut-down goes
    // on below.
    if (why.IsEmpty()) return;
    const String file = Util::ConfigFile::FileFor(preferences->GetDomain());
    AppLog::writef("shutdown", "the preferences cannot be saved to %s: %s; the settings changed since they were last saved are lost",
                   file.CStr(), why.CStr());
    std::fprintf(stderr, "Tavro7App: the preferences cannot be saved to \"%s\": %s; the settings changed since they were last saved are lost\n",
                 file.CStr(), why.CStr());
  });
  m_pServiceTimer.reset();
  m_firstPaint.disconnect();
  m_paintSeen.disconnect();
  m_commandLineSteps.clear();
  m_pMainWindow.reset();
  AppLog::write("shutdown", "main window closed");
  // A destructor lets nothing through: a failure of one step is reported and
  // the shut-down goes on.
  reportFailure("stopping the tasks", [this] {
    if (m_pTaskMaster) m_pTaskMaster->shutdown();
  });
  AppLog::write("shutdown", "tasks stopped");
  reportFailure("closing the project", [this] {
    if (m_pProject) m_pProject->closeProject(false);
  });
  AppLog::write("shutdown", "project closed");
  reportFailure("sending the usage events", [this] {
    // Flushed after the project is closed, so that events sent while closing go out too. The
    // explicit call is needed because the manager is a shared pointer also handed to the project
    // and the command hooks: the reset below need not be its last release.
    if (m_pAnalytics) m_pAnalytics->Flush();
  });
  // The project was made with references to the engine, DSP, task master and instantiator, so it
  // goes before them. The engine was made with the DSP's element host and set, so it goes before
  // the DSP; the DSP was given the instantiator's plug-in manager, so it goes before the
  // instantiator.
  m_pProject.reset();
  m_pAudioEngine.reset();
  AppLog::write("shutdown", "engine closed");
  m_pDSP.reset();
  m_pInstantiator.reset();
  m_pHostWindow.reset();
  m_pAnalytics.reset();
  m_pTaskMaster.reset();
  AppLog::write("shutdown", "done");
}

// A list given to the constructor wins even when it is empty; only an object made without one asks
// the base class.
std::vector<String> TavroApplication::getCommandLineArguments() const {
  return m_arguments ? *m_arguments : getArguments();
}

// Makes each object after those it is given: task master, host window, DSP, engine, instantiator,
// analytics, project, main window. The notices are connected next and the timer starts last, so
// its first turn finds everything in place. Reordering the steps would hand a null pointer to a
// constructor or dereference one.
void TavroApplication::onApplicationDidFinishLaunching() {
  // The libraries talk while the audio devices are listed: into the log.
  if (!AppLog::isOpen() && !AppLog::openForRun()) {
    // Read before anything else is called, since later library calls may overwrite errno and the
    // message would then give the wrong reason.
    const int error = errno;
    const std::string logs = AppLog::folder();
    const String text =
        logs.empty() ? String("The program's log cannot be written: neither XDG_STATE_HOME nor HOME names a folder.")
                     : String("The program's log cannot be written in \"%1\": %2. The program goes on without it.")
                           .Arg(String(logs))
                           .Arg(String(std::strerror(error)));
    std::fprintf(stderr, "Tavro7App: %s\n", text.CStr());
    // There is no window to show this in yet: it waits in the list until serviceMainThread shows
    // the start's notices.
    m_startNotices.emplace_back(String("Log Not Written"), text);
  }
  TavroApp::routeLibraryLogs();
  // What exports of a killed run left in the temporary folder goes first.
  TavroApp::TavroProject::removeAbandonedTemporaries();

  m_pTaskMaster = std::make_unique<Tasks::TaskMaster>();

  UI::Canvas* canvas = getCanvas();
  if (UI::CreationHooks* hooks = canvas->getCreationHooks()) UI::installTavroApplicationCreationHooks(*hooks);

  m_pHostWindow.reset(UI::Native::createHostWindow(canvas, K::kHostWindowName, nullptr, getSharedConfigFile()));
  openMainHostWindow(m_pHostWindow.get(), canvas, K::kHostWindowName, K::defaultContentRect(),
                     UI::Native::HostWindowStyle(), 0, false, K::kProductName, true);

  m_pDSP = std::make_unique<TavroApp::TavroDSP>(String("DSP/DSPSet.xml"), DSP::ChannelConfig(1),
                                                TavroApp::TavroDSP::DSPSetFactory(),
                                                TavroApp::TavroDSP::HubFactory(), 44100.0f);
  m_pDSP->setConfigFile(getConfigFile());

  m_pAudioEngine = std::make_unique<AudioEngine::AudioEngine>(
      m_pDSP->getElementHost(), m_pDSP->getDSPSet().get(), m_pTaskMaster.get(), DSP::ChannelConfig(1),
      boost::function<void()>());
  m_pAudioEngine->setPreferences(getConfigFile());
  // Runs with the DSP and the engine made and the preferences set, while the instantiator,
  // analytics, project and main window are still null: code put in this hook can't use those.
  engineReady();

  // Hosted test plug-ins are made by their own kind's factory.
  Vodove::TestableDSPPlugin::installFactory();
  DSP::AutoDSPSet* set = m_pDSP->getDSPSet().get();
  // The two need each other, so they are joined in two steps: the instantiator is built on the
  // DSP's set and element host, and only then does the DSP receive the plug-in manager the
  // instantiator owns or provides.
  m_pInstantiator = std::make_unique<TavroPluginInstantiator>(set, m_pDSP->getElementHost().get(), getConfigFile(),
                                                              m_pTaskMaster.get());
  m_pDSP->setPluginManager(m_pInstantiator->GetPluginManager(), true);

  Command::registerInstantiatePluginCommand(*canvas->getCommandManager(), *m_pInstantiator, set);

  m_pAnalytics = CreateAnalytics(*this, *canvas);

  // The handler is moved into the project, but it holds to the DSP and the plug-in manager by
  // plain pointers, one more reason for the project to go before both at shut-down.
  auto legacy = std::make_unique<TavroApp::LegacyProjectHandler>(m_pDSP.get(), m_pInstantiator->GetPluginManager());
  m_pProject = std::make_unique<TavroApp::TavroProject>(*m_pAudioEngine, *m_pDSP, *m_pTaskMaster, *m_pInstantiator,
                                                        m_pAnalytics, std::move(legacy));

  m_pMainWindow = std::make_unique<UI::MainWindow>(canvas, m_pHostWindow.get(), m_pAudioEngine.get(),
                                                   m_pTaskMaster.get(), m_pDSP.get(), m_pInstantiator.get(),
                                                   getConfigFile(), m_pProject.get());

  // From here on the main window stands: a new rate rebuilds the DSP set a
  // piece a turn, so that the window keeps painting and taking input; the
  // pieces are slices, which share no turn with the panel's rebuild.
  m_pAudioEngine->setRebuildPoster([](const boost::function<void()>& step) {
    UI::Native::getPlatformSupport().getMainLoop().postSliceFor(nullptr, step);
  });

  connectUserNotices();

  // A failure in a handler the loop runs is reported; the loop goes on.
  m_pServiceTimer = std::make_unique<UI::SimpleTimer>(
      [this] { reportFailure("the main loop's work", [this] { serviceMainThread(); }); }, kServiceIntervalMs);
  // Runs with every service made and the timer in place, but before the command line is handled
  // and before an untitled project is made, so the project may still be in State::None here.
  servicesReady();

  // A list of one entry counts as no command line: it goes on to the untitled project below, while
  // two entries or more have something to handle. Without a window server no paint would ever
  // come, so waiting for one would leave the files unopened; they are then handled at once.
  if (getCommandLineArguments().size() >= 2 && m_pHostWindow && UI::Native::hasWindowServer()) {
    // The window paints first; the command line opens its files after.
    m_bCommandLinePending = true;
    // The slot only sets a flag, so that files are not opened in the middle of a paint. The early
    // return also skips the untitled project; serviceMainThread makes it after the command line if
    // still needed.
    m_firstPaint = m_pHostWindow->painted.connect([this] { m_bWindowPainted = true; });
    return;
  }
  if (getCommandLineArguments().size() >= 2) handleCommandLine();
  // Only when the command line left no project at all: one it opened must not be replaced by an
  // empty one.
  if (m_pProject->getState() == TavroApp::TavroProject::State::None) m_pProject->newUntitledProject();
}

void TavroApplication::handleCommandLine() {
  TavroApp::CommandLineServices services;
  services.productName = String(TavroApplicationConstants::kProductName);
  services.project = m_pProject.get();
  services.mainWindow = m_pMainWindow.get();
  services.engine = m_pAudioEngine.get();
  services.analytics = m_pAnalytics.get();
  services.dsp = m_pDSP.get();
  // Steps that have to wait for tasks are queued here in the order given. serviceMainThread takes
  // them from the front, so they run on the main thread after this function has returned.
  services.afterTasks = [this](std::function<void()> step) { m_commandLineSteps.push_back(std::move(step)); };
  TavroApp::HandleCommandLine(getCommandLineArguments(), services);
}

std::shared_ptr<Analytics::AnalyticsManager> TavroApplication::CreateAnalytics(Application& application,
                                                                              UI::Canvas& canvas) {
  Util::ConfigFile analyticsStore{String(K::kAnalyticsDomain)};
  Util::ConfigFile* preferences = application.getConfigFile();
  // Joins the version text and the build number with a dot: a text of 7.0 with build 12 would give
  // 7.0.12.
  const String version = String("%1.%2").Arg(String(K::kVersionText)).Arg(K::kBuildNumber);
  std::shared_ptr<Analytics::AnalyticsManager> manager = Analytics::CreateAnalyticsManager(
      String(K::kAnalyticsApplicationName), version, String(K::kAnalyticsTrackingId), analyticsStore, true);
  // Without preferences there is nowhere to record the day, so no daily-use event is sent; the
  // commands are still connected, with an empty domain.
  if (preferences)
    Analytics::SendDailyUseEvent(*manager, *preferences, String("%1 (Days)").Arg(String(K::kApplicationId)));
  if (Command::CommandManager* commands = canvas.getCommandManager())
    Analytics::ConnectAnalyticsCommands(*commands, manager, preferences ? preferences->GetDomain() : String(),
                                        &application);
  return manager;
}

// The work is kept before stop(), while the project and the preferences are still there and
// nothing has begun to close.
void TavroApplication::onTerminationSignal(int signal) {
  AppLog::writef("shutdown", "%s received: ending without questions", TerminationSignals::name(signal));
  keepWorkForTheNextStart();
  stop();
}

void TavroApplication::onDisplayLost(const std::string& why) {
  AppLog::writef("shutdown", "%s: ending without questions", why.c_str());
  std::fprintf(stderr, "Tavro7App: %s: ending\n", why.c_str());
  // An end already under way may have the project partly closed, so nothing is kept a second time.
  // In the other case the result is also written to standard error, as no window can show it. This
  // path does not call stop() itself.
  if (isEnding()) {
    AppLog::write("shutdown", "the program was ending already: nothing more is kept");
    return;
  }
  const std::string kept = keepWorkForTheNextStart();
  if (!kept.empty()) std::fprintf(stderr, "Tavro7App: %s\n", kept.c_str());
}

// The steps are ordered by need: standard error first, from a static text that takes no allocation
// here, then the log, then the edits, and only then the message box, which needs more and can fail
// without losing work. Each of the middle steps may throw for want of memory, so each is wrapped
// by itself, its strings built inside the wrapper, and stop() is reached whichever of them fails.
void TavroApplication::onOutOfMemory() noexcept {
  static const char* const kText =
      "The program ran out of memory in the middle of a step, so what that step left cannot be trusted. The "
      "unsaved edits are kept for the next start, and the program ends.";
  std::fprintf(stderr, "Tavro7App: Not Enough Memory: %s\n", kText);
  reportFailure("logging the lack of memory", [] { AppLog::writef("shutdown", "Not Enough Memory: %s", kText); });
  reportFailure("keeping the edits", [this] { keepWorkForTheNextStart(); });
  reportFailure("telling that memory ran out", [this] { showUserMessage(String("Not Enough Memory"), String(kText)); });
  stop();
}

// Returns the last line told, or an empty string when there was nothing to keep, as with a saved
// project without changes. An untitled project is tried first and keeps its own folder; only if
// that answers false, and the project is saved but modified, are the edits put in a separate copy.
std::string TavroApplication::keepWorkForTheNextStart() {
  std::string told;
  const auto tell = [&told](const std::string& text) {
    AppLog::write("shutdown", text.c_str());
    told = text;
  };
  if (m_pProject) {
    const std::string project = m_pProject->getStateFilePath().GetPathString().StdString();
    if (m_pProject->keepUntitledForRecovery())
      tell("untitled project " + m_pProject->getProjectFolder().GetPathString().StdString() +
           " kept for the next start");
    else if (m_pProject->getState() == TavroApp::TavroProject::State::SavedModified) {
      const Util::FilePath kept = m_pProject->keepEditsForRecovery();
      // An empty path means no copy was made. The text then says so, and the caller gets it as its
      // result just as it would a success.
      if (kept.IsEmpty())
        tell("unsaved changes to " + project + " are not saved");
      else
        tell("unsaved changes to " + project + " kept in " + kept.GetPathString().StdString() + " for the next start");
    }
  }
  // Written whatever the project's state, even with no project. A failure here is reported but
  // doesn't change the returned text, which speaks of the project only.
  reportFailure("writing the preferences", [this] {
    if (Util::ConfigFile* preferences = getConfigFile()) preferences->Synchronize();
  });
  return told;
}

// Called on each service turn, so it has to be cheap when nothing changed and must not write at
// every tick while a control is dragged. After a write at 5.0 s, a change at 5.3 s waits and goes
// out with the first turn from 6.0 s on, together with any made in between.
void TavroApplication::writeChangedPreferences() {
  Util::ConfigFile* preferences = getConfigFile();
  if (!preferences || !preferences->HasPendingChanges()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_lastPreferencesWrite < std::chrono::seconds(1)) return;
  // Set before the write, so that a failing one also waits a second before the next attempt. The
  // clock is the steady one: setting the system time neither blocks the writes nor hurries them.
  m_lastPreferencesWrite = now;
  preferences->Synchronize();
  const String why = preferences->GetWriteError();
  if (why.IsEmpty()) {
    m_bPreferencesFailureTold = false;
    return;
  }
  // One message for a run of failures, or a full disk would bring a new box every second. A write
  // that succeeds clears the flag, so a later failure is told again. The flag is set before the
  // message is shown, in case the box lets the timer run and this function is entered again.
  if (m_bPreferencesFailureTold) return;
  m_bPreferencesFailureTold = true;
  const String file = Util::ConfigFile::FileFor(preferences->GetDomain());
  showUserMessage(String("Preferences Not Saved"),
                  String("The preferences cannot be saved to \"%1\": %2. The program goes on; settings changed "
                         "now are lost when it ends unless the folder can be written again.")
                      .Arg(file)
                      .Arg(why));
}

// One turn of the main thread's work, run by the timer and by waitForTasks. Finished work is taken
// in first (dispatcher, engine, tasks), so that the decisions further down see the present state.
// Notices come before the command line's files, and the queued steps come last.
void TavroApplication::serviceMainThread() {
  if (m_pInstantiator) m_pInstantiator->GetMainThreadDispatcher()->Drain();
  if (m_pAudioEngine) m_pAudioEngine->update();
  if (m_pTaskMaster) m_pTaskMaster->poll();
  writeChangedPreferences();
  // Told once the window stands and the start's own messages have gone.
  if (m_pProject && (m_bPaintSeen || !UI::Native::hasWindowServer()) && !m_bStartNoticesDue &&
      m_startNotices.empty() && m_interruptedProjects.empty() && m_keptEdits.empty()) {
    // Asked for only when nothing of the start is waiting, because taking the notice presumably
    // ends it and it should not mix with the start's messages. If kept edits are still listed, the
    // lists empty further down in this turn and the notice is shown in a later one.
    const String notice = m_pProject->takeUntitledLocationNotice();
    if (!notice.IsEmpty()) {
      std::fprintf(stderr, "Tavro7App: %s\n", notice.CStr());
      showUserMessage(String("Folder Not Writable"), notice);
    }
  }
  const bool startWaiting = !m_startNotices.empty() || !m_interruptedProjects.empty() || !m_keptEdits.empty();
  if (m_bStartNoticesDue || (startWaiting && !UI::Native::hasWindowServer())) {
    // Cleared, and the list swapped out below, before anything is shown: should a message box let
    // the timer run, the nested turn finds no flag and no notices and does not show them twice.
    // Without a window server no paint sets the flag, so a waiting list alone is enough.
    m_bStartNoticesDue = false;
    m_startPaint.disconnect();
    std::vector<std::pair<String, String>> notices;
    notices.swap(m_startNotices);
    for (const auto& notice : notices) showUserMessage(notice.first, notice.second);
    offerInterruptedProjects();
  }
  if (m_bCommandLinePending && m_bWindowPainted) {
    // Cleared before the files are opened, so that a turn nested inside handleCommandLine cannot
    // start it again.
    m_bCommandLinePending = false;
    m_firstPaint.disconnect();
    handleCommandLine();
    if (m_pProject && m_pProject->getState() == TavroApp::TavroProject::State::None)
      m_pProject->newUntitledProject();
  }
  // A step may start tasks (or a rate change) of its own: the next one waits
  // for them.
  while (!m_commandLineSteps.empty() && !hasForegroundTasks() &&
         !(m_pAudioEngine && m_pAudioEngine->isRateChangeInFlight())) {
    // Taken off the queue before it runs: the step may queue others, and one that throws must not
    // come back at the next turn.
    std::function<void()> step = std::move(m_commandLineSteps.front());
    m_commandLineSteps.pop_front();
    reportFailure("the command line", step);
    // Polled so that the loop's test sees tasks in their present state. If the first of two steps
    // starts an import, the test finds that task and the second step waits for a later turn.
    if (m_pTaskMaster) m_pTaskMaster->poll();
  }
}

// Plug-in scans don't count, so that a scan in the background doesn't hold up the command line:
// two scans alone answer false, two scans and an import answer true. Without a plug-in manager no
// task can be told to be a scan, and each counts.
bool TavroApplication::hasForegroundTasks() const {
  if (!m_pTaskMaster) return false;
  const Vodove::PluginManager* plugins = m_pInstantiator ? m_pInstantiator->GetPluginManager() : nullptr;
  for (const std::shared_ptr<Tasks::Task>& task : m_pTaskMaster->getTasks())
    if (!plugins || !plugins->isScanTask(task.get())) return true;
  return false;
}

// Blocks the caller while doing the timer's work itself. A command line still waiting for the
// first paint is not waited for, since serviceMainThread would leave it pending at every pass and
// the loop might never end. The turns are not wrapped in reportFailure here, so what they throw
// reaches the caller.
void TavroApplication::waitForTasks() {
  if (!m_pTaskMaster) return;
  // A rate change in flight ends first; so does one that a step begins.
  auto completeRateChange = [this] {
    if (m_pAudioEngine) m_pAudioEngine->completeRateChange();
  };
  completeRateChange();
  serviceMainThread();
  while (hasForegroundTasks() || !m_commandLineSteps.empty() || (m_bCommandLinePending && m_bWindowPainted) ||
         (m_pAudioEngine && m_pAudioEngine->isRateChangeInFlight())) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    completeRateChange();
    serviceMainThread();
  }
  completeRateChange();
}

// The log gets the text first, with line breaks turned into spaces so that one message stays one
// entry. Without a canvas or a command manager the log entry is all that happens.
void TavroApplication::showUserMessage(const String& title, const String& text) {
  std::string line = text.StdString();
  std::replace(line.begin(), line.end(), '\n', ' ');
  AppLog::writef("message", "%s: %s", title.CStr(), line.c_str());
  UI::Canvas* canvas = getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (!commands) return;
  UI::UserMessage message(0, 0, 2);
  message.title = title;
  message.text = text;
  commands->dispatchInvocation(UI::UserMessageCommand(nullptr, message));
}

String TavroApplication::silentPlaybackText(const std::vector<String>& soundDevices) {
  String text("No audio output device is in use: playback goes to the null device and cannot be heard.");
  if (soundDevices.empty()) return text + String(" No sound card was found.");
  String names;
  // The comma goes only between names: devices A and B give "A, B", a single device A gives "A".
  for (const String& name : soundDevices) names = names.IsEmpty() ? name : names + String(", ") + name;
  return text + String(" Output devices found: %1. Choose one under Edit > Audio Devices.").Arg(names);
}

// Two questions choose among four texts: whether part of the file could still be used, and whether
// a copy was kept. An empty keptAs promises the user that nothing is saved over the file, so these
// texts have to change together with what ConfigFile does in that case.
String TavroApplication::damagedPreferencesText(const Util::ConfigFile::DamagedFile& damaged) {
  if (damaged.partly) {
    const String text = String("Some entries of the preferences file \"%1\" are damaged (not of the kind they should "
                               "be), so those settings start from their defaults; the others are kept.")
                            .Arg(damaged.file);
    if (damaged.keptAs.IsEmpty())
      return text + String(" No copy of the file could be made; it is left as it is and nothing is saved over it.");
    return text + String(" The file as it was is kept as \"%1\".").Arg(damaged.keptAs);
  }
  const String text = String("The preferences file \"%1\" could not be read, so the default settings are used.")
                          .Arg(damaged.file);
  if (damaged.keptAs.IsEmpty())
    return text + String(" The file could not be set aside; it is left as it is and nothing is saved over it.");
  return text + String(" The damaged file is kept as \"%1\".").Arg(damaged.keptAs);
}

// Both lists are swapped into locals, so each item is looked at once per run at most. An early
// return forgets the remaining items in memory only; their folders and copies stay on disk for a
// later start to find.
void TavroApplication::offerInterruptedProjects() {
  std::vector<Util::FolderPath> folders;
  folders.swap(m_interruptedProjects);
  std::vector<TavroApp::KeptEdits> edits;
  edits.swap(m_keptEdits);
  // Only into a fresh untitled project: files the command line opened stay,
  // and what is not offered now is offered at a later start.
  auto fresh = [this] {
    // Tested again before each item, because opening one fills the project: with three folders,
    // once the first is opened and has tracks, the other two are left alone. A project in
    // State::None is not fresh either.
    return m_pProject && m_pProject->getState() == TavroApp::TavroProject::State::Untitled &&
           m_pProject->getTrackCount() == 0;
  };
  for (const Util::FolderPath& folder : folders) {
    if (!fresh()) return;
    const size_t files = TavroApp::TavroProject::getImportedAudioFiles(folder).size();
    bool open = false;
    // A folder without audio files brings no question: open stays false and the folder goes
    // straight to being discarded.
    if (files > 0) {
      UI::Canvas* canvas = getCanvas();
      Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
      UI::UserMessage message(2, 3, 2);
      message.title = String("Interrupted Project");
      // A killed program leaves no settings: the user hears so before the
      // audio opens with the defaults.
      const bool settings = TavroApp::TavroProject::hasKeptSettings(folder);
      message.text = String("An untitled project with %1 audio file%2 was still open when the program last ended. ")
                         .Arg(static_cast<unsigned>(files))
                         .Arg(String(files == 1 ? "" : "s")) +
                     String(settings ? ""
                                     : "Its settings (the modules, their values and the tracks' views) could not "
                                       "be kept, so its audio opens with the default settings. ") +
                     String("Open it again? No discards it and its folder.");
      AppLog::writef("message", "%s: %s", message.title.CStr(), message.text.CStr());
      open = commands && commands->dispatchInvocation(UI::UserMessageCommand(nullptr, message));
      AppLog::writef("project", "interrupted untitled project %s: %s", folder.GetPathString().CStr(),
                     open ? "the user opens it again" : "the user discards it");
    }
    if (open && m_pProject->recoverUntitledProject(folder)) continue;
    if (TavroApp::TavroProject::discardInterruptedUntitledProject(folder)) {
      AppLog::writef("project", "interrupted untitled project %s discarded", folder.GetPathString().CStr());
      continue;
    }
    AppLog::writef("project", "interrupted untitled project %s kept: another program holds it or it did not go",
                   folder.GetPathString().CStr());
  }
  for (const TavroApp::KeptEdits& kept : edits) {
    if (!fresh()) return;
    UI::Canvas* canvas = getCanvas();
    Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
    // Edits older than a later save answer No by default: Return keeps the
    // newer save.
    UI::UserMessage message(2, kept.savedSince ? 4 : 3, 2);
    message.title = String("Interrupted Project");
    message.text = String("The project \"") + kept.project.GetPathString() +
                   "\" had unsaved changes when the program last ended; they were kept in \"" +
                   kept.copy.GetPathString() + "\". ";
    // A save made since (where they were not offered) is the newer state.
    if (kept.savedSince)
      message.text = message.text +
                     "The project was saved again after that, so these changes are older than the saved project. "
                     "Open the project with the older changes in place of its last save? No discards them; the "
                     "project stays as it was last saved.";
    else
      message.text =
          message.text + "Open the project with them? No discards them; the project stays as it was last saved.";
    AppLog::writef("message", "%s: %s", message.title.CStr(), message.text.CStr());
    const bool open = commands && commands->dispatchInvocation(UI::UserMessageCommand(nullptr, message));
    AppLog::writef("project", "unsaved changes to %s: %s", kept.project.GetPathString().CStr(),
                   open ? "the user opens them" : "the user discards them");
    if (open && m_pProject->recoverKeptEdits(kept)) continue;
    // A copy that does not read stays beside the project; it is not offered again.
    if (open) AppLog::writef("project", "the kept changes in %s do not read", kept.copy.GetPathString().CStr());
    // A successful recovery has already gone on to the next item, so open is true here only when
    // the user said yes and the copy did not read. That tells the call apart from a plain No.
    TavroApp::TavroProject::discardKeptEdits(kept, open);
  }
}

// Runs after the main window is made and before the timer. What went wrong earlier is mostly
// collected into lists rather than shown, because the window has not painted yet.
void TavroApplication::connectUserNotices() {
  // Preferences read before the log was open: told now, shown once the
  // window is up.
  for (const Util::ConfigFile::DamagedFile& damaged : Util::ConfigFile::TakeDamagedFiles()) {
    AppLog::writef("preferences", "damaged file %s, kept as %s; %s", damaged.file.CStr(),
                   damaged.keptAs.IsEmpty() ? "(not moved)" : damaged.keptAs.CStr(),
                   damaged.partly ? "the damaged entries are left out, the others kept" : "starting from the defaults");
    m_startNotices.emplace_back(String("Preferences Reset"), damagedPreferencesText(damaged));
  }
  // The audio library was not started: playback goes to the null device.
  const String audio = m_pAudioEngine ? m_pAudioEngine->getPlatformAudioError() : String();
  if (!audio.IsEmpty()) {
    AppLog::writef("audio", "the audio library was not started: %s; playing into the null device", audio.CStr());
    m_startNotices.emplace_back(String("Audio Devices"),
                                String("No audio device can be used: ") + audio +
                                    String(". Playback goes to the null device and cannot be heard."));
  }
  // Edits a termination signal could not keep anywhere: told once the
  // window is up.
  for (const TavroApp::TavroProject::LostEdits& lost : TavroApp::TavroProject::takeLostEdits())
    m_startNotices.emplace_back(String("Unsaved Changes Lost"), TavroApp::TavroProject::describeLostEdits(lost));
  // Untitled projects a killed program left: offered once the window is up.
  m_interruptedProjects = TavroApp::TavroProject::findInterruptedUntitledProjects();
  m_keptEdits = TavroApp::TavroProject::findKeptEdits();
  // Two separate flags hang on the same signal. This one says that the window has painted at all
  // and lets the untitled folder's notice through; the next is connected only if something is
  // waiting, and sets off the start's notices and offers.
  if (m_pHostWindow) m_paintSeen = m_pHostWindow->painted.connect([this] { m_bPaintSeen = true; });
  if ((!m_startNotices.empty() || !m_interruptedProjects.empty() || !m_keptEdits.empty()) && m_pHostWindow)
    m_startPaint = m_pHostWindow->painted.connect([this] { m_bStartNoticesDue = true; });
  m_pAudioEngine->playingSilently.connect(this, [this](const std::vector<String>& soundDevices) {
    AppLog::write("audio", "playing into the null device");
    showUserMessage(String("Audio Output"), silentPlaybackText(soundDevices));
  });
  // A device that failed while the engine was made had nobody to tell yet:
  // the main window listens from now on.
  String failure = m_pAudioEngine->getDeviceError();
  if (failure.IsEmpty())
    if (AudioEngine::AudioDevicesController* devices = m_pAudioEngine->getDevicesController())
      failure = devices->getLastOpenError();
  if (!failure.IsEmpty()) m_pAudioEngine->deviceOpenFailed(failure);
}
