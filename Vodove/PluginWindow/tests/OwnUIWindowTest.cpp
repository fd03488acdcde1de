// A hosted plug-in's own X11 UI in its editor window, on an X server of the
// test's own through the X11 platform.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/LV2Plugin.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/UIProbe.h"
#include "Vodove/PluginWindow/HostedPluginWindowController.h"
#include "tests/support/ScopedEnv.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/cocoa/tests/XvfbServer.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/core/Canvas.h"
#include "ui/core/ScreenPlacement.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using TestSupport::ScopedEnv;

const char* const kOwnUI = "urn:tavro:test:lv2-own-ui";
const char* const kCrashingUI = "urn:tavro:test:lv2-crashing-ui";

struct NowInstantiator : Vodove::PluginInstantiator {
  void requestInstantiation(Vodove::PluginInstantiatorHandler* h) override { h->instantiate(this); }
  void requestRelease(Vodove::PluginInstantiatorHandler* h) override { h->releasePlugin(); }
};

class OwnUIWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_test::XvfbServer::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    server = std::make_unique<xvfb_test::XvfbServer>();
    ASSERT_TRUE(server->isRunning());
    display = std::make_unique<ScopedEnv>("DISPLAY", server->display());
    platform = UI::Native::X11PlatformSupport::open(server->display().c_str());
    ASSERT_NE(platform, nullptr);
    UI::Native::setPlatformSupport(platform);
    canvas = std::make_unique<UI::Canvas>("Own UI Test", 1, 1, "", "UI/Layout");
    canvas->setKeyWindowTracking(false);
    x = XOpenDisplay(server->display().c_str());
    ASSERT_NE(x, nullptr);
  }
  void TearDown() override {
    controller.reset();
    element.reset();
    canvas.reset();
    if (x) XCloseDisplay(x);
    if (platform) {
      EXPECT_EQ(platform->getErrorCount(), 0) << "X error " << platform->getLastErrorCode();
      UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
    }
    platform = nullptr;
    server.reset();
  }

  ScopedEnv lv2Path{"LV2_PATH", TAVRO_TEST_LV2_EDITOR_FOLDER};
  std::unique_ptr<xvfb_test::XvfbServer> server;
  std::unique_ptr<ScopedEnv> display;
  UI::Native::X11PlatformSupport* platform = nullptr;
  std::unique_ptr<UI::Canvas> canvas;
  Vodove::ElementHostImpl elementHost;
  NowInstantiator instantiator;
  std::unique_ptr<Vodove::PluginHost> element;
  std::unique_ptr<UI::HostedPluginWindowController> controller;
  Display* x = nullptr;
};

// The window's content takes the size the UI asks for, held within the
// display below its menu bar; a UI that asks none, or an empty size, gets
// the size of its own X window (160 x 90): never an empty or a huge window,
// nor one cut or padded. The whole window stands on the display.
TEST_F(OwnUIWindowTest, TheEditorTakesTheUIsSizeWithinTheDisplay) {
  UI::DisplayInfo main;
  ASSERT_TRUE(UI::getDisplaySource().getMainDisplay(main));
  const int displayWidth = static_cast<int>(main.width);
  const int belowMenuBar = static_cast<int>(main.height) - UI::kMenuBarHeight;
  struct Case {
    const char* asked;  // what the UI asks through ui:resize; none when null
    int width, height;
  } cases[] = {
      {nullptr, 160, 90},
      {"0 0", 160, 90},
      {"300 200", 300, 200},
      {"16384 16384", displayWidth, belowMenuBar},
      {"2000 100", displayWidth, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked ? c.asked : "no size asked");
    std::unique_ptr<ScopedEnv> size;
    if (c.asked) size = std::make_unique<ScopedEnv>("TAVRO_TEST_UI_SIZE", c.asked);
    controller.reset();
    element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "Vendor", 48000.0f,
                                                   "Product");
    element->setPluginID(Vodove::PluginID::makeLV2(kOwnUI), true);
    ASSERT_NE(dynamic_cast<Vodove::LV2Plugin*>(element->getPlugin()), nullptr);
    controller = std::make_unique<UI::HostedPluginWindowController>(element.get(), canvas.get(), nullptr);
    ASSERT_TRUE(controller->isOpen());
    EXPECT_TRUE(controller->showsOwnUI()) << controller->getFallbackReason().StdString();
    platform->pumpUntil([] { return false; }, 100);
    const UI::Rect content = controller->getHostWindow()->getContentRect();
    EXPECT_EQ(content.width(), c.width);
    EXPECT_EQ(content.height(), c.height);
    // The X server's window, as the user sees it.
    XWindowAttributes shown;
    ASSERT_TRUE(XGetWindowAttributes(x, controller->getHostWindow()->getNativeView()->getNativeHandle(), &shown));
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    int left = 0, top = 0;
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(x, controller->getHostWindow()->getNativeView()->getNativeHandle(),
                                      DefaultRootWindow(x), 0, 0, &left, &top, &child));
    EXPECT_GE(left, static_cast<int>(main.x));
    EXPECT_GE(top, static_cast<int>(main.y) + UI::kMenuBarHeight);
    EXPECT_LE(left + shown.width, static_cast<int>(main.x) + displayWidth);
    EXPECT_LE(top + shown.height, static_cast<int>(main.y + main.height));
  }
}

