/*
 * Checks the ways a crossover view can be edited: dragging, keys, typed frequencies, learning and
 * the context menu. Events or direct calls go in, and the tests compare the controller's cutoffs,
 * the dividers' places and the recorded undo texts that come out. The rig's freqAt and pixelOf
 * link columns to frequencies, so a divider held at a limit is expected to have the frequency of
 * the column where it stopped. Modifier keys, the inline editor and the active menu are set
 * outside the view and have to be reset after a test.
 */
#include <cmath>
#include <string>
#include <vector>

#include "controller/Param.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/panels/multiband/BandView.h"
#include "ui/panels/multiband/tests/CrossoverViewTestSupport.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace {

using crossover_test::CrossoverViewRig;
using UI::CrossoverView;

class CrossoverEditing : public CrossoverViewRig {
 protected:
  // A failed ASSERT leaves the test body at once, so the reset stands here, where it runs on that
  // way out too. Some editors also refer to locals that no longer exist by now.
  ~CrossoverEditing() override {
    setModifierKeys(0);
    UI::setInlineEditor(UI::InlineEditor());
    frame->setActiveMenu(nullptr);
  }

  // Four bands at 100 Hz, 1 kHz and 5 kHz.
  CrossoverView* makeFour() {
    CrossoverView* v = make(4);
    if (!v) return nullptr;
    setCutoff(0, 100.0f);
    setCutoff(1, 1000.0f);
    setCutoff(2, 5000.0f);
    return v;
  }
  // The press lands on the divider's centre as it is at the time of the call, so drags can follow
  // one another. `toX` may lie outside the view, which is how the tests push a divider against its
  // limits.
  void drag(unsigned d, int toX) {
    const int y = 60;
    viewMouse(UI::MouseLeftDown, centre(d), y);
    viewMouse(UI::MouseMove, toX, y);
    viewMouse(UI::MouseLeftUp, toX, y);
  }
  // NAN is unequal to everything, itself included, so an EXPECT_EQ against the result cannot pass
  // when there is no parameter. `i` has to be a valid index if the list has entries.
  float defaultCutoff(unsigned i) {
    Controller::FloatParam* p = controller->cutoffParams.empty() ? nullptr : controller->cutoffParams[i];
    return p ? p->getDefault() : NAN;
  }
  std::vector<std::string> menuItems() {
    std::vector<std::string> out;
    UI::Menu* m = view->getContextMenu();
    for (unsigned i = 0; i < m->getItemCount(); ++i) out.push_back(m->getItemText(i)->getText().StdString());
    return out;
  }
  // Needs the menu opened by a right press first. Item rectangles are relative to the menu, so its
  // absolute position is added to get the point for the mouse events. A text that isn't found
  // marks the test as failed but lets it run on.
  void chooseMenuItem(const char* text) {
    UI::Menu* m = view->getContextMenu();
    for (unsigned i = 0; i < m->getItemCount(); ++i) {
      if (m->getItemText(i)->getText() != String(text)) continue;
      const UI::Rect r = m->getItemRect(i);
      const UI::Point p = m->getAbsolutePosition() + UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      mouse(UI::MouseMove, p.x, p.y);
      mouse(UI::MouseLeftDown, p.x, p.y);
      mouse(UI::MouseLeftUp, p.x, p.y);
      return;
    }
    ADD_FAILURE() << "no menu item " << text;
  }
  // Dividers count from 0 in the code and from 1 in the undo text, and the frequency has one
  // decimal: divider 1 at 1250 Hz gives "DYN Crossover Cutoff 2: 1250.0Hz".
  static std::string undoText(unsigned divider, float hz) {
    return String("DYN Crossover Cutoff %1: %2Hz").Arg(divider + 1).Arg(hz, 1).StdString();
  }
};

// A dragged divider stops the spacing (50 px) from its neighbours and the view's edges.
TEST_F(CrossoverEditing, ADraggedDividerStopsTheSpacingFromItsNeighbours) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  ASSERT_EQ(v->getDividerSpacing(), 50);
  const int left0 = centre(0);
  drag(1, 0);
  EXPECT_EQ(centre(1), left0 + 50);
  EXPECT_EQ(cutoff(1), freqAt(left0 + 50));
  EXPECT_EQ(divider(1)->getFrequency(), cutoff(1));
  drag(2, kWidth + 40);
  EXPECT_EQ(centre(2), kWidth - 50);
  drag(0, -30);
  EXPECT_EQ(centre(0), 50);
  // Inside the limits the divider follows the pointer to the pixel.
  drag(1, 180);
  // Divider 0 now stands at 50, so divider 1 may go down to 100, and 180 is reached without being
  // held.
  EXPECT_EQ(centre(1), 180);
  EXPECT_EQ(cutoff(1), freqAt(180));
  // One step per drag, including the three that ended at a limit.
  ASSERT_EQ(undoSteps.size(), 4u);
  EXPECT_EQ(undoSteps.back(), undoText(1, divider(1)->getFrequency()));
  EXPECT_FALSE(v->isDragging());
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

