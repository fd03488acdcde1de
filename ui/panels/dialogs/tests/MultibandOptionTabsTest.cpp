// The crossover rule of the exciter, dynamics and imager pages: Q and
// buffer size are enabled for the digital crossover only, whatever changes
// the type; and Reset on those pages.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/dialogs/MultibandOptionTabs.h"
#include "ui/panels/dialogs/tests/OptionPagesTestSupport.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace {

using namespace UI::Dialog::OptionTab;
using option_pages_test::OptionPagesFixture;

// What differs between the three pages, so that one test body can serve them all.
struct MultibandPage {
  // Also the name of the element that answers the crossover settings.
  const char* module;
  std::function<Base*(UI::Frame*, UI::Window*, OptionPagesFixture&)> make;
  // Slots in sliderGroups and comboBoxes, taken from each page's own constants because they
  // differ: the crossover Q is slider 0 on the exciter page but slider 1 on the dynamics page.
  unsigned qSlider;
  unsigned bufferCombo;
  unsigned typeCombo;
};

class MultibandTabsTest : public OptionPagesFixture {
 protected:
  DSP::ElementDispatcher* el(const char* name) { return element(name); }

  // The lambdas cast the fixture to this class, so make may only be called with a
  // MultibandTabsTest.
  static std::vector<MultibandPage> pages() {
    return {
        {"Exciter",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           return new ExciterTab(f, p, static_cast<MultibandTabsTest&>(x).el("Exciter"));
         },
         ExciterTab::kCrossoverQSlider, ExciterTab::kCrossoverBufferSizeCombo, ExciterTab::kCrossoverTypeCombo},
        {"Dynamics",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           return new DynamicsTab(f, p, static_cast<MultibandTabsTest&>(x).el("Dynamics"));
         },
         DynamicsTab::kCrossoverQSlider, DynamicsTab::kCrossoverBufferSizeCombo, DynamicsTab::kCrossoverTypeCombo},
        {"Stereo Imager",
         [](UI::Frame* f, UI::Window* p, OptionPagesFixture& x) {
           auto& t = static_cast<MultibandTabsTest&>(x);
           return new ImagerTab(f, p, t.el("Stereo Imager"), t.el("AudioStreamer"));
         },
         ImagerTab::kCrossoverQSlider, ImagerTab::kCrossoverBufferSizeCombo, ImagerTab::kCrossoverTypeCombo},
    };
  }

  // Every control of the page other than Q and buffer size.
  static std::vector<UI::Window*> others(Base* tab, const MultibandPage& page) {
    // Includes the type box itself: were it disabled along with the others, the user could not
    // switch back to digital. For the exciter it is the only entry; the imager adds its check box
    // and the detection method.
    std::vector<UI::Window*> rest;
    for (unsigned i = 0; i < tab->sliderGroups.size(); ++i)
      if (i != page.qSlider) rest.push_back(tab->sliderGroups[i]);
    for (UI::Window* w : tab->checkBoxes) rest.push_back(w);
    for (unsigned i = 0; i < tab->comboBoxes.size(); ++i)
      if (i != page.bufferCombo) rest.push_back(tab->comboBoxes[i]);
    return rest;
  }
};