// The editor window is transient for the main window, so that a click in
// the main window never puts it behind.
TEST_F(OwnUIWindowTest, TheEditorStaysAboveTheMainWindow) {
  std::unique_ptr<UI::Native::HostWindow> mainWindow(
      UI::Native::createHostWindow(canvas.get(), "Main", nullptr, std::shared_ptr<Util::ConfigFile>()));
  UI::Native::HostWindowStyle style;
  mainWindow->open(nullptr, nullptr, "Main", UI::Rect(0, 599, 0, 399), false, true, style, false);
  ASSERT_NE(mainWindow->getNativeView(), nullptr);
  UI::Native::setMainWindowContentView(mainWindow->getNativeView());
  ASSERT_EQ(canvas->getParentNativeView(), mainWindow->getNativeView());
  element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "Vendor", 48000.0f,
                                                 "Product");
  element->setPluginID(Vodove::PluginID::makeLV2(kOwnUI), true);
  controller = std::make_unique<UI::HostedPluginWindowController>(element.get(), canvas.get(), nullptr);
  ASSERT_TRUE(controller->isOpen());
  platform->pumpUntil([] { return false; }, 100);
  Window owner = 0;
  EXPECT_TRUE(XGetTransientForHint(x, controller->getHostWindow()->getNativeView()->getNativeHandle(), &owner));
  EXPECT_EQ(owner, mainWindow->getNativeView()->getNativeHandle());
  // A click in the main window brings it to the front: the editor stays
  // above it, with a window manager or without one.
  UI::Native::makeKeyAndOrderFront(mainWindow->getNativeView());
  platform->pumpUntil([] { return false; }, 100);
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ASSERT_TRUE(XQueryTree(x, DefaultRootWindow(x), &root, &up, &children, &count));
  int mainAt = -1, editorAt = -1;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == mainWindow->getNativeView()->getNativeHandle()) mainAt = static_cast<int>(i);
    if (children[i] == controller->getHostWindow()->getNativeView()->getNativeHandle()) editorAt = static_cast<int>(i);
  }
  if (children) XFree(children);
  ASSERT_GE(mainAt, 0);
  EXPECT_GT(editorAt, mainAt) << "the editor is behind the main window";
  controller.reset();
  UI::Native::setMainWindowContentView(nullptr);
  mainWindow->close();
  mainWindow.reset();
}