// A band count that falls under a dragged divider (undo, a preset) ends the
// drag: the crossover that went out of use is neither written nor recorded.
TEST_F(CrossoverEditing, ADragEndsWhenItsDividerGoesOutOfUse) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  ASSERT_EQ(controller->cutoffParams.size(), 3u);
  const int y = 60;
  viewMouse(UI::MouseLeftDown, centre(2), y);
  ASSERT_TRUE(v->isDragging());
  // Two bands need only divider 0, so the dragged divider 2 drops out while the button is still
  // down. Its parameter stays in the list, which is why entry 2 can be read afterwards. The move
  // by 30 columns would change it if the drag were still alive.
  setBandCount(2);
  viewMouse(UI::MouseMove, centre(2) - 30, y);
  viewMouse(UI::MouseLeftUp, centre(2) - 30, y);
  EXPECT_EQ(controller->cutoffParams[2]->get(), 5000.0f);
  EXPECT_EQ(cutoff(0), 100.0f);
  EXPECT_FALSE(v->isDragging());
  EXPECT_TRUE(undoSteps.empty());
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

TEST_F(CrossoverEditing, DraggingUsesTheGrabZoneAndTheHandCursors) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  // The line stands 22 columns into the divider, so the grab zone runs from 8 columns left of it
  // to 7 right of it. The press at line - 15 below is column 7 of the divider: inside its
  // rectangle but outside the zone.
  const int line = centre(1), left = divider(1)->getRect().left;
  // Hover: open hand over the zone (left + 14 .. left + 29), default elsewhere.
  v->onMouseMove(UI::Point(left + 14, 60), 0);
  EXPECT_EQ(v->getCursor().getKind(), UI::Cursor::GrabOpen);
  v->onMouseMove(UI::Point(left + 30, 60), 0);
  EXPECT_EQ(v->getCursor().getKind(), UI::Cursor::Default);
  // A press 15 columns left of the line selects the band there.
  EXPECT_TRUE(v->onMouseLeftPress(UI::Point(line - 15, 60), 0));
  EXPECT_FALSE(v->isDragging());
  // Band n lies left of divider n, so a point just left of divider 1 belongs to band 1.
  EXPECT_EQ(controller->selectedBand, 1u);
  v->onMouseLeftRelease(UI::Point(line - 15, 60), 0);
  // A press on the line grabs the divider and focuses it; a release without a move records nothing.
  EXPECT_TRUE(v->onMouseLeftPress(UI::Point(line, 60), 0));
  EXPECT_TRUE(v->isDragging());
  EXPECT_EQ(v->getDraggedDivider(), 1);
  EXPECT_EQ(frame->getFocusWindow(), divider(1));
  EXPECT_EQ(frame->getCaptureWindow(), v);
  v->onMouseLeftRelease(UI::Point(line, 60), 0);
  EXPECT_TRUE(undoSteps.empty());
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  // While dragging the hand is closed.
  v->onMouseLeftPress(UI::Point(line, 60), 0);
  v->onMouseMove(UI::Point(line + 3, 60), 0);
  EXPECT_EQ(v->getCursor().getKind(), UI::Cursor::GrabClosed);
  v->onMouseLeftRelease(UI::Point(line + 3, 60), 0);
  EXPECT_EQ(undoSteps.size(), 1u);
}

TEST_F(CrossoverEditing, LearningKeepsTheDividersFromBeingGrabbed) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  ASSERT_TRUE(attachLearning());
  controller->EnableLearning();
  ASSERT_TRUE(controller->IsLearningEnabled());
  // The same press would grab divider 1 at other times. During learning it is still handled, but
  // as a band selection, and the line's own column counts to the band on its right, band 2.
  EXPECT_TRUE(v->onMouseLeftPress(UI::Point(centre(1), 60), 0));
  EXPECT_FALSE(v->isDragging());
  EXPECT_EQ(controller->selectedBand, 2u);
}

