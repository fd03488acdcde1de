/*
 * Drives the platform layer through scripted input and direct calls, and checks what comes back.
 * The fixture tests take their frame, host window and event log from FrameFixture, and queue keys
 * and clicks before the call that consumes them. The file and quit tests each make an AppDelegate
 * of their own, so pending files and handlers start out empty. The plain tests call free functions
 * and need no window.
 */
#include <gtest/gtest.h>

#include "ui/cocoa/AppDelegate.h"
#include "ui/cocoa/Menu.h"
#include "ui/core/tests/FrameFixture.h"

using namespace frame_test;
using UI::Point;
using UI::Native::ScriptedEvent;

namespace {

class PlatformServicesTest : public FrameFixture {};

}  // namespace

TEST_F(PlatformServicesTest, WaitForKeyOrClickTakesMappedKeysAndLeavesClicks) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  (void)w;
  bool control = false, shift = false, option = false, command = false;
  unsigned key = 0;
  platform().queueKey(host.get(), 0x1234);  // unmapped: the wait goes on
  platform().queueKey(host.get(), 'k', UI::Native::NativeShift | UI::Native::NativeCommand);
  EXPECT_TRUE(UI::Native::waitForKeyOrClick(frame, nullptr, control, shift, option, command, key));
  // The key was queued as lower-case 'k' (107) and comes back as the code of upper-case 'K' (75);
  // shift and command are reported separately.
  EXPECT_EQ(key, 75u);
  EXPECT_TRUE(shift);
  EXPECT_TRUE(command);
  EXPECT_FALSE(control);
  EXPECT_FALSE(option);
  EXPECT_TRUE(log.empty()) << "the keys went to the wait only";
  platform().clearScript();
  platform().queueMouse(ScriptedEvent::LeftDown, host.get(), Point(3, 4));
  EXPECT_FALSE(UI::Native::waitForKeyOrClick(frame, nullptr, control, shift, option, command, key));
  EXPECT_EQ(log, (std::vector<std::string>{"W:press(3,4)"})) << "the click reaches the window";
}

TEST_F(PlatformServicesTest, FilesThatArriveEarlyReachTheMainWindowWhenItRegisters) {
  UI::Native::AppDelegate delegate;
  std::vector<std::vector<String>> delivered;
  delegate.openFiles({"/a.wav"});
  delegate.openFiles({"/b.wav"});  // joins the first request
  UI::Native::processPendingEvents();
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(delegate.getPendingFiles(), (std::vector<String>{"/a.wav", "/b.wav"}));
  // Setting the handler delivers the waiting list inside this call: no events are processed before
  // the next line finds one delivery.
  delegate.setFilesHandler([&delivered](const std::vector<String>& p) { delivered.push_back(p); });
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], (std::vector<String>{"/a.wav", "/b.wav"}));
  delegate.openFiles({"/c.wav"});
  ASSERT_EQ(delivered.size(), 2u) << "with a main window files go at once";
  EXPECT_EQ(delivered[1], (std::vector<String>{"/c.wav"}));
  EXPECT_TRUE(delegate.getPendingFiles().empty());
}

TEST_F(PlatformServicesTest, QuitAsksTheApplicationAndTheTerminationIsAlwaysRefused) {
  UI::Native::AppDelegate delegate;
  bool allow = false;
  int stops = 0;
  delegate.setQuitHandlers([&allow] { return allow; }, [&stops] { ++stops; });
  // Both answers return 0, so only the stop count tells them apart: 0 after a refusal, 1 after
  // consent.
  EXPECT_EQ(delegate.applicationShouldTerminate(), 0);
  EXPECT_EQ(stops, 0);
  allow = true;
  EXPECT_EQ(delegate.applicationShouldTerminate(), 0);
  EXPECT_EQ(stops, 1);
  UI::Native::Menu menu;
  EXPECT_FALSE(delegate.invokeMenuCommand(nullptr, 1));
  EXPECT_EQ(delegate.getBeepCount(), 1);
  EXPECT_TRUE(delegate.validateMenuItem());
  // The scope lasts until the test ends, so the check that expects a valid menu item has to come
  // before it.
  UI::Native::ModalPanelScope panel;
  EXPECT_FALSE(delegate.validateMenuItem());
}

TEST(PlatformServices, FilesToOpenComeFromTheCommandLine) {
  // "-p" is in the second list, and "proj" after it is left out too; "-y" is not listed, and
  // "/y.aif" after it is kept.
  EXPECT_EQ(UI::Native::filesFromArguments({"-p", "proj", "/x.wav", "-y", "/y.aif"}, {"-p", "-a", "-s", "-v", "-d"}),
            (std::vector<String>{"/x.wav", "/y.aif"}));
}

TEST(PlatformServices, RectangleConversionsKeepTheInclusiveConvention) {
  UI::Native::getHeadlessPlatform();
  // Both edges count: 0 to 99 is 100 wide, not 99.
  const UI::Rect content(0, 99, 0, 49);
  UI::Native::HostWindowStyle borderless;
  borderless.borderless = true;
  for (const UI::Native::HostWindowStyle& style : {UI::Native::HostWindowStyle(), borderless}) {
    const UI::Rect frameRect = UI::Native::frameRectForContentRect(content, false, style);
    EXPECT_EQ(frameRect.width(), 100);
    EXPECT_EQ(UI::Native::contentRectForFrameRect(frameRect, false, style), content);
  }
  EXPECT_EQ(UI::Native::getWindowingSystem(), 2);
  EXPECT_EQ(UI::Native::queryWindowingSystem(), checked_value<int>(2));
}

TEST(PlatformServices, SetPlatformSupportReplacesAndDeletesTheOldOne) {
  // Static because a member function of a local class cannot use the enclosing function's
  // automatic variables.
  static int deleted = 0;
  struct Counting : UI::Native::HeadlessPlatformSupport {
    ~Counting() override { ++deleted; }
  };
  auto* first = new Counting();
  UI::Native::setPlatformSupport(first);
  EXPECT_EQ(&UI::Native::getPlatformSupport(), first);
  // This call deletes the first object, so the pointer must not be used afterwards.
  UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
  EXPECT_EQ(deleted, 1);
}
