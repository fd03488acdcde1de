/*
 * Drives a crossover view over a real "Dynamics" module and checks what it shows, where it places
 * things and what it edits as the band count, cutoffs, selection and pointer change. A rig test
 * begins with make(), which fills the rig's controller and view; divider(), centre() and pixelOf()
 * read through that view and work only after it. Band counts go in through the module's parameter
 * and cutoffs through the controller, and the windows are then read back. Windows for four bands
 * exist from the start and only their visibility follows the count, so loops run over 4 bands and
 * 3 crossovers whatever the count. The last test uses a bare fixture, as it needs a view with a
 * null controller.
 */
#include <memory>
#include <string>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/multiband/BandView.h"
#include "ui/panels/multiband/tests/CrossoverViewTestSupport.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/FilterFrequencyCurve.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace {

using crossover_test::CrossoverViewRig;

class CrossoverViewTest : public CrossoverViewRig {};

TEST_F(CrossoverViewTest, EveryPossibleBandHasItsWindowsAndOnlyTheActiveOnesShow) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  // The sizes below follow from this maximum: four bands have three crossovers between them, so
  // there are three dividers and three masks but four band views and curves.
  ASSERT_EQ(controller->GetMaxBands(), 4u);
  ASSERT_EQ(v->getBandViews().size(), 4u);
  ASSERT_EQ(v->getDividers().size(), 3u);
  ASSERT_EQ(v->getFrequencyMasks().size(), 3u);
  ASSERT_EQ(v->getBandCurves().size(), 4u);
  for (unsigned b = 0; b < 4; ++b) {
    // Looking a window up by its numbered name, such as "Band View 0", must give the very object
    // the list holds, so both ways of reaching it stay in step.
    EXPECT_EQ(v->findChild(String("Band View %1").Arg(b)), v->getBandViews()[b].get());
    EXPECT_EQ(v->findChild(String("Band %1 Filter Curve").Arg(b)), v->getBandCurves()[b]);
    EXPECT_EQ(v->getBandViews()[b]->isVisible(), b < 2) << b;
    EXPECT_EQ(v->getBandCurves()[b]->isVisible(), b < 2) << b;
    // Below the label row, across the view's columns.
    EXPECT_EQ(v->getBandCurves()[b]->getRect(), UI::Rect(0, kWidth - 1, 16, kHeight - 1)) << b;
  }
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(v->findChild(String("Crossover Divider %1").Arg(i)), v->getDividers()[i].get());
    EXPECT_EQ(v->findChild(String("Frequency Mask %1").Arg(i)), v->getFrequencyMasks()[i].get());
    // Crossover i lies between bands i and i + 1, so two bands leave just divider 0 and mask 0
    // visible.
    EXPECT_EQ(v->getDividers()[i]->isVisible(), i < 1) << i;
    EXPECT_EQ(v->getFrequencyMasks()[i]->isVisible(), i < 1) << i;
    EXPECT_EQ(v->getDividers()[i]->getHeight(), kHeight);
  }
  // Edge i is the right end of band i, and -1 stands for the view's left side. With two bands,
  // edge 0 is the divider's centre and edge 1 is the full width 380, one past the last column 379.
  EXPECT_EQ(v->getBandEdge(-1), 0);
  EXPECT_EQ(v->getBandEdge(0), centre(0));
  EXPECT_EQ(v->getBandEdge(1), kWidth);
  EXPECT_EQ(centre(0), pixelOf(cutoff(0)));
  // Neighbours share one value for their common edge, so no column is left between band 0's right
  // end and band 1's left end.
  EXPECT_EQ(v->getBandViews()[0]->getBandLeft(), 0);
  EXPECT_EQ(v->getBandViews()[0]->getBandRight(), centre(0));
  EXPECT_EQ(v->getBandViews()[1]->getBandLeft(), centre(0));
  EXPECT_EQ(v->getBandViews()[1]->getBandRight(), kWidth);
  // The readouts and the buttons carry the controller's parameters.
  EXPECT_EQ(divider(0)->getFrequency(), cutoff(0));
  EXPECT_EQ(v->getBandViews()[1]->getBypassButton()->getParam(), controller->GetBandBypassController(1));
  EXPECT_EQ(v->getBandViews()[1]->getSoloButton()->getParam(), controller->GetBandSoloController(1));
}