TEST_F(CrossoverEditing, TheLearnButtonStartsLearningAndFollowsItsEnd) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  UI::TavroOnOffButton* learn = v->getLearnButton();
  // Without a learning element the start is refused and the button goes back off.
  learn->click();
  EXPECT_FALSE(learn->isOn());
  EXPECT_FALSE(controller->IsLearningEnabled());
  ASSERT_TRUE(attachLearning());
  learn->click();
  EXPECT_TRUE(learn->isOn());
  EXPECT_TRUE(controller->IsLearningEnabled());
  // Here learning ends through the controller and not through a click, so the button has to follow
  // the controller to go off.
  controller->learningStopped();
  EXPECT_FALSE(learn->isOn());
  // The refused click, the start and the end together leave two steps with the same text.
  EXPECT_EQ(undoSteps, (std::vector<std::string>{"DYN Crossover: Learned Crossovers", "DYN Crossover: Learned Crossovers"}));
}

TEST_F(CrossoverEditing, OptionClickAndDoubleClickResetTheCrossover) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  const float original = cutoff(1);
  // If the cutoff already had its default, the resets below would prove nothing.
  ASSERT_NE(original, defaultCutoff(1));
  // Option-click resets; the release finds the frequency unchanged since the press.
  setModifierKeys(0x40);
  EXPECT_TRUE(v->onMouseLeftPress(UI::Point(centre(1), 60), 0));
  // The key is let go before the mouse button, so the reset has to come from the press alone.
  setModifierKeys(0);
  v->onMouseLeftRelease(UI::Point(centre(1), 60), 0);
  EXPECT_EQ(cutoff(1), defaultCutoff(1));
  EXPECT_TRUE(undoSteps.empty());
  // A double click resets and records the default.
  setCutoff(1, original);
  EXPECT_TRUE(v->onMouseLeftDoubleClick(UI::Point(centre(1), 60), 0));
  EXPECT_EQ(cutoff(1), defaultCutoff(1));
  ASSERT_EQ(undoSteps.size(), 1u);
  EXPECT_EQ(undoSteps[0], undoText(1, defaultCutoff(1)));
  // Away from the dividers a double click reports the band.
  std::vector<unsigned> clicked;
  v->bandDoubleClicked.connect(v, [&clicked](unsigned b) { clicked.push_back(b); });
  EXPECT_TRUE(v->onMouseLeftDoubleClick(UI::Point(kWidth - 5, 60), 0));
  // A point left of the view is refused and sends no signal, so the list holds only band 3, the
  // rightmost of four.
  EXPECT_FALSE(v->onMouseLeftDoubleClick(UI::Point(-3, 60), 0));
  EXPECT_EQ(clicked, (std::vector<unsigned>{3}));
}

