/*
 * Drives the band strip with presses, property changes and parameter changes, and checks its
 * active band, its enable bits and what it draws. Parameters are published on the canvas under
 * short keys, and the view binds to them when a property names such a key. The view counts bands
 * from 1 while the active band's parameter counts from 0, so band 3 goes with the value 2. Drawing
 * is checked on recorded lines, rectangles and blits, and in one test on golden pictures.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "ui/panels/multiband/BandEnableView.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::BandEnableView;

// The active band as the band controllers hold it; it counts its gestures
// and can refuse a change.
class ActiveBand : public Controller::CheckedUintParamMemory {
 public:
  using CheckedUintParamMemory::CheckedUintParamMemory;
  // Counts the call even when frozen, so a test can tell a change that was refused from one that
  // was not sent.
  void set(const checked_value<unsigned int>& value) override {
    ++sets;
    if (!frozen) CheckedUintParamMemory::set(value);
  }
  void beginGrab() override { ++gestures; }
  int sets = 0;
  int gestures = 0;
  bool frozen = false;
};

const unsigned kLine = 0xFFFFFFu, kSelected = 0x8095ABu;

class BandEnableViewTest : public widget_test::WidgetFixture {
 protected:
  BandEnableViewTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
    // boost::any keeps the static type of the pointer, so the cast settles which type a reader has
    // to ask for; without it the entry would hold an ActiveBand pointer.
    publish("active", static_cast<BandEnableView::ActiveBandParam*>(&active));
    publish("band2", static_cast<Controller::BoolParam*>(&band2));
    publish("band2Again", static_cast<Controller::BoolParam*>(&band2Again));
  }
  ~BandEnableViewTest() override {
    // The destructor's body runs before the members go, so the keys of active, band2 and
    // band2Again are withdrawn while these parameters still exist.
    for (const String& key : published) canvas->unregisterKeyValueObject(key);
  }

  template <typename P>
  void publish(const char* key, P* value) {
    canvas->registerKeyValueObject(String(key), boost::any(value));
    published.emplace_back(key);
  }

  BandEnableView* make(unsigned int bands, unsigned int width = 105, int height = 20) {
    auto* view = new BandEnableView(frame, root, "Band Enable View");
    // The width of 10 does not last: the view sizes itself to the band count times the button
    // width, so four bands of 105 give 420.
    view->setBounds(0, 0, 10, height);
    view->setProperty<unsigned int>("Num Bands", bands);
    if (width != 105) view->setProperty<unsigned int>("Band Button Width", width);
    return view;
  }

  // Repaints the frame into a recorder, so that later invalidations show.
  void paintFrame(widget_test::RecordingDrawContext& dc) {
    frame->attachNativeView(nullptr, nullptr);
    frame->attachNativeView(&view, &dc);
    frame->setDrawEnabled(true);
    frame->paint(true);
  }

  static std::vector<std::pair<UI::Point, UI::Point>> linesOf(const widget_test::RecordingDrawContext& dc,
                                                              unsigned color) {
    std::vector<std::pair<UI::Point, UI::Point>> out;
    for (const auto& l : dc.lines)
      if ((l.color & 0xFFFFFFu) == color) out.emplace_back(l.from, l.to);
    return out;
  }

  // Holds 2, which a bound view shows as band 3; the range 0 to 7 covers the eight bands.
  ActiveBand active{checked_value<unsigned int>(2u), value_range<unsigned int>(0u, 7u)};
  Controller::BoolParamMemory band2{true};
  Controller::BoolParamMemory band2Again{false};
  std::vector<String> published;
};

TEST_F(BandEnableViewTest, BandCountAndButtonWidthSizeTheStrip) {
  BandEnableView* view = make(4);
  EXPECT_EQ(view->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(view->getWidth(), 420);
  EXPECT_EQ(view->getHeight(), 20);
  view->setProperty<unsigned int>("Band Button Width", 60u);
  EXPECT_EQ(view->getWidth(), 240);
  view->setProperty<unsigned int>("Num Bands", 0u);
  EXPECT_EQ(view->getNumBands(), 0u);
  EXPECT_EQ(view->getActiveBand(), 1u);
  // No more bands than the view has properties for.
  view->setProperty<unsigned int>("Num Bands", 12u);
  EXPECT_EQ(view->getNumBands(), BandEnableView::kMaxBands);
  EXPECT_EQ(view->getWidth(), 8 * 60);
}

// A "Num Bands" above eight gives eight buttons: nothing is pressed, drawn or
// sent to the active band's parameter past the eighth.
TEST_F(BandEnableViewTest, ANumBandsAboveEightGivesEightButtons) {
  BandEnableView* view = make(12, 30, 16);
  ASSERT_EQ(view->getNumBands(), 8u);
  ASSERT_EQ(view->getWidth(), 240);
  view->setProperty<String>("Active Band Controller", String("active"));
  view->setProperty<String>("Band 8 Active Image", String("UI/png/CheckBox_Fill.png"));
  view->setBandEnabled(8, true);
  // Column 239 is the last of the eighth button, 210 to 239, and band 8 reaches the parameter as
  // 7.
  EXPECT_TRUE(view->onMouseLeftPress(UI::Point(239, 5), 0));
  EXPECT_EQ(active.get(), checked_value<unsigned int>(7u));
  const int sets = active.sets;
  // Columns 240 to 359 are where buttons 9 to 12 would lie at 30 pixels each.
  for (int x : {240, 300, 359}) {
    SCOPED_TRACE(x);
    EXPECT_FALSE(view->onMouseLeftPress(UI::Point(x, 5), 0));
    EXPECT_FALSE(view->onMouseLeftDoubleClick(UI::Point(x, 5), 0));
  }
  EXPECT_EQ(active.sets, sets);
  EXPECT_EQ(view->getActiveBand(), 8u);
  view->displayStyle = 1;
  // With band 1 active the seven others draw separators; the single blit comes from band 8, the
  // one band with an image.
  view->setActiveBand(1);
  widget_test::RecordingDrawContext dc;
  view->draw(dc);
  EXPECT_EQ(dc.lines.size(), 7u) << "a separator after each inactive band";
  for (const auto& l : dc.lines) EXPECT_LE(std::max(l.from.x, l.to.x), 240);
  ASSERT_EQ(dc.blits.size(), 1u);
}

TEST_F(BandEnableViewTest, ALeftPressReportsTheBandUnderItBeforeMakingItActive) {
  BandEnableView* view = make(4);
  std::vector<std::pair<unsigned int, unsigned int>> clicks;  // band, active band while reported
  view->bandClicked.connect([&](unsigned int b) { clicks.emplace_back(b, view->getActiveBand()); });
  struct Case {
    int x, y;
    bool handled;
    unsigned int band;
  };
  // The band is x / 105 + 1 in whole numbers: 209 gives 2, 210 gives 3. The last three points lie
  // outside the 420 x 20 strip and expect the 4 left by the press before them, so the order of the
  // rows matters.
  const Case cases[] = {{210, 5, true, 3},  {209, 19, true, 2}, {0, 0, true, 1},   {419, 10, true, 4},
                        {420, 5, false, 4}, {30, 20, false, 4}, {30, -1, false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    clicks.clear();
    const unsigned int before = view->getActiveBand();
    EXPECT_EQ(view->onMouseLeftPress(UI::Point(c.x, c.y), 0), c.handled);
    EXPECT_EQ(view->getActiveBand(), c.band);
    if (c.handled) {
      // The second number is the active band read inside the signal handler; it equals the old one
      // because the report comes before the change.
      EXPECT_EQ(clicks, (std::vector<std::pair<unsigned int, unsigned int>>{{c.band, before}}));
    } else {
      EXPECT_TRUE(clicks.empty());
    }
  }
  BandEnableView* none = make(0);
  EXPECT_FALSE(none->onMouseLeftPress(UI::Point(0, 0), 0));
}

TEST_F(BandEnableViewTest, ABoundActiveBandIsShownOnlyThroughItsParameter) {
  BandEnableView* view = make(4);
  view->setProperty<String>("Active Band Controller", String("active"));
  ASSERT_EQ(view->getActiveBandParam(), &active);
  EXPECT_EQ(view->getActiveBand(), 3u);

  // Column 110 lies in the second button, so the parameter gets 1 in a single gesture.
  EXPECT_TRUE(view->onMouseLeftPress(UI::Point(110, 5), 0));
  EXPECT_EQ(active.get(), checked_value<unsigned int>(1u));
  EXPECT_EQ(active.gestures, 1);
  EXPECT_EQ(view->getActiveBand(), 2u);

  // Both requests below reach set and are refused; with the earlier press that makes three sets,
  // while the view keeps showing band 2.
  active.frozen = true;
  view->setActiveBand(4);
  EXPECT_TRUE(view->onMouseLeftPress(UI::Point(320, 5), 0));
  EXPECT_EQ(active.sets, 3);
  EXPECT_EQ(view->getActiveBand(), 2u) << "the view waits for the parameter";
  active.frozen = false;

  view->setActiveBand(0);
  EXPECT_EQ(active.sets, 3) << "band 0 sets nothing";
  view->setActiveBand(4);
  EXPECT_EQ(view->getActiveBand(), 4u);
  // An empty checked_value stands for no band; the view keeps the last one it showed.
  active.set(checked_value<unsigned int>());
  EXPECT_EQ(view->getActiveBand(), 4u) << "no band is ignored";

  // An open gesture is only set.
  active.grabbed = true;
  // While the parameter is grabbed, the view sets it without starting another gesture; the count
  // is taken first because earlier calls have raised it.
  const int gestures = active.gestures;
  view->setActiveBand(1);
  EXPECT_EQ(active.gestures, gestures);
  EXPECT_EQ(view->getActiveBand(), 1u);
  active.grabbed = false;
}

TEST_F(BandEnableViewTest, SetActiveBandWithoutAParameterDoesNotRepaint) {
  BandEnableView* view = make(4);
  widget_test::RecordingDrawContext dc;
  paintFrame(dc);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  view->setActiveBand(3);
  EXPECT_EQ(view->getActiveBand(), 3u);
  EXPECT_TRUE(frame->getDirtyRects().empty());
  view->onMouseLeftPress(UI::Point(5, 5), 0);
  EXPECT_FALSE(frame->getDirtyRects().empty()) << "a press repaints";
  // The recorder is local to the test, so the frame has to let go of it before it is destroyed.
  frame->attachNativeView(nullptr, nullptr);
}

TEST_F(BandEnableViewTest, AnActiveBandPathOfAnotherKindLeavesTheViewUnboundWithoutThrowing) {
  BandEnableView* view = make(4);
  view->setProperty<String>("Active Band Controller", String("active"));
  ASSERT_EQ(view->getActiveBandParam(), &active);
  // The first path leads to a boolean parameter, the second to nothing; either way the view ends
  // up unbound and the failure count rises by one.
  for (const char* path : {"band2", "noSuchThing"}) {
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(view->setProperty<String>("Active Band Controller", String(path)));
    EXPECT_EQ(view->getActiveBandParam(), nullptr);
  }
  EXPECT_EQ(view->getUnresolvedBindingCount(), 2u);
  const unsigned int shown = view->getActiveBand();
  // A live binding would turn this 0 into band 1.
  active.set(checked_value<unsigned int>(0u));
  EXPECT_EQ(view->getActiveBand(), shown) << "the old binding was dropped";
  // Unbound, the view takes band 4 by itself and the old parameter stays at 0.
  view->onMouseLeftPress(UI::Point(320, 5), 0);
  EXPECT_EQ(view->getActiveBand(), 4u);
  EXPECT_EQ(active.get(), checked_value<unsigned int>(0u));
}

TEST_F(BandEnableViewTest, AnActiveBandDestroyedFirstIsForgotten) {
  auto param = std::make_unique<ActiveBand>(checked_value<unsigned int>(1u), value_range<unsigned int>(0u, 7u));
  publish("shortLived", static_cast<BandEnableView::ActiveBandParam*>(param.get()));
  BandEnableView* view = make(4);
  view->setProperty<String>("Active Band Controller", String("shortLived"));
  EXPECT_EQ(view->getActiveBand(), 2u);
  // The view has to drop its pointer on the parameter's destruction, since the press below would
  // otherwise write through it.
  param.reset();
  EXPECT_EQ(view->getActiveBandParam(), nullptr);
  view->onMouseLeftPress(UI::Point(320, 5), 0);
  EXPECT_EQ(view->getActiveBand(), 4u);
}

TEST_F(BandEnableViewTest, BandEnableControllersSetTheBandsBitAndFollowTheParameter) {
  BandEnableView* view = make(4);
  view->setProperty<String>("Band 2 Enable Controller", String("band2"));
  EXPECT_TRUE(view->isBandEnabled(2));
  EXPECT_FALSE(view->isBandEnabled(1));
  band2.set(false);
  EXPECT_FALSE(view->isBandEnabled(2));
  // Back to true, so that binding the second parameter, which holds false, visibly changes the
  // bit.
  band2.set(true);

  // A second binding replaces the first.
  view->setProperty<String>("Band 2 Enable Controller", String("band2Again"));
  EXPECT_FALSE(view->isBandEnabled(2));
  band2.set(false);
  band2.set(true);
  EXPECT_FALSE(view->isBandEnabled(2));
  band2Again.set(true);
  EXPECT_TRUE(view->isBandEnabled(2));

  // A path of another kind leaves the bit as it was.
  view->setProperty<String>("Band 3 Enable Controller", String("active"));
  EXPECT_FALSE(view->isBandEnabled(3));
  EXPECT_EQ(view->getUnresolvedBindingCount(), 1u);

  // Band 8 is the highest that has a bit; setting 9 is ignored, and both 9 and 0 read as disabled.
  view->setBandEnabled(8, true);
  EXPECT_TRUE(view->isBandEnabled(8));
  view->setBandEnabled(9, true);
  EXPECT_FALSE(view->isBandEnabled(9));
  EXPECT_FALSE(view->isBandEnabled(0));
}

TEST_F(BandEnableViewTest, ADoubleClickOnABandOutsideItsEnableButtonIsReported) {
  BandEnableView* view = make(4);
  // The child covers columns 110 to 125 and rows 2 to 15, so (125, 15) is its last pixel and (126,
  // 8) lies just past it. A double click on it is handled but not reported.
  auto* button = new UI::Window(frame, view, "Band 2 Enable Button");
  button->setBounds(110, 2, 16, 14);
  int doubles = 0;
  view->doubleClicked.connect([&]() { ++doubles; });
  struct Case {
    int x, y;
    bool handled;
    int reported;
  };
  const Case cases[] = {{115, 8, true, 0}, {125, 15, true, 0}, {126, 8, true, 1},
                        {10, 10, true, 1}, {420, 8, false, 0}, {10, 20, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    doubles = 0;
    EXPECT_EQ(view->onMouseLeftDoubleClick(UI::Point(c.x, c.y), 0), c.handled);
    EXPECT_EQ(doubles, c.reported);
  }
}

TEST_F(BandEnableViewTest, TheTabOutlineOpensOnTheActiveBandAndStopsShortOfTheRightEnd) {
  BandEnableView* view = make(4, 105, 20);
  using Lines = std::vector<std::pair<UI::Point, UI::Point>>;
  using P = UI::Point;
  struct Case {
    unsigned int active;
    Lines lines;
  };
  // Buttons are 105 wide, yet the strip's right edge is drawn at 414 and not at 420. Band 1 has no
  // left edge line, as it starts at column 0; band 2 gets both edges, with the bottom line broken
  // between 105 and 210.
  const Case cases[] = {
      {1, {{P(105, 0), P(105, 20)}, {P(105, 19), P(414, 19)}, {P(0, 0), P(105, 0)}}},
      {2,
       {{P(105, 0), P(105, 20)},
        {P(0, 19), P(105, 19)},
        {P(210, 0), P(210, 20)},
        {P(210, 19), P(414, 19)},
        {P(105, 0), P(210, 0)}}},
      {4, {{P(315, 0), P(315, 20)}, {P(0, 19), P(315, 19)}, {P(414, 0), P(414, 20)}, {P(315, 0), P(414, 0)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    view->setActiveBand(c.active);
    widget_test::RecordingDrawContext dc;
    view->draw(dc);
    EXPECT_EQ(linesOf(dc, kSelected), c.lines);
    EXPECT_TRUE(linesOf(dc, kLine).empty());
    EXPECT_TRUE(dc.roundRects.empty());
  }
}

TEST_F(BandEnableViewTest, OutlinedStylesFrameTheActiveBandAndMarkTheOthers) {
  BandEnableView* view = make(4, 105, 20);
  view->setActiveBand(4);
  struct Case {
    int style;
    std::vector<std::pair<UI::Point, UI::Point>> separators;
  };
  using P = UI::Point;
  // Style 1 puts a separator at the right end of each inactive band, here 105, 210 and 315; style
  // 2 draws a single line at 414.
  const Case cases[] = {{1, {{P(105, 1), P(105, 17)}, {P(210, 1), P(210, 17)}, {P(315, 1), P(315, 17)}}},
                        {2, {{P(414, 0), P(414, 18)}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    view->displayStyle = c.style;
    widget_test::RecordingDrawContext dc;
    view->draw(dc);
    ASSERT_EQ(dc.roundRects.size(), 1u);
    EXPECT_EQ(dc.roundRects[0].rect, UI::Rect(315, 414, 0, 18)) << "the last band ends at column 414";
    EXPECT_EQ(dc.roundRects[0].color & 0xFFFFFFu, kSelected);
    EXPECT_EQ(linesOf(dc, kLine), c.separators);
    for (const auto& l : dc.lines) EXPECT_EQ(l.alpha, 45u);
  }
}

TEST_F(BandEnableViewTest, EachBandShowsTheImageOfItsState) {
  BandEnableView* view = make(3, 30, 16);
  view->setProperty<String>("Band 1 Active Image", String("UI/png/CheckBox_Fill.png"));
  view->setProperty<String>("Band 1 Disabled Image", String("UI/png/CheckboxLinkOverlay.png"));
  view->setProperty<String>("Band 2 Active Image", String("UI/png/CheckBox_Fill.png"));
  view->setProperty<String>("Band 2 Disabled Image", String("UI/png/CheckboxLinkOverlay.png"));
  view->setProperty<String>("Band 3 Active Image", String("UI/png/No Such Image.png"));
  view->setProperty<int>("Asset X Offset", 9);
  view->setProperty<int>("Asset Y Offset", 2);
  // Band 2 stays disabled, so bands 1 and 3 call for their active images and band 2 for its
  // disabled one.
  view->setBandEnabled(1, true);
  view->setBandEnabled(3, true);
  // With band 1 active the separators of bands 2 and 3 show apart from the
  // active band's outline.
  const struct {
    int style;
    unsigned int active;
    const char* golden;
  } styles[] = {{0, 2, "band-enable-tab"}, {1, 1, "band-enable-separators"}, {2, 2, "band-enable-edge"}};
  for (const auto& s : styles) {
    SCOPED_TRACE(s.style);
    view->displayStyle = s.style;
    view->setActiveBand(s.active);
    EXPECT_TRUE(matchesGolden(render(view), s.golden));
  }
  widget_test::RecordingDrawContext dc;
  view->draw(dc);
  // Band 3's image does not exist, which leaves two blits, at columns 0 + 9 = 9 and 30 + 9 = 39.
  ASSERT_EQ(dc.blits.size(), 2u) << "a missing image draws nothing";
  EXPECT_EQ(dc.blits[0].at, UI::Point(9, 2));
  EXPECT_EQ(dc.blits[1].at, UI::Point(39, 2));
}

}  // namespace
