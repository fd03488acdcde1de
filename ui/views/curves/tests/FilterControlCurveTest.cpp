/*
 * Tests the filter control curve as a widget: its properties and style sheet defaults, the handle,
 * node and overlay images, the paint order, and Alt presses that start an audition. Each test gets
 * a fresh curve, 200 by 100, over a logarithmic frequency scale and a decibel scale. The tests
 * drive it through properties, public fields and simulated mouse input, then check its state,
 * recorded blits or rendered pixels. Images come from the embedded resources, whose archive the
 * fixture loads before it creates the curve.
 */
#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/core/tests/ScratchResources.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/views/curves/FilterControlCurve.h"
#include "ui/views/curves/tests/ControlCurveTestSupport.h"
#include "ui/views/curves/tests/FilterCurveTestSupport.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"

namespace {

using curve_test::makePoint;
using UI::Point;

using curve_test::TestFilterCurve;

class FilterControlCurves : public widget_test::WidgetFixture {
 protected:
  FilterControlCurves() : freq("Freq", false), mag("Mag") {
    freq.laneCount = 1;
    freq.setScaleType(UI::FreqScaleType::Log);
    freq.setLimits(value_range<float>(10.0f, 40000.0f));
    freq.setRange(value_range<float>(20.0f, 30000.0f), true);
    mag.setScaleType(UI::MagScaleType::Decibel);
    mag.setRange(value_range<float>(-30.0f, 30.0f), true, false);
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    curve = new TestFilterCurve(frame, root, &freq, &mag);
    curve->setBounds(0, 0, 200, 100);
  }