// The view shares its controller: it outlives the page's own pointer and
// goes with the view.
TEST_F(CrossoverViewTest, TheViewKeepsItsControllerAliveUntilItIsDestroyed) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  // A weak pointer does not count as an owner, so use_count() below measures just the strong
  // pointers that remain.
  std::weak_ptr<decltype(controller)::element_type> held = controller;
  // From here on the rig's cutoff helpers must not be called, as they go through this pointer.
  // setBandCount() still works because it writes to the module's parameter.
  controller.reset();
  ASSERT_FALSE(held.expired()) << "the view holds the controller";
  EXPECT_EQ(v->getController(), held.lock());
  // The temporary owner made by lock() in the check above has already ended with its statement, so
  // a count of 1 is the view's own pointer.
  EXPECT_EQ(held.use_count(), 1) << "the view's pointer is the only one left";
  // Still serving the view: a band count change shows the third band.
  setBandCount(3);
  EXPECT_TRUE(v->getBandViews()[2]->isVisible());
  EXPECT_TRUE(v->getDividers()[1]->isVisible());
  // The view is destroyed inside the test to watch the controller go. Clearing the pointer keeps
  // the rig's destructor from deleting the view a second time.
  delete view;
  view = nullptr;
  EXPECT_TRUE(held.expired()) << "destroying the view releases the controller";
}

// The context menu stands at the frame's top level, and goes with the view
// (a module page built again at each rate makes a new view), opened or not.
TEST_F(CrossoverViewTest, DestroyingTheViewTakesItsContextMenuAlong) {
  // Taken before any view exists, so comparing the whole list later finds a menu left behind as
  // well as a window wrongly removed.
  const std::vector<UI::Window*> before = frame->getTopLevelWindows();
  for (bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "opened" : "never opened");
    UI::CrossoverView* v = make(3);
    ASSERT_TRUE(v);
    UI::SaffronProperMenu* menu = v->getContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(frame->indexOfTopLevelWindow(menu).valid());
    // The menu is left open on purpose: deleting the view must remove it even while it is showing.
    if (opened) menu->popupAt(v, checked_value<UI::Point>(UI::Point(40, 40)));
    // make() overwrites the rig's view pointer, so the view of this pass has to go before the next
    // pass makes another.
    delete view;
    view = nullptr;
    EXPECT_EQ(frame->getTopLevelWindows(), before) << "a context menu outlived its view";
  }
}

TEST_F(CrossoverViewTest, BandCountChangesFromAnywhereShowAndHideTheBands) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  // The order covers a step up, the maximum, a fall from 4 to 1 in a single change and a step up
  // from the minimum.
  const unsigned counts[] = {3, 4, 1, 2};
  for (unsigned n : counts) {
    setBandCount(n);
    for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(v->getBandViews()[b]->isVisible(), b < n) << n << " " << b;
    // With n = 3, i + 1 < 3 holds for dividers 0 and 1, the two crossovers between three bands.
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(divider(i)->isVisible(), i + 1 < n) << n << " " << i;
    // Positions are compared for the active crossovers alone; a hidden divider's place is not
    // checked.
    for (unsigned i = 0; i + 1 < n; ++i) EXPECT_EQ(centre(i), pixelOf(cutoff(i))) << n << " " << i;
    // The buttons stop at the ends of the range: no adding at four bands, no removing at one.
    EXPECT_EQ(v->getAddBandButton()->isEnabled(), n < 4);
    EXPECT_EQ(v->getRemoveBandButton()->isEnabled(), n > 1);
  }
}

