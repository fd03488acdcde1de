/*
 * Checks the strip that colours the segments of the current track along a time scale. The fixture
 * holds a fake engine, a time scale and an open clip; a test puts segments into the clip, and the
 * view turns them into one colour per segment and then one per pixel column, adding the fill
 * alpha, boundary bars and a lit run. Two tests render the view to pixels, while the other colour
 * checks read these lists directly. A new view range or boundary width has to reach the columns
 * without a call to rebuild().
 */
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/CommandManager.h"
#include "app-frame/application/Application.h"
#include "app/dialogs/EnableSegmentationCommand.h"
#include "app/session/SegmentationView.h"
#include "app/views/SegmentationController.h"
#include "app/session/tests/TrackAreaTestSupport.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using track_area_test::FakeEngine;
using track_area_test::segment;
using UI::TimeScale;

// Expected colours carry no alpha, so they are compared through rgb(), and alphaOf() checks the
// top eight bits: 0xFF292A2C splits into 0x292A2C and 255.
const uint32_t kType[5] = {0x4575B4u, 0x74ADD1u, 0xE0F3F8u, 0x48E9B5u, 0x1CA674u};
const uint32_t kSilence = 0x292A2Cu;
uint32_t rgb(uint32_t c) { return c & 0x00FFFFFFu; }
uint32_t alphaOf(uint32_t c) { return c >> 24; }

// A 100-column strip over 100 samples at 100 Hz: column x shows sample x,
// and a segment time t seconds is sample 100 t.
class SegmentationViewTest : public widget_test::WidgetFixture {
 protected:
  // The clip is opened here but is not the engine's current track until showSegments() makes it
  // so, which lets a test look at a view without a track.
  SegmentationViewTest() : time("Time", -1, -1, false) {
    engine.rate = 100.0f;
    time.setPixelLength(100);
    time.setLength(100);
    time.setViewRange(TimeScale::SampleRange(0, 99), false);
    track = track_area_test::makeTrack();
    track->openEmptyClip(track_area_test::emptyClip(2, 100.0f));
  }

  UI::SegmentationView* makeView() {
    view = new UI::SegmentationView(frame, root, &time, &engine);
    view->setBounds(0, 0, 100, 8);
    return view;
  }

  // The view is made on first use, so a test can set the scale, the rate or a preference before it
  // exists. The list is replaced inside the clip, and the explicit rebuild() makes the view read
  // it again.
  void showSegments(std::vector<Segment> segments) {
    track->getSegments() = std::move(segments);
    engine.current = track.get();
    if (!view) makeView();
    view->rebuild();
  }

  bool dispatch(const Command::CommandInvocation& invocation) {
    return canvas->getCommandManager()->dispatchInvocation(invocation);
  }

  FakeEngine engine;
  TimeScale time;
  std::shared_ptr<Controller::TavroClipController> track;
  UI::SegmentationView* view = nullptr;
};

