#pragma once

// Checks that the vintage and codec preview views share: their layouts'
// bindings reach the processing side, and a table of the windows a view
// must hold with their types.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "controller/Param.h"
#include "ui/core/ParamView.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/controls/RadioButton.h"

namespace vintage_view_test {

class VintageViewRig : public module_page_test::ModulePageRig {
 protected:
  // A press and release in the middle of the window, as a click does.
  static void click(UI::Window* w) {
    const UI::Point centre(w->getWidth() / 2, w->getHeight() / 2);
    w->onMouseLeftPress(centre, 0);
    w->onMouseLeftRelease(centre, 0);
  }

  // Every "Controller Key Path" of the layout: the window is bound to that
  // parameter, and a change made through it reaches the processing side
  // after one block (radio buttons and switches are clicked, sliders set
  // through their own parameter).
  void expectBindingsReachProcessing(const std::string& layout, const char* alsoElement = nullptr) {
    const auto bindings = module_page_test::layoutBindings(module_page_test::layoutText(layout));
    unsigned checked = 0;
    for (const auto& b : bindings) {
      if (b.property != "Controller Key Path") continue;
      SCOPED_TRACE(b.window + " -> " + b.keyPath);
      UI::Window* w = window(b.window);
      ASSERT_NE(w, nullptr);
      ASSERT_TRUE(processingValueForKeyPath(b.keyPath).has_value()) << "the key path names no parameter";
      DSP::ParamValue expected;
      if (auto* radio = dynamic_cast<UI::RadioButton*>(w)) {
        ASSERT_FALSE(radio->hasDefaultController()) << "not bound";
        Controller::EnumParam* p = radio->getParam();
        const unsigned number = radio->getProperty<unsigned>("ButtonNumber").value_or(0u);
        const auto range = p->getRange();
        p->setInOneGesture(number == range.min ? range.max : range.min);
        runBlock(alsoElement);
        click(radio);
        expected = DSP::ParamValue(number);
      } else if (auto* toggle = dynamic_cast<UI::ParamView<bool>*>(w)) {
        ASSERT_FALSE(toggle->hasDefaultController()) << "not bound";
        const bool before = toggle->getParamBase()->get();
        if (auto* button = dynamic_cast<UI::Button*>(w))
          click(button);
        else
          toggle->getParamBase()->setInOneGesture(!before);
        expected = DSP::ParamValue(!before);
      } else if (auto* value = dynamic_cast<UI::ParamView<float>*>(w)) {
        ASSERT_FALSE(value->hasDefaultController()) << "not bound";
        Controller::FloatParam* p = value->getParam();
        const auto range = p->getRange();
        float target = range.min + 0.25f * (range.max - range.min);
        if (p->get() == target) target = range.min + 0.75f * (range.max - range.min);
        p->setInOneGesture(target);
        expected = DSP::ParamValue(p->get());
      } else {
        ADD_FAILURE() << "a bound window of no known kind: " << module_page_test::typeName(*w);
        continue;
      }
      runBlock(alsoElement);
      EXPECT_EQ(*processingValueForKeyPath(b.keyPath), expected);
      ++checked;
    }
    EXPECT_GT(checked, 0u);
  }

  // Each (path, type) of the table is a window of the page with that type.
  void expectWindows(const std::vector<std::pair<std::string, std::string>>& table) {
    for (const auto& row : table) {
      UI::Window* w = window(row.first);
      ASSERT_NE(w, nullptr) << row.first;
      EXPECT_EQ(module_page_test::typeName(*w), row.second) << row.first;
    }
  }

  static std::vector<std::string> names(const std::vector<UI::Window*>& chain) {
    std::vector<std::string> out;
    for (UI::Window* w : chain) out.push_back(w->getName().StdString());
    return out;
  }
};

}  // namespace vintage_view_test
