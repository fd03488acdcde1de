#include "app-frame/application/Application.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/CrashReporter.h"
#include "app-frame/application/ApplicationMainWindow.h"
#include "app-frame/application/TerminationSignals.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace {

using Strings = std::vector<String>;

ApplicationIdentity productIdentity() {
  ApplicationIdentity identity;
  identity.company = "Tessaly";
  identity.applicationName = "Tavro7App";
  identity.version = "7000";
  identity.displayName = "Tessaly Tavro 7";
  identity.buildNumber = 1299;
  identity.referenceId = 10000;
  identity.resourceArchiveName = "TavroAppResEmbed";
  identity.canvasNumber = 5;
  identity.resourceFolder = "Tavro/Shared/resources";
  identity.layoutFolder = "UI/Layout";
  return identity;
}

// Records what the launch sequence finds, then lets the loop end.
class TestApplication : public Application {
 public:
  using Application::Application;
  void onApplicationDidFinishLaunching() override {
    ++launches;
    canvasAtLaunch = getCanvas();
    configAtLaunch = getConfigFile();
    if (stopOnLaunch) stop();
  }
  int launches = 0;
  bool stopOnLaunch = true;
  UI::Canvas* canvasAtLaunch = nullptr;
  Util::ConfigFile* configAtLaunch = nullptr;
};

TEST(Application, DebugArgumentsAreDropped) {
  const struct {
    Strings in, out;
  } cases[] = {
      {{"app", "-NSDocumentRevisionsDebugMode", "YES", "-p", "/p.tvn"}, {"app", "-p", "/p.tvn"}},
      {{"app", "-p", "-NSDocumentRevisionsDebugMode"}, {"app", "-p"}},
      {{"app", "-NSDocumentRevisionsDebugMode", "NO", "-NSDocumentRevisionsDebugMode", "YES"},
       {"app", "-NSDocumentRevisionsDebugMode", "YES"}},
      {{"app", "-y"}, {"app", "-y"}},
  };
  for (const auto& c : cases) {
    Strings arguments = c.in;
    Application::removeDebugArguments(arguments);
    EXPECT_EQ(arguments, c.out);
  }
  EXPECT_EQ(Application::makePreferenceDomain("Tessaly", "Tavro7App"), "com.tessaly.tavro7app");
}

TEST(Application, LaunchCreatesServicesOnceInOrder) {
  TestApplication app(productIdentity());
  EXPECT_EQ(Application::instance, &app);
  EXPECT_EQ(app.getConfigFile(), nullptr);
  EXPECT_EQ(app.getCanvas(), nullptr);
  EXPECT_FALSE(app.getArguments().empty());
  EXPECT_EQ(app.run(), 0);

  EXPECT_EQ(app.launches, 1);
  EXPECT_TRUE(app.isLaunched());
  ASSERT_NE(app.canvasAtLaunch, nullptr);
  EXPECT_EQ(app.canvasAtLaunch->getName(), "Tavro7App");
  EXPECT_EQ(app.canvasAtLaunch->getVersionNumber(), 7000);
  EXPECT_EQ(app.canvasAtLaunch->getIdentityNumber(), 5);
  EXPECT_EQ(app.canvasAtLaunch->getUICodeToken(), app.getUICodeToken());
  ASSERT_NE(app.configAtLaunch, nullptr);
  EXPECT_EQ(app.configAtLaunch->GetDomain(), "com.tessaly.tavro7app");
  ASSERT_NE(app.getCrashReporter(), nullptr);
  EXPECT_EQ(app.getCrashReporter()->getVersion(), "7000b1299");
  EXPECT_TRUE(app.getCrashReporter()->isCatchAll());
  EXPECT_EQ(app.getCrashReporter()->buildParameters().serverParameters.at("REFCON_ID"), "10000");
  EXPECT_EQ(app.getCrashReporter()->getScopeCount(), 1);

  app.handleDidFinishLaunching();
  EXPECT_EQ(app.launches, 1);
  app.setConfigFile(std::make_shared<Util::ConfigFile>("com.tessaly.other"));
  EXPECT_EQ(app.getConfigFile(), app.configAtLaunch);
  EXPECT_EQ(app.getApplicationMenu().back().title, String("Quit %1").Arg(app.getTitle()));
  EXPECT_EQ(app.getApplicationMenu().back().keyEquivalent, "q");
}

