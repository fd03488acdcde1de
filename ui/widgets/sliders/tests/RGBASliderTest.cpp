/*
 * Checks a slider that paints its track as a colour ramp, and the group that adds a channel letter
 * and a number readout to it. The fixture builds sliders with a fixed translucent base colour, and
 * the tests read back geometry, recorded draw calls or rendered pixels.
 */
#include <string>
#include <vector>

#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/sliders/RGBASlider.h"
#include "ui/widgets/sliders/tests/SliderGroupFixture.h"

namespace {

class RGBASliders : public widget_test::WidgetFixture {
 protected:
  RGBASliders() { useTestFonts(); }
  // A test may install an editor lambda that refers to a vector in its own body. This destructor
  // runs after that body, so putting an empty editor in place keeps the lambda from outliving what
  // it refers to.
  ~RGBASliders() override { UI::setInlineEditor(UI::InlineEditor()); }
  UI::RGBASlider* slider(int channel, int width, int height = 16) {
    UI::RGBASlider* s = new UI::RGBASlider(frame, root, "Channel", channel);
    s->setBounds(0, 0, width, height);
    s->baseColor = 0x80336699u;  // alpha 128, red 51, green 102, blue 153
    return s;
  }
  // The colour of each ramp column.
  static std::vector<unsigned> columns(const widget_test::RecordingDrawContext& dc) {
    std::vector<unsigned> out;
    for (const auto& l : dc.lines) out.push_back(l.color);
    return out;
  }
};

TEST_F(RGBASliders, EachPixelColumnIsOnePosition) {
  UI::RGBASlider* s = slider(0, 256);
  // The length is the width minus one: 256 columns hold positions 0 to 255. An x beyond the track,
  // such as 300, clamps to the last position.
  EXPECT_EQ(s->getTrackLength(), 255u);
  EXPECT_EQ(s->positionFromPoint(UI::Point(128, 3), true), 128);
  EXPECT_EQ(s->positionFromPoint(UI::Point(300, 3), true), 255);
  s->setBounds(0, 0, 101, 16);
  s->setPosition(50);
  // Resizing keeps the proportion, not the pixel: 50 of 100 becomes 100 of 200.
  s->setBounds(0, 0, 201, 16);
  EXPECT_EQ(s->getTrackLength(), 200u);
  EXPECT_EQ(s->getPosition(), 100u);
  // The thumb margins of 1: a press one position off the thumb grabs it.
  EXPECT_TRUE(s->isOnThumb(UI::Point(101, 3)));
  EXPECT_FALSE(s->isOnThumb(UI::Point(102, 3)));
}

TEST_F(RGBASliders, TheRampVariesOnlyTheSlidersChannel) {
  // The base alpha 0x80 gives way to 0xFF for channels 0 to 2, so their ramps are opaque. The
  // colours fit column * 255 / width, rounded: column 128 gives 127.5, hence 0x80, and column 255
  // gives 254.004, hence 0xFE rather than 0xFF.
  const struct {
    int channel;
    unsigned first, middle, last;
  } cases[] = {{0, 0xFF006699u, 0xFF806699u, 0xFFFE6699u},
               {1, 0xFF330099u, 0xFF338099u, 0xFF33FE99u},
               {2, 0xFF336600u, 0xFF336680u, 0xFF3366FEu},
               {3, 0x00336699u, 0x80336699u, 0xFE336699u}};
  for (const auto& c : cases) {
    UI::RGBASlider* s = slider(c.channel, 256);
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    const std::vector<unsigned> ramp = columns(dc);
    ASSERT_EQ(ramp.size(), 256u);
    EXPECT_EQ(ramp[0], c.first) << c.channel;
    EXPECT_EQ(ramp[128], c.middle) << c.channel;
    EXPECT_EQ(ramp[255], c.last) << c.channel;
    EXPECT_EQ(dc.lines[0].from, UI::Point(0, 3));
    EXPECT_EQ(dc.lines[0].to, UI::Point(0, 13));
    EXPECT_EQ(dc.lines[0].alpha, c.first >> 24);
    EXPECT_FALSE(dc.lines[0].antialias);
    delete s;
  }
}

TEST_F(RGBASliders, TheAlphaRampStandsOnACheckerboard) {
  // Cells are 5 pixels square, so a width of 20 holds four per row. Rows start at y = 3 like the
  // ramp, and a height of 6 leaves no space for one.
  const struct {
    int height;
    size_t rows;
  } cases[] = {{16, 2}, {6, 0}, {7, 1}};
  for (const auto& c : cases) {
    UI::RGBASlider* s = slider(3, 20, c.height);
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    EXPECT_EQ(dc.fills.size(), 4 * c.rows) << c.height;
    if (c.rows) {
      EXPECT_EQ(dc.fills[0].rect, UI::Rect(0, 4, 3, 7));
      EXPECT_EQ(dc.fills[0].color, 0xFF646464u);
      EXPECT_EQ(dc.fills[1].color, 0xFF969696u);
    }
    delete s;
  }
  UI::RGBASlider* red = slider(0, 20);
  widget_test::RecordingDrawContext dc;
  red->draw(dc);
  EXPECT_TRUE(dc.fills.empty());
}

TEST_F(RGBASliders, TheThumbHangsFromTheTopAboveItsColumn) {
  UI::RGBASlider* s = slider(0, 64);
  s->baseColor = 0xFF000000u;
  s->setPosition(30);
  const golden::Pixels pixels = render(s);
  auto at = [&pixels](int x, int y) { return pixels.at(x, y); };
  EXPECT_EQ(at(30, 2) & 0xFFFFFFu, 0xFFFFFFu) << "white inside the triangle";
  // 30 * 255 / 64 is 119.5, which rounds to 120.
  EXPECT_EQ(at(30, 8) & 0xFF0000u, 120u << 16) << "the ramp below it";
  EXPECT_EQ(at(10, 1), 0xFF202020u) << "beside it the background: the ramp starts at row 3";
}

TEST_F(RGBASliders, GroupsShowTheChannelLetterAndWholeNumbers) {
  Controller::FloatParamMemory param(String(""), 127.6f, value_range<float>(0, 255));
  UI::RGBASliderGroup* g = new UI::RGBASliderGroup(frame, root, "Blue", 2, &param);
  g->setBounds(40, 10, 256, 16);
  EXPECT_EQ(g->getLabel()->getText(), String("B"));
  EXPECT_EQ(g->getLabelText(), String(""));
  EXPECT_EQ(g->getLabel()->getParent(), root);
  // The letter is a child of root, not of the group, so its place is in root's coordinates: 15 to
  // the left of the group's 40.
  EXPECT_EQ(g->getLabel()->getRect().left, 25);
  EXPECT_EQ(g->getLabel()->getRect().top, 10 + (16 - g->getLabel()->getHeight()) / 2);
  EXPECT_EQ(g->getSlider()->getRect(), UI::Rect(0, 255, 0, 15));
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("128"));
  EXPECT_EQ(g->getSlider()->getPosition(), 128u);

  // A press on the letter focuses the slider; a double click on the readout edits.
  g->getLabel()->onMouseLeftPress(UI::Point(1, 1), 0);
  EXPECT_EQ(frame->getFocusWindow(), g->getSlider());
  std::vector<std::string> edits;
  UI::setInlineEditor([&edits](UI::InlineEdit& e) {
    edits.push_back(e.text.StdString());
    e.text = String("200");
    return true;
  });
  g->getSlider()->getReadout()->onMouseLeftDoubleClick(UI::Point(1, 1), 0);
  // The editor starts from the rounded readout, not from the stored 127.6.
  EXPECT_EQ(edits, std::vector<std::string>{"128"});
  EXPECT_EQ(param.get(), 200.0f);
}

}  // namespace
