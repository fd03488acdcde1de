#pragma once

// A design aid for the tool tests: the fixture's frame is its live design
// frame, and each tool gets a frame of its own on a stand-in native view.
#include <memory>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/design/DesignAid.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace design_test {

class ToolFixture : public widget_test::WidgetFixture {
 protected:
  ToolFixture() {
    useTestFonts();
    aidFrame = newFrame(aidView);
    aid.reset(new UI::DesignAid(aidFrame));
    aid->setLiveFrame(frame);
  }
  ~ToolFixture() override {
    aid.reset();
    for (UI::Frame* f : {toolFrame, aidFrame}) {
      if (!f) continue;
      f->attachNativeView(nullptr, nullptr);
      delete f;
    }
  }

  UI::Frame* newFrame(UI::Native::NativeView& nativeView, int width = 650, int height = 400) {
    UI::Frame* f = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, width - 1, 0, height - 1));
    f->attachNativeView(&nativeView, nullptr);
    return f;
  }
  // The size of the tool's first panel.
  UI::Frame* makeToolFrame(int width, int height) {
    toolFrame = newFrame(toolView, width, height);
    return toolFrame;
  }

  // A press and release at a point of the tool's frame.
  bool clickTool(int x, int y) {
    const bool handled = toolFrame->handleMouseEvent(UI::MouseLeftDown, UI::Point(x, y), 0, 0);
    toolFrame->handleMouseEvent(UI::MouseLeftUp, UI::Point(x, y), 0, 0);
    return handled;
  }
  // The centre of a window in its frame's coordinates.
  static UI::Point centre(const UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    return UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  bool clickToolAt(const UI::Window* w) {
    const UI::Point p = centre(w);
    return clickTool(p.x, p.y);
  }

  // A window of the live design frame.
  UI::Window* window(UI::Window* parent, const char* name) {
    UI::Window* w = new UI::Window(frame, parent, name);
    w->setBounds(0, 0, 20, 10);
    return w;
  }

  UI::Native::NativeView aidView{nullptr};
  UI::Native::NativeView toolView{nullptr};
  UI::Frame* aidFrame = nullptr;
  UI::Frame* toolFrame = nullptr;
  std::unique_ptr<UI::DesignAid> aid;
};

}  // namespace design_test
