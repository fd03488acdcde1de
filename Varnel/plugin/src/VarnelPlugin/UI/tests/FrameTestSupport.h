#pragma once

// A canvas with a 1000 x 600 frame on a stand-in native view, room for the
// partitions' 800-pixel layouts; mouse events go through the frame's
// dispatch. Reference images are compared as the widget tests do.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace varnel_test {

class FrameFixture : public ::testing::Test {
 protected:
  FrameFixture()
      : canvas(new UI::Canvas("Varnel Test", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 999, 0, 599))) {
    canvas->setKeyWindowTracking(false);
    frame->attachNativeView(&view, nullptr);
    root = new UI::Window(frame, nullptr, "Root");
    root->setBounds(0, 0, 1000, 600);
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  ~FrameFixture() override {
    delete root;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
  }

  bool mouse(unsigned type, int x, int y) {
    return frame->handleMouseEvent(type, UI::Point(x, y), type == UI::MouseMove ? 0u : UI::EventFlagButton, 0);
  }
  // Press at one frame point, move to another, release there.
  void drag(UI::Point from, UI::Point to) {
    mouse(UI::MouseLeftDown, from.x, from.y);
    mouse(UI::MouseMove, to.x, to.y);
    mouse(UI::MouseLeftUp, to.x, to.y);
  }

  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name, int tolerance = 2) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, tolerance);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Window* root = nullptr;
  UI::Native::NativeView view{nullptr};
};

// A ratio parameter (0 to 1) that counts its grab brackets.
class CountingRatio : public Controller::FloatParamMemory {
 public:
  explicit CountingRatio(float initial = 0.5f) : FloatParamMemory("", initial, value_range<float>(0.0f, 1.0f)) {}
  void beginGrab() override { ++begins; }
  void endGrab() override { ++ends; }
  int begins = 0;
  int ends = 0;
};

}  // namespace varnel_test
