#pragma once

// A concrete slider group over the bare slider, a float parameter that
// counts its gestures, and a fixture that records undo descriptions.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace slider_test {

// Counts begin and end of gestures, and the writes made outside one.
class CountingParam : public Controller::FloatParamMemory {
 public:
  CountingParam(float initial, value_range<float> range) : FloatParamMemory(String(""), initial, range) {}
  void beginGrab() override {
    ++begins;
    EXPECT_EQ(begins - ends, 1) << "a gesture opened inside another";
  }
  void endGrab() override {
    ++ends;
    EXPECT_EQ(begins, ends) << "a gesture closed that was not open";
  }
  // The parameter would refuse them; no control may try.
  void set(const float& value) override {
    EXPECT_TRUE(std::isfinite(value)) << "a control wrote " << value;
    if (!grabbed) ++setsOutsideGestures;
    FloatParamMemory::set(value);
  }
  int begins = 0, ends = 0, setsOutsideGestures = 0;
};

// The slider fills the group; the label stands left of it.
class TestGroup : public UI::SliderGroup {
 public:
  TestGroup(UI::Frame* frame, UI::Window* parent, String name, Controller::FloatParam* param)
      : SliderGroup(frame, parent, name, UI::OrientationHorizontal, param) {
    m_pSlider = new UI::Slider(frame, this, name + String(" Slider"), UI::OrientationHorizontal);
    m_pLabel = new UI::Text(frame, parent, name + String(" Label"), String("Gain"), checked_value<unsigned int>(),
                            LayoutCodeMadeNoGeometry, checked_value<UI::Point>(), checked_value<unsigned int>(),
                            checked_value<String>(), true);
    m_pLabel->setDeleteWithParent(false);
    connectSliderSignals();
    refresh();
  }
  String getLabelText() override { return String("Gain"); }
  void layoutChildren() override {
    if (m_pSlider) m_pSlider->setBounds(0, 0, getWidth(), getHeight());
    refresh();
  }
};

class GroupFixture : public widget_test::WidgetFixture {
 protected:
  GroupFixture() { useTestFonts(); }

  // A group of `positions` positions (the slider is 15 pixels longer) at
  // (0, 0), with the undo prefix "Gain" and the units " dB".
  TestGroup* group(Controller::FloatParam* param, int positions = 200) {
    TestGroup* g = new TestGroup(frame, root, "Gain", param);
    g->setBounds(0, 0, positions + 15, 20);
    g->setProperty<String>("UndoPrefix", String("Gain"));
    g->setProperty<String>("UndoUnits", String(" dB"));
    g->getUndoStepSignal().connect([this](const String& text) { undo.push_back(text.StdString()); });
    return g;
  }
  // The frame x of a slider position (the thumb's far end).
  static int xOf(int position) { return position + 14; }

  std::vector<std::string> undo;
};

}  // namespace slider_test
