/*
 * Steps clients of a shared timer through a repeating four-phase cycle, and separately checks a
 * proxy window that forwards mouse events to a target. Time comes from a manual clock, so nothing
 * moves until at() advances it and ticks the frame's animator. The timer tells each client its
 * phase and level, and the same pair can be read back from it. Much of the checking concerns
 * lifetimes: clients, timer and proxy target are each destroyed while the other side still exists.
 */
#include "ui/widgets/controls/PulseOverlayTimer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/core/WindowAnimator.h"
#include "ui/widgets/controls/MouseProxyWindow.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::PulseOverlayTimer;

// Records the last step and counts the calls. The start values of 99 are no valid phase, and
// onStep lets a test act from inside a notification.
class Client : public UI::PulseOverlayTimerClient {
 public:
  void onPulseStep(unsigned phase, unsigned char level) override {
    lastPhase = phase;
    lastLevel = level;
    ++steps;
    if (onStep) onStep();
  }
  void onPulseTimerGone() override { ++gone; }
  // Makes watchPulseTimer callable from a test. It is a separate step from addClient, which puts
  // the client into the cycle.
  void follow(PulseOverlayTimer* timer) { watchPulseTimer(timer); }
  unsigned lastPhase = 99, lastLevel = 99;
  int steps = 0, gone = 0;
  std::function<void()> onStep;
};

class PulseTimers : public widget_test::WidgetFixture {
 protected:
  // The timer has no parent window, so the fixture deletes it. A test that deletes it earlier has
  // to set the pointer to null, which makes the second delete harmless.
  PulseTimers() : timer(new PulseOverlayTimer(frame, nullptr, "MainPluginWindow Pulse Overlay Timer")) {}
  ~PulseTimers() override { delete timer; }
  // Ticks every 10 ms up to the time, as the frame's idle ticks do.
  void at(uint32_t ms) {
    // The time counts from the start of the fixture, not from the last call, so calls must go
    // upwards; an earlier time does nothing. The last step is shortened to land exactly, as from
    // 620 to 625.
    while (clock.now() < start + ms) {
      clock.set(std::min(clock.now() + 10, start + ms));
      frame->getAnimator()->tick();
    }
  }
  // What a client reads back.
  std::pair<unsigned, unsigned> seen(const Client& c) const {
    return {timer->getClientState(&c), timer->getClientLevel(&c)};
  }
  // Declared before the timer, so the clock is in place when the timer is constructed.
  UI::ManualUIClock clock;
  uint32_t start = clock.now();
  PulseOverlayTimer* timer;
};

using Seen = std::pair<unsigned, unsigned>;

TEST_F(PulseTimers, OneClientRunsTheWholeCycle) {
  Client a;
  a.follow(timer);
  timer->addClient(&a, false);
  EXPECT_EQ(Seen(1, 255), seen(a));
  struct Step {
    uint32_t ms;
    unsigned phase, level;
  };
  // Each phase lasts 500 ms: steady, fading out, hidden, fading in. A phase begins exactly on its
  // boundary. At 625 the fade-out has run for 125, so 255 x (1 - 125 / 500) = 191.25 gives 191; at
  // 1750 the fade-in is halfway, and 127.5 gives 128.
  const Step steps[] = {{250, 1, 255}, {500, 2, 255}, {625, 2, 191}, {1000, 3, 0}, {1250, 3, 0},
                        {1500, 4, 0},  {1750, 4, 128}, {2000, 1, 255}, {2500, 2, 255}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    at(s.ms);
    EXPECT_EQ(s.phase, timer->getPhase());
    EXPECT_EQ(Seen(s.phase, s.level), seen(a));
    EXPECT_EQ(s.phase, a.lastPhase);
    EXPECT_EQ(s.level, a.lastLevel);
  }
  // After more than a full cycle there is still one animation, so the phases replace each other
  // and do not pile up.
  EXPECT_EQ(1u, frame->getAnimator()->countAnimations(UI::WindowAnimator::Tag(PulseOverlayTimer::kAnimationTag)));
}

TEST_F(PulseTimers, ALateJoinerStaysSteadyUntilItRejoinsInPhaseOne) {
  Client a, b;
  timer->addClient(&a, false);
  at(700);
  // Joins during the fade-out and is held at phase 1, full level, instead of jumping in halfway.
  // The second call adds nothing, as the count shows.
  timer->addClient(&b, false);
  timer->addClient(&b, false);
  EXPECT_EQ(2u, timer->getClientCount());
  EXPECT_EQ(Seen(1, 255), seen(b));
  at(1200);
  EXPECT_EQ(Seen(3, 0), seen(a));
  EXPECT_EQ(Seen(1, 255), seen(b));
  EXPECT_EQ(1u, b.lastPhase);
  at(2100);  // phase 1 again
  timer->removeClient(&b);
  // Passing phase 1 is not enough to bring it into step; it has to leave and join again during
  // that phase. At 2600 both are then 100 ms into the fade-out.
  timer->addClient(&b, false);
  at(2600);
  EXPECT_EQ(seen(a), seen(b));
  EXPECT_EQ(2u, seen(b).first);
  Client stranger;
  timer->removeClient(&stranger);
  EXPECT_EQ(2u, timer->getClientCount());
}

