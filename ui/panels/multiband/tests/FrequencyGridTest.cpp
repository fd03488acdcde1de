/*
 * Checks where a frequency grid draws its lines or images and which changes make it ask for a
 * repaint. The fixture prepares a scale and a grid but does not join them, so a test that needs
 * columns calls SetFrequencyScale() first. Drawing tests take a recording from drawn() and compare
 * it with the columns from pixels(). Repaint tests paint the frame once to empty its dirty list,
 * make a change and look for the grid's area in the list.
 */
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/graphics/DIBits.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::FrequencyGrid;

// The tests use only whether this image loads and how large it is, not what it shows.
const char* const kImage = "UI/png/Mid Side Section/reset_button_inactive.png";
const std::vector<float> kFrequencies = {100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f};

// A child that fills its area, to see the default window drawing.
class FilledChild : public UI::Window {
 public:
  using Window::Window;
  void draw(UI::DrawContext& dc) override { dc.fillRect(getLocalRect(), 1, 0xFF00FF00u, 255); }
};

// A grid of 300 x 80 at (10, 20) over a log scale of 20 Hz to 20 kHz.
class FrequencyGrids : public widget_test::WidgetFixture {
 protected:
  FrequencyGrids() : scale("Frequency Scale", false) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    scale.laneCount = 1;
    // The scale is as long as the grid is wide, so a pixel of the scale is directly a column of
    // the grid, from 0 to 299.
    scale.setLength(300);
    scale.setLimits(value_range<float>(10.0f, 24000.0f));
    scale.setScaleType(UI::FreqScaleType::Log);
    scale.setRange(value_range<float>(20.0f, 20000.0f), true);
    grid = new FrequencyGrid(frame, root, "VintageEQSpectrumGrid");
    grid->setBounds(10, 20, 300, 80);
    grid->setProperty<unsigned>("Color", 0xFF123456u);
  }

  std::vector<int> pixels() const {
    std::vector<int> xs;
    // The result is used without a check, so the scale must have a pixel for the frequencies
    // listed. The list is read from the grid, so setFrequencies() has to come first.
    for (float f : grid->getFrequencies()) xs.push_back(*scale.getPixelForFreq(0, true, f));
    return xs;
  }

  struct Drawn {
    std::vector<draw_test::RecordingDrawContext::Line> lines;
    std::vector<draw_test::RecordingDrawContext::Blit> blits;
    std::vector<draw_test::RecordingDrawContext::Fill> fills;
  };
  Drawn drawn() {
    // A new recorder for each call keeps the counts to a single draw, even when a test draws
    // twice.
    widget_test::RecordingDrawContext dc;
    grid->draw(dc);
    return Drawn{dc.lines, dc.blits, dc.fills};
  }

  // Puts the recorder behind the frame and paints once, after which the tests expect an empty
  // dirty list. The frame keeps the recorder's address, so dc must live until detach().
  void paintFrame(widget_test::RecordingDrawContext& dc) {
    frame->attachNativeView(nullptr, nullptr);
    frame->attachNativeView(&view, &dc);
    frame->setDrawEnabled(true);
    frame->paint(true);
  }
  // Called at the end of a test, before its local recorder goes out of scope, so that the frame no
  // longer refers to it.
  void detach() {
    frame->attachNativeView(nullptr, nullptr);
    frame->attachNativeView(&view, nullptr);
  }
  bool gridRepainted() const {
    // The point lies well inside the grid, which covers columns 10 to 309 and rows 20 to 99, so a
    // dirty area elsewhere in the frame does not count.
    for (const UI::Rect& r : frame->getDirtyRects())
      if (r.contains(UI::Point(150, 60))) return true;
    return false;
  }

  UI::FreqScale scale;
  FrequencyGrid* grid = nullptr;
};

TEST_F(FrequencyGrids, WithoutAScaleNothingIsDrawnWhateverTheFrequenciesAndImage) {
  grid->setFrequencies(kFrequencies);
  EXPECT_TRUE(drawn().lines.empty());
  grid->setProperty<String>("Frequency Grid Image", String(kImage));
  // Proves that the image did load, so the empty recording below is due to the absent scale alone.
  ASSERT_NE(grid->getGridImage(), nullptr);
  const auto dc = drawn();
  EXPECT_TRUE(dc.lines.empty());
  EXPECT_TRUE(dc.blits.empty());
}

TEST_F(FrequencyGrids, LinesRunTheGridsHeightInItsColourAtAlpha100) {
  grid->SetFrequencyScale(&scale);
  grid->setFrequencies(kFrequencies);
  const auto dc = drawn();
  const std::vector<int> xs = pixels();
  ASSERT_EQ(dc.lines.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(dc.lines[i].from, UI::Point(xs[i], 0)) << i;
    // The line ends at 80, the grid's height, which is one past its last row.
    EXPECT_EQ(dc.lines[i].to, UI::Point(xs[i], 80)) << i;
    EXPECT_EQ(dc.lines[i].color, 0xFF123456u);
    EXPECT_EQ(dc.lines[i].alpha, 100u);
  }
  // Ascending on a log axis, and 1 kHz lies right of the middle (log of f + 100).
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1]);
  EXPECT_TRUE(dc.blits.empty());
}