  // The curve is given the addresses of both scales, so they are fixture members and not locals of
  // the constructor.
  UI::FreqScale freq;
  UI::MagScale mag;
  TestFilterCurve* curve = nullptr;
};

std::shared_ptr<UI::DIBits> load(const char* name) { return UI::loadEmbeddedImage(String(name)); }

// A missing image equals nothing, not even another missing one, so a failed load on both sides
// cannot pass as a match.
bool samePixels(const std::shared_ptr<UI::DIBits>& a, const std::shared_ptr<UI::DIBits>& b) {
  if (!a || !b || a->getSize() != b->getSize()) return false;
  for (int y = 0; y < a->getHeight(); ++y)
    for (int x = 0; x < a->getWidth(); ++x)
      if (a->getPixel(x, y) != b->getPixel(x, y)) return false;
  return true;
}

// Unequal sides make a quarter turn visible in the size alone: 11 x 24 becomes 24 x 11.
constexpr const char* kTall = "UI/png/Thumbwheel_Frame1.png";  // 11 x 24
constexpr const char* kSquare = "UI/png/ScrollBar_ArrowDown.png";

TEST_F(FilterControlCurves, ConstructionReadsTheFlagsAndPutsTheMixinsChildrenAfterTheReadouts) {
  EXPECT_TRUE(curve->drawNumberOverlays);
  EXPECT_FALSE(curve->drawNodeFillOnly);
  EXPECT_TRUE(curve->overlayNameFormat.IsEmpty());
  // Each fallback is the opposite of, or differs from, the expected default, so a property that
  // does not exist fails the check too.
  EXPECT_EQ(curve->getProperty<unsigned>("Control Curve Color").value_or(0), 0xFF00A8FFu);
  EXPECT_FALSE(curve->getProperty<bool>("Filter Curve Draw Composite Curve Only").value_or(true));
  const std::vector<String>& classes = curve->getStyleClasses();
  ASSERT_GE(classes.size(), 2u);
  EXPECT_EQ(classes.back(), String("FilterControlCurve")) << "the most derived class name last";
  ASSERT_GE(curve->getChildCount(), 7u);
  // Child 3 is the last readout and child 4 the first child added by the mixin, so the two checks
  // together pin the border between the groups.
  EXPECT_EQ(curve->getChild(3)->getName(), String("Y-Handle Readout"));
  EXPECT_EQ(curve->getChild(4), curve->shadingBox);
  EXPECT_GE(curve->paletteRefreshes, 0);

  curve->setProperty<bool>("Draw Number Overlays", false);
  curve->setProperty<bool>("Draw Node Fill Only", true);
  curve->setProperty<String>("Control Curve Overlay String", String("N%1"));
  curve->setProperty<unsigned>("Control Curve Color", 0xFF123456u);
  EXPECT_FALSE(curve->showNumberOverlays());
  UI::MemoryDrawContext dc("Unused");
  EXPECT_TRUE(curve->drawPointCustom(dc, nullptr, nullptr, nullptr));
  EXPECT_EQ(curve->overlayNameFormat, String("N%1"));
  EXPECT_EQ(curve->bandCurveColor, 0xFF123456u);

  curve->shadingBoxColor = 0xFF445566u;
  curve->shadingBoxAlpha = 77;
  // The box is expected to show the new colour and alpha once this call has passed them on, so it
  // has to follow the two assignments.
  curve->notifyPaletteChanged(false);
  EXPECT_EQ(curve->shadingBox->getColor(), 0xFF445566u);
  EXPECT_EQ(curve->shadingBox->getOwnAlpha(), 77u);
}

TEST_F(FilterControlCurves, TheTopHandleImageDerivesTheOtherHandlesByFlipAndQuarterTurns) {
  const auto top = load(kTall);
  ASSERT_TRUE(top && !top->isEmpty());
  curve->setProperty<String>("Point Top Handle", String(kTall));
  for (const auto* set : {&curve->upperHandleImage, &curve->alternateUpperHandleImage})
    EXPECT_TRUE(samePixels(*set, top));
  const int w = top->getWidth(), h = top->getHeight();
  // These are copies of the shared pointers, so they still refer to the derived images after the
  // property changes below. The last check relies on that to compare image identity.
  const std::shared_ptr<UI::DIBits> handles[2][3] = {
      {curve->lowerHandleImage, curve->leftHandleImage, curve->rightHandleImage},
      {curve->alternateLowerHandleImage, curve->alternateLeftHandleImage, curve->alternateRightHandleImage}};
  for (const auto& set : handles) {
    const auto& lower = set[0];
    const auto& left = set[1];
    const auto& right = set[2];
    ASSERT_TRUE(lower && left && right);
    EXPECT_EQ(lower->getSize(), top->getSize());
    EXPECT_EQ(left->getSize(), UI::Size(h, w));
    EXPECT_EQ(right->getSize(), UI::Size(h, w));
    bool lowerOk = true, leftOk = true, rightOk = true;
    // A flip top to bottom: row 0 of the top image is row 23 of the lower one, with columns
    // unchanged.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) lowerOk = lowerOk && lower->getPixel(x, h - 1 - y) == top->getPixel(x, y);
    // Output row i, column c: left from T's row c, column w - 1 - i; right
    // from T's row h - 1 - c, column i.
    for (int i = 0; i < w; ++i)
      for (int c = 0; c < h; ++c) {
        // A quarter turn counter-clockwise: for the 11 x 24 image, left pixel (0, 0) is the top
        // image's upper right corner, (10, 0).
        leftOk = leftOk && left->getPixel(c, i) == top->getPixel(w - 1 - i, c);
        // A quarter turn clockwise: right pixel (0, 0) is the top image's lower left corner, (0,
        // 23).
        rightOk = rightOk && right->getPixel(c, i) == top->getPixel(i, h - 1 - c);
      }
    EXPECT_TRUE(lowerOk);
    EXPECT_TRUE(leftOk);
    EXPECT_TRUE(rightOk);
  }
  EXPECT_NE(curve->leftHandleImage, curve->alternateLeftHandleImage) << "each set derives its own";

  // A name that cannot be loaded may leave the upper handle null or empty, and both are accepted.
  // Nothing is derived from it, so the left handle must still be the same object as before.
  curve->setProperty<String>("Point Top Handle", String("UI/png/NoSuchHandle.png"));
  EXPECT_FALSE(curve->upperHandleImage && !curve->upperHandleImage->isEmpty());
  EXPECT_EQ(handles[0][1], curve->leftHandleImage) << "an empty top image leaves the others alone";
}

TEST_F(FilterControlCurves, ParenImagesAndTheTopHandleReplaceEachOtherInTheOrderSet) {
  curve->setProperty<String>("Filter Curve Node Left Paren Image", String(kSquare));
  curve->setProperty<String>("Point Top Handle", String(kTall));
  EXPECT_EQ(curve->leftHandleImage->getSize(), UI::Size(24, 11)) << "the rotated top handle replaces the paren";

  // The property still holds kSquare from the first step although the image was replaced since.
  // Clearing it makes the next set a real change of value.
  curve->setProperty<String>("Filter Curve Node Left Paren Image", String());
  curve->setProperty<String>("Filter Curve Node Left Paren Image", String(kSquare));
  curve->setProperty<String>("Filter Curve Node Right Paren Image", String(kSquare));
  EXPECT_TRUE(samePixels(curve->leftHandleImage, load(kSquare)));
  EXPECT_TRUE(samePixels(curve->rightHandleImage, load(kSquare)));
  // The paren properties write to the normal set only, whereas the top handle fills both sets.
  EXPECT_EQ(curve->alternateLeftHandleImage->getSize(), UI::Size(24, 11)) << "the alternate keeps the rotated one";

  curve->clearXHandleImages();
  // Clearing leaves empty images in place, not null pointers, which is why both the pointer and
  // isEmpty are checked.
  ASSERT_TRUE(curve->leftHandleImage && curve->rightHandleImage);
  EXPECT_TRUE(curve->leftHandleImage->isEmpty() && curve->rightHandleImage->isEmpty());
  curve->insertPoint(makePoint(100, 50, 0, 40), checked_value<unsigned>());
  // The point is selected and given a horizontal handle offset so that the handles have a reason
  // to be drawn. The empty blit list then shows that the cleared images suppress them.
  curve->setSelectedPoint(0u, true);
  curve->setXHandleOffset(0, 10);
  widget_test::RecordingDrawContext dc;
  curve->drawPoints(dc);
  EXPECT_TRUE(dc.blits.empty()) << "no horizontal handles are drawn";
  // The rectangle lies to the left of the point at x 100 and straddles its y of 50, so the handle
  // can still be hit without an image.
  EXPECT_EQ(curve->getHandleRect(1), UI::Rect(74, 91, 41, 58)) << "hit-tested as a missing 14 x 14 image";
}

TEST_F(FilterControlCurves, NodeImagePropertiesFillTheirEntriesAndTheLastSetWins) {
  curve->setProperty<String>("Point Selected Fill", String(kSquare));
  EXPECT_TRUE(samePixels(curve->nodeImages[1], load(kSquare)));
  EXPECT_FALSE(curve->nodeImages[0]);
  curve->setProperty<String>("Filter Curve Node Image", String(kTall));
  // One property fills all twelve entries and overwrites the fill set just before, at index 1.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(curve->nodeImages[i]->getSize(), UI::Size(11, 24)) << i;
  const char* names[6] = {"Point Selected Border",  "Point Selected Fill",   "Point Selected Underlay",
                          "Point Unselected Border", "Point Unselected Fill", "Point Unselected Underlay"};
  for (int i = 0; i < 6; ++i) {
    curve->setProperty<String>(names[i], String(kSquare));
    // The names are in entry order, so step i replaces entry i alone. After i = 2, entries 0 to 2
    // are 15 x 15 and 3 to 11 still 11 x 24. Entries 6 to 11 keep the tall image to the end, as no
    // name here reaches them.
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(curve->nodeImages[k]->getSize(), k <= i ? UI::Size(15, 15) : UI::Size(11, 24)) << names[i] << k;
  }
}

TEST_F(FilterControlCurves, NumberOverlaysLoadOwnCopiesOnlyWithANameFormat) {
  curve->setNumberOverlayOffsets({Point(1, 2)});
  EXPECT_TRUE(curve->numberOverlays.empty());
  EXPECT_TRUE(curve->numberOverlayOffsets.empty()) << "without a format the offsets are not stored";
  curve->setProperty<String>("Control Curve Overlay String", String("UI/png/Thumbwheel_Frame%1.png"));
  // Taken after the format is set, so the count below covers only the call that stores the
  // offsets: three overlays, one refresh.
  const int refreshes = curve->paletteRefreshes;
  curve->setNumberOverlayOffsets({Point(1, 2), Point(3, 4), Point(5, 6)});
  ASSERT_EQ(curve->numberOverlays.size(), 3u);
  EXPECT_EQ(curve->numberOverlayOffsets, (std::vector<Point>{Point(1, 2), Point(3, 4), Point(5, 6)}));
  const char* expected[3] = {"UI/png/Thumbwheel_Frame1.png", "UI/png/Thumbwheel_Frame2.png",
                             "UI/png/Thumbwheel_Frame3.png"};
  // The number put into the format counts from 1: overlay 0 loads Thumbwheel_Frame1.png.
  for (int i = 0; i < 3; ++i) {
    const auto cached = load(expected[i]);
    EXPECT_TRUE(samePixels(curve->numberOverlays[i], cached)) << expected[i];
    // Compares pointers, not pixels. Tinting an image shared with other users of loadEmbeddedImage
    // would change it for them as well.
    EXPECT_NE(curve->numberOverlays[i], cached) << "a private copy, free to be tinted";
  }
  EXPECT_EQ(curve->paletteRefreshes, refreshes + 1);
}

TEST_F(FilterControlCurves, FilterPointsAreFoundByKind) {
  curve->insertPoint(std::make_shared<UI::FilterPoint>(), checked_value<unsigned>());
  curve->insertPoint(makePoint(10, 10), checked_value<unsigned>());
  EXPECT_TRUE(curve->getFilterPoint(0));
  EXPECT_FALSE(curve->getFilterPoint(1)) << "a plain control point";
  // Index 2 is past the last point and gives null, the same answer as a point of the wrong kind.
  EXPECT_FALSE(curve->getFilterPoint(2));
  const TestFilterCurve& constCurve = *curve;
  EXPECT_TRUE(constCurve.getFilterPoint(0));
}

// The curves lie on rows of the 80-row plot below the 10-pixel top margin:
// band 0 at +15 dB (y 30), band 1 at -15 dB (y 70), the composite at 0 dB
// (y 50), an extra curve at -22.5 dB (y 80); the primary (band 1) puts its
// horizontal target line on y 50.
TEST_F(FilterControlCurves, PaintOrderAndCurveStylesChooseWhatIsDrawnOnTop) {
  // A level's row is 10 + (30 - dB) / 60 * 80, from the range of -30 to 30 dB: -22.5 dB gives 10 +
  // 70 = 80.
  curve->bandDb = {15.0f, -15.0f};
  curve->extraDb = {-22.5f};
  curve->extraCurveVisible = {true};
  curve->setProperty<unsigned>("Control Curve Color", 0xFF0000FFu);
  curve->compositeCurveColor = 0xFF00FF00u;
  curve->targetLineColor = 0xFFFF0000u;
  curve->targetLineAlpha = 255;
  curve->insertPoint(makePoint(20, 50), checked_value<unsigned>());
  curve->insertPoint(makePoint(180, 50), checked_value<unsigned>());
  curve->setSelectedPoint(1u, true);
  curve->layoutChildren();
  ASSERT_EQ(curve->getPlotRect().top, 10);

  // Colours are ARGB. Asking for little red as well as strong blue keeps a pale or grey pixel from
  // counting as a band curve.
  const auto blue = [](unsigned p) { return (p & 0xFF) > 120 && ((p >> 16) & 0xFF) < 100; };
  // Anything but the background colour 0x202020 counts as drawn; the alpha byte is ignored.
  const auto shows = [](unsigned p) { return (p & 0x00FFFFFFu) != 0x202020u; };
  struct Case {
    int style;
    bool compositeOnly, targetsBelow;
    bool band0, band1, compositeOverTarget;
  };
  // Style 0 draws the primary's band alone, style 1 both bands and style 2 neither. Composite-only
  // hides the bands even in style 1. The last case repeats style 0 with the target lines below,
  // which brings the composite out on top.
  for (const Case& c : {Case{0, false, false, false, true, false}, Case{1, false, false, true, true, false},
                        Case{2, false, false, false, false, false}, Case{1, true, false, false, false, false},
                        Case{0, false, true, false, true, true}}) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " only " << c.compositeOnly << " below "
                                    << c.targetsBelow);
    curve->style = c.style;
    curve->setProperty<bool>("Filter Curve Draw Composite Curve Only", c.compositeOnly);
    curve->targetLinesBelowCurves = c.targetsBelow;
    curve->syncPoints();
    const golden::Pixels px = widget_test::renderAlone(curve);
    const auto at = [&px](int x, int y) { return px.at(x, y); };
    // A line centred on y 30 may cover row 29, row 30 or both, so either one is enough.
    EXPECT_EQ(blue(at(60, 30)) || blue(at(60, 29)), c.band0);
    EXPECT_EQ(blue(at(60, 70)) || blue(at(60, 69)), c.band1);
    const unsigned crossing = at(60, 50);
    // The green composite and the red target line share y 50, so whichever channel is stronger at
    // this pixel tells which was painted last.
    EXPECT_EQ(((crossing >> 8) & 0xFF) > ((crossing >> 16) & 0xFF), c.compositeOverTarget) << std::hex << crossing;
    EXPECT_TRUE(shows(at(60, 49))) << "the composite is drawn in every case";
    EXPECT_TRUE(shows(at(60, 80)) || shows(at(60, 79))) << "and the extra curve";
  }
}