TEST_F(PulseTimers, TheLastClientLeavingStopsTheCycleForGood) {
  Client a;
  timer->addClient(&a, false);
  at(600);
  timer->removeClient(&a);
  EXPECT_EQ(0u, timer->getPhase());
  EXPECT_EQ(0u, timer->getLevel());
  EXPECT_EQ(0u, frame->getAnimator()->size());
  const int steps = a.steps;
  at(3000);
  EXPECT_EQ(0u, timer->getPhase());
  EXPECT_EQ(steps, a.steps);
  // A hidden start, as a check box asks for.
  Client box;
  // Starts in phase 3 at level 0. The cycle counts from this moment, so the fade-in begins 500 ms
  // later, at 3500.
  timer->addClient(&box, true);
  EXPECT_EQ(Seen(3, 0), seen(box));
  at(3500);
  EXPECT_EQ(4u, timer->getPhase());
}

TEST_F(PulseTimers, PulsingOffShowsTheOverlayHidden) {
  Client a;
  timer->addClient(&a, false);
  // The client is told at once, without waiting for a tick.
  timer->setPulseEnabled(false);
  EXPECT_EQ(3u, a.lastPhase);
  EXPECT_EQ(0u, a.lastLevel);
  EXPECT_EQ(Seen(3, 0), seen(a));
  timer->setPulseEnabled(true);
  EXPECT_EQ(Seen(1, 255), seen(a));
}

TEST_F(PulseTimers, NeitherSideKeepsAPointerToTheOtherOnceItIsGone) {
  {
    Client passing;
    passing.follow(timer);
    timer->addClient(&passing, false);
  }
  EXPECT_EQ(0u, timer->getClientCount());
  EXPECT_EQ(0u, timer->getPhase());
  // Ticks after the client's end, when the timer must no longer call it.
  at(1000);

  // A client that leaves during a notification, and takes another with it.
  Client a, b;
  a.follow(timer);
  b.follow(timer);
  timer->addClient(&a, false);
  timer->addClient(&b, false);
  // Set after both have joined, so the calls made on joining do not trigger it. The timer is still
  // going through its clients when both are removed, and b must not be called after that.
  a.onStep = [&]() {
    timer->removeClient(&a);
    timer->removeClient(&b);
  };
  const int before = b.steps;
  at(1250);
  EXPECT_EQ(before, b.steps);
  EXPECT_EQ(0u, timer->getClientCount());

  Client survivor;
  survivor.follow(timer);
  timer->addClient(&survivor, false);
  delete timer;
  timer = nullptr;
  EXPECT_EQ(nullptr, survivor.getPulseTimer());
  EXPECT_EQ(1, survivor.gone);
  // The animator goes on ticking without the timer, so the timer must have taken its animation
  // out.
  at(3000);
}

class MouseProxies : public widget_test::WidgetFixture {};

class Recorder : public UI::Window {
 public:
  using Window::Window;
  bool onMouseLeftPress(const UI::Point& p, unsigned m) override { return note("press", p, m); }
  bool onMouseLeftDoubleClick(const UI::Point& p, unsigned m) override { return note("double", p, m); }
  bool onMouseRightRelease(const UI::Point& p, unsigned m) override { return note("rrelease", p, m); }
  bool onMouseWheel(const UI::Point& p, int d, unsigned m) override { return note("wheel" + std::to_string(d), p, m); }
  // Writes the event as name, position and modifiers, and returns the chosen answer, so that a
  // test can see whether the proxy passes it back.
  bool note(const std::string& what, const UI::Point& p, unsigned m) {
    events.push_back(what + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(m));
    return answer;
  }
  std::vector<std::string> events;
  bool answer = true;
};

TEST_F(MouseProxies, EventsReachTheTargetMovedByBothOffsetsButShiftPressesPassOn) {
  auto* target = new Recorder(frame, root, "Power Button");
  target->setBounds(50, 50, 12, 12);
  auto* proxy = new UI::MouseProxyWindow(frame, root, target);
  proxy->setBounds(46, 46, 20, 20);
  EXPECT_EQ(String("Power Button MouseProxyWindow"), proxy->getName());
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, proxy->getDynamicLayout());
  // The proxy starts 4 pixels above and to the left of the target, so its (0, 0) is (-4, -4) for
  // the target.
  proxy->extraOffset = UI::Point(-4, -4);
  EXPECT_TRUE(proxy->onMouseLeftPress(UI::Point(0, 0), 0));
  EXPECT_FALSE(proxy->onMouseLeftPress(UI::Point(0, 0), UI::EventFlagShift));
  EXPECT_FALSE(proxy->onMouseLeftDoubleClick(UI::Point(1, 1), UI::EventFlagShift));
  // Both offsets add up: (1, 2) + (10, 20) + (-4, -4) = (7, 18). This release carries shift and
  // still arrives, unlike the left press and double click above, which are refused and leave no
  // event.
  proxy->offset = UI::Point(10, 20);
  EXPECT_TRUE(proxy->onMouseRightRelease(UI::Point(1, 2), UI::EventFlagShift));
  target->answer = false;
  EXPECT_FALSE(proxy->onMouseWheel(UI::Point(3, 3), -2, UI::EventFlagCommand));
  EXPECT_EQ((std::vector<std::string>{"press -4,-4 0", "rrelease 7,18 16", "wheel-2 9,19 32"}), target->events);
  delete target;
  EXPECT_EQ(nullptr, proxy->getTarget());
  EXPECT_FALSE(proxy->onMouseLeftPress(UI::Point(0, 0), 0));
}

}  // namespace
