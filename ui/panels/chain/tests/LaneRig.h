#pragma once

// The signal-chain lane on the suite's real DSP set: a frame with the
// product palette and a stepped animator clock, the set over every shipped
// element with its chain trimmed to the modules a case names, and the lane
// at (10, 20) of the frame, 530 x 118, so that its tiles are 80 x 95 at
// lefts 3, 86, 169, ... and top 10. Mouse helpers take lane coordinates and
// send the events through the frame's dispatch.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "ui/core/WindowAnimator.h"
#include "ui/panels/chain/FilterGraphThumbnail.h"
#include "ui/panels/chain/FilterGraphView.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace lane_test {

inline std::vector<std::string> names(const std::vector<String>& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.push_back(s.StdString());
  return out;
}

class LaneRig : public widget_test::WidgetFixture {
 protected:
  static constexpr int kLaneX = 10, kLaneY = 20, kLaneWidth = 530, kLaneHeight = 118;

  LaneRig() {
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
    frame->setRect(UI::Rect(0, 799, 0, 299));
    root->setBounds(0, 0, 800, 300);
    clock.reset(new UI::SteppedAnimatorClock(*frame->getAnimator(), 1000));
    eq_panel_test::FakeProductOptions o;
    o.modules = {String("*")};
    o.suite = true;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), o));
    controller = product->set().GetSerialChainController();
    controller->orderChanged.connect(&tracker, [this]() { ++controllerOrderReports; });
  }
  ~LaneRig() override {
    lane.reset();
    product.reset();
    clock.reset();
  }

  // Leaves exactly these modules in the user chain, in this order.
  void useChain(const std::vector<const char*>& modules) {
    for (const String& n : controller->getOrderedElements(DSP::kUIThread)) controller->removeElement(DSP::kUIThread, n);
    for (const char* m : modules) controller->addElementByName(DSP::kUIThread, String(m));
    ASSERT_EQ(std::vector<std::string>(modules.begin(), modules.end()), chain());
  }
  std::vector<std::string> chain() const { return names(controller->getOrderedElements(DSP::kUIThread)); }
  // The chain that the processing side holds.
  std::vector<std::string> processingChain() {
    return names(product->set().GetChainManager()->GetChain(DSP::kDSPThread).GetOrderedNames());
  }

  // The lane with the suite's arguments and a short-name table.
  UI::FilterGraphView* makeLane() {
    lane.reset(new UI::FilterGraphView(
        frame, root, "Filter Graph", "Signal Chain", controller, &product->set(),
        [](String name) {
          static const std::map<std::string, std::string> shortNames = {
              {"Equalizer", "EQ"}, {"Dynamics", "DYN"},      {"Maximizer", "MAX"},
              {"Exciter", "EXC"},  {"Stereo Imager", "IMG"}, {"Vintage Tape", "VTAPE"}};
          auto it = shortNames.find(name.StdString());
          return it == shortNames.end() ? String("") : String(it->second.c_str());
        },
        false, false));
    lane->setBounds(kLaneX, kLaneY, kLaneWidth, kLaneHeight);
    // The lane's own undo steps and its tiles' (the main window hears of
    // later tiles through windowSignal).
    auto record = [this](String text) { undoSteps.push_back(text.StdString()); };
    lane->getUndoStepSignal().connect(&tracker, record);
    for (const auto& e : lane->getTileTable()) e.second.tile->getUndoStepSignal().connect(&tracker, record);
    lane->windowSignal.connect(&tracker,
                               [this, record](UI::Window* w) { w->getUndoStepSignal().connect(&tracker, record); });
    lane->elementClicked.connect(&tracker, [this](String n) { clicked.push_back(n.StdString()); });
    lane->elementSelected.connect(&tracker, [this](String n) { selected.push_back(n.StdString()); });
    lane->orderChanged.connect(&tracker, [this]() { ++laneOrderReports; });
    settle();
    return lane.get();
  }

  // The names of the shown tiles, in display order.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& e : lane->getShownTiles()) out.push_back(e.name.StdString());
    return out;
  }
  std::vector<int> lefts() const {
    std::vector<int> out;
    for (const auto& e : lane->getShownTiles()) out.push_back(e.tile->getRect().left);
    return out;
  }
  UI::FilterGraphThumbnail* tile(const char* name) const { return lane->findTile(String(name)); }

  // ---- Input, in lane coordinates ----
  bool press(int x, int y) { return mouse(UI::MouseLeftDown, kLaneX + x, kLaneY + y, UI::EventFlagButton); }
  bool moveTo(int x, int y) { return mouse(UI::MouseMove, kLaneX + x, kLaneY + y, UI::EventFlagButton); }
  bool release(int x, int y) { return mouse(UI::MouseLeftUp, kLaneX + x, kLaneY + y, 0); }
  bool hoverAt(int x, int y) { return mouse(UI::MouseMove, kLaneX + x, kLaneY + y, 0); }
  // Presses the tile at 20 pixels into it, drags it so that its left
  // reaches each of the lefts in turn, letting the slides finish between
  // steps, and releases.
  void dragTile(int tileLeft, const std::vector<int>& toLefts) {
    const int grabX = 20, y = 40;
    press(tileLeft + grabX, y);
    for (int left : toLefts) {
      moveTo(left + grabX, y);
      settle();
    }
    release((toLefts.empty() ? tileLeft : toLefts.back()) + grabX, y);
    settle();
  }
  void settle() { clock->runUntilIdle(10, 2000); }

  // ---- Processing ----
  // One block of the element on the calling thread, in place on the two
  // channels. Look the element up beforehand: names are heap strings.
  void processBlock(DSP::Element& element, std::vector<float>& left, std::vector<float>& right) {
    float* channels[2] = {left.data(), right.data()};
    product->host().ProcessBlock(element, static_cast<unsigned>(left.size()), channels);
  }
  // A 440 Hz tone, continuing from the last one.
  void fillTone(std::vector<float>& left, std::vector<float>& right) {
    for (size_t i = 0; i < left.size(); ++i, phase += 2.0 * M_PI * 440.0 / 44100.0)
      left[i] = right[i] = 0.25f * static_cast<float>(std::sin(phase));
  }

  std::unique_ptr<UI::SteppedAnimatorClock> clock;
  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  DSP::SerialChainController* controller = nullptr;
  std::unique_ptr<UI::FilterGraphView> lane;
  struct Tracker : Trackable {
  } tracker;
  std::vector<std::string> undoSteps, clicked, selected;
  int controllerOrderReports = 0;
  int laneOrderReports = 0;
  double phase = 0.0;
};

}  // namespace lane_test