TEST_F(FilterControlCurves, AltPressesGoToTheAuditionFirstAndMovesAreAlwaysSignalled) {
  curve->insertPoint(makePoint(50, 40), checked_value<unsigned>());
  int moves = 0;
  // The handler captures the local counter by reference while the curve belongs to the fixture, so
  // it is disconnected before the test body ends.
  SignalConnection c = curve->mouseMovedSignal.connect([&moves](const Point&) { ++moves; });

  setModifierKeys(0x40);
  // The press lands exactly on the point, where a plain press would select it, so the missing
  // selection shows that the press was swallowed. The modifier is held for the press only.
  mouse(UI::MouseLeftDown, 50, 40, 0x01);
  setModifierKeys(0);
  EXPECT_FALSE(curve->getSelection().valid()) << "without audition support Alt + press is swallowed";
  mouse(UI::MouseLeftUp, 50, 40, 0);
  mouse(UI::MouseLeftDown, 50, 40, 0x01);
  mouse(UI::MouseMove, 60, 45, 0x01);
  mouse(UI::MouseLeftUp, 60, 45, 0);
  EXPECT_EQ(curve->getPoint(0)->position, Point(60, 45)) << "later presses edit points as usual";
  // A whole drag commits once, and the swallowed press adds nothing.
  EXPECT_EQ(curve->commits, 1);

  curve->altSolo = true;
  setModifierKeys(0x40);
  // Pressed away from the point. The first move below then lands on it at (60, 45) and the second
  // leaves it, which would drag it if the press had begun an edit.
  mouse(UI::MouseLeftDown, 150, 50, 0x01);
  setModifierKeys(0);
  EXPECT_TRUE(curve->altSoloActive);
  mouse(UI::MouseMove, 60, 45, 0x01);
  mouse(UI::MouseMove, 20, 20, 0x01);
  EXPECT_EQ(curve->getPoint(0)->position, Point(60, 45)) << "the audition owns the mouse";
  EXPECT_TRUE(curve->onMouseWheel(Point(20, 20), 120, 0)) << "its wheel too";
  mouse(UI::MouseLeftUp, 20, 20, 0);
  EXPECT_FALSE(curve->altSoloActive);
  EXPECT_EQ(curve->commits, 1) << "no point edit was committed";
  // One move from the drag and two from the audition: the signal is sent even while the audition
  // holds the mouse.
  EXPECT_EQ(moves, 3);
  c.disconnect();
}


