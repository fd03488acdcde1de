/*
 * Test doubles that turn the base classes' virtual calls into counts and lists a test can read.
 * The TestPanel constructor passes its arguments to the base and then calls finishInit, which
 * comes back through onInit to the test's build function before the base wires the solo button.
 * Its bypass and mute queries have fixed answers, so tests judge the calls made and not a
 * resulting state.
 */
#pragma once

// A concrete module panel over the two bases, recording the calls the bases
// make, and parameters that count their gestures.
#include <functional>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace panel_test {

template <class P>
class Counting : public P {
 public:
  using P::P;
  // Neither override calls the inherited version, so counting a gesture changes no state in the
  // parameter itself.
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  int begins = 0;
  int ends = 0;
};

using CountingFloat = Counting<Controller::FloatParamMemory>;
using CountingBool = Counting<Controller::BoolParamMemory>;
using CountingEnum = Counting<Controller::EnumParamMemory>;

class RecordingHistory : public UI::HistoryWindow {
 public:
  RecordingHistory() : UI::HistoryWindow(nullptr, nullptr, nullptr, nullptr) {}
  void addHistoryStep(const String& text) override { steps.push_back(text); }
  std::vector<String> steps;
};

class TestPanel : public UI::Panel::Base {
 public:
  // build runs in onInit, before the base wires the solo button.
  TestPanel(UI::Frame* frame, UI::Window* parent, unsigned int index, UI::HistoryWindow* history,
            UI::PulseOverlayTimer* timer, std::function<void(TestPanel&)> build = nullptr)
      : Base(frame, parent, "Test", index, history, timer, nullptr), build_(std::move(build)) {
    // Called here and not in the base constructor, so that the virtual calls reach the overrides
    // in this class, with build_ and the counters already initialised. Overrides in a class
    // derived from TestPanel are not reached yet at this point.
    finishInit();
  }

  void setBypass(bool) override {}
  void setSoloMute(bool on) override { soloMuteCalls.push_back(on); }
  bool isBypassed() override { return false; }
  bool isSoloMuted() override { return false; }
  void appendFocusChain(std::vector<UI::Window*>&) override {}
  void onInit() override {
    ++initCalls;
    // Calling an empty std::function would throw, and a panel without a build step is a normal
    // case.
    if (build_) build_(*this);
  }
  void resetMeters() override { ++meterResets; }

  std::vector<bool> soloMuteCalls;
  int initCalls = 0;
  int meterResets = 0;

 private:
  std::function<void(TestPanel&)> build_;
};

}  // namespace panel_test
