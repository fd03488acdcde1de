// The frequency and gain labels of the vintage EQ and tape graphs, on the
// suite set with the shipped layouts: every label shown whole and apart,
// beside the line it names, and drawn so that it can be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/DrawnLines.h"
#include "tests/support/DrawnTexts.h"
#include "ui/panels/modules/GraphLabels.h"
#include "ui/panels/modules/VintageEQCurve.h"
#include "ui/panels/modules/VintageEQView.h"
#include "ui/panels/modules/VintageTapeCurve.h"
#include "ui/panels/modules/VintageTapeView.h"
#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/widgets/Text.h"

namespace {

// Opens the vintage EQ and tape pages and measures the labels that their curves own. The first
// test walks a table of two graphs: it opens a page through a member pointer, draws it once, then
// compares the visible labels with the grid's frequency lines and the curve's gain scale, and with
// the pixels and lines drawn. The second test resizes the tape curve and checks which labels stay
// visible. Positions are compared directly, which holds because curve and grid are first shown to
// share one rectangle.
class VintageGraphLabelsTest : public module_page_test::ModulePageRig {
 public:
  UI::Window* openEq() {
    auto* v = makePage<UI::View::VintageEQView>(String("VintageEQ"), static_cast<DSP::DSPSetBase*>(set()));
    // A failed load is only recorded here, since gtest's ASSERT macros need a function returning
    // void.
    EXPECT_TRUE(loadLayout("Vintage EQ View"));
    return v;
  }
  UI::Window* openTape() {
    auto* v = makePage<UI::View::VintageTapeView>(String("VintageTape"), static_cast<DSP::DSPSetBase*>(set()));
    EXPECT_TRUE(loadLayout("Vintage Tape View"));
    return v;
  }
};

struct Graph {
  const char* what;
  // Called on the running fixture as (this->*g.open)(), so one loop can serve both pages.
  UI::Window* (VintageGraphLabelsTest::*open)();
  const char* curve;
  const char* grid;
  // Compared by index with the visible gain texts, then parsed as numbers to find their rows.
  std::vector<std::string> gains;
};

// A label's pixels against the graph behind it: the text stands out.
unsigned brightPixels(const golden::Pixels& p, const UI::Rect& box) {
  // Weights red, green and blue 3:6:1, so white gives 255 and pure green 1530 / 10 = 153.
  const auto luminance = [](uint32_t c) { return ((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10; };
  unsigned darkest = 255, bright = 0;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) darkest = std::min(darkest, luminance(p.at(x, y)));
  // A second pass is needed because the threshold rests on the darkest pixel of the whole box:
  // with a darkest of 20, pixels above 80 count. Right and bottom edges are included.
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) bright += luminance(p.at(x, y)) > darkest + 60;
  return bright;
}

TEST_F(VintageGraphLabelsTest, EveryLabelIsShownWholeApartBesideItsLineAndReadable) {
  const Graph graphs[] = {
      {"vintage EQ", &VintageGraphLabelsTest::openEq, "VintageEQCurve", "VintageEQSpectrumGrid", {"+10", "0", "-10"}},
      {"vintage tape",
       &VintageGraphLabelsTest::openTape,
       "VintageTapeCurve",
       "VintageTapeSpectrumGrid",
       {"+6", "0", "-6"}},
  };
  const std::vector<std::string> frequencies = {"100", "200", "500", "1k", "2k", "5k", "10k"};
  for (const Graph& g : graphs) {
    SCOPED_TRACE(g.what);
    UI::Window* view = (this->*g.open)();
    UI::Window* curve = window(g.curve);
    auto* grid = windowAs<UI::FrequencyGrid>(g.grid);
    ASSERT_TRUE(curve && grid && grid->getFrequencyScale());
    // Label and line positions are both relative to their own window, so they can be compared
    // without conversion only while the two rectangles match.
    ASSERT_EQ(curve->getRect(), grid->getRect());
    const UI::GraphLabels* labels = nullptr;
    const UI::MagScale* mag = nullptr;
    // The comma joins both assignments under the one condition. A curve of neither type leaves the
    // pointers null, which the assertion below catches.
    if (auto* eq = dynamic_cast<UI::VintageEQCurve*>(curve)) labels = &eq->getLabels(), mag = &eq->getMagScale();
    if (auto* tape = dynamic_cast<UI::VintageTapeCurve*>(curve))
      labels = &tape->getLabels(), mag = &tape->getMagScale();
    ASSERT_TRUE(labels && mag);
    const golden::Pixels picture = draw();

    const auto shown = [](const std::vector<UI::Text*>& texts) {
      std::vector<UI::Text*> out;
      for (UI::Text* t : texts)
        if (t->isVisible()) out.push_back(t);
      return out;
    };
    const std::vector<UI::Text*> byFrequency = shown(labels->getFrequencyTexts());
    ASSERT_EQ(byFrequency.size(), frequencies.size());
    const std::vector<float>& lines = grid->getFrequencies();
    // Texts, names and lines are paired by index from here on, so the three counts must agree
    // first.
    ASSERT_EQ(lines.size(), frequencies.size());
    for (size_t i = 0; i < byFrequency.size(); ++i) {
      const UI::Text* t = byFrequency[i];
      EXPECT_EQ(t->getText().StdString(), frequencies[i]);
      // Just right of the grid line of its frequency, on the bottom row.
      const int line = *grid->getFrequencyScale()->getPixelForFreq(0, true, lines[i]);
      // With a line at x = 100 the label may start anywhere from 101 to 106.
      EXPECT_GE(t->getRect().left - line, 1) << frequencies[i];
      EXPECT_LE(t->getRect().left - line, 6) << frequencies[i];
      EXPECT_GE(t->getRect().bottom, curve->getHeight() - 6) << frequencies[i];
    }
    const std::vector<UI::Text*> byGain = shown(labels->getGainTexts());
    ASSERT_EQ(byGain.size(), g.gains.size());
    for (size_t i = 0; i < byGain.size(); ++i) {
      const UI::Text* t = byGain[i];
      EXPECT_EQ(t->getText().StdString(), g.gains[i]);
      // Just above the row of its gain on the curve's own scale.
      const double row = mag->getPixelForMag(false, std::stod(g.gains[i]));
      // With a row at 50.0 a bottom edge of 47 to 49 passes: close to the line but not on it.
      EXPECT_GE(row - t->getRect().bottom, 0.5) << g.gains[i];
      EXPECT_LE(row - t->getRect().bottom, 3.0) << g.gains[i];
    }
    // The picture starts at the view's corner while label boxes are in frame coordinates, so the
    // view's origin is subtracted: a label at 120 in a view at 100 is read from x = 20.
    for (std::vector<UI::Text*> texts : {byFrequency, byGain})
      for (UI::Text* t : texts)
        EXPECT_GE(brightPixels(picture, t->getFrameRect().offset(
                                            UI::Point(-view->getFrameRect().left, -view->getFrameRect().top))),
                  6u)
            << t->getText().StdString() << " cannot be read";
    // No grid line nor gain line runs through a label.
    const TestSupport::GraphMarks marks = TestSupport::graphMarks(*frame, view);
    // At least 7 + 3 = 10 lines must have been captured, otherwise the crossing check below could
    // pass with nothing to compare.
    ASSERT_GE(marks.lines.size(), lines.size() + g.gains.size());
    for (std::vector<UI::Text*> texts : {byFrequency, byGain})
      for (UI::Text* t : texts)
        for (const TestSupport::DrawnLine& l : marks.lines)
          EXPECT_TRUE(UI::Rect::intersect(l.box, t->getFrameRect()).isEmpty())
              << TestSupport::describe("line", l.box) << " through " << t->getText().StdString();
    // The page's other texts are the layout walks' business.
    for (const std::string& fault : TestSupport::textFaults(*frame, view))
      if (fault.find("Frequency Label ") != std::string::npos || fault.find("Gain Label ") != std::string::npos)
        ADD_FAILURE() << fault;
  }
}

// A graph too small for its labels hides those that would be cut or meet
// another, and shows them again when it grows.
TEST_F(VintageGraphLabelsTest, AGraphTooSmallHidesWhatWouldNotFit) {
  openTape();
  auto* curve = windowAs<UI::VintageTapeCurve>("VintageTapeCurve");
  ASSERT_NE(curve, nullptr);
  const UI::Rect place = curve->getRect();
  // Asks the curve for its labels again at each call, so it reflects the latest size.
  const auto count = [&]() {
    unsigned n = 0;
    for (const std::vector<UI::Text*>& texts :
         {curve->getLabels().getFrequencyTexts(), curve->getLabels().getGainTexts()})
      for (UI::Text* t : texts) n += t->isVisible();
    return n;
  };
  const unsigned all = count();
  // Seven frequencies and three gains: the full set has to be visible first, or hiding some would
  // prove nothing.
  ASSERT_EQ(all, 10u);
  // One size is too narrow, one too flat and one empty.
  for (const auto& size : {std::make_pair(120, 244), std::make_pair(430, 40), std::make_pair(0, 0)}) {
    curve->setBounds(place.left, place.top, size.first, size.second);
    EXPECT_LT(count(), all) << size.first << " x " << size.second;
    std::vector<UI::Rect> shown;
    for (const std::vector<UI::Text*>& texts :
         {curve->getLabels().getFrequencyTexts(), curve->getLabels().getGainTexts()})
      for (UI::Text* t : texts) {
        if (!t->isVisible()) continue;
        const UI::Rect r = t->getRect();
        // Right and bottom name the last pixel covered, hence the strict comparison: at a width of
        // 120 the furthest allowed right edge is 119.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right < size.first && r.bottom < size.second)
            << t->getText().StdString() << " is cut";
        // Compares only with labels already accepted, which still covers each pair once.
        for (const UI::Rect& other : shown)
          EXPECT_TRUE(UI::Rect::intersect(r, other).isEmpty()) << t->getText().StdString() << " meets another";
        shown.push_back(r);
      }
  }
  curve->setBounds(place);
  EXPECT_EQ(count(), all);
}

}  // namespace