TEST_F(MultibandTabsTest, QAndBufferSizeAreEnabledForTheDigitalCrossoverOnlyWhateverSetsTheType) {
  for (const MultibandPage& page : pages()) {
    SCOPED_TRACE(page.module);
    Controller::EnumParam* type = enumParam(page.module, "Crossover Type");
    ASSERT_NE(type, nullptr);
    // Built while the crossover is already digital: both start enabled.
    type->setInOneGesture(kDigitalCrossover);
    // Built after the type is set, so the enabled state comes from the page reading the current
    // type and not from a change.
    Base* tab = keep(page.make(frame, root, *this));
    UI::Window* q = tab->sliderGroups[page.qSlider];
    UI::Window* buffer = tab->comboBoxes[page.bufferCombo];
    ASSERT_NE(q, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(q->isEnabled());
    EXPECT_TRUE(buffer->isEnabled());

    // Through the element, through the page's own type box, for every type.
    const std::function<void(unsigned)> setters[] = {
        [type](unsigned t) { type->setInOneGesture(t); },
        [tab, &page](unsigned t) { tab->comboBoxes[page.typeCombo]->selectByUser(t); },
    };
    // Type 1 is entered from 0 and again from 2. The second setter starts with the type already at
    // 0, so its first step repeats the current value and must leave the states right.
    for (const auto& set : setters)
      for (unsigned t : {0u, 1u, 2u, 1u, 0u}) {
        set(t);
        // For the second setter this proves that the box really wrote the parameter; the checks
        // below would mean nothing otherwise.
        ASSERT_EQ(type->get(), t);
        EXPECT_EQ(q->isEnabled(), t == kDigitalCrossover) << t;
        EXPECT_EQ(buffer->isEnabled(), t == kDigitalCrossover) << t;
        for (UI::Window* w : others(tab, page)) EXPECT_TRUE(w->isEnabled()) << w->getName().StdString() << " " << t;
      }
  }
}

// Disabling a control must not shield its setting from Reset.
TEST_F(MultibandTabsTest, AnAnalogCrossoverStartsThemDisabledAndResetSetsThemWhileDisabled) {
  for (const MultibandPage& page : pages()) {
    SCOPED_TRACE(page.module);
    Controller::EnumParam* type = enumParam(page.module, "Crossover Type");
    Controller::FloatParam* q = floatParam(page.module, "Crossover Q");
    Controller::EnumParam* buffer = enumParam(page.module, "Crossover Buffer Size");
    // Built while the crossover is analog: both start disabled.
    type->setInOneGesture(0u);
    Base* tab = keep(page.make(frame, root, *this));
    EXPECT_FALSE(tab->sliderGroups[page.qSlider]->isEnabled());
    EXPECT_FALSE(tab->comboBoxes[page.bufferCombo]->isEnabled());
    // Digital while Q and buffer size are edited, then a type that disables them.
    type->setInOneGesture(kDigitalCrossover);
    q->setInOneGesture(30.0f);
    buffer->setInOneGesture(6u);
    // Picks a type other than the default so that Reset has something to restore: default 2 gives
    // 0, any other default gives 2.
    type->setInOneGesture(type->getDefault() == 2u ? 0u : 2u);
    // Precondition for the reset below, which has to happen while the controls are disabled.
    ASSERT_FALSE(tab->sliderGroups[page.qSlider]->isEnabled());

    tab->resetToDefaults();
    // Back from the edited 30; the buffer size likewise returns from item 6 to item 3.
    EXPECT_FLOAT_EQ(q->get(), 5.0f);
    EXPECT_EQ(buffer->get(), 3u);  // "1024"
    EXPECT_EQ(type->get(), type->getDefault());
    // The rule follows the restored type.
    EXPECT_EQ(tab->sliderGroups[page.qSlider]->isEnabled(), type->get() == kDigitalCrossover);
    EXPECT_EQ(tab->comboBoxes[page.bufferCombo]->isEnabled(), type->get() == kDigitalCrossover);
  }
}

TEST_F(MultibandTabsTest, TheDynamicsLookaheadRunsFromZeroToTenAndResetsToOne) {
  auto* tab = keep(new DynamicsTab(frame, root, element("Dynamics")));
  // The value range is read through SliderGroup, so the list entry is cast down first.
  auto* slider = dynamic_cast<UI::SliderGroup*>(tab->sliderGroups[DynamicsTab::kLookAheadSlider]);
  ASSERT_NE(slider, nullptr);
  const value_range<float> range = slider->getValueRange();
  EXPECT_FLOAT_EQ(range.min, 0.0f);
  EXPECT_FLOAT_EQ(range.max, 10.0f);
  // Inside the range and away from the default, so the reset makes a visible change from 7.5 to 1.
  floatParam("Dynamics", "Lookahead")->setInOneGesture(7.5f);
  tab->resetToDefaults();
  EXPECT_FLOAT_EQ(floatParam("Dynamics", "Lookahead")->get(), 1.0f);
}

}  // namespace