TEST_F(CrossoverEditing, KeysNudgeTheFocusedCrossoverByPixels) {
  CrossoverView* v = make(3);
  ASSERT_TRUE(v);
  setCutoff(0, 200.0f);
  struct Case {
    unsigned key, modifiers;
    double step;
  };
  // Steps are in pixels: 1 for the arrows and 10 for the page keys. Shift multiplies by ten and
  // Command divides by ten, so Shift with Page Up gives 100 and Command with Left gives -0.1. With
  // both held Shift wins, as the last row shows: -10.
  const Case cases[] = {
      {UI::KEY_PAGEUP, UI::EventFlagShift, 100.0},
      {UI::KEY_LEFT, UI::EventFlagCommand, -0.1},
      {UI::KEY_RIGHT, 0, 1.0},
      {UI::KEY_PAGEDOWN, 0, -10.0},
      {UI::KEY_LEFT, UI::EventFlagShift | UI::EventFlagCommand, -10.0},
  };
  frame->setFocus(divider(1));
  for (const Case& c : cases) {
    // Each case starts again from 1000 Hz so that steps don't add up. The comparison uses
    // fractional pixels, since a step of 0.1 would vanish in whole columns.
    setCutoff(1, 1000.0f);
    const double before = exactPixelOf(cutoff(1));
    EXPECT_TRUE(v->onKeyDown(c.key, c.modifiers, false)) << c.key;
    EXPECT_NEAR(exactPixelOf(cutoff(1)), before + c.step, 0.01) << c.key << " " << c.modifiers;
  }
  EXPECT_EQ(undoSteps.size(), std::size(cases));
  EXPECT_FALSE(v->onKeyDown('A', 0, false));
  // Held the spacing from the neighbour.
  for (int i = 0; i < 10; ++i) v->onKeyDown(UI::KEY_PAGEUP, UI::EventFlagShift, false);
  // With three bands divider 1 is the last one, so the limit met here is the view's right edge
  // less the spacing.
  EXPECT_NEAR(exactPixelOf(cutoff(1)), kWidth - 50, 0.01);
  // Without a focused divider the keys move crossover 0.
  frame->setFocus(nullptr);
  const double zero = exactPixelOf(cutoff(0));
  EXPECT_TRUE(v->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_NEAR(exactPixelOf(cutoff(0)), zero + 1.0, 0.01);
  // With a single band there is nothing to move.
  setBandCount(1);
  EXPECT_FALSE(v->onKeyDown(UI::KEY_RIGHT, 0, false));
}

TEST_F(CrossoverEditing, FrequencyTextReadsUnitsAndTruncatesToWholeHertz) {
  struct Case {
    const char* text;
    float hz;
  };
  // The unit is applied before the cut, so 1.5k gives 1500 and not 1000. In double arithmetic
  // 1.005 * 1000 lands just under 1005, and a bare cut would give 1004, yet 1005 is expected. A
  // comma serves as the decimal sign, a minus is kept, and text without a usable number gives 0.
  const Case cases[] = {{"1.5k", 1500.0f}, {"2KHz", 2000.0f}, {"250hz", 250.0f}, {"99.9", 99.0f},
                        {" 2  kHz ", 2000.0f}, {"1.005k", 1005.0f}, {"abc", 0.0f}, {"", 0.0f},
                        {"-40", -40.0f}, {"nan", 0.0f}, {"12,5k", 12500.0f}};
  for (const Case& c : cases) EXPECT_EQ(CrossoverView::parseFrequency(String(c.text)), c.hz) << c.text;
}

// Typed texts give 1500, 2000, 250 and 99 Hz, and the readouts are the divider's.
TEST_F(CrossoverEditing, TypedFrequenciesMoveTheCrossover) {
  CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  // Room for 99 Hz in the narrow view.
  v->setProperty<int>("Divider Offset", 20);
  struct Case {
    const char* text;
    float hz;
    const char* readout;
  };
  const Case cases[] = {{"1.5k", 1500.0f, "1.50k"}, {"2KHz", 2000.0f, "2.00k"}, {"250hz", 250.0f, "250"},
                        {"99.9", 99.0f, "99"}};
  String typed;
  // The editor reads `typed` by reference, so changing that string is enough to alter what the
  // next edit enters.
  UI::setInlineEditor([&typed](UI::InlineEdit& edit) {
    edit.text = typed;
    return true;
  });
  for (const Case& c : cases) {
    typed = String(c.text);
    // The key goes to the divider, which passes the text on. The view then sets the cutoff, and
    // the new value comes back to the divider as its place and readout.
    divider(0)->onKeyDown(UI::KEY_F1 + 1, 0, false);
    EXPECT_EQ(cutoff(0), c.hz) << c.text;
    EXPECT_EQ(divider(0)->getFrequencyField()->getText().StdString(), c.readout) << c.text;
    EXPECT_EQ(centre(0), pixelOf(c.hz)) << c.text;
    ASSERT_FALSE(undoSteps.empty());
    EXPECT_EQ(undoSteps.back(), undoText(0, c.hz)) << c.text;
  }
  // Text without a number, a negative one or one far off the scale leaves the crossover at its place.
  for (const char* text : {"abc", "-300", "900k"}) {
    setCutoff(0, 700.0f);
    const int place = centre(0);
    typed = String(text);
    divider(0)->onKeyDown(UI::KEY_F1 + 1, 0, false);
    // What is kept is the column, not the 700 Hz: the cutoff is expected at the frequency of that
    // column, which can differ a little from 700.
    EXPECT_EQ(cutoff(0), freqAt(place)) << text;
    EXPECT_EQ(centre(0), place) << text;
    EXPECT_EQ(divider(0)->getFrequency(), cutoff(0)) << text;
  }
  // A frequency too close to the edge is held the spacing away.
  typed = String("21");
  divider(0)->onKeyDown(UI::KEY_F1 + 1, 0, false);
  // The property set at the start made the spacing 20 in this test, so the hold is at column 20
  // and not at 50.
  EXPECT_EQ(cutoff(0), freqAt(20));
  EXPECT_EQ(centre(0), 20);
}

// Typing the frequency the crossover already has changes no parameter; the
// readout still shows the frequency in its own form, not the typed text.
TEST_F(CrossoverEditing, TypingTheCurrentFrequencyStillShowsTheReadout) {
  CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  struct Case {
    float cutoff;
    const char* text;
    const char* readout;
  };
  // 1500.7 is cut to 1500 and therefore counts as the current frequency as well.
  const Case cases[] = {{1500.0f, "1.5k", "1.50k"}, {1500.0f, "1500.7", "1.50k"}, {250.0f, "250 Hz", "250"},
                        {2000.0f, "2KHz", "2.00k"}};
  String typed;
  UI::setInlineEditor([&typed](UI::InlineEdit& edit) {
    edit.text = typed;
    return true;
  });
  for (const Case& c : cases) {
    setCutoff(0, c.cutoff);
    // The typed value equals the current one only if the parameter holds it exactly, so this is
    // settled before typing.
    ASSERT_EQ(cutoff(0), c.cutoff);
    typed = String(c.text);
    divider(0)->onKeyDown(UI::KEY_F1 + 1, 0, false);
    EXPECT_EQ(cutoff(0), c.cutoff) << c.text;
    EXPECT_EQ(divider(0)->getFrequencyField()->getText().StdString(), c.readout) << c.text;
    EXPECT_EQ(divider(0)->getFrequency(), c.cutoff) << c.text;
  }
}

TEST_F(CrossoverEditing, WithoutAViewPrefixTheDividerNamesTheStep) {
  CrossoverView* v = make(3, String(""));
  ASSERT_TRUE(v);
  // Crossover 0 at 200 Hz leaves room below 5000 Hz, so 1250 is taken as typed and isn't moved by
  // the spacing.
  setCutoff(0, 200.0f);
  setCutoff(1, 5000.0f);
  UI::setInlineEditor([](UI::InlineEdit& edit) {
    edit.text = String("1250");
    return true;
  });
  divider(1)->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false);
  EXPECT_EQ(undoSteps, (std::vector<std::string>{"Crossover Cutoff 2: 1250.0Hz"}));
}