TEST_F(CrossoverViewTest, LabelsAndGridLinesStandOnTheirFrequencies) {
  UI::CrossoverView* v = make(3);
  ASSERT_TRUE(v);
  const auto& markers = v->getFrequencyMarkers();
  ASSERT_EQ(markers.size(), 9u);
  const char* names[] = {"20", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
  for (unsigned k = 0; k < 9; ++k) {
    UI::Text* label = markers[k].first;
    EXPECT_EQ(label->getName(), String("%1 Marker").Arg(names[k]));
    EXPECT_EQ(label->getRect().top, 0);
    const int x = label->getRect().left;
    // The end labels would stick out of the view if centred on their lines, so the first starts at
    // column 0 and the last ends at 378, while the others are centred on their frequency.
    if (k == 0)
      EXPECT_EQ(x, 0);
    else if (k == 8)
      EXPECT_EQ(label->getRect().right, kWidth - 2);
    else
      EXPECT_EQ(x, pixelOf(markers[k].second) - label->getWidth() / 2) << names[k];
  }
  // Drawing into a recorder gives the grid lines as data, so their columns can be compared without
  // looking at pixels.
  widget_test::RecordingDrawContext dc;
  v->draw(dc);
  std::vector<int> columns;
  // Grid lines are picked out as vertical lines of alpha 100 that start at row 16, just under the
  // label row. Lines of another kind in the recording are passed over.
  for (const auto& line : dc.lines)
    if (line.alpha == 100 && line.from.x == line.to.x && line.from.y == 16) columns.push_back(line.from.x);
  ASSERT_EQ(columns.size(), 9u);
  EXPECT_EQ(columns.front(), 0);
  EXPECT_EQ(columns.back(), kWidth - 1);
  // Index 4 is the "1k" marker in the list of names, so the fifth line must stand on the column
  // the scale gives for 1000 Hz.
  EXPECT_EQ(columns[4], pixelOf(1000.0f));
}

TEST_F(CrossoverViewTest, TheMaskGrowsWithTheReadoutFromOneKilohertz) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  UI::Bitmap* mask = v->getFrequencyMasks()[0].get();
  // The expected widths are read from the images the view itself names, so the test does not
  // depend on fixed image sizes.
  const auto small = UI::loadEmbeddedImage(v->getSmallMaskImage());
  const auto large = UI::loadEmbeddedImage(v->getLargeMaskImage());
  ASSERT_TRUE(small && large);
  // The two cutoffs stand on either side of the switch: 999.9 Hz still has the small mask and
  // exactly 1000 Hz already has the large one. The mask must stay centred on the divider after its
  // width changes.
  setCutoff(0, 999.9f);
  EXPECT_EQ(mask->getWidth(), small->getRect().width());
  EXPECT_EQ(mask->getRect().left + mask->getWidth() / 2, centre(0));
  EXPECT_EQ(mask->getRect().top, divider(0)->getRect().top + 1);
  setCutoff(0, 1000.0f);
  EXPECT_EQ(mask->getWidth(), large->getRect().width());
  EXPECT_EQ(mask->getRect().left + mask->getWidth() / 2, centre(0));
}

