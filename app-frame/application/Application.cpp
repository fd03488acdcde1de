#include "app-frame/application/Application.h"

#include <libxml/parser.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PreferencesLookup.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/AppLog.h"
#include "app-frame/CrashReporter.h"
#include "app-frame/application/TerminationSignals.h"
#include "app-frame/application/ApplicationMainWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/AppDelegate.h"
#include "ui/cocoa/PlatformSupport.h"

Application* Application::instance = nullptr;

namespace {

Util::ConfigFile* applicationPreferences() {
  return Application::instance ? Application::instance->getConfigFile() : nullptr;
}


const char kDebugModeArgument[] = "-NSDocumentRevisionsDebugMode";

// The process arguments as the kernel keeps them, the program first.
std::vector<String> processArguments() {
  std::vector<String> arguments;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace

void ApplicationDelegate::setApplicationMainWindow(UI::ApplicationMainWindow* window) {
  m_pMainWindow = window;
  if (window)
    UI::Native::getAppDelegate().setFilesHandler(
        [window](const std::vector<String>& paths) { window->filesOpened(paths); });
  else
    UI::Native::getAppDelegate().setFilesHandler(nullptr);
}

void ApplicationDelegate::tsQuit() {
  Application* app = Application::instance;
  if (app && app->requestQuit()) app->stop();
}

int ApplicationDelegate::applicationShouldTerminate() {
  tsQuit();
  return 0;
}

Application::Application(ApplicationIdentity identity)
    : Object(String("Application")),
      m_identity(std::move(identity)),
      m_bServicesOnLaunch(true),
      m_bCrashReportingEnabled(true),
      m_bLaunched(false),
      m_pMainNativeWindow(nullptr) {
  startPlatform();
  finishConstruction();
  instance = this;
  Util::SetPreferencesLookup(&applicationPreferences);
  UI::Canvas::setProcessUICodeToken(m_uiCodeToken);
}

Application::Application(const String& company, const String& applicationName, const String& preferenceDomain)
    : Object(String("Application")),
      m_bServicesOnLaunch(false),
      m_bCrashReportingEnabled(false),
      m_bLaunched(false),
      m_pMainNativeWindow(nullptr) {
  startPlatform();
  finishConstruction();
  const String domain =
      preferenceDomain.IsEmpty() ? makePreferenceDomain(company, applicationName) : preferenceDomain;
  m_preferences = std::make_shared<Util::ConfigFile>(domain);
  instance = this;
  Util::SetPreferencesLookup(&applicationPreferences);
  UI::Canvas::setProcessUICodeToken(m_uiCodeToken);
}

void Application::finishConstruction() {
  m_mainThread = std::this_thread::get_id();
  m_uiCodeToken = std::make_shared<ApplicationUICodeToken>();
  xmlInitParser();
}

Application::~Application() {
  // A loss of the display from here on only ends the process.
  if (m_bDisplayLossHandled) UI::Native::setDisplayLostHandler(nullptr);
  m_pTerminationSignals.reset();
  m_mainWindowClosing.disconnect();
  m_launchObserver.reset();
  m_pCanvas.reset();
  m_preferences.reset();
  // No xmlCleanupParser here: the task threads outlive the application, and
  // once the library's thread key is gone, the per-thread state of each
  // thread that parsed (an export reads its chain's description) is never
  // freed. The process's end takes the library's global memory.
  if (instance == this) {
    instance = nullptr;
    UI::Canvas::setProcessUICodeToken(nullptr);
  }
  m_uiCodeToken.reset();
  m_arguments.clear();
  m_pCrashReporter.reset();
}

void Application::removeDebugArguments(std::vector<String>& arguments) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != kDebugModeArgument) continue;
    const size_t end = std::min(arguments.size(), i + 2);
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
}

void Application::startPlatform() {
  m_arguments = processArguments();
  removeDebugArguments(m_arguments);
  Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());

  // The platform reports that launching has finished on the first turn of
  // its loop; the observer dies with the application.
  m_launchObserver = std::make_shared<bool>(true);
  std::weak_ptr<bool> observer = m_launchObserver;
  UI::Native::postToMainThread([this, observer] {
    if (observer.lock()) handleDidFinishLaunching();
  });

  m_pDelegate = std::make_unique<ApplicationDelegate>();

  m_strTitle = Util::GetApplicationName();
  if (m_strTitle.IsEmpty()) m_strTitle = Util::GetProcessName();

  m_applicationMenu.clear();
  m_applicationMenu.push_back({"Services", String(), String(), true});
  m_applicationMenu.push_back({String(), String(), String(), false});
  m_applicationMenu.push_back({"Hide Application", "hide:", "h", false});
  m_applicationMenu.push_back({"Hide Others", "hideOtherApplications:", String(), false});
  m_applicationMenu.push_back({"Show All", "unhideAllApplications:", String(), false});
  m_applicationMenu.push_back({String(), String(), String(), false});
  m_applicationMenu.push_back({String("Quit %1").Arg(m_strTitle), "tsQuit:", "q", false});
}

void Application::setConfigFile(const std::shared_ptr<Util::ConfigFile>& preferences) {
  if (m_bLaunched) return;
  m_preferences = preferences;
}