TEST_F(CrossoverEditing, TheMenuOffersWhatTheBandCountAllows) {
  CrossoverView* v = make(4);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->onMouseRightPress(UI::Point(kWidth - 5, 60), 0));
  EXPECT_EQ(menuItems(),
            (std::vector<std::string>{"Remove Band", "Copy", "Paste", "Spectrum Options", "Crossover Options"}));
  EXPECT_EQ(controller->selectedBand, 3u);
  // The menu is closed and taken off the frame before the next right press, which has to offer
  // different items for one band. At four bands inserting is left out, at one band removing is.
  frame->setActiveMenu(nullptr);
  v->getContextMenu()->close();
  setBandCount(1);
  v->onMouseRightPress(UI::Point(100, 60), 0);
  EXPECT_EQ(menuItems(),
            (std::vector<std::string>{"Insert Band", "Copy", "Paste", "Spectrum Options", "Crossover Options"}));
}

TEST_F(CrossoverEditing, MenuCopyPasteAndOptionsReachTheSignals) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  std::vector<std::pair<unsigned, unsigned>> pastes;
  std::vector<unsigned> copies, options;
  int crossoverOptions = 0;
  v->bandPasteRequested.connect(v, [&pastes](unsigned a, unsigned b) { pastes.emplace_back(a, b); });
  v->bandCopyRequested.connect(v, [&copies](unsigned b) { copies.push_back(b); });
  v->optionsRequested.connect(v, [&options](unsigned p) { options.push_back(p); });
  v->crossoverOptionsRequested.connect(v, [&crossoverOptions]() { ++crossoverOptions; });
  // Paste before any copy passes band 0.
  v->onMouseRightPress(UI::Point(kWidth - 5, 60), 0);
  chooseMenuItem("Paste");
  // A point 20 columns left of divider 1 is in band 1. Copy remembers that band, so the second
  // Paste reports 1 and 3: the source first, then the band clicked.
  v->onMouseRightPress(UI::Point(centre(1) - 20, 60), 0);
  chooseMenuItem("Copy");
  v->onMouseRightPress(UI::Point(kWidth - 5, 60), 0);
  chooseMenuItem("Paste");
  v->onMouseRightPress(UI::Point(kWidth - 5, 60), 0);
  chooseMenuItem("Spectrum Options");
  v->onMouseRightPress(UI::Point(kWidth - 5, 60), 0);
  chooseMenuItem("Crossover Options");
  EXPECT_EQ(pastes, (std::vector<std::pair<unsigned, unsigned>>{{0, 3}, {1, 3}}));
  EXPECT_EQ(copies, (std::vector<unsigned>{1}));
  EXPECT_EQ(options, (std::vector<unsigned>{1}));
  EXPECT_EQ(crossoverOptions, 1);
  // Copy, paste and the options only send signals here; no undo step is recorded for them.
  EXPECT_TRUE(undoSteps.empty());
}

