#pragma once

// The standalone application: its identity, the services it builds when
// launching has finished and tears down when it ends, and its command line.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "app-frame/application/Application.h"

class TavroPluginInstantiator;

namespace Analytics {
class AnalyticsManager;
}
namespace AudioEngine {
class AudioEngine;
}
namespace Tasks {
class TaskMaster;
}
namespace TavroApp {
class TavroDSP;
class TavroProject;
struct KeptEdits;
}  // namespace TavroApp
namespace UI {
class Canvas;
class MainWindow;
class SimpleTimer;
namespace Native {
class HostWindow;
}
}  // namespace UI

namespace TavroApplicationConstants {
// Text of the product's version, as analytics and the state file give it.
extern const char* const kVersionText;  // "7.0"
extern const int kBuildNumber;          // 1299
extern const char* const kProductName;  // "Tessaly Tavro 7"
extern const char* const kApplicationId;  // "Tavro7App"
extern const char* const kAnalyticsApplicationName;  // "Tavro 7 Application"
extern const char* const kAnalyticsTrackingId;
extern const char* const kAnalyticsDomain;  // "com.tessaly.Tavro7.Analytics"
// Usage events the project posts.
extern const char* const kEventFileOpen;        // "File Open"
extern const char* const kEventFileSave;        // "File Save"
extern const char* const kEventSeconds;         // "Seconds"
extern const char* const kEventNumberOfTracks;  // "Number of Tracks"
extern const char* const kEventModuleInChain;   // "Module in Chain"
// The name of the main window's host window and its default content rectangle.
extern const char* const kHostWindowName;  // "Font Sandbox Host Window"
UI::Rect defaultContentRect();             // left 300, right 1451, top 400, bottom 1168
}  // namespace TavroApplicationConstants

// The product's identity record (company "Tessaly", id "Tavro7App", version
// "7000", build 1299 and so on), built once when the program loads.
const ApplicationIdentity& tavroApplicationIdentity();

class TavroApplication : public Application {
 public:
  TavroApplication();
  // With the argument list the command line reads in place of the process's
  // own (program path first); for embedding and in-process runs.
  explicit TavroApplication(std::vector<String> arguments);
  ~TavroApplication() override;

  TavroApplication(const TavroApplication&) = delete;
  TavroApplication& operator=(const TavroApplication&) = delete;

  // Builds the services in order, reads the command line and makes sure a
  // project exists. Once, on the main thread. With a window server the
  // command line is read from the main loop once the main window has
  // painted.
  void onApplicationDidFinishLaunching() override;
  // SIGTERM, SIGINT, SIGHUP or SIGQUIT: logged; the preferences are
  // written, an untitled project with tracks is left for the next start to
  // offer, a saved one's unsaved edits are kept for it, and the program ends
  // through its normal shut-down without a question.
  void onTerminationSignal(int signal) override;
  // The display is gone: logged and printed, and the work kept as at a
  // termination signal (unless the program was ending already); what was
  // kept is printed too. The process ends once this returns.
  void onDisplayLost(const std::string& why) override;
  // Memory ran out in a step of the main loop that could not answer it
  // itself: said on the terminal and in the log, the edits are kept as for
  // SIGTERM, the user is told, and the program ends.
  void onOutOfMemory() noexcept override;

  // The shared analytics manager with the "Enable Analytics" and "Post
  // Event" commands connected, tracked by the application.
  static std::shared_ptr<Analytics::AnalyticsManager> CreateAnalytics(Application& application, UI::Canvas& canvas);

  // The command line's arguments: those given to the constructor, else the
  // process's.
  std::vector<String> getCommandLineArguments() const;