int Application::run() {
  m_mainThread = std::this_thread::get_id();
  if (!m_pTerminationSignals)
    m_pTerminationSignals = std::make_unique<TerminationSignals>([this](int signal) { onTerminationSignal(signal); });
  if (!m_bDisplayLossHandled) {
    m_bDisplayLossHandled = true;
    UI::Native::setDisplayLostHandler([this](const std::string& why) { displayLost(why); });
  }
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  loop.setOutOfMemoryHandler([this] { onOutOfMemory(); });
  UI::Native::runEventLoop();
  loop.setOutOfMemoryHandler(nullptr);
  m_bEnding = true;
  return 0;
}

void Application::stop() {
  m_bEnding = true;
  UI::Native::stopEventLoop();
}

void Application::onTerminationSignal(int) { stop(); }

void Application::onDisplayLost(const std::string& why) {
  AppLog::writef("shutdown", "%s: ending", why.c_str());
  std::fprintf(stderr, "%s: %s: ending\n", m_identity.applicationName.IsEmpty() ? "Application" :
                                              m_identity.applicationName.CStr(), why.c_str());
}

void Application::displayLost(const std::string& why) {
  if (std::this_thread::get_id() == m_mainThread) {
    onDisplayLost(why);
    return;
  }
  // The main thread does the work of the end; a thread of the lost
  // connection's holds it, should it be waiting for the connection, so it is
  // waited for only so long.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> answered = done->get_future();
  UI::Native::postToMainThread([this, why, done] {
    onDisplayLost(why);
    done->set_value();
  });
  if (answered.wait_for(kDisplayLossAnswer) == std::future_status::ready) return;
  AppLog::writef("shutdown", "%s on another thread, and the main thread did not answer within %d s: ending as it is",
                 why.c_str(), int(kDisplayLossAnswer.count()));
  std::fprintf(stderr, "%s; the main thread did not answer within %d s: ending without keeping the work\n",
               why.c_str(), int(kDisplayLossAnswer.count()));
}

void Application::onOutOfMemory() noexcept { stop(); }

bool Application::requestQuit() {
  quitCancelled = false;
  quitRequested();
  return !quitCancelled;
}

void Application::handleDidFinishLaunching() {
  if (m_bLaunched) return;
  if (m_bServicesOnLaunch) {
    if (!m_pCrashReporter && m_bCrashReportingEnabled) {
      const String build =
          m_identity.buildNumber.valid() ? String::Number(m_identity.buildNumber.get()) : String("?");
      m_pCrashReporter =
          std::make_unique<CrashReporter>(m_identity.applicationName, m_identity.version, build, false);
      if (m_pCrashReporter->getInstallCount() == 0) {
        m_pCrashReporter->setDisplayName(m_identity.displayName);
        if (m_identity.referenceId.valid())
          m_pCrashReporter->setReferenceId(String::Number(m_identity.referenceId.get()));
      }
      m_pCrashReporter->setCatchAll(true);
      m_pCrashReporter->beginScope();
    }
    if (!m_preferences)
      m_preferences = std::make_shared<Util::ConfigFile>(
          makePreferenceDomain(m_identity.company, m_identity.applicationName));
    const checked_value<int> version = m_identity.version.ToInt();
    const int versionNumber = version.valid() ? version.get() : 0;
    m_pCanvas.reset();
    m_pCanvas = std::make_unique<UI::Canvas>(m_identity.applicationName, versionNumber,
                                             m_identity.canvasNumber.get(), m_identity.resourceFolder,
                                             m_identity.layoutFolder);
    m_pCanvas->setUICodeToken(m_uiCodeToken);
  }
  onApplicationDidFinishLaunching();
  m_bLaunched = true;
}

String Application::makePreferenceDomain(const String& company, const String& applicationName) {
  return String("com.%1.%2").Arg(company.ToLower()).Arg(applicationName.ToLower());
}

void Application::loadPlatformInHost() { UI::Native::getPlatformSupport(); }

void Application::openMainHostWindow(UI::Native::HostWindow* hostWindow, UI::Canvas* canvas,
                                     const String& windowName, const UI::Rect& contentRect,
                                     const UI::Native::HostWindowStyle& style, int level, bool hidden,
                                     const String& title, bool positionOnly) {
  if (!hostWindow) return;
  (void)level;
  const String shownTitle = title.IsEmpty() ? windowName : title;
  const UI::Rect frameRect = UI::Native::frameRectForContentRect(contentRect, false, style, shownTitle);
  hostWindow->openWithSavedGeometry(nullptr, nullptr, shownTitle, frameRect, false, false, style, positionOnly, true);
  setMainNativeWindow(hostWindow->getNativeView());
  UI::Native::setMainWindowContentView(hostWindow->getNativeView());
  m_mainWindowClosing = hostWindow->destroying.connect(this, [this, hostWindow](UI::Native::HostWindow* closing) {
    if (closing == hostWindow) stop();
  });
  if (!hidden) hostWindow->show(true);
  if (canvas) canvas->setDefaultFrame(hostWindow->getFrame());
}
