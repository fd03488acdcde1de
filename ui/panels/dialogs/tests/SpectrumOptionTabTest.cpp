// The spectrum page's Reset and Cancel act on its eight settings of the
// spectrum meter and on nothing else of it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/dialogs/SpectrumOptionTab.h"
#include "ui/panels/dialogs/tests/OptionPagesTestSupport.h"

namespace {

using namespace UI::Dialog::OptionTab;
using option_pages_test::OptionPagesFixture;

// Runs the page against the real meter element. Two switches and six lists make up the page's
// settings; "Spectrum Display Mode" belongs to the same element but not to the page, so both tests
// use it as the control.
class SpectrumTabTest : public OptionPagesFixture {
 protected:
  Spectrum* make() { return keep(new Spectrum(frame, root, element("Spectrum"))); }
  Controller::EnumParam* e(const char* name) { return enumParam("Spectrum", name); }
  Controller::BoolParam* b(const char* name) { return boolParam("Spectrum", name); }
  // Compares by item name, so an expected value says what the user reads rather than a list index.
  std::string shown(const char* name) { return e(name)->getItemName(e(name)->get()).StdString(); }
  // The meter's own value, not the controller's.
  unsigned meterValue(const char* name) {
    return element("Spectrum")->GetEnumParamValue(DSP::kUIThread, String(name));
  }
};

TEST_F(SpectrumTabTest, ResetGivesTheMetersDefaultsAndLeavesTheDisplayModeAlone) {
  Spectrum* tab = make();
  b("Spectrum Fill")->setInOneGesture(true);
  b("Spectrum Show Peak Hold")->setInOneGesture(true);
  // Moves each list off its present entry, 0 to 1 and anything else to 0, so that Reset has
  // something to change in every one.
  for (const char* name : {"Spectrum Type", "Spectrum Average Window Size", "Spectrum Window Size", "Spectrum Overlap",
                           "Spectrum Window Type", "Spectrum Peak Hold Time"})
    e(name)->setInOneGesture(e(name)->get() == 0 ? 1u : 0u);
  e("Spectrum Display Mode")->setInOneGesture(3u);

  tab->resetToDefaults();
  EXPECT_FALSE(b("Spectrum Fill")->get());
  EXPECT_FALSE(b("Spectrum Show Peak Hold")->get());
  EXPECT_EQ(shown("Spectrum Type"), "Linear");
  EXPECT_EQ(shown("Spectrum Average Window Size"), "Real Time");
  EXPECT_EQ(shown("Spectrum Window Size"), "4096");
  EXPECT_EQ(shown("Spectrum Overlap"), "50%");
  EXPECT_EQ(shown("Spectrum Window Type"), "Hann");
  EXPECT_EQ(shown("Spectrum Peak Hold Time"), "500");
  EXPECT_EQ(e("Spectrum Display Mode")->get(), 3u);
}

TEST_F(SpectrumTabTest, CancelPutsBackTheValueAtShowTimeAndTheMeterFollows) {
  Spectrum* tab = make();
  // Index 1 is "1024", not the default "4096", so restoring can't be mistaken for resetting.
  e("Spectrum Window Size")->setInOneGesture(1u);  // before the dialog shows
  tab->saveSnapshot();
  e("Spectrum Window Size")->setInOneGesture(4u);
  e("Spectrum Display Mode")->setInOneGesture(2u);
  // Confirms that the meter had followed the edit to 4; only then does reading 1 below show that
  // it followed the restore.
  ASSERT_EQ(meterValue("Spectrum Window Size"), 4u);

  tab->restoreSnapshot();
  EXPECT_EQ(shown("Spectrum Window Size"), "1024");
  EXPECT_EQ(meterValue("Spectrum Window Size"), 1u);
  // Changed after the snapshot and still 2, because the snapshot does not cover it.
  EXPECT_EQ(e("Spectrum Display Mode")->get(), 2u);
}

}  // namespace