TEST_F(CrossoverEditing, InsertBandSplitsTheClickedBandAtTheClickOrTheSpacing) {
  CrossoverView* v = make(3);
  ASSERT_TRUE(v);
  setCutoff(0, 200.0f);
  setCutoff(1, 2000.0f);
  const int l = centre(0), r = centre(1);
  // A right-click inside band 1, away from its edges: split there.
  const int x = (l + r) / 2;
  v->onMouseRightPress(UI::Point(x, 60), 0);
  EXPECT_EQ(controller->selectedBand, 1u);
  chooseMenuItem("Insert Band");
  ASSERT_EQ(controller->GetNumBands(), 4u);
  EXPECT_EQ(cutoff(0), 200.0f);
  // The new cutoff takes index 1 and the old 2000 Hz moves up to index 2, while the cutoff below
  // the split keeps its place.
  EXPECT_EQ(cutoff(1), freqAt(x));
  EXPECT_EQ(cutoff(2), 2000.0f);
  EXPECT_EQ(centre(1), x);
  // Closer than the spacing to the band's right edge: split at the spacing.
  setBandCount(3);
  setCutoff(0, 200.0f);
  setCutoff(1, 2000.0f);
  const int r2 = centre(1);
  // 45 columns from the divider is 5 too few, so the split moves 5 columns to the left. The
  // remembered click position moves along with it, as getMenuClickX shows.
  v->onMouseRightPress(UI::Point(r2 - 45, 60), 0);
  ASSERT_EQ(controller->selectedBand, 1u);
  chooseMenuItem("Insert Band");
  ASSERT_EQ(controller->GetNumBands(), 4u);
  EXPECT_EQ(cutoff(1), freqAt(r2 - 50));
  EXPECT_EQ(v->getMenuClickX(), r2 - 50);
}

// With the cutoff at 1000 Hz, an insertion at 999.95 Hz is refused, and the view stays as it was.
TEST_F(CrossoverEditing, AnInsertionAtTheCutoffIsRefusedAndTheViewStays) {
  CrossoverView* v = make(2);
  ASSERT_TRUE(v);
  setCutoff(0, 1000.0f);
  const int place = centre(0);
  int bandCountSignals = 0;
  controller->bandCountChanged.connect(v, [&bandCountSignals]() { ++bandCountSignals; });
  controller->InsertBand(0, 999.95f);
  // The signal comes even though the insertion was refused and the count is still 2, so the view
  // must cope with an update in which nothing changed.
  EXPECT_EQ(bandCountSignals, 1);
  EXPECT_EQ(controller->GetNumBands(), 2u);
  EXPECT_EQ(cutoff(0), 1000.0f);
  EXPECT_EQ(centre(0), place);
  EXPECT_TRUE(divider(0)->isVisible());
  // Dividers and band views beyond the current count exist but are hidden, which is why they can
  // be asked for here.
  EXPECT_FALSE(divider(1)->isVisible());
  EXPECT_FALSE(v->getBandViews()[2]->isVisible());
  controller->InsertBand(0, 500.0f);
  EXPECT_EQ(controller->GetNumBands(), 3u);
  // The accepted 500 Hz becomes cutoff 0 and the old 1000 Hz moves to index 1, so divider 1 now
  // stands where divider 0 was.
  EXPECT_EQ(centre(0), pixelOf(500.0f));
  EXPECT_EQ(centre(1), place);
}

TEST_F(CrossoverEditing, RemoveBandFromTheMenuRemovesTheSelectedBand) {
  CrossoverView* v = makeFour();
  ASSERT_TRUE(v);
  v->onMouseRightPress(UI::Point(centre(1) + 20, 60), 0);
  ASSERT_EQ(controller->selectedBand, 2u);
  chooseMenuItem("Remove Band");
  ASSERT_EQ(controller->GetNumBands(), 3u);
  // Band 2 was removed, but the divider and band view that disappear are the last ones, because
  // the views are assigned to the remaining bands by index.
  EXPECT_FALSE(divider(2)->isVisible());
  EXPECT_FALSE(v->getBandViews()[3]->isVisible());
}

}  // namespace
