#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/CanvasUICodeToken.h"

class CrashReporter;
class TerminationSignals;

namespace Util {
class ConfigFile;
}

namespace UI {
class Canvas;
class ApplicationMainWindow;
namespace Native {
class HostWindow;
struct HostWindowStyle;
}  // namespace Native
}  // namespace UI

// The product's identity record, copied into the application.
struct ApplicationIdentity {
  String company;
  String applicationName;
  String version;
  String displayName;
  checked_value<int> buildNumber;
  checked_value<int> referenceId;
  String resourceArchiveName;
  checked_value<int> canvasNumber;
  String resourceFolder;
  String layoutFolder;
};

// The application's UI code token: it takes no lock.
class ApplicationUICodeToken : public UI::CanvasUICodeToken {
 public:
  Atomic::CriticalSection* getLock() override { return nullptr; }
  void acquire() override {}
  void release() override {}
};

// One item of the application menu; an empty title is a separator.
struct ApplicationMenuItem {
  String title;
  String action;
  String keyEquivalent;
  bool hasSubmenu = false;
};

// The application's delegate: it keeps the main window and answers the
// quit command and the platform's termination request.
class ApplicationDelegate {
 public:
  // The window also takes the files to open, those that came early first.
  void setApplicationMainWindow(UI::ApplicationMainWindow* window);
  UI::ApplicationMainWindow* getApplicationMainWindow() const { return m_pMainWindow; }
  // The quit item's action: asks the application and stops it unless refused.
  void tsQuit();
  // Always refuses (0) the platform's own termination; the loop ends through
  // Application::stop instead.
  int applicationShouldTerminate();

 private:
  UI::ApplicationMainWindow* m_pMainWindow = nullptr;
};

// The process object of the standalone application: the platform start-up,
// the process arguments, the identity, preferences, UI code token, canvas and
// crash reporter, and quitting. Main thread only.
class Application : public Object {
 public:
  // Emitted by requestQuit; a handler may set quitCancelled to refuse.
  Signal<> quitRequested;
  bool quitCancelled = false;

  static Application* instance;

  explicit Application(ApplicationIdentity identity);
  // Without identity and launch services; the preferences store is made at
  // once, on the given domain or on makePreferenceDomain.
  Application(const String& company, const String& applicationName, const String& preferenceDomain = String());
  ~Application() override;

  virtual void onApplicationDidFinishLaunching() {}

  Util::ConfigFile* getConfigFile() const { return m_preferences.get(); }
  // The same store, for holders that keep it (host windows).
  const std::shared_ptr<Util::ConfigFile>& getSharedConfigFile() const { return m_preferences; }
  // Ignored after launch.
  void setConfigFile(const std::shared_ptr<Util::ConfigFile>& preferences);
  std::vector<String> getArguments() const { return m_arguments; }
  UI::Canvas* getCanvas() const { return m_pCanvas.get(); }
  CrashReporter* getCrashReporter() const { return m_pCrashReporter.get(); }
  const std::shared_ptr<ApplicationUICodeToken>& getUICodeToken() const { return m_uiCodeToken; }
  void disableCrashReporting(bool disable) { m_bCrashReportingEnabled = !disable; }
  void setMainNativeWindow(const void* window) { m_pMainNativeWindow = window; }
  const void* getMainNativeWindow() const { return m_pMainNativeWindow; }
  const ApplicationIdentity& getIdentity() const { return m_identity; }
  bool isLaunched() const { return m_bLaunched; }
  std::thread::id getMainThread() const { return m_mainThread; }
  ApplicationDelegate* getDelegate() const { return m_pDelegate.get(); }
  const String& getTitle() const { return m_strTitle; }
  const std::vector<ApplicationMenuItem>& getApplicationMenu() const { return m_applicationMenu; }

  // Runs the event loop until stop; always 0. From then on SIGTERM, SIGINT,
  // SIGHUP and SIGQUIT reach onTerminationSignal on the main thread, and a
  // lost connection to the display reaches onDisplayLost.
  int run();
  // A termination signal, on the main thread: ends the loop. Overridden to
  // keep the user's work on the way out; nothing may be asked here.
  virtual void onTerminationSignal(int signal);
  // The connection to the display is gone (`why` in words), on the main
  // thread; the process ends once this returns, without the destructors
  // (see UI::Native::setDisplayLostHandler). Logs and prints it; overridden
  // to keep the user's work as at a termination signal. Nothing may be
  // asked or drawn here. Also called while the program ends (isEnding).
  virtual void onDisplayLost(const std::string& why);
  // A handler run from the event loop ran out of memory and the loop has
  // left it; what it left half done is unknown. Ends the loop; called on
  // the main thread and lets nothing through.
  virtual void onOutOfMemory() noexcept;
  // Ends the loop; from then on the program is ending.
  void stop();
  // Whether the loop was told to stop or has ended.
  bool isEnding() const { return m_bEnding; }
  // True unless a quit-requested handler refused.
  bool requestQuit();
  // The launch handling; runs once, when the platform's loop first turns.
  void handleDidFinishLaunching();

  // "com.<company>.<application>" in lower case.
  static String makePreferenceDomain(const String& company, const String& applicationName);
  // Prepares the platform for code hosted by a program that is not this
  // application.
  static void loadPlatformInHost();
  // Drops the first "-NSDocumentRevisionsDebugMode" and the argument after it.
  static void removeDebugArguments(std::vector<String>& arguments);

  // Opens the host window with its saved geometry (only its position with
  // positionOnly), makes it the main native window, shows it unless hidden
  // and gives its frame to the canvas. An empty title is the window name.
  void openMainHostWindow(UI::Native::HostWindow* hostWindow, UI::Canvas* canvas, const String& windowName,
                          const UI::Rect& contentRect, const UI::Native::HostWindowStyle& style, int level, bool hidden,
                          const String& title = String(), bool positionOnly = false);

 private:
  void startPlatform();
  void finishConstruction();
  // On the thread that met the loss of the display: onDisplayLost on the
  // main thread, waited for up to kDisplayLossAnswer.
  void displayLost(const std::string& why);
  static constexpr std::chrono::seconds kDisplayLossAnswer{10};

  ApplicationIdentity m_identity;
  bool m_bServicesOnLaunch;
  bool m_bCrashReportingEnabled;
  std::unique_ptr<CrashReporter> m_pCrashReporter;
  std::unique_ptr<UI::Canvas> m_pCanvas;
  std::thread::id m_mainThread;
  std::shared_ptr<Util::ConfigFile> m_preferences;
  bool m_bLaunched;
  std::vector<String> m_arguments;
  std::shared_ptr<bool> m_launchObserver;
  const void* m_pMainNativeWindow;
  std::shared_ptr<ApplicationUICodeToken> m_uiCodeToken;
  std::unique_ptr<ApplicationDelegate> m_pDelegate;
  String m_strTitle;
  std::vector<ApplicationMenuItem> m_applicationMenu;
  ScopedConnection m_mainWindowClosing;
  std::unique_ptr<TerminationSignals> m_pTerminationSignals;
  bool m_bDisplayLossHandled = false;
  std::atomic<bool> m_bEnding{false};
};
