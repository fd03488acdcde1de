#include <gtest/gtest.h>

#include <memory>

#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplayFrame.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/views/audio-canvas/Waveform.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class DisplayFrames : public widget_test::WidgetFixture {
 protected:
  DisplayFrames() : audio(44100.0f), time("Time", -1, -1, false), amp("Amp"), freq("Freq", false), mag("Mag") {
    time.setLength(1000);
    time.setViewRange(value_range<uint64_t>(0, 999), true);
  }
  // A frame of the given size holding one waveform; the rulers are plain
  // windows of fixed size.
  UI::AudioDisplayFrame* make(int width, int height, bool timeRuler, int lanes, bool oddLanes = false) {
    amp.laneCount = lanes;
    UI::Window* ruler = nullptr;
    if (timeRuler) {
      ruler = new UI::Window(frame, root, "TimeRuler");
      ruler->setBounds(0, 0, 10, 20);
    }
    auto* f = new UI::AudioDisplayFrame(&audio, frame, root, "Frame", &time, &amp, &freq, &mag, ruler, nullptr,
                                        nullptr, nullptr);
    f->setOddLanes(oddLanes);
    f->setBounds(0, 0, width, height);
    display = new UI::Waveform(&audio, frame, root, "W", 0, &updater, &time, &amp, false, true);
    f->addDisplay(display);
    return f;
  }
  UI::AudioCanvas audio;
  UI::AudioUpdater updater;
  UI::TimeScale time;
  UI::AmpScale amp;
  UI::FreqScale freq;
  UI::MagScale mag;
  UI::Waveform* display = nullptr;
};

TEST_F(DisplayFrames, TheDisplaysFillTheBorderedAreaInWholeLanes) {
  struct Case {
    const char* what;
    int width, height;  // of the frame; the content is 12 smaller
    int lanes;
    bool oddLanes;
    int displayHeight, adjustment;
  };
  const Case cases[] = {
      {"one lane", 100, 80, 1, false, 68, 0},
      {"two lanes on 70 rows", 100, 82, 2, false, 69, 1},
      {"two odd lanes on 70 rows", 100, 82, 2, true, 71, -1},
      // Fewer rows than lanes: empty lanes, the height stays.
      {"three lanes on one row", 100, 13, 3, false, 1, 0},
      {"four lanes on two rows", 100, 14, 4, false, 2, 0},
  };
  for (const Case& c : cases) {
    UI::AudioDisplayFrame* f = make(c.width, c.height, false, c.lanes, c.oddLanes);
    f->layoutChildren();
    const UI::Rect r = f->getDisplayRect();
    EXPECT_EQ(r.left, 6) << c.what;
    EXPECT_EQ(r.top, 6) << c.what;
    EXPECT_EQ(display->getWidth(), c.width - 12) << c.what;
    EXPECT_EQ(display->getHeight(), c.displayHeight) << c.what;
    EXPECT_EQ(f->getHeightAdjustment(), c.adjustment) << c.what;
    EXPECT_EQ(time.pixelLength, c.width - 12) << c.what;
    EXPECT_EQ(amp.getLength(), c.displayHeight) << c.what;
    delete f;
  }
}

TEST_F(DisplayFrames, AHiddenTimeRulerGivesItsRowsToTheDisplays) {
  UI::AudioDisplayFrame* f = make(100, 80, true, 1);
  f->layoutChildren();
  EXPECT_EQ(display->getHeight(), 68 - 20);
  f->setRulersVisible(true, true, true, false);
  EXPECT_EQ(display->getHeight(), 68);
  delete f;
}

}  // namespace
