/*
 * Runs the transport bar against a real engine on the null device: commands go in by id, by a
 * button's signal or by a key, and the tests read the engine's state and which buttons are lit.
 * The view registers the commands and the transport controller carries them out, reporting back
 * through signals that light the buttons. Engine changes take effect while events are pumped, so a
 * test pumps or waits between a command and its check. Many cases run with playhead following on
 * and off, because that setting decides where playback goes when it is halted.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/session/TavroAppKeyboardHandler.h"
#include "app/session/TrackTimeView.h"
#include "app/session/TransportView.h"
#include "app/session/tests/SessionTestSupport.h"
#include "controller/ParamMemory.h"
#include "tests/support/HeadlessHost.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace {

using session_test::SessionFixture;

class TransportViewTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    view = new UI::TransportView(frame, root, transport.get());
  }

  // Gives null when the child is missing or is another kind of button; the callers do not check.
  UI::TavroOnOffButton* onOff(const char* name) const {
    return dynamic_cast<UI::TavroOnOffButton*>(view->findChild(String(name)));
  }
  // The lit buttons, as "play pause loop follow" flags.
  std::string lit() const {
    // For example, "1001" means playing with follow on, and "0100" paused with loop and follow
    // off.
    std::string s;
    for (const char* name : {"Play Button", "Pause Button", "Loop Button", "Follow Playhead Button"})
      s += onOff(name)->isOn() ? '1' : '0';
    return s;
  }
  void openTrack(double seconds) {
    makeProject();
    importAndWait({longSource("a.wav", seconds)}, 1);
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on.
    ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr; }));
  }
  // Plays from `from` until the position has moved on.
  void playFrom(unsigned long long from) {
    engine->setPlayPosition(from);
    // Let the new position take effect before playback starts from it.
    pump();
    EXPECT_TRUE(invoke("Transport.PlayPause"));
    // An advance of 2000 samples, about 45 ms, shows that audio is really being consumed and that
    // the playing flag is not merely set.
    ASSERT_TRUE(pumpUntil([&] { return engine->isPlaying() && engine->getPlayPosition() > from + 2000; }, 20000))
        << "the null device did not advance the play position";
  }

  UI::TransportView* view = nullptr;
};

TEST_F(TransportViewTest, BuildsItsButtonsAndRegistersTheSevenCommands) {
  const struct {
    const char* id;
    const char* name;
  } commands[] = {
      {"Transport.PlayPause", "Play/Pause"}, {"Transport.Stop", "Stop"},
      {"Transport.TogglePlayheadFollow", "TogglePlayheadFollow"}, {"Transport.Pause", "Pause"},
      {"Transport.ToggleTrackLoop", "ToggleTrackLoop"}, {"Transport.SkipBack", "SkipBack"},
      {"Transport.SkipForward", "SkipForward"},
  };
  // The description is asked from the canvas's command manager, where the view's constructor has
  // put it.
  for (const auto& c : commands)
    EXPECT_EQ(canvas->getCommandManager()->getCommandDescription(String(c.id)).name.StdString(), c.name) << c.id;

  EXPECT_EQ(view->getName(), String("Transport View"));
  const struct {
    const char* name;
    bool onOff;
    const char* toolTip;
  } children[] = {
      {"Play Button", true, "Play/Pause"}, {"Pause Button", true, ""}, {"Loop Button", true, ""},
      {"Follow Playhead Button", true, ""}, {"Stop Button", false, "Stops audio"}, {"Skip Back Button", false, ""},
      {"Skip Forward Button", false, ""},
  };
  for (const auto& c : children) {
    SCOPED_TRACE(c.name);
    UI::Window* w = view->findChild(String(c.name));
    ASSERT_NE(w, nullptr);
    if (c.onOff) {
      // The next line uses the cast's result, so a button of the wrong kind has to end the test
      // here.
      ASSERT_NE(dynamic_cast<UI::TavroOnOffButton*>(w), nullptr);
      EXPECT_FALSE(dynamic_cast<UI::TavroOnOffButton*>(w)->drawsColorOverlay());
    } else {
      EXPECT_NE(dynamic_cast<UI::TavroPushButton*>(w), nullptr);
    }
    EXPECT_EQ(w->getProperty<String>(String("ToolTip")).value_or(String()).StdString(), c.toolTip);
  }
  ASSERT_NE(dynamic_cast<UI::Bitmap*>(view->findChild(String("Transport Buttons Background"))), nullptr);
  ASSERT_NE(view->findChild(String("Transport Track Time View")), nullptr);

  // The keyboard order is set separately from the table above: skip back comes first and loop
  // last.
  std::vector<UI::Window*> chain;
  view->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Skip Back Button", "Stop Button", "Play Button", "Pause Button",
                                              "Skip Forward Button", "Follow Playhead Button", "Loop Button"}));
}

TEST_F(TransportViewTest, AfterTheLayoutTheBackgroundIsLowestAndTheReadoutAt281By1) {
  UI::Window* background = view->findChild(String("Transport Buttons Background"));
  // Raise the background and misplace the readout first, so that the checks show the work of
  // OnLayoutLoaded and not the state after construction.
  background->raise();
  view->getTimeView()->setBounds(7, 9, 120, 30);
  view->OnLayoutLoaded();
  EXPECT_EQ(view->getChild(0), background);
  const UI::Rect r = view->getTimeView()->getRect();
  EXPECT_EQ(r.left, 281);
  EXPECT_EQ(r.top, 1);
  // Just the position is forced; the size given by the layout stays.
  EXPECT_EQ(view->getTimeView()->getWidth(), 120);
  EXPECT_EQ(view->getTimeView()->getHeight(), 30);
}

// A click on a button is its command: the clicked signal invokes it.
TEST_F(TransportViewTest, AButtonClickInvokesItsCommand) {
  // These handlers are connected to ids the view has registered already, and the clicks must reach
  // them. No audio is involved.
  std::vector<std::string> ran;
  for (const char* id : {"Transport.PlayPause", "Transport.Stop", "Transport.SkipBack"})
    canvas->getCommandManager()->connectCommand(String(id), String(id), nullptr, [&ran, id]() {
      ran.push_back(id);
      return true;
    });
  // Calling the signal leaves out the mouse handling and tests the link from the signal to the
  // command.
  onOff("Play Button")->clicked();
  dynamic_cast<UI::Button*>(view->findChild(String("Stop Button")))->clicked();
  dynamic_cast<UI::Button*>(view->findChild(String("Skip Back Button")))->clicked();
  EXPECT_EQ(ran, (std::vector<std::string>{"Transport.PlayPause", "Transport.Stop", "Transport.SkipBack"}));
}

// Play/pause while playing: with follow on playback pauses where it is and
// the pause button lights; with follow off it returns to where it started.
TEST_F(TransportViewTest, PlayPauseWhilePlayingPausesInPlaceOrReturnsToTheStart) {
  // Twenty seconds are long enough that playback does not reach the end during the checks, which
  // would be a different case.
  openTrack(20.0);
  for (bool followOn : {true, false}) {
    SCOPED_TRACE(followOn ? "follow on" : "follow off");
    transport->setPlayheadFollowing(followOn);
    // One second into the track, so a return to the start of playback differs from a return to the
    // start of the track.
    const unsigned long long start = 44100;
    playFrom(start);
    EXPECT_EQ(lit(), followOn ? "1001" : "1000");
    EXPECT_TRUE(invoke("Transport.PlayPause"));
    pump();
    EXPECT_FALSE(engine->isPlaying());
    if (followOn)
      EXPECT_GT(engine->getPlayPosition(), start + 2000);
    else
      EXPECT_TRUE(pumpUntil([&] { return engine->getPlayPosition() == start; }))
          << "stopped at " << engine->getPlayPosition() << ", not back at " << start;
    EXPECT_EQ(view->isPaused(), followOn);
    EXPECT_EQ(lit(), followOn ? "0101" : "0000");
    // Clears the pause that the pass with follow on leaves behind, so the next pass begins with it
    // unlit.
    EXPECT_TRUE(invoke("Transport.Stop"));
    pump();
  }
}

// After playback ran to the end, play/pause starts again from the start of
// the play range (follow on) or from where it last started (follow off); no
// pause is shown.
TEST_F(TransportViewTest, PlayPauseAfterTheEndStartsAgain) {
  openTrack(0.5);
  for (bool followOn : {true, false}) {
    SCOPED_TRACE(followOn ? "follow on" : "follow off");
    transport->setPlayheadFollowing(followOn);
    // The track has 22050 samples, so this is its middle and playback soon runs out.
    const unsigned long long start = 11025;
    engine->setPlayPosition(start);
    pump();
    EXPECT_TRUE(invoke("Transport.PlayPause"));
    // A stopped engine alone could also mean that playback has not begun yet; the end flag rules
    // that out.
    ASSERT_TRUE(pumpUntil([&] { return !engine->isPlaying() && transport->hasReachedEnd(); }, 40000))
        << "playback did not run to the end";
    EXPECT_TRUE(invoke("Transport.PlayPause"));
    EXPECT_FALSE(view->isPaused());
    // Play is lit and pause is not. The other two flags are left out because follow differs
    // between the passes.
    EXPECT_EQ(lit().substr(0, 2), "10");
    // The window of 8000 samples keeps the two outcomes apart: 0 to 7999 with follow on and 11025
    // to 19024 with follow off. Both end before the track does, so a position in them can be
    // caught.
    const unsigned long long expected = followOn ? 0u : start;
    EXPECT_TRUE(pumpUntil([&] { return engine->getPlayPosition() >= expected && engine->getPlayPosition() < expected + 8000; }))
        << engine->getPlayPosition();
    EXPECT_TRUE(invoke("Transport.Stop"));
    pump();
  }
}

// Without audio nothing starts. With follow on, a play/pause that leaves
// the engine stopped shows the pause button lit, as one that paused running
// playback does; with follow off it stays off. Stop turns it off again.
TEST_F(TransportViewTest, PlayPauseWithoutAudioStartsNothingAndShowsPauseOnlyWithFollowOn) {
  for (bool followOn : {true, false}) {
    SCOPED_TRACE(followOn ? "follow on" : "follow off");
    transport->setPlayheadFollowing(followOn);
    // The command counts as handled even though there is nothing to play.
    EXPECT_TRUE(invoke("Transport.PlayPause"));
    pump();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(view->isPaused(), followOn);
    EXPECT_EQ(lit(), followOn ? "0101" : "0000");
    EXPECT_TRUE(invoke("Transport.Stop"));
    pump();
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(lit(), followOn ? "0001" : "0000");
  }
}

TEST_F(TransportViewTest, PauseActsOnlyWhilePlayingAndStopClearsItAndTheFocus) {
  openTrack(20.0);
  transport->setPlayheadFollowing(false);
  // Counts the controller's signal, so a pause that does nothing can be told from one that works.
  int pausedSignals = 0;
  listen(transport->paused, [&]() { ++pausedSignals; });

  // With nothing playing the command is still accepted, but it sends no signal and lights no
  // button.
  EXPECT_TRUE(invoke("Transport.Pause"));
  EXPECT_EQ(pausedSignals, 0);
  EXPECT_FALSE(view->isPaused());
  EXPECT_EQ(lit(), "0000");

  playFrom(1000);
  EXPECT_TRUE(invoke("Transport.Pause"));
  pump();
  EXPECT_EQ(pausedSignals, 1);
  EXPECT_FALSE(engine->isPlaying());
  EXPECT_TRUE(view->isPaused());
  EXPECT_EQ(lit(), "0100");

  // Give a button the focus first, so that its loss can be put down to Stop.
  frame->setFocus(view->findChild(String("Stop Button")));
  ASSERT_NE(frame->getFocusWindow(), nullptr);
  EXPECT_TRUE(invoke("Transport.Stop"));
  pump();
  EXPECT_EQ(frame->getFocusWindow(), nullptr);
  EXPECT_FALSE(view->isPaused());
  EXPECT_EQ(lit(), "0000");
  // Stop goes to the start of the play range, not to 1000, where playback began. Play/pause with
  // follow off would return there.
  EXPECT_TRUE(pumpUntil([&] { return engine->getPlayPosition() == 0u; }))
      << "stopped at " << engine->getPlayPosition() << ", not at the start of the play range";
}

TEST_F(TransportViewTest, FollowAndLoopTogglesReachTheSettingAndTheEngine) {
  openTrack(5.0);
  EXPECT_TRUE(invoke("Transport.TogglePlayheadFollow"));
  EXPECT_TRUE(follow->get());
  // The fallback is false, so true can come only from a stored value.
  EXPECT_TRUE(preferences->GetBool(String("PlayheadFollowsPlayback"), false)) << "the setting is persisted";
  EXPECT_EQ(lit(), "0001");
  EXPECT_TRUE(invoke("Transport.ToggleTrackLoop"));
  // Looping is a state of the engine and is read after a pump, whereas the follow setting above
  // can be read at once.
  pump();
  EXPECT_TRUE(engine->isLooping());
  EXPECT_EQ(lit(), "0011");
  EXPECT_TRUE(invoke("Transport.ToggleTrackLoop"));
  pump();
  EXPECT_FALSE(engine->isLooping());
  EXPECT_TRUE(invoke("Transport.TogglePlayheadFollow"));
  EXPECT_FALSE(follow->get());
  EXPECT_EQ(lit(), "0000");
}

// The application's keys reach the view's commands through a host window on
// the same canvas, whatever "Global Keyboard Support" says: Space plays and
// pauses at "None", Return stops, L loops, N follows.
class TransportKeysTest : public TransportViewTest {
 protected:
  void SetUp() override {
    TransportViewTest::SetUp();
    if (HasFatalFailure()) return;
    // The window shares the canvas with the view, so keys pressed in it find the commands the view
    // registered.
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Keys")));
    host->open(nullptr, nullptr, String("Keys"), UI::Rect(0, 399, 0, 99), false, true,
               UI::Native::HostWindowStyle(), false);
    keys.reset(new Command::TavroAppKeyboardHandler(host.get(), &support));
    host->setKeyHandlers(keys.get(), nullptr);
    // Make this window the one that gets the keys, with no modifier held over from earlier, as
    // Shift or Ctrl would change the key codes.
    platform().setKeyView(host->getNativeView());
    platform().setModifiers(0);
  }
  // Goes in the reverse order of SetUp. The host drops the handler before the handler is deleted,
  // then the window goes, and events it left behind are processed while the canvas still exists.
  // The host is null if SetUp returned early.
  void TearDown() override {
    if (host) host->setKeyHandlers(nullptr, nullptr);
    keys.reset();
    host.reset();
    UI::Native::processPendingEvents();
    TransportViewTest::TearDown();
  }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }
  void press(uint16_t character) { headless_test::pressKey(host.get(), character); }

  // Starts at choice 0, "None", the lowest level. It stands above the handler, which holds its
  // address.
  Controller::EnumParamMemory support{0, {"None", "Minimal", "Full"}};
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<Command::TavroAppKeyboardHandler> keys;
};

TEST_F(TransportKeysTest, KeysDriveTheTransportAtKeyboardSupportNone) {
  openTrack(20.0);
  ASSERT_EQ(support.get(), 0u) << "None";
  press(' ');
  // Playback starts at 0, so passing 2000 samples shows that it runs.
  ASSERT_TRUE(pumpUntil([&] { return engine->isPlaying() && engine->getPlayPosition() > 2000; }, 20000))
      << "Space did not start playback";
  EXPECT_EQ(lit(), "1000");
  press(13);  // Return
  ASSERT_TRUE(pumpUntil([&] { return !engine->isPlaying(); }));
  EXPECT_EQ(lit(), "0000");
  press('l');
  // The loop reaches the engine through the event loop and is waited for; following is a plain
  // setting and is checked right after its key.
  ASSERT_TRUE(pumpUntil([&] { return engine->isLooping(); })) << "L did not loop";
  press('n');
  EXPECT_TRUE(follow->get()) << "N did not turn following on";
  pump();
  EXPECT_EQ(lit(), "0011");
}

// A view that goes takes its commands with it.
TEST_F(TransportViewTest, TheCommandsEndWithTheView) {
  delete view;
  // Cleared so that no later code in the fixture uses the deleted view.
  view = nullptr;
  // False means that no handler took the command; with the view alive the same call gives true,
  // even without a track. The command manager belongs to the canvas and outlives the view, so a
  // command left behind would run on a deleted object.
  EXPECT_FALSE(invoke("Transport.PlayPause"));
  EXPECT_FALSE(invoke("Transport.Stop"));
}

}  // namespace
