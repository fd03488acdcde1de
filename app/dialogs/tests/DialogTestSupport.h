#pragma once

// A project over the engine front on the null device (project_test) with a
// canvas and a frame for dialogs, the product palette and the test fonts.
#include <memory>
#include <string>
#include <vector>

#include "app/project/tests/ProjectTestSupport.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace dialog_test {

class Fixture : public project_test::Fixture {
 protected:
  void SetUp() override {
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>("Dialog Test", 1, 1, "", "UI/Layout");
    canvas->setKeyWindowTracking(false);
    canvas->setPalette(new UI::TavroPalette());
    widget_test::createTestFonts(*canvas);
    frame = new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 399, 0, 299));
    frame->attachNativeView(&view, nullptr);
  }
  void TearDown() override {
    for (UI::Window* w : windows) delete w;
    windows.clear();
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
    canvas.reset();
    project_test::Fixture::TearDown();
  }

  // The window is deleted before the frame.
  template <typename W>
  W* keep(W* window) {
    windows.push_back(window);
    return window;
  }

  template <typename W = UI::Window>
  W* child(UI::Window* dialog, const char* name) {
    return dynamic_cast<W*>(dialog->findChild(String(name)));
  }

  // A project "Mix" with one track per name, the first current.
  void projectWithTracks(const std::vector<std::string>& names) {
    makeProject();
    importAndWait(sourcesNamed(names), names.size());
    project->selectTrack(0, true);
    ASSERT_NE(engine->getCurrentTrack(), nullptr);
  }

  std::vector<std::string> trackNames() const {
    std::vector<std::string> out;
    for (const project_test::TrackPtr& t : project->getTracks())
      out.push_back(t->getFirstSourceFile().GetFileName().StdString());
    return out;
  }

  std::string currentName() const {
    Controller::TavroClipController* current = engine->getCurrentTrack();
    return current ? current->getFirstSourceFile().GetFileName().StdString() : std::string("(none)");
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame = nullptr;
  UI::Native::NativeView view{nullptr};
  std::vector<UI::Window*> windows;
};

// Counts each request signal of a dialog.
struct Requests {
  template <typename D>
  explicit Requests(D& dialog) {
    held.emplace_back(dialog.acceptRequested.connect([this] { ++accept; }));
    held.emplace_back(dialog.cancelRequested.connect([this] { ++cancel; }));
    held.emplace_back(dialog.alternateRequested.connect([this] { ++discard; }));
    held.emplace_back(dialog.helpRequested.connect([this] { ++help; }));
  }
  std::vector<int> counts() const { return {accept, cancel, discard, help}; }
  int accept = 0, cancel = 0, discard = 0, help = 0;
  std::vector<ScopedConnection> held;
};

}  // namespace dialog_test