// Each band's curve lies inside the view, and the curves of two neighbouring
// bands meet on the column of their crossover: a curve's point k is the
// response at the view's column k.
TEST_F(CrossoverViewTest, NeighbouringBandCurvesMeetOnTheirCrossoversColumn) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  const std::vector<UI::FilterFrequencyCurve*>& curves = v->getBandCurves();
  for (float hz : {150.0f, 1000.0f, 6000.0f}) {
    SCOPED_TRACE(hz);
    setCutoff(0, hz);
    for (unsigned b = 0; b < 2; ++b) {
      const UI::Rect r = curves[b]->getRect();
      // Right and bottom are the last column and row inside the rectangle, hence the strict
      // comparison with the width and height.
      EXPECT_TRUE(r.left >= 0 && r.right < kWidth && r.top >= 0 && r.bottom < kHeight)
          << b << ": " << r.left << ".." << r.right << " x " << r.top << ".." << r.bottom;
    }
    // An equal left side and an equal number of rows make index k the same view column in both
    // curves, which the search below relies on.
    ASSERT_EQ(curves[0]->getRect().left, curves[1]->getRect().left);
    const std::vector<float>& low = curves[0]->getRows();
    const std::vector<float>& high = curves[1]->getRows();
    ASSERT_EQ(low.size(), high.size());
    ASSERT_GT(low.size(), 2u);
    // Rows grow downwards: the low band starts above the high band and ends below it.
    double crossing = -1.0;
    // The search starts at 1 because it compares a point with the one before it, and it stops at
    // the first change of sign.
    for (size_t k = 1; k < low.size() && crossing < 0.0; ++k) {
      const double before = low[k - 1] - high[k - 1], after = low[k] - high[k];
      // Places the crossing between two columns by a straight line. With k = 120, before = -3 and
      // after = 1 the result is 119 + (-3) / (-4) = 119.75.
      if (before < 0.0 && after >= 0.0) crossing = static_cast<double>(k - 1) + before / (before - after);
    }
    ASSERT_GE(crossing, 0.0) << "the curves do not cross";
    // The crossing is a fraction of a column, so it is compared with the scale's unrounded
    // position and may be half a pixel off.
    EXPECT_NEAR(curves[0]->getRect().left + crossing, exactPixelOf(hz), 0.5);
  }
}

// A page's layout applies the view's layout again without changing its
// size: the masks still show behind the active crossovers' readouts only.
TEST_F(CrossoverViewTest, ALayoutAppliedAgainShowsOnlyTheActiveCrossoversMasks) {
  UI::CrossoverView* v = make(1);
  ASSERT_TRUE(v);
  const auto large = UI::loadEmbeddedImage(v->getLargeMaskImage());
  ASSERT_TRUE(large);
  // With one band no mask may appear after the second layout; with three bands masks 0 and 1 show
  // and mask 2 stays hidden.
  for (unsigned n : {1u, 3u}) {
    SCOPED_TRACE(n);
    setBandCount(n);
    // Crossover 1 is put above 1 kHz so that a layout falling back to the small mask would be
    // noticed in the width check.
    if (n > 1) setCutoff(1, 2500.0f);
    ASSERT_TRUE(v->loadLayout());
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(v->getFrequencyMasks()[i]->isVisible(), i + 1 < n) << i;
    if (n > 1) {
      UI::Bitmap* mask = v->getFrequencyMasks()[1].get();
      EXPECT_EQ(mask->getWidth(), large->getRect().width()) << "a readout from 1 kHz has the large mask";
      EXPECT_EQ(mask->getRect().left + mask->getWidth() / 2, centre(1));
    }
  }
}

