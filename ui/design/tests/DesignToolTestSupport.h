#pragma once

// The canvas's design aid for the tool tests (design mode reports to it):
// the fixture's frame, in a shown headless host window, is its live design
// frame, and each tool gets a frame of its own on a stand-in native view.
#include <memory>
#include <stdexcept>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/design/DesignAid.h"
#include "ui/design/mode/Design.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace design_test {

class ToolFixture : public widget_test::HostedFixture {
 protected:
  ToolFixture() {
    useTestFonts();
    platform().setCapsLock(false);
    aid = dynamic_cast<UI::DesignAid*>(canvas->openDesignAid());
    if (!aid) throw std::runtime_error("no design aid");
    aid->setLiveFrame(frame);
  }
  ~ToolFixture() override {
    platform().setCapsLock(false);
    canvas->getPreferences()->SetBool("RuntimeDesignEnable", false);
    if (toolFrame) {
      toolFrame->attachNativeView(nullptr, nullptr);
      delete toolFrame;
    }
  }

  // Design mode of the live frame, enabled by the preferences and switched
  // on by Caps Lock.
  void switchDesignOn() {
    canvas->getPreferences()->SetBool("RuntimeDesignEnable", true);
    canvas->getPreferences()->SetBool("PreventRuntimeDesign", false);
    canvas->reloadDesignPreferences();
    platform().setCapsLock(true);
    frame->onIdle();
    if (!frame->getDesign()->isActive()) throw std::runtime_error("design mode did not switch on");
  }

  UI::Frame* newFrame(UI::Native::NativeView& nativeView, int width, int height) {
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
    const bool handled = toolFrame->handleMouseEvent(UI::MouseLeftDown, UI::Point(x, y), UI::EventFlagButton, 0);
    toolFrame->handleMouseEvent(UI::MouseLeftUp, UI::Point(x, y), 0, 0);
    return handled;
  }
  // A press and release at a point of the live design frame.
  void clickLive(int x, int y) {
    frame->handleMouseEvent(UI::MouseLeftDown, UI::Point(x, y), UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, UI::Point(x, y), 0, 0);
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

  UI::Native::NativeView toolView{nullptr};
  UI::Frame* toolFrame = nullptr;
  // Owned by the canvas.
  UI::DesignAid* aid = nullptr;
};

}  // namespace design_test
