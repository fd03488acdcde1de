/*
 * Lists the product widgets by layout type name, with a creator for each, and hands the list to
 * the factory. A creator receives the frame, the parent and the name from the layout; the
 * remaining constructor arguments are neutral defaults, so the widget starts without a caption or
 * a bound parameter. To make another widget available to layouts, add a row here.
 */
#include "ui/widgets/product/TavroRegistry.h"

#include "ui/core/WindowFactory.h"
#include "ui/widgets/WindowTypeRows.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroComboButton.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroSlider.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/product/TavroThresholdGroup.h"

namespace UI {

namespace {

using window_types::Row;
using window_types::row;

}  // namespace

// A second call adds nothing, because by then the names are taken. For the same reason, a creator
// meant to replace one of these has to be registered earlier.
void registerTavroWindowTypes(WindowFactory& factory) {
  const Row rows[] = {
      row<TavroCheckBox>("TavroCheckBox",
                         [](Frame* f, Window* p, const String& n) -> Window* {
                           // The cast gives the null a definite parameter type, which a bare
                           // nullptr would not do among overloaded constructors.
                           return new TavroCheckBox(f, p, n, String(), static_cast<Controller::BoolParam*>(nullptr),
                                                    SaffronProperCheckBox::Traits(),
                                                    TavroCheckBox::TavroCheckBoxColorDefault);
                         }),
      row<TavroComboBox>("TavroComboBox",
                         [](Frame* f, Window* p, const String& n) -> Window* {
                           return new TavroComboBox(f, p, n, String(), static_cast<Controller::EnumParam*>(nullptr));
                         }),
      row<TavroComboButton>("TavroComboButton",
                            [](Frame* f, Window* p, const String& n) -> Window* {
                              return new TavroComboButton(f, p, n, nullptr);
                            }),
      // Layout files spell the push button's type with one 't' in "Buton".
      row<TavroPushButton>("TavroPushButon",
                           [](Frame* f, Window* p, const String& n) -> Window* {
                             // Starts like TavroPushButton::create, as a plain field. Respelling
                             // the name in this row would leave existing layouts asking for a type
                             // that is not registered.
                             return new TavroPushButton(f, p, n, String(), ButtonOptionNone);
                           }),
      row<TavroSlider>("TavroSlider",
                       [](Frame* f, Window* p, const String& n) -> Window* {
                         return new TavroSlider(f, p, n, OrientationHorizontal);
                       }),
      row<TavroSliderGroup>("TavroSliderGroup",
                            [](Frame* f, Window* p, const String& n) -> Window* {
                              return new TavroSliderGroup(f, p, n, String(), OrientationHorizontal,
                                                          static_cast<Controller::FloatParam*>(nullptr));
                            }),
      row<TavroThresholdGroup>("TavroThresholdGroup",
                               [](Frame* f, Window* p, const String& n) -> Window* {
                                 return new TavroThresholdGroup(f, p, n, ThresholdGroupConfig());
                               }),
      row<TavroOnOffButton>("TavroOnOffButton",
                            [](Frame* f, Window* p, const String& n) -> Window* {
                              // The cast selects the constructor taking a parameter rather than
                              // the one taking a key path. The overlay starts switched on,
                              // although no built-in picture is chosen.
                              return new TavroOnOffButton(f, p, n, static_cast<Controller::BoolParam*>(nullptr),
                                                          ONOFF_BUTTON::BUTTON_OPTION_NONE, true);
                            }),
  };
  // The table is local and ends with this call.
  window_types::registerMissing(factory, rows);
}

}  // namespace UI
