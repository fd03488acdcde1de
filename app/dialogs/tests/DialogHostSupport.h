#pragma once

// One dialog as the root window of a shown headless host's frame, in the
// product palette with the test fonts; keys go through the frame as the
// platform delivers them, and inline edits are answered by a script.
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HeadlessHost.h"
#include "ui/core/Frame.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

// Texts print as text in failure messages.
inline void PrintTo(const String& s, std::ostream* os) { *os << '"' << s.StdString() << '"'; }

namespace dialog_test {

struct DialogHost : headless_test::HostedCanvas {
  DialogHost(int width, int height) : HostedCanvas(UI::DisplayInfo{1, 0, 0, 1920, 1000}) {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
    canvas.reset(new UI::Canvas("Dialog Test", 1, 1, "", "UI/Layout"));
    canvas->setKeyWindowTracking(false);
    canvas->setPalette(new UI::TavroPalette());
    widget_test::createTestFonts(*canvas);
    canvas->createFont(2, widget_test::testFont("DejaVuSans.ttf", 9.0f));
    host.reset(UI::Native::createHostWindow(canvas.get(), "Dialog Host"));
    host->open(nullptr, nullptr, "Dialog", UI::Rect(100, 100 + width - 1, 100, 100 + height - 1), false, true,
               UI::Native::HostWindowStyle(), false);
    frame = host->getFrame();
    frame->setDrawEnabled(true);
    UI::Native::getHeadlessPlatform().setKeyView(host->getNativeView());
    UI::Native::getHeadlessPlatform().setModifiers(0);
  }
  ~DialogHost() { UI::setInlineEditor(UI::InlineEditor()); }

  // A key press or release as the platform hands it to the frame.
  bool keyDown(unsigned key, unsigned flags = 0) { return frame->handleKeyEvent(UI::KeyDown, key, 0, flags, false); }
  bool keyUp(unsigned key, unsigned flags = 0) { return frame->handleKeyEvent(UI::KeyUp, key, 0, flags, false); }
  void press(unsigned key, unsigned flags = 0) {
    keyDown(key, flags);
    keyUp(key, flags);
  }

  // The next inline edits commit these texts, in order; the initial text of
  // every edit that ran is kept. With no text left an edit is cancelled.
  void scriptEdits(std::vector<String> texts) {
    answers.assign(texts.begin(), texts.end());
    UI::setInlineEditor([this](UI::InlineEdit& edit) {
      opened.push_back(edit.text);
      if (answers.empty()) return false;
      edit.text = answers.front();
      answers.pop_front();
      return true;
    });
  }

  static ::testing::AssertionResult matchesGolden(const golden::Pixels& pixels, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2);
  }

  std::deque<String> answers;
  std::vector<String> opened;
};

// Counts the emissions of a signal while the counter lives.
struct Counter {
  template <typename S>
  void watch(S& signal) {
    held.emplace_back(signal.connect([this](auto&&...) { ++count; }));
  }
  int count = 0;
  std::vector<ScopedConnection> held;
};

}  // namespace dialog_test