TEST_F(SegmentationViewTest, LabelsTakeTypeColoursInOrderOfAppearance) {
  struct {
    const char* name;
    std::vector<const char*> labels;
    std::vector<uint32_t> colours;
  } cases[] = {
      {"A B silence C A", {"A", "B", "silence", "C", "A"}, {kType[0], kType[1], kSilence, kType[2], kType[0]}},
      {"seven labels: the fifth and later share type 5",
       {"a", "b", "c", "d", "e", "f", "g"},
       {kType[0], kType[1], kType[2], kType[3], kType[4], kType[4], kType[4]}},
      {"two silences neither take a type nor move the numbering",
       {"silence", "X", "long silence", "Y"},
       {kSilence, kType[0], kSilence, kType[1]}},
      {"the silence test is case-sensitive", {"Silence", "silence"}, {kType[0], kSilence}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> segments;
    // The segments divide one second evenly, so five labels get 0.2 s or 20 columns each. The
    // colour list has an entry per segment, not per label: the second A repeats the first A's
    // colour.
    const float step = 1.0f / float(c.labels.size());
    for (size_t i = 0; i < c.labels.size(); ++i) segments.push_back(segment(step * i, step * (i + 1), c.labels[i]));
    showSegments(segments);
    ASSERT_EQ(view->getSegmentColors().size(), c.colours.size());
    for (size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(rgb(view->getSegmentColors()[i]), c.colours[i]) << i;
  }
}

// Issue check: segments A, B, "silence", C, A take type colours 1, 2,
// silence, 3, 1 at alpha 179, column by column.
TEST_F(SegmentationViewTest, ColumnsTakeTheirSegmentsColourAtTheFillAlpha) {
  showSegments({segment(0.0f, 0.2f, "A"), segment(0.2f, 0.4f, "B"), segment(0.4f, 0.6f, "silence"),
                segment(0.6f, 0.8f, "C"), segment(0.8f, 1.0f, "A")});
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->getFillAlpha(), 179);
  EXPECT_EQ(view->getHighlightAlpha(), 255);
  const std::vector<uint32_t>& columns = view->getColumnColors();
  ASSERT_EQ(columns.size(), 100u);
  const uint32_t expected[5] = {kType[0], kType[1], kSilence, kType[2], kType[0]};
  for (int x = 0; x < 100; ++x) {
    // Without a width set, a bar covers the last column of a segment and the first of the next: 19
    // and 20, 39 and 40, 59 and 60, 79 and 80. Columns 0 and 99 are the strip's ends, not
    // boundaries, and keep their segment's colour.
    const bool boundary = x < 99 && (x % 20 == 19 || (x % 20 == 0 && x > 0));
    if (boundary) {
      EXPECT_EQ(columns[x], 0xFF292A2Cu) << x << ": the bar takes the boundary colour with its own alpha";
      continue;
    }
    EXPECT_EQ(rgb(columns[x]), expected[x / 20]) << x;
    EXPECT_EQ(alphaOf(columns[x]), 179u) << x;
  }
}

TEST_F(SegmentationViewTest, BoundaryBarsCoverWidthPlusOneColumnsInsideTheStrip) {
  // A bar starts half its width before the boundary: width 2 at column 30 gives 29 to 31, and
  // width 8 at column 63 gives 59 to 67. At the left end it is moved, not cut: from column 3 it
  // would start at -1, and it still covers nine columns, 0 to 8.
  struct {
    unsigned width;
    TimeScale::SampleRange view;
    std::vector<int> barColumns;
  } cases[] = {
      {0, TimeScale::SampleRange(0, 99), {}},
      {1, TimeScale::SampleRange(0, 99), {29, 30, 59, 60}},
      {2, TimeScale::SampleRange(0, 99), {29, 30, 31, 59, 60, 61}},
      // 50 samples over 100 columns: the boundaries fall on columns 3 and
      // 63; the first bar would start left of the strip and starts at 0.
      {8, TimeScale::SampleRange(29, 78), {0, 1, 2, 3, 4, 5, 6, 7, 8, 59, 60, 61, 62, 63, 64, 65, 66, 67}},
      // Only the segment of the middle is visible: no boundary.
      {1, TimeScale::SampleRange(35, 55), {}},
  };
  showSegments({segment(0.0f, 0.3f, "A"), segment(0.3f, 0.6f, "B"), segment(0.6f, 1.0f, "C")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    time.setViewRange(c.view, false);
    view->setProperty<unsigned int>("Segment Boundary Width", c.width);
    std::vector<int> bars;
    for (int x = 0; x < 100; ++x)
      if (view->getColumnColors()[x] == 0xFF292A2Cu) bars.push_back(x);
    EXPECT_EQ(bars, c.barColumns);
  }
  // A bar at the right end is cut at the last column: the boundary at
  // sample 60 falls on column 96.
  time.setViewRange(TimeScale::SampleRange(0, 62), false);
  view->setProperty<unsigned int>("Segment Boundary Width", 10);
  // Half of 10 before column 96 is 91, and the full bar would run on to 101.
  for (int x = 91; x < 100; ++x) EXPECT_EQ(view->getColumnColors()[x], 0xFF292A2Cu) << x;
  EXPECT_NE(view->getColumnColors()[90], 0xFF292A2Cu);
}

// Segment times from a project file far beyond any track: the boundary of
// such a segment lies past the strip's end and draws nothing, the others
// draw as usual.
TEST_F(SegmentationViewTest, SegmentTimesBeyondAnyTrackDrawNoBar) {
  // At 100 Hz, 1e30 s is 1e32 samples, more than a 64-bit integer holds, and 3e38 s overflows a
  // float to infinity once multiplied by the rate. Converting such values to an integer is
  // undefined in C++, so they need a range check first.
  for (float far : {1e30f, std::numeric_limits<float>::infinity(), 3e38f}) {
    SCOPED_TRACE(far);
    // Columns 0 and 99 lie in the first and the last segment; the middle
    // one, which holds neither, ends at the far time.
    showSegments({segment(0.0f, 0.5f, "A"), segment(200.0f, far, "B"), segment(0.5f, 1.0f, "C")});
    std::vector<int> bars;
    for (int x = 0; x < 100; ++x)
      if (view->getColumnColors()[x] == 0xFF292A2Cu) bars.push_back(x);
    EXPECT_EQ(bars, (std::vector<int>{49, 50}));
  }
}

TEST_F(SegmentationViewTest, ShownOnlyWithAnOpenTrackSegmentsAndTheOption) {
  makeView();
  EXPECT_FALSE(view->isVisible()) << "no current track";
  showSegments({});
  EXPECT_FALSE(view->isVisible()) << "no segments";
  showSegments({segment(0.0f, 1.0f, "A")});
  EXPECT_TRUE(view->isVisible());

  EXPECT_TRUE(dispatch(Command::EnableSegmentationCommand(nullptr, false)));
  EXPECT_FALSE(view->isVisible()) << "option off";
  // An invocation built from the id alone is declined, and the option stays as it was.
  EXPECT_FALSE(dispatch(Command::CommandInvocation(Command::EnableSegmentationCommand::kCommandId)))
      << "only the command's own invocation is handled";
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(dispatch(Command::EnableSegmentationCommand(nullptr, true)));
  EXPECT_TRUE(view->isVisible());

  // Closing the clip hides the strip without a rebuild, and the rebuild that follows must not
  // bring it back.
  track->close();
  EXPECT_FALSE(view->isVisible()) << "the track's removal hides the strip";
  view->rebuild();
  EXPECT_FALSE(view->isVisible()) << "a closed clip keeps it hidden";
}

TEST_F(SegmentationViewTest, TheOptionStartsFromThePreference) {
  Application app("Tessaly", "SegmentationTest");
  // The preference has to be written before showSegments(), which creates the view.
  app.getConfigFile()->SetBool("SegmentationOverlay", false);
  showSegments({segment(0.0f, 1.0f, "A")});
  EXPECT_FALSE(view->isOverlayEnabled());
  EXPECT_FALSE(view->isVisible());
}

TEST_F(SegmentationViewTest, HoverHighlightsTheRunAndRebuildsOncePerRun) {
  showSegments({segment(0.0f, 0.2f, "A"), segment(0.2f, 0.4f, "A"), segment(0.4f, 0.6f, "B"),
                segment(0.6f, 1.0f, "A")});
  const unsigned before = view->getRebuildCount();
  // Column 10 lies in segment 0, and segment 1 has the same label, so the run is 0 to 1, columns 0
  // to 39. The A at index 3 is cut off from it by B and stays at 179.
  view->onMouseMove(UI::Point(10, 2), 0);
  EXPECT_EQ(view->getRebuildCount(), before + 1);
  EXPECT_TRUE(view->isHighlightActive());
  EXPECT_EQ(view->getHighlightFirst(), 0u);
  EXPECT_EQ(view->getHighlightLast(), 1u);
  EXPECT_EQ(alphaOf(view->getColumnColors()[10]), 255u);
  EXPECT_EQ(alphaOf(view->getColumnColors()[35]), 255u) << "the neighbour of the same label is lit too";
  EXPECT_EQ(alphaOf(view->getColumnColors()[50]), 179u);
  EXPECT_EQ(alphaOf(view->getColumnColors()[80]), 179u) << "a later A is another run";

  view->onMouseMove(UI::Point(30, 2), 0);
  EXPECT_EQ(view->getRebuildCount(), before + 1) << "same run: no rebuild";
  view->onMouseMove(UI::Point(50, 2), 0);
  EXPECT_EQ(view->getRebuildCount(), before + 2);
  EXPECT_EQ(view->getHighlightFirst(), 2u);

  view->onMouseLeave();
  EXPECT_FALSE(view->isHighlightActive());
  EXPECT_EQ(alphaOf(view->getColumnColors()[50]), 179u);
}

TEST_F(SegmentationViewTest, AClickLoopsTheRunAndSeeksToItsStart) {
  showSegments({segment(0.0f, 0.125f, "B"), segment(0.125f, 0.25f, "A"), segment(0.25f, 0.5f, "A"),
                segment(0.5f, 0.75f, "A"), segment(0.75f, 1.0f, "B")});
  // Column 40 is in segment 2, the middle one of three As, so the run has to be followed both
  // ways, from 0.125 s to 0.75 s. Both times are exact in binary, so the 12 comes from truncating
  // 12.5 and not from a rounding error.
  EXPECT_TRUE(mouse(UI::MouseLeftDown, 40, 2));
  ASSERT_EQ(engine.loops.size(), 1u);
  EXPECT_EQ(engine.loops[0].on, true);
  EXPECT_EQ(engine.loops[0].start, 12u) << "12.5 samples, truncated";
  EXPECT_EQ(engine.loops[0].end, 75u);
  EXPECT_EQ(engine.seeks, std::vector<unsigned long long>({12}));
}

// The columns take the colour of the segment that the lookup finds for the
// column's sample, one column at a time: over many short segments with
// gaps, zoomed in and out, on a scale either way round, with a lit run.
TEST_F(SegmentationViewTest, ColumnsMatchTheLookupColumnByColumn) {
  std::vector<Segment> list;
  const char* labels[] = {"A", "B", "silence", "C", "A", "D", "E", "F"};
  for (int i = 0; i < 300; ++i) {
    const float start = 0.0031f * float(i) + (i % 7 == 3 ? 0.001f : 0.0f);  // some gaps
    // The label index moves on by 5 or 6 modulo 8 and the two As stand 4 apart, so neighbours
    // never share a label and the lit run is one segment.
    list.push_back(segment(start, 0.0031f * float(i + 1), labels[(i * 5 + i / 4) % 8]));
  }
  track->getSegments() = list;
  engine.current = track.get();
  // At 100 Hz a segment is about 0.31 samples long, so a column of the full view passes over
  // several; at 1000 Hz it is about 3.1 samples and spans several columns.
  for (const auto& [rate, reversed] : {std::make_pair(100.0f, false), std::make_pair(1000.0f, false),
                                       std::make_pair(1000.0f, true)}) {
    engine.rate = rate;
    TimeScale scale("Columns", -1, -1, reversed);
    scale.setPixelLength(100);
    scale.setLength(100);
    UI::SegmentationView strip(frame, root, &scale, &engine);
    strip.setBounds(0, 0, 100, 8);
    // Bars would paint over the segment colours that are compared below.
    strip.setProperty<unsigned int>("Segment Boundary Width", 0u);
    strip.onMouseMove(UI::Point(37, 2), 0);
    ASSERT_TRUE(strip.isHighlightActive());
    for (const TimeScale::SampleRange range :
         {TimeScale::SampleRange(0, 99), TimeScale::SampleRange(20, 45), TimeScale::SampleRange(90, 99)}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz " << (reversed ? "reversed " : "") << range.min << ".." << range.max);
      scale.setViewRange(range, false);
      ASSERT_EQ(strip.getColumnColors().size(), 100u);
      for (int x = 0; x < 100; ++x) {
        // The expected segment comes from a fresh lookup for the column's sample, so the check
        // does not depend on how the strip fills its columns.
        const unsigned i = UIControllers::SegmentationController::segmentIndexAt(
            list, scale.getSampleFloorAtPixel(x, false, true), engine.rate.get());
        const bool lit = strip.getHighlightFirst() <= i && i <= strip.getHighlightLast();
        ASSERT_EQ(rgb(strip.getColumnColors()[x]), rgb(strip.getSegmentColors()[i])) << x;
        ASSERT_EQ(alphaOf(strip.getColumnColors()[x]), lit ? 255u : 179u) << x;
      }
    }
  }
}

TEST_F(SegmentationViewTest, DrawsNothingWhileItsColumnsLagThePixelLength) {
  showSegments({segment(0.0f, 1.0f, "A")});
  const golden::Pixels shown = widget_test::renderAlone(view, 0xFF000000u);
  EXPECT_NE(shown.at(50, 4), 0xFF000000u);
  // The scale changes to 90 pixels while the bounds stay at 100, and the view must then leave the
  // ground black instead of drawing columns made for the old length.
  time.setPixelLength(90);
  const golden::Pixels lagging = widget_test::renderAlone(view, 0xFF000000u);
  for (int x = 0; x < 100; ++x) ASSERT_EQ(lagging.at(x, 4), 0xFF000000u) << x;
}

TEST_F(SegmentationViewTest, LooksAsDrawn) {
  time.setPixelLength(40);
  time.setLength(40);
  // Scale and rate are both 40, so a column is still one sample and B starts at column 10. The
  // hover at column 5 lights the first A; the last A, from column 34, is another run and keeps the
  // fill alpha.
  time.setViewRange(TimeScale::SampleRange(0, 39), true);
  engine.rate = 40.0f;
  showSegments({segment(0.0f, 0.25f, "A"), segment(0.25f, 0.5f, "B"), segment(0.5f, 0.6f, "silence"),
                segment(0.6f, 0.85f, "C"), segment(0.85f, 1.0f, "A")});
  view->setBounds(0, 0, 40, 8);
  view->onMouseMove(UI::Point(5, 2), 0);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(view, 0xFF000000u), "segmentation_view"));
}

}  // namespace
