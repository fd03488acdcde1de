/*
 * Ties the type names that layouts use to the classes that implement them. One function builds a
 * table whose rows each hold a class, its layout name and a creator, and hands the whole table to
 * the shared registration helper with the factory. The creators receive just a frame, a parent and
 * a name, so they fill in the remaining constructor arguments with neutral defaults: null
 * parameters, default strings and unset optional values. A widget made this way therefore starts
 * without a parameter bound through its constructor.
 */
#include "ui/widgets/saffron/SaffronRegistry.h"

#include "ui/core/WindowFactory.h"
#include "ui/widgets/WindowTypeRows.h"
#include "ui/widgets/saffron/ButtonGroupBool.h"
#include "ui/widgets/saffron/ButtonGroupEnum.h"
#include "ui/widgets/saffron/ContainerVisibleOnBool.h"
#include "ui/widgets/saffron/ContainerVisibleOnEnum.h"
#include "ui/widgets/saffron/SaffronDivider.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperComboButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"
#include "ui/widgets/saffron/SaffronRadioButtonView.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/saffron/SaffronThumbScrubText.h"
#include "ui/widgets/sliders/ScrubText.h"

namespace UI {

namespace {

using window_types::Row;
using window_types::row;

// Layouts name a slider group by its orientation, and the factory keys names
// by class, so each orientation gets a class of its own that adds nothing.
template <Orientation O>
class SaffronProperSliderGroupFixedOrientation : public SaffronProperSliderGroup {
 public:
  // Gives the base the constructor shape that the creators need and fixes the orientation at
  // compile time. The cast names the parameter overload rather than the key path one, with nothing
  // bound; updateSpecialValueText accepts the missing parameter and sets no low end. The final
  // false makes the base build its own slider.
  SaffronProperSliderGroupFixedOrientation(Frame* frame, Window* parent, const String& name)
      : SaffronProperSliderGroup(frame, parent, name, String(), O, static_cast<Controller::FloatParam*>(nullptr),
                                 false) {}
  ~SaffronProperSliderGroupFixedOrientation() override = default;
};

}  // namespace

void registerSaffronWindowTypes(WindowFactory& factory) {
  // Each row names its class twice, as the template argument and in the creator's new expression;
  // the two must agree, or the factory would know the window under one class and create another. A
  // new widget type needs its own class and its own name here.
  const Row rows[] = {
      row<ContainerVisibleOnBool>("Container visible on bool",
                                  [](Frame* f, Window* p, const String& n) -> Window* {
                                    // Like all creators in the table, this one captures nothing,
                                    // so it holds no reference to a local of this function and can
                                    // be called after it returns. The explicit Window* return type
                                    // gives every creator the same signature and converts the
                                    // derived pointer. The new window is handed to the caller as a
                                    // raw pointer.
                                    return new ContainerVisibleOnBool(f, p, n);
                                  }),
      row<ContainerVisibleOnEnum>("Container visible on enum",
                                  [](Frame* f, Window* p, const String& n) -> Window* {
                                    return new ContainerVisibleOnEnum(f, p, n);
                                  }),
      row<SaffronLabel>("Label",
                        [](Frame* f, Window* p, const String& n) -> Window* {
                          // The same constructor arguments that the slider group's makeText uses,
                          // with the optional ones unset. Nothing else is set up here: makeText
                          // goes on to give its labels a tool tip owner, a colour and the group's
                          // state, while a label from a layout has only what the constructor does.
                          return new SaffronLabel(f, p, n, String(), checked_value<unsigned int>(),
                                                  Window::LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                                  checked_value<unsigned int>(), checked_value<String>());
                        }),
      row<SaffronThumbScrubText>("Thumb Scrub",
                                 [](Frame* f, Window* p, const String& n) -> Window* {
                                   SaffronThumbScrubText::Traits traits;
                                   // The one departure from the default traits. The traits are a
                                   // local of the creator, so each call starts again from the
                                   // defaults.
                                   traits.showArrows = true;
                                   return new SaffronThumbScrubText(
                                       f, p, n, static_cast<Controller::FloatParam*>(nullptr), traits);
                                 }),
      row<SaffronScrubText>("Saffron Scrub Text",
                            [](Frame* f, Window* p, const String& n) -> Window* {
                              return new SaffronScrubText(f, p, n, static_cast<Controller::FloatParam*>(nullptr));
                            }),
      row<ScrubText>("Scrub Text",
                     [](Frame* f, Window* p, const String& n) -> Window* {
                       // ScrubText comes from the general slider widgets, not the styled set. It
                       // needs a row and a name separate from "Saffron Scrub Text", since the two
                       // names create different classes.
                       return new ScrubText(f, p, n, static_cast<Controller::FloatParam*>(nullptr));
                     }),
      // The groups' window part is their second base: the creators answer it.
      row<ButtonGroupBool>("Button Group bool",
                           [](Frame* f, Window* p, const String& n) -> Window* { return new ButtonGroupBool(f, p, n); }),
      row<ButtonGroupEnum>("Button Group enum",
                           [](Frame* f, Window* p, const String& n) -> Window* { return new ButtonGroupEnum(f, p, n); }),
      row<SaffronProperOnOffButton>("On Off Button",
                                    [](Frame* f, Window* p, const String& n) -> Window* {
                                      // The typed null states which kind of parameter is meant, a
                                      // bool here; the scrub texts and sliders use a float and the
                                      // combo box an enum.
                                      return new SaffronProperOnOffButton(f, p, n,
                                                                          static_cast<Controller::BoolParam*>(nullptr));
                                    }),
      row<SaffronProperSliderGroupFixedOrientation<OrientationHorizontal>>(
          "Slider (Horizontal)",
          [](Frame* f, Window* p, const String& n) -> Window* {
            // Starts at 100 by 21 with its caption lifted above it, as the base's init does for a
            // horizontal group.
            return new SaffronProperSliderGroupFixedOrientation<OrientationHorizontal>(f, p, n);
          }),
      row<SaffronProperSliderGroupFixedOrientation<OrientationVertical>>(
          "Slider (Vertical)",
          [](Frame* f, Window* p, const String& n) -> Window* {
            // Starts at 41 by 100; init leaves the caption's offset alone for this orientation.
            // This is a distinct class from the horizontal row's, although both share one
            // template.
            return new SaffronProperSliderGroupFixedOrientation<OrientationVertical>(f, p, n);
          }),
      row<SaffronProperCheckBox>("Check Box",
                                 [](Frame* f, Window* p, const String& n) -> Window* {
                                   // Default traits and no bool parameter, so a layout's check box
                                   // begins with the class's standard look.
                                   return new SaffronProperCheckBox(f, p, n, String(),
                                                                    static_cast<Controller::BoolParam*>(nullptr),
                                                                    SaffronProperCheckBox::Traits());
                                 }),
      row<SaffronProperComboBox>("Combo Box",
                                 [](Frame* f, Window* p, const String& n) -> Window* {
                                   return new SaffronProperComboBox(f, p, n, String(),
                                                                    static_cast<Controller::EnumParam*>(nullptr));
                                 }),
      row<SaffronProperComboButton>("Combo Button",
                                    [](Frame* f, Window* p, const String& n) -> Window* {
                                      return new SaffronProperComboButton(f, p, n, nullptr);
                                    }),
      row<SaffronEditBox>("Edit Box",
                          [](Frame* f, Window* p, const String& n) -> Window* {
                            return new SaffronEditBox(f, p, n, String(), SaffronEditBox::Normal, false);
                          }),
      row<SaffronProperPushButton>("Push Button",
                                   [](Frame* f, Window* p, const String& n) -> Window* {
                                     return new SaffronProperPushButton(f, p, n, String());
                                   }),
      row<SaffronProperRadioButton>("Saffron Radio Button",
                                    [](Frame* f, Window* p, const String& n) -> Window* {
                                      // This must create a SaffronProperRadioButton or a class
                                      // derived from it: the radio button view finds its buttons
                                      // by a cast to that type and passes over any other child.
                                      return new SaffronProperRadioButton(f, p, n, String(), nullptr, 0,
                                                                          checked_value<unsigned int>());
                                    }),
      row<SaffronRadioButtonView>("Radio Button View",
                                  [](Frame* f, Window* p, const String& n) -> Window* {
                                    // A new view has auto spacing and dividers off, so its buttons
                                    // keep their own positions until "Use Auto Spacing" is turned
                                    // on.
                                    return new SaffronRadioButtonView(f, p, n);
                                  }),
      row<SaffronDivider>("Divider",
                          [](Frame* f, Window* p, const String& n) -> Window* { return new SaffronDivider(f, p, n); }),
      row<SaffronProperMenu>("Menu",
                             [](Frame* f, Window* p, const String& n) -> Window* { return new SaffronProperMenu(f, p, n); }),
  };
  // Takes the whole table in one call, so a row added above needs no further step here. The array
  // itself is local and ends with this function.
  window_types::registerMissing(factory, rows);
}

}  // namespace UI