// The steps build on one another: what is visible at each point is left over from the calls before
// it, so they cannot be reordered freely.
TEST_F(CrossoverViewTest, HoverControlsFollowTheBandCountAndThePointer) {
  UI::CrossoverView* v = make(1);
  ASSERT_TRUE(v);
  UI::BandView* band0 = v->getBandViews()[0].get();
  // After the first layout: band 0's bypass and the add and remove buttons.
  EXPECT_TRUE(band0->getBypassButton()->isVisible());
  // With a single band the solo and learn buttons stay hidden, while the remove button is shown
  // but disabled.
  EXPECT_FALSE(band0->getSoloButton()->isVisible());
  EXPECT_FALSE(v->getLearnButton()->isVisible());
  EXPECT_TRUE(v->getAddBandButton()->isVisible());
  EXPECT_TRUE(v->getRemoveBandButton()->isVisible());
  EXPECT_FALSE(v->getRemoveBandButton()->isEnabled());
  v->onMouseLeave();
  EXPECT_FALSE(band0->getBypassButton()->isVisible());
  EXPECT_FALSE(v->getAddBandButton()->isVisible());
  // A band count change (as by undo) shows them with the pointer elsewhere.
  setBandCount(3);
  for (unsigned b = 0; b < 3; ++b) {
    EXPECT_TRUE(v->getBandViews()[b]->getBypassButton()->isVisible()) << b;
    EXPECT_TRUE(v->getBandViews()[b]->getSoloButton()->isVisible()) << b;
  }
  EXPECT_TRUE(v->getLearnButton()->isVisible());
  v->onMouseLeave();
  EXPECT_FALSE(v->getLearnButton()->isVisible());
  // Entering while another window holds the mouse shows nothing.
  frame->setMouseCapture(root);
  v->onMouseEnter();
  EXPECT_FALSE(v->getAddBandButton()->isVisible());
  // Once the capture is released the same enter call shows the controls, which proves that the
  // capture alone held them back.
  frame->clearMouseCapture();
  v->onMouseEnter();
  EXPECT_TRUE(v->getAddBandButton()->isVisible());
  EXPECT_TRUE(v->getLearnButton()->isVisible());
}

TEST_F(CrossoverViewTest, DisabledButtonsShowTheirDisabledImageAtFullOpacity) {
  // Four bands is the maximum, which is what disables the add button here.
  UI::CrossoverView* v = make(4);
  ASSERT_TRUE(v);
  UI::PixmapButton* add = v->getAddBandButton();
  ASSERT_FALSE(add->isEnabled());
  ASSERT_TRUE(v->getAddDisabledImage());
  EXPECT_EQ(add->getGroupAlpha(), 255);
  // Kept for the end of the test, where the image of the enabled button must be a different object
  // from this one.
  const auto disabledFace = add->getNormalImage();
  widget_test::RecordingDrawContext dc;
  add->draw(dc);
  ASSERT_FALSE(dc.bitmaps.empty());
  // The last bitmap recorded is the one drawn on top, and it must not be faded to mark the
  // disabled state.
  EXPECT_EQ(dc.bitmaps.back().alpha, 255u);
  // Re-enabled, the normal face returns.
  setBandCount(3);
  EXPECT_TRUE(add->isEnabled());
  ASSERT_NE(add->getNormalImage().get(), nullptr);
  EXPECT_NE(add->getNormalImage(), disabledFace);
}

TEST_F(CrossoverViewTest, SelectingABandFillsItsCurveOnly) {
  UI::CrossoverView* v = make(4);
  ASSERT_TRUE(v);
  controller->SelectBand(2);
  for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(v->getBandCurves()[b]->isFillEnabled(), b == 2) << b;
  // A band beyond the limit keeps the selection, and the view marks it again.
  controller->SelectBand(7);
  for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(v->getBandCurves()[b]->isFillEnabled(), b == 2) << b;
}

TEST_F(CrossoverViewTest, ButtonsEditTheBandsWithOneUndoStepEach) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  v->getAddBandButton()->click();
  EXPECT_EQ(controller->GetNumBands(), 3u);
  v->getRemoveBandButton()->click();
  EXPECT_EQ(controller->GetNumBands(), 2u);
  // The text is the rig's prefix "DYN ", with its trailing space, followed by the action's own
  // text. Comparing the whole list also proves that one click records one step.
  EXPECT_EQ(undoSteps, (std::vector<std::string>{"DYN Crossover: Inserted Band", "DYN Crossover: Removed Band"}));
  // Without any prefix the action still happens but records nothing.
  v->getAddBandButton()->setProperty<String>("UndoPrefix", String(""));
  v->setUndoPrefix(String(""));
  v->getAddBandButton()->click();
  EXPECT_EQ(controller->GetNumBands(), 3u);
  EXPECT_EQ(undoSteps.size(), 2u);
}