TEST(Application, DisabledCrashReportingAndUnknownBuild) {
  ApplicationIdentity identity = productIdentity();
  identity.buildNumber = checked_value<int>();
  identity.version = "seven";
  TestApplication app(identity);
  app.disableCrashReporting(true);
  app.run();
  EXPECT_EQ(app.getCrashReporter(), nullptr);
  EXPECT_EQ(app.canvasAtLaunch->getVersionNumber(), 0);

  TestApplication reporting(productIdentity());
  auto preferences = std::make_shared<Util::ConfigFile>("com.tessaly.apptest.early");
  reporting.setConfigFile(preferences);
  reporting.handleDidFinishLaunching();
  EXPECT_EQ(reporting.getConfigFile(), preferences.get());
}

TEST(Application, PlainApplicationHasPreferencesAndNoServices) {
  {
    Application app("Tessaly", "Plain Test");
    EXPECT_EQ(Application::instance, &app);
    ASSERT_NE(app.getConfigFile(), nullptr);
    EXPECT_EQ(app.getConfigFile()->GetDomain(), "com.tessaly.plain test");
    app.handleDidFinishLaunching();
    EXPECT_EQ(app.getCanvas(), nullptr);
    EXPECT_EQ(app.getCrashReporter(), nullptr);
  }
  EXPECT_EQ(Application::instance, nullptr);
  Application custom("Tessaly", "Plain Test", "com.tessaly.custom");
  EXPECT_EQ(custom.getConfigFile()->GetDomain(), "com.tessaly.custom");
}

TEST(Application, QuitHandlersMayRefuse) {
  Application app("Tessaly", "Quit Test");
  EXPECT_TRUE(app.requestQuit());
  int asked = 0;
  app.quitRequested.connect([&] {
    ++asked;
    if (asked == 1) app.quitCancelled = true;
  });
  EXPECT_FALSE(app.requestQuit());
  EXPECT_TRUE(app.requestQuit());
  EXPECT_EQ(asked, 2);

  // The delegate always refuses the platform's termination; it stops the
  // loop itself once the handlers agree.
  UI::Native::postToMainThread([&] { EXPECT_EQ(app.getDelegate()->applicationShouldTerminate(), 0); });
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(asked, 3);
}

// Canvases made by anyone while the application object exists take its UI
// code token; before and after it, none.
TEST(Application, CanvasesTakeTheTokenOfTheLivingApplication) {
  const UI::Canvas before("Before", 0, 0, "", "UI/Layout");
  EXPECT_EQ(before.getUICodeToken(), nullptr);
  std::shared_ptr<UI::CanvasUICodeToken> token;
  {
    Application app("Tessaly", "Token Test");
    token = app.getUICodeToken();
    ASSERT_NE(token, nullptr);
    const UI::Canvas during("During", 0, 0, "", "UI/Layout");
    EXPECT_EQ(during.getUICodeToken(), token);
  }
  const UI::Canvas after("After", 0, 0, "", "UI/Layout");
  EXPECT_EQ(after.getUICodeToken(), nullptr);
}

// Raises a signal once the loop runs and notes what reaches the hook.
// Raises its signals, in order, once it has launched.
class SignalledApplication : public Application {
 public:
  explicit SignalledApplication(std::vector<int> signals)
      : Application("Tessaly", "Signal Test"), signals_(std::move(signals)) {}
  void onApplicationDidFinishLaunching() override {
    for (int signal : signals_) ::raise(signal);
  }
  void onTerminationSignal(int signal) override {
    seen.push_back(signal);
    onMainThread = std::this_thread::get_id() == getMainThread();
    Application::onTerminationSignal(signal);
  }
  std::vector<int> seen;
  bool onMainThread = false;

 private:
  std::vector<int> signals_;
};

// Runs the loop; a bound, not a pause: only a lost signal lets it act.
int RunBounded(Application& app) {
  std::atomic<bool> ended{false};
  std::thread guard([&] {
    for (int i = 0; i < 2000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ended) UI::Native::postToMainThread([&app] { app.stop(); });
  });
  const int status = app.run();
  ended = true;
  guard.join();
  return status;
}

// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the loop through the main thread,
// so that the program's own shut-down runs; the process lives on.
TEST(Application, TerminationSignalsEndTheLoopThroughTheMainThread) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(TerminationSignals::name(signal));
    SignalledApplication app({signal});
    EXPECT_EQ(RunBounded(app), 0);
    EXPECT_EQ(app.seen, std::vector<int>{signal});
    EXPECT_TRUE(app.onMainThread);
  }
}