  UI::MainWindow* getMainWindow() const { return m_pMainWindow.get(); }
  Tasks::TaskMaster* getTaskMaster() const { return m_pTaskMaster.get(); }
  TavroApp::TavroProject* getProject() const { return m_pProject.get(); }
  const std::shared_ptr<Analytics::AnalyticsManager>& getAnalytics() const { return m_pAnalytics; }
  UI::Native::HostWindow* getHostWindow() const { return m_pHostWindow.get(); }
  TavroApp::TavroDSP* getDSP() const { return m_pDSP.get(); }
  AudioEngine::AudioEngine* getAudioEngine() const { return m_pAudioEngine.get(); }
  TavroPluginInstantiator* getPluginInstantiator() const { return m_pInstantiator.get(); }

  // Emitted during the launch once the audio engine front is made, before
  // the main window listens to it.
  Signal<> engineReady;
  // Emitted during the launch once every service exists, before the command
  // line is read.
  Signal<> servicesReady;

  // One turn of the main loop's own work: drains the plug-in instantiator's
  // main-thread dispatcher, polls the task master and runs the command
  // line's next steps once nothing but a plug-in scan runs.
  void serviceMainThread();
  // Polls the task master until no task is left but the plug-in scans,
  // which run behind the program, and the command line's steps have run.
  void waitForTasks();
  // Whether the task master holds a task other than a plug-in scan.
  bool hasForegroundTasks() const;

  // The text that tells the user that playback goes to the null device,
  // naming the sound devices that could play instead.
  static String silentPlaybackText(const std::vector<String>& soundDevices);

 private:
  // Acts on the command line; called by the launch when there are arguments
  // beyond the program path.
  void handleCommandLine();
  // At an end without questions: an untitled project with tracks is left
  // for the next start, a saved project's unsaved edits are kept for it,
  // and the preferences are written. What was kept (or not), as logged;
  // empty when there was nothing to keep.
  std::string keepWorkForTheNextStart();
  // Tells the user, through the main window's message box, what the engine
  // front reports while nothing else does: playback into the null device,
  // and a device that failed to open before the main window listened.
  void connectUserNotices();
  // Shows the message and logs it, on one line.
  void showUserMessage(const String& title, const String& text);
  // Writes changed preferences at most once a second, and tells once when
  // they cannot be written.
  void writeChangedPreferences();
  static String damagedPreferencesText(const Util::ConfigFile::DamagedFile& damaged);
  // Asks, for each untitled project a killed program left, whether to open
  // it again or discard it.
  void offerInterruptedProjects();

  std::optional<std::vector<String>> m_arguments;
  std::unique_ptr<UI::MainWindow> m_pMainWindow;
  std::unique_ptr<Tasks::TaskMaster> m_pTaskMaster;
  std::unique_ptr<TavroApp::TavroProject> m_pProject;
  std::shared_ptr<Analytics::AnalyticsManager> m_pAnalytics;
  std::unique_ptr<UI::Native::HostWindow> m_pHostWindow;
  std::unique_ptr<TavroApp::TavroDSP> m_pDSP;
  std::unique_ptr<AudioEngine::AudioEngine> m_pAudioEngine;
  std::unique_ptr<TavroPluginInstantiator> m_pInstantiator;
  // Runs serviceMainThread from the main loop.
  std::unique_ptr<UI::SimpleTimer> m_pServiceTimer;
  // What the command line does once the files it opened are open, in order;
  // serviceMainThread runs each when no foreground task is left.
  std::deque<std::function<void()>> m_commandLineSteps;
  // With a window server the command line waits for the main window's
  // first paint.
  bool m_bCommandLinePending = false;
  bool m_bWindowPainted = false;
  ScopedConnection m_firstPaint;
  // Messages for the user that wait for the window's first paint.
  // Title and text of each.
  std::vector<std::pair<String, String>> m_startNotices;
  ScopedConnection m_startPaint;
  bool m_bStartNoticesDue = false;
  ScopedConnection m_paintSeen;
  bool m_bPaintSeen = false;
  std::vector<Util::FolderPath> m_interruptedProjects;
  // Unsaved edits of saved projects kept when a signal ended a run.
  std::vector<TavroApp::KeptEdits> m_keptEdits;
  std::chrono::steady_clock::time_point m_lastPreferencesWrite{};
  bool m_bPreferencesFailureTold = false;
};