TEST_F(CrossoverViewTest, TheFocusChainRunsThroughBandsDividersAndButtons) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  std::vector<UI::Window*> chain;
  v->appendFocusChain(chain);
  std::vector<UI::Window*> expected;
  // The loop takes in the two hidden bands and the hidden dividers too: 8 band buttons, 3 dividers
  // and 3 view buttons make 14 entries. The chain is therefore the same for any band count, and
  // remove comes before add.
  for (const auto& band : v->getBandViews()) {
    expected.push_back(band->getBypassButton());
    expected.push_back(band->getSoloButton());
  }
  for (const auto& d : v->getDividers()) expected.push_back(d.get());
  expected.push_back(v->getRemoveBandButton());
  expected.push_back(v->getAddBandButton());
  expected.push_back(v->getLearnButton());
  EXPECT_EQ(chain, expected);
}

// Three bands, band 1 selected, the hover controls shown: grid, labels, curves,
// dividers with their readouts over the masks, band buttons.
TEST_F(CrossoverViewTest, LooksAsDrawn) {
  UI::CrossoverView* v = make(3);
  ASSERT_TRUE(v);
  // One cutoff lies below 1 kHz and the other above it, so both mask sizes appear in the picture.
  setCutoff(0, 200.0f);
  setCutoff(1, 2500.0f);
  controller->SelectBand(1);
  // Shows the controls directly, so the picture does not depend on a pointer position.
  v->showHoverControls();
  EXPECT_TRUE(matchesGolden(render(v), "crossover-view-three-bands"));
}

TEST_F(CrossoverViewTest, SpacingAndGrabMarginTakeTheirPropertiesOnlyWhenSet) {
  UI::CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  // These are the values in force while neither property has been set; setting a property replaces
  // its value at the next read.
  EXPECT_EQ(v->getDividerSpacing(), 50);
  EXPECT_EQ(v->getGrabMargin(), 14);
  v->setProperty<int>("Divider Offset", 20);
  v->setProperty<int>("Mouse Grab Offset", 10);
  EXPECT_EQ(v->getDividerSpacing(), 20);
  EXPECT_EQ(v->getGrabMargin(), 10);
}

}  // namespace

namespace {

// Derives from the plain widget fixture, so no module or controller exists and the test sets the
// palette and makes the view itself.
class BareCrossoverView : public widget_test::WidgetFixture {};

TEST_F(BareCrossoverView, WithoutAControllerTheViewHasNoBandsAndTakesInputQuietly) {
  canvas->setPalette(new UI::TavroPalette());
  auto* v = new UI::CrossoverView(frame, root, "Crossover View", nullptr);
  v->setBounds(0, 0, 300, 100);
  EXPECT_TRUE(v->getDividers().empty());
  EXPECT_TRUE(v->getBandViews().empty());
  EXPECT_FALSE(v->getAddBandButton()->isEnabled());
  // Without dividers there is nothing to end band 0 early, so its edge is the view's full width.
  EXPECT_EQ(v->getBandEdge(0), 300);
  // Presses, double clicks and keys are turned down with false, while the right press below is
  // accepted because the context menu works without a controller.
  EXPECT_FALSE(v->onMouseLeftPress(UI::Point(150, 50), 0));
  EXPECT_FALSE(v->onMouseLeftDoubleClick(UI::Point(150, 50), 0));
  EXPECT_FALSE(v->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_TRUE(v->onMouseRightPress(UI::Point(150, 50), 0));
  EXPECT_EQ(v->getContextMenu()->getItemCount(), 4u);
  // The menu is closed before the pointer events so that the enter and leave calls run without an
  // open popup.
  v->getContextMenu()->close();
  v->onMouseEnter();
  v->onMouseLeave();
  widget_test::RecordingDrawContext dc;
  v->draw(dc);
  // The nine lines are the frequency grid, one for each marker, and no other line is drawn when
  // there are no bands.
  EXPECT_EQ(dc.lines.size(), 9u);
  delete v;
}

}  // namespace