// A plug-in whose own UI crashes while it is made: its trial (the build's
// scanner program) refuses it, the window shows the generic editor at its
// size with the reason kept, this process lives, and opening the window
// again shows the generic editor without a second trial.
TEST_F(OwnUIWindowTest, AUIThatCrashesWhileItIsMadeGivesTheGenericEditor) {
#ifndef VODOVE_PLUGIN_SCANNER
  GTEST_SKIP() << "the scanner program is not built";
#else
  struct Trial {
    Trial() {
      Vodove::UIProbe::setProgram(VODOVE_PLUGIN_SCANNER);
      Vodove::UIProbe::forget();
    }
    ~Trial() {
      Vodove::UIProbe::setProgram(std::string());
      Vodove::UIProbe::forget();
    }
  } trial;
  element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "Vendor", 48000.0f,
                                                 "Product");
  element->setPluginID(Vodove::PluginID::makeLV2(kCrashingUI), true);
  ASSERT_NE(dynamic_cast<Vodove::LV2Plugin*>(element->getPlugin()), nullptr);
  const unsigned trials = Vodove::UIProbe::trialsStarted();
  controller = std::make_unique<UI::HostedPluginWindowController>(element.get(), canvas.get(), nullptr);
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening == 0 ? "first opening" : "opened again");
    if (opening == 1) {
      controller->close();
      ASSERT_FALSE(controller->isOpen());
      controller->show();
    }
    ASSERT_TRUE(controller->isOpen());
    EXPECT_FALSE(controller->showsOwnUI());
    EXPECT_NE(controller->getGenericEditor(), nullptr);
    EXPECT_EQ(controller->getFallbackReason().StdString(), "it crashed while it was made (signal 11)");
    EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1);
    platform->pumpUntil([] { return false; }, 100);
    const UI::Rect content = controller->getHostWindow()->getContentRect();
    EXPECT_EQ(content.width(), 420);
    EXPECT_EQ(content.height(), 40 + 28 * 6);
  }
#endif
}

// The window stays unmapped while its editor is made and the plug-in's own UI
// is tried: a trial program that looks, as it starts, at the map state of
// every window on the display finds none shown; once made, the window is.
TEST_F(OwnUIWindowTest, TheWindowIsShownOnlyOnceItsEditorIsMade) {
#ifndef VODOVE_PLUGIN_SCANNER
  GTEST_SKIP() << "the scanner program is not built";
#else
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string wrapper = std::string(home) + "/looking-trial";
  const std::string seen = std::string(home) + "/looking-trial.seen";
  {
    std::ofstream out(wrapper);
    out << "#!/bin/sh\n"
        << "for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do\n"
        << "  xwininfo -id \"$w\" | grep 'Map State'\n"
        << "done > '" << seen << "'\n"
        << "exec \"" << VODOVE_PLUGIN_SCANNER << "\" \"$@\"\n";
  }
  ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
  struct Trial {
    explicit Trial(const std::string& program) {
      Vodove::UIProbe::setProgram(program);
      Vodove::UIProbe::forget();
    }
    ~Trial() {
      Vodove::UIProbe::setProgram(std::string());
      Vodove::UIProbe::forget();
    }
  } trial(wrapper);
  for (const char* uri : {kOwnUI, kCrashingUI}) {
    SCOPED_TRACE(uri);
    std::remove(seen.c_str());
    controller.reset();
    element = std::make_unique<Vodove::PluginHost>(&elementHost, 2, nullptr, &instantiator, "Vendor", 48000.0f,
                                                   "Product");
    element->setPluginID(Vodove::PluginID::makeLV2(uri), true);
    ASSERT_NE(dynamic_cast<Vodove::LV2Plugin*>(element->getPlugin()), nullptr);
    const unsigned trials = Vodove::UIProbe::trialsStarted();
    controller = std::make_unique<UI::HostedPluginWindowController>(element.get(), canvas.get(), nullptr);
    ASSERT_TRUE(controller->isOpen());
    EXPECT_EQ(Vodove::UIProbe::trialsStarted(), trials + 1);
    EXPECT_EQ(controller->showsOwnUI(), uri == kOwnUI) << controller->getFallbackReason().StdString();
    std::ifstream in(seen);
    ASSERT_TRUE(in) << "the trial program did not run";
    std::stringstream states;
    states << in.rdbuf();
    EXPECT_NE(states.str().find("IsUnMapped"), std::string::npos) << states.str();
    EXPECT_EQ(states.str().find("IsViewable"), std::string::npos) << "a window was shown during the trial:\n"
                                                                  << states.str();
    platform->pumpUntil([] { return false; }, 100);
    XWindowAttributes shown;
    ASSERT_TRUE(XGetWindowAttributes(x, controller->getHostWindow()->getNativeView()->getNativeHandle(), &shown));
    EXPECT_EQ(shown.map_state, IsViewable);
  }
  std::remove(wrapper.c_str());
  std::remove(seen.c_str());
#endif
}

}  // namespace
