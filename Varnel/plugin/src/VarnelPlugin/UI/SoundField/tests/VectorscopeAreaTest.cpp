/*
 * Checks the layout, view switching, buttons and lifetime of the vectorscope area and of the panel
 * that holds it, with real DSP elements on a test host. The fixture owns those elements and passes
 * their addresses to the area in one struct. Most checks set a controller parameter by name and
 * then look at the widgets, so they cover the binding between the two. Google Test builds a new
 * fixture for each test, so a parameter changed in one does not carry over to the next.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/VectorscopeArea.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/BalanceMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/CorrelationMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/SurroundMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/Vectorscope.h"
#include "controller/Param.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Rect;
using UI::Varnel::VectorscopeArea;
using UI::Varnel::VectorscopePanel;

std::string str(const String& s) { return s.StdString(); }
Rect rectOf(const UI::Window* w) { return w->getRect(); }
// Edges are inclusive, hence the minus 1, and Rect takes left, right, top, bottom. For example,
// box(5, 5, 303, 154) covers x from 5 to 307 and y from 5 to 158.
Rect box(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

class VectorscopeAreaTest : public widget_test::WidgetFixture {
 protected:
  VectorscopeAreaTest() {
    useTestFonts();
    canvas->createFont(2, widget_test::testFont("DejaVuSans.ttf", 8.0f));
    // The members are already constructed when this body runs, so their addresses can be stored
    // here; open() hands the struct to the area.
    elements.global = &global;
    elements.level = &level;
    elements.phase = &phase;
    elements.state = &state;
  }
  // Runs before the members are destroyed, so the widgets go while the elements they were given
  // still exist. A test that deletes area or panel itself must set the pointer to null, or it
  // would be deleted a second time here; deleting null does nothing.
  ~VectorscopeAreaTest() override {
    delete area;
    delete panel;
  }
  // Overwrites the area pointer without deleting what it held, so a test that opens a second area
  // has to delete the first one before the call.
  VectorscopeArea* open(int width, int height) {
    area = new VectorscopeArea(frame, root, String("Hud Vectorscope"), &host, elements);
    area->setBounds(0, 0, width, height);
    return area;
  }
  Controller::ControllerSet& globals() { return *global.GetControllerSet(); }
  Controller::ControllerSet& ui() { return *state.GetControllerSet(); }
  // The vectorscope is the reference: the balance and correlation meters must agree with it and
  // the surround meter must be its opposite. A false result with no failed expectation therefore
  // means that the surround meter is visible.
  bool stereoShown() const {
    const bool shown = area->getVectorscope()->isVisible();
    EXPECT_EQ(area->getBalanceMeter()->isVisible(), shown);
    EXPECT_EQ(area->getCorrelationMeter()->isVisible(), shown);
    EXPECT_NE(area->getSurroundMeter()->isVisible(), shown);
    return shown;
  }
  // Button 0 is the reference, and the other two must match it, so one bool can stand for the
  // whole row.
  bool buttonsShown() const {
    const bool shown = area->getButton(0)->isVisible();
    for (unsigned i = 1; i < 3; ++i) EXPECT_EQ(area->getButton(i)->isVisible(), shown);
    return shown;
  }

  // Declared before the elements because each is built with its address. Members are destroyed in
  // reverse order, so the host also outlives them.
  TestSupport::TestElementHost host{String("Sound field test"), 1024};
  DSP::Varnel::Varnel global{&host, DSP::kChannelConfigStereo, 48000.0f};
  Ormelin::DSP::Meter::Level::Level level{&host,
                                          6,
                                          String("Input/Output Level"),
                                          2,
                                          false,
                                          48000.0f,
                                          -24.0f,
                                          6,
                                          false,
                                          checked_value<bool>(true),
                                          checked_value<bool>(true),
                                          checked_value<bool>(true),
                                          checked_value<bool>(true)};
  Ormelin::DSP::Meter::Phase::Phase phase{&host, 6, String("Phase"), 48000.0f};
  DSP::HudState::HudState state{&host, DSP::kChannelConfigStereo, 48000.0f};
  VectorscopeArea::Elements elements;
  VectorscopeArea* area = nullptr;
  VectorscopePanel* panel = nullptr;
};

// The 324 x 169 box fitted into the area less a margin of 5 on each side.
TEST_F(VectorscopeAreaTest, TheStereoViewsKeepTheBoxsProportionsAndTheSurroundMeterIsACentredSquare) {
  // In the first row 334 - 10 and 179 - 10 give exactly 324 x 169. In the second, 240 x 120
  // remains and the height is the limit: the box becomes 120 * 324 / 169 = 230 wide and starts at
  // 5 + (240 - 230) / 2 = 10. The surround square takes the shorter side, 120, and starts at 5 +
  // (240 - 120) / 2 = 65.
  const struct {
    int width, height;
    Rect scope, balance, correlation, surround;
  } rows[] = {
      {334, 179, box(5, 5, 303, 154), box(5, 162, 303, 14), box(316, 5, 14, 152), box(83, 5, 169, 169)},
      // Too wide for the box: the full height, centred across.
      {250, 130, box(10, 5, 215, 109), box(10, 116, 215, 9), box(230, 5, 9, 107), box(65, 5, 120, 120)},
      {600, 179, box(138, 5, 303, 154), box(138, 162, 303, 14), box(449, 5, 14, 152), box(216, 5, 169, 169)},
      // Too tall: the full width, centred down.
      {334, 300, box(5, 65, 303, 154), box(5, 222, 303, 14), box(316, 65, 14, 152), box(22, 5, 290, 290)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
    open(r.width, r.height);
    EXPECT_EQ(rectOf(area->getVectorscope()), r.scope);
    EXPECT_EQ(rectOf(area->getBalanceMeter()), r.balance);
    EXPECT_EQ(rectOf(area->getCorrelationMeter()), r.correlation);
    EXPECT_EQ(rectOf(area->getSurroundMeter()), r.surround);
    // Each row gets a new area, so no layout is left over from the previous size.
    delete area;
    area = nullptr;
  }
}

TEST_F(VectorscopeAreaTest, TheViewModeSwitchesTheMetersAtOnceWithoutANewLayout) {
  open(334, 179);
  EXPECT_EQ(str(area->getVectorscope()->getName()), "Vectorscope");
  EXPECT_EQ(area->getVectorscope()->getOwnAlpha(), 200);
  EXPECT_EQ(str(area->getSurroundMeter()->getName()), "Surround Meter");
  EXPECT_EQ(area->getSurroundMeter()->getParent(), area);
  EXPECT_TRUE(stereoShown());  // "Stereo" is the default

  Controller::EnumParam* view = globals().getEnumController(String("Surround Meter View Mode"));
  // Taken before the switch, to show that changing the mode alters visibility and leaves both
  // rectangles as they were. setBounds is not called again in between.
  const Rect scope = rectOf(area->getVectorscope()), surround = rectOf(area->getSurroundMeter());
  // Entry 0 is the surround view and entry 1 the stereo view.
  view->set(0);
  EXPECT_FALSE(stereoShown());
  EXPECT_EQ(rectOf(area->getVectorscope()), scope);
  EXPECT_EQ(rectOf(area->getSurroundMeter()), surround);
  view->set(1);
  EXPECT_TRUE(stereoShown());

  // A restored "Surround" opens on the surround meter.
  view->set(0);
  // The parameter belongs to the global element, not to the area, so it still holds 0 when the
  // next area is built. That area has to read the value on opening, as no change signal will
  // arrive.
  delete area;
  open(334, 179);
  EXPECT_FALSE(stereoShown());
}

TEST_F(VectorscopeAreaTest, TheButtonsAreBoundToTheRootAndShowOnlyWhileThisPanelIsMaximised) {
  open(334, 179);
  const struct {
    const char* name;
    const char* parameter;
    const char* label;
    const char* tip;
  } rows[] = {
      {"Surround Meter Selection Button", "Surround Meter View Mode", "Meter",
       "Changes between surround and stereo meter views"},
      {"Vectorscope Mode Button", "Vectorscope Mode", "Vectorscope Mode",
       "Changes the operation mode of the vectorscope"},
      {"Vectorscope Detection Mode Button", "Vectorscope Detection Method", "Detection Method",
       "Changes the detection method used by the meter"},
  };
  // Fatal on failure, because the loop below indexes three buttons.
  ASSERT_EQ(area->getButtonCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    UI::SaffronDialogButton* b = area->getButton(i);
    EXPECT_EQ(str(b->getName()), rows[i].name);
    EXPECT_EQ(b->getParent(), area);
    EXPECT_EQ(str(b->getLabelText()), rows[i].label);
    EXPECT_EQ(str(b->getToolTipText()), rows[i].tip);
    // Bound: the caption is the parameter's value text, and a step moves it.
    Controller::EnumParam* p = globals().getEnumController(String(rows[i].parameter));
    // Only a difference is asserted, so the check does not depend on which entry a parameter
    // starts from.
    const unsigned before = p->get();
    b->step(true);
    EXPECT_NE(p->get(), before);
    // At x = 5, tops 36 apart, each label 3 pixels above its button.
    UI::MultiText* label = b->getLabelWindow();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(b->getRect().left, 5);
    // For i = 1 the label starts at 2 + 36 = 38. Its bottom edge is inclusive, so a button top 4
    // further down leaves 3 free rows between them.
    EXPECT_EQ(label->getRect().top, 2 + 36 * int(i));
    EXPECT_EQ(label->getRect().bottom, b->getRect().top - 4);
    EXPECT_EQ(label->getRect().left, 6);
  }

  // Both parameters come from the HUD state, not from the global element. The steps below change
  // one at a time to show that neither is enough alone: the panel must be number 1 and something
  // must be maximised.
  Controller::EnumParam* panelParam = ui().getEnumController(String("Maximized Panel"));
  Controller::BoolParam* maximized = ui().getBoolController(String("Is Panel Maximized"));
  EXPECT_FALSE(buttonsShown());
  panelParam->set(1);
  EXPECT_FALSE(buttonsShown());
  maximized->set(true);
  EXPECT_TRUE(buttonsShown());
  panelParam->set(3);  // "Level" maximised
  EXPECT_FALSE(buttonsShown());
  panelParam->set(1);
  EXPECT_TRUE(buttonsShown());
  maximized->set(false);
  EXPECT_FALSE(buttonsShown());
}

TEST_F(VectorscopeAreaTest, ThePanelHoldsTheAreaAsItsContent) {
  // A second HUD state, separate from the fixture's, so the getFurtherElement check can tell that
  // the panel returns the one it was given.
  DSP::HudState::HudState further{&host, DSP::kChannelConfigStereo, 48000.0f};
  panel = new VectorscopePanel(frame, root, String("Vectorscope Hud Panel"), nullptr, &global, &further);
  EXPECT_EQ(str(panel->getTitleText()->getText()), "Sound Field");
  // A missing minimum turns into 0 and fails the comparison. 250 x 130 is also the smallest size
  // in the layout test's rows.
  EXPECT_EQ(panel->getMinimumWidth().value_or(0), 250);
  EXPECT_EQ(panel->getMinimumHeight().value_or(0), 130);
  ASSERT_NE(panel->getArea(), nullptr);
  EXPECT_EQ(panel->getContent(), panel->getArea());
  EXPECT_EQ(str(panel->getArea()->getName()), "Hud Vectorscope");
  EXPECT_EQ(panel->getFurtherElement(), &further);
  // Without a plug-in the meters find no elements and stay empty.
  panel->setBounds(0, 0, 344, 200);
  // No expectation follows: the idle and drawing calls only have to run through without elements.
  panel->onIdle();
  render(panel);
  // The panel was given the address of a local that ends with this body, so it is deleted here and
  // not left to the fixture's destructor, which runs later.
  delete panel;
  panel = nullptr;
}

// The area goes with its meters and buttons, whatever order they leave in.
TEST_F(VectorscopeAreaTest, DestroyingTheAreaTakesEveryChildWithIt) {
  open(334, 179);
  // Exactly one, because the meters and buttons hang below the area and not directly below the
  // root.
  const unsigned before = root->getChildCount();
  EXPECT_EQ(before, 1u);
  delete area;
  area = nullptr;
  EXPECT_EQ(root->getChildCount(), 0u);
}

}  // namespace