// An interrupt while a first signal is being answered ends the process as
// an unhandled one would: the user pressed Ctrl+C again.
TEST(ApplicationDeathTest, ASecondInterruptEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int first : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(TerminationSignals::name(first));
    EXPECT_EXIT(
        {
          // The platform stands, as in the program: the first signal's call is
          // posted to its loop.
          Application app("Tessaly", "Death Test");
          TerminationSignals signals([](int) {});
          if (!signals.isInstalled()) std::_Exit(3);
          ::raise(first);
          ::raise(SIGINT);
          std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGINT), "");
  }
}

// The end of a session sends SIGTERM and SIGHUP together and may send them
// again: the shut-down the first one asked for runs, once, through the main
// thread, and the process lives on to end it.
TEST(Application, ASessionsEndSignalsTogetherAreOneRequest) {
  const std::vector<std::vector<int>> sequences = {
      {SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}, {SIGTERM, SIGTERM, SIGHUP, SIGHUP}};
  for (const std::vector<int>& sequence : sequences) {
    SCOPED_TRACE(std::string(TerminationSignals::name(sequence[0])) + " then " + TerminationSignals::name(sequence[1]));
    SignalledApplication app(sequence);
    EXPECT_EQ(RunBounded(app), 0);
    EXPECT_EQ(app.seen, std::vector<int>{sequence[0]});
  }
}

class MainWindowTest : public ::testing::Test {
 protected:
  TestApplication app{productIdentity()};
  std::unique_ptr<UI::Native::HostWindow> host;

  void SetUp() override {
    app.run();
    host.reset(UI::Native::createHostWindow(app.getCanvas(), "Main"));
  }
};

class CustomMainWindow : public UI::ApplicationMainWindow {
 public:
  using UI::ApplicationMainWindow::ApplicationMainWindow;
  bool handleOtherAutomationRequest(const String& request, Window*, Response&) override {
    others.push_back(request);
    return true;
  }
  Strings others;
};

TEST_F(MainWindowTest, AutomationRequestsReachThePreferences) {
  CustomMainWindow window(app.getCanvas(), host.get());
  EXPECT_EQ(window.getName(), "Tavro7App Main Window");
  EXPECT_EQ(app.getDelegate()->getApplicationMainWindow(), &window);
  TestAutomation::Response response;
  EXPECT_TRUE(window.handleAutomationRequest("SetConfigFileProperty|Lang|de", nullptr, response));
  EXPECT_EQ(app.getConfigFile()->GetString("Lang", ""), "de");
  EXPECT_TRUE(window.handleAutomationRequest("GetConfigFileProperty|Lang", nullptr, response));
  EXPECT_EQ(response.getString("value"), "de");
  EXPECT_FALSE(window.handleAutomationRequest("SetConfigFileProperty|Lang", nullptr, response));
  EXPECT_FALSE(window.handleAutomationRequest("GetConfigFileProperty", nullptr, response));
  EXPECT_FALSE(window.handleAutomationRequest("", nullptr, response));
  EXPECT_TRUE(window.handleAutomationRequest("Custom|1", nullptr, response));
  EXPECT_EQ(window.others, (Strings{"Custom|1"}));
}

TEST_F(MainWindowTest, MainHostWindowOpensAndItsClosingStopsTheLoop) {
  UI::Native::HostWindowStyle style;
  style.resizable = true;
  app.openMainHostWindow(host.get(), app.getCanvas(), "Main", UI::Rect(10, 409, 20, 319), style, 0, false);
  EXPECT_NE(host->getNativeView(), nullptr);
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(app.getMainNativeWindow(), host->getNativeView());
  EXPECT_EQ(app.getCanvas()->getDefaultFrame(), host->getFrame());
  {
    UI::ApplicationMainWindow window(app.getCanvas(), host.get());
    window.startHostTimer(33);
    EXPECT_EQ(host->getIdleInterval(), checked_value<unsigned int>(33u));
  }
  EXPECT_EQ(app.getDelegate()->getApplicationMainWindow(), nullptr);
  UI::Native::postToMainThread([this] { host->close(); });
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(host->getNativeView(), nullptr);
}

}  // namespace