TEST_F(FrequencyGrids, FrequenciesOutsideTheRangeAreClampedToTheLaneEnds) {
  grid->SetFrequencyScale(&scale);
  // 5 Hz lies below the shown range of 20 Hz to 20 kHz and 23 kHz above it. Both are still drawn,
  // at the first column 0 and the last column 299.
  grid->setFrequencies({5.0f, 23000.0f});
  const auto dc = drawn();
  ASSERT_EQ(dc.lines.size(), 2u);
  EXPECT_EQ(dc.lines[0].from.x, 0);
  EXPECT_EQ(dc.lines[1].from.x, 299);
}

TEST_F(FrequencyGrids, AnImageReplacesTheLinesAndFollowsTheOffsetsAtEachPaint) {
  grid->SetFrequencyScale(&scale);
  grid->setFrequencies(kFrequencies);
  grid->setProperty<String>("Frequency Grid Image", String(kImage));
  const std::shared_ptr<UI::DIBits> image = grid->getGridImage();
  ASSERT_NE(image, nullptr);
  const std::vector<int> xs = pixels();

  auto dc = drawn();
  EXPECT_TRUE(dc.lines.empty());
  ASSERT_EQ(dc.blits.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_EQ(dc.blits[i].at, UI::Point(xs[i], 0));
    // The source covers the whole image; its right and bottom are the last column and row, hence
    // the - 1.
    EXPECT_EQ(dc.blits[i].source, UI::Rect(0, image->getWidth() - 1, 0, image->getHeight() - 1));
    EXPECT_EQ(dc.blits[i].alpha, 255u);
  }

  // The offsets are set after a draw and without loading the image again, so the next draw must
  // read them afresh. An image at column 100, row 0 moves to column 97, row 2.
  grid->setProperty<int>("Per Image X Offset", -3);
  grid->setProperty<int>("Frequency Grid Image Y Offset", 2);
  dc = drawn();
  ASSERT_EQ(dc.blits.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(dc.blits[i].at, UI::Point(xs[i] - 3, 2));
}

TEST_F(FrequencyGrids, AnImageThatCannotBeLoadedFallsBackToLines) {
  grid->SetFrequencyScale(&scale);
  grid->setFrequencies({1000.0f});
  // A good image is loaded first, so the null afterwards shows that a failed load drops the old
  // image rather than keeping it.
  grid->setProperty<String>("Frequency Grid Image", String(kImage));
  ASSERT_NE(grid->getGridImage(), nullptr);
  grid->setProperty<String>("Frequency Grid Image", String("UI/png/No Such Grid.png"));
  EXPECT_EQ(grid->getGridImage(), nullptr);
  const auto dc = drawn();
  EXPECT_EQ(dc.lines.size(), 1u);
  EXPECT_TRUE(dc.blits.empty());
}

TEST_F(FrequencyGrids, AnEmptyListDrawsOnlyTheChildren) {
  grid->SetFrequencyScale(&scale);
  auto* child = new FilledChild(frame, grid, "Child");
  child->setBounds(0, 0, 5, 5);
  const auto dc = drawn();
  EXPECT_TRUE(dc.lines.empty());
  // The single fill is the child's own, so the grid adds no background of its own.
  ASSERT_EQ(dc.fills.size(), 1u);
  EXPECT_EQ(dc.fills[0].color, 0xFF00FF00u);
}

TEST_F(FrequencyGrids, ARangeChangeRepaintsTheGridAndNewFrequenciesAloneDoNot) {
  grid->SetFrequencyScale(&scale);
  widget_test::RecordingDrawContext dc;
  paintFrame(dc);
  // The list must be empty here, or an older dirty area would pass for a repaint caused by the
  // change under test.
  ASSERT_TRUE(frame->getDirtyRects().empty());
  grid->setFrequencies(kFrequencies);
  EXPECT_FALSE(gridRepainted());
  scale.setRange(value_range<float>(50.0f, 10000.0f), false);
  EXPECT_TRUE(gridRepainted());
  // Clears the area left by the range change, so the next check sees only what the new scale type
  // causes.
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  scale.setScaleType(UI::FreqScaleType::Linear);
  EXPECT_TRUE(gridRepainted());
  detach();
}

TEST_F(FrequencyGrids, ARebindingListensToTheNewScaleOnly) {
  UI::FreqScale other("Other", false);
  other.laneCount = 1;
  other.setLength(300);
  other.setLimits(value_range<float>(10.0f, 24000.0f));
  grid->SetFrequencyScale(&other);
  grid->SetFrequencyScale(&scale);
  widget_test::RecordingDrawContext dc;
  // Painting after both bindings removes any dirty area they caused, so the checks below see the
  // range changes alone.
  paintFrame(dc);
  // The replaced scale may change without touching the grid, while the same change on the bound
  // scale below must repaint it.
  other.setRange(value_range<float>(100.0f, 1000.0f), true);
  EXPECT_FALSE(gridRepainted());
  scale.setRange(value_range<float>(100.0f, 1000.0f), true);
  EXPECT_TRUE(gridRepainted());
  detach();
}

}  // namespace