TEST_F(FilterControlCurves, StyleSheetValuesOfEitherClassBecomeTheDefaultsAndTheFlagsReadThem) {
  UITest::ScratchResources resources;
  resources.write("UI/StyleSheet.json", R"({"Classes": [
      {"ClassName": "ControlCurve", "Properties": [
        {"PropertyName": "Enable Rubber Band Drag", "PropertyType": "Bool", "Value": "false"},
        {"PropertyName": "Top Margin", "PropertyType": "Int", "Value": "4"}]},
      {"ClassName": "FilterControlCurve", "Properties": [
        {"PropertyName": "Draw Number Overlays", "PropertyType": "Bool", "Value": "false"},
        {"PropertyName": "Draw Node Fill Only", "PropertyType": "Bool", "Value": "true"},
        {"PropertyName": "Control Curve Overlay String", "PropertyType": "String", "Value": "N%1"}]}]})");
  ASSERT_TRUE(canvas->loadStyleSheet());
  // The fixture's own curve was created before this sheet was loaded, so a new one is needed to
  // see the values picked up at creation. "Top Margin" comes from the ControlCurve entry, the
  // drawing flags from FilterControlCurve.
  TestFilterCurve styled(frame, root, &freq, &mag);
  EXPECT_EQ(styled.getProperty<int>("Top Margin").value_or(-1), 4);
  EXPECT_FALSE(styled.rubberBandEnabled) << "read back once at creation";
  EXPECT_FALSE(styled.drawNumberOverlays);
  EXPECT_TRUE(styled.drawNodeFillOnly);
  EXPECT_EQ(styled.overlayNameFormat, String("N%1"));
}


// A small picture of the whole paint: shading above a 12 kHz limit, the
// selected band's curve, the composite, target lines through the primary,
// nodes and the primary's handles.
TEST_F(FilterControlCurves, APaintedCurveMatchesItsReference) {
  struct LimitedCurve : TestFilterCurve {
    using TestFilterCurve::TestFilterCurve;
    // The limit lies inside the visible range, which ends at 30000 Hz, so there is a part above it
    // to shade.
    checked_value<float> getMaxDisplayFrequency() override { return 12000.0f; }
  };
  auto* small = new LimitedCurve(frame, root, &freq, &mag);
  small->setBounds(0, 0, 120, 60);
  // The composite is set apart from the selected band 0, at -12 dB, so the two curves do not hide
  // each other.
  small->bandDb = {-12.0f, 6.0f};
  small->compositeDb = 6.0f;
  small->setProperty<unsigned>("Control Curve Color", 0xFF00A8FFu);
  small->compositeCurveColor = 0xFFFFD040u;
  small->targetLineColor = 0xFF7FD4FFu;
  small->targetLineAlpha = 128;
  small->shadingBoxColor = 0xFF3F3F3Fu;
  small->shadingBoxAlpha = 255;
  small->notifyPaletteChanged(false);
  // Entries 1 and 2 are the selected fill and underlay, entry 4 the unselected fill. Their sizes
  // differ, 7, 11 and 5, so a swapped image shows in the picture.
  small->nodeImages[1] = UI::DIBits::create(UI::Size(7, 7), 0xFFFFFFFFu);
  small->nodeImages[2] = UI::DIBits::create(UI::Size(11, 11), 0x807FD4FFu);
  small->nodeImages[4] = UI::DIBits::create(UI::Size(5, 5), 0xFF7FD4FFu);
  small->upperHandleImage = UI::DIBits::create(UI::Size(6, 3), 0xFFFFFFFFu);
  small->lowerHandleImage = UI::DIBits::create(UI::Size(6, 3), 0xFFFFFFFFu);
  small->insertPoint(makePoint(30, 40, 0, -1, 0, 20), checked_value<unsigned>());
  small->insertPoint(makePoint(80, 20), checked_value<unsigned>());
  small->getPoint(0)->yHandleOffset = 8;
  small->setSelectedPoint(0u, true);
  small->layoutChildren();
  small->syncPoints();
  // Checked apart from the picture, so that missing shading is reported by name and not just as a
  // pixel difference.
  EXPECT_TRUE(small->shadingBox->isVisible());
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(small), "filter_control_curve"));
  delete small;
}

}  // namespace
