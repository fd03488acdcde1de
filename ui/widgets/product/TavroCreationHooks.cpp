/*
 * Collects the functions that make the product's versions of common widgets and hands them to a
 * canvas. One shared record is filled once, and the two install functions differ in how much of it
 * they copy: the application takes it whole, the plug-ins take three creators. A canvas changed
 * afterwards does not alter the record, because it receives copies.
 */
#include "ui/widgets/product/TavroCreationHooks.h"

#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroScrollBar.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/saffron/SaffronEditBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperFocusIndicator.h"
#include "ui/widgets/saffron/SaffronSplitter.h"
#include "ui/widgets/saffron/SaffronToolTip.h"

namespace UI {

namespace {

// None of the creators captures anything, so the record can be copied to a canvas without tying it
// to some object's lifetime.
CreationHooks makeTavroCreationHooks() {
  CreationHooks hooks;
  hooks.setFocusIndicatorCreator(
           [](Frame* frame, Window* parent) -> FocusIndicator* { return new SaffronProperFocusIndicator(frame, parent); })
      // A tool tip belongs to the frame, not to the window that asks for it.
      .setToolTipCreator([](Frame* frame, Window*) -> ToolTip* { return new SaffronToolTip(frame); })
      // The label has no place on the product's push button.
      .setPushButtonCreator([](Frame* frame, Window* parent, String name, String caption, String) -> PushButton* {
        // The fifth argument, the label, is dropped; only the name and caption reach the button.
        return new TavroPushButton(frame, parent, std::move(name), std::move(caption), ButtonOptionNone);
      })
      .setScrollBarCreator([](Frame* frame, Window* parent, String name, Orientation orientation) -> ScrollBar* {
        return new TavroScrollBar(frame, parent, std::move(name), orientation);
      })
      .setComboBoxCreator([](Frame* frame, Window* parent, String name, String label,
                             Controller::EnumParam* param) -> ComboBox* {
        // The creator makes the styled combo box, not TavroComboBox; code that wants the latter
        // has to construct it directly.
        return new SaffronProperComboBox(frame, parent, std::move(name), label, param);
      })
      .setComboBoxPopupCreator([](Native::HostWindow* host, ComboBox* owner) -> ComboBoxPopup* {
        return new SaffronProperComboBoxPopup(host, owner);
      })
      .setCheckBoxCreator([](Frame* frame, Window* parent, String name, String label) -> CheckBox* {
        // The typed null selects the constructor that takes a parameter over the one that takes a
        // key path, and the box starts with no parameter.
        return new TavroCheckBox(frame, parent, std::move(name), std::move(label),
                                 static_cast<Controller::BoolParam*>(nullptr), SaffronProperCheckBox::Traits(),
                                 TavroCheckBox::TavroCheckBoxColorDefault);
      })
      .setEditCreator([](Frame* frame, Window* parent, String name, String text) -> Edit* {
        return new SaffronEditBox(frame, parent, name, text, SaffronEditBox::Normal, false);
      })
      .setSplitterCreator([](Frame* frame, Window* parent, String name, Orientation orientation,
                             bool live) -> Splitter* {
        return new SaffronSplitter(frame, parent, std::move(name), orientation, live);
      })
      .setSliderGroupCreator([](Frame* frame, Window* parent, String name, String label, Orientation orientation,
                                Controller::FloatParam* param) -> SliderGroupBase* {
        return new TavroSliderGroup(frame, parent, std::move(name), label, orientation, param);
      });
  return hooks;
}

}  // namespace

const CreationHooks& getTavroCreationHooks() {
  // Built at the first call and shared by later ones. The language runs this initialisation once,
  // even when several threads arrive together.
  static const CreationHooks hooks = makeTavroCreationHooks();
  return hooks;
}

// Assigning the whole record discards creators set on the canvas earlier, so special ones must be
// set after this call.
void installTavroApplicationCreationHooks(CreationHooks& canvasHooks) { canvasHooks = getTavroCreationHooks(); }

void installTavroPluginCreationHooks(CreationHooks& canvasHooks) {
  const CreationHooks& product = getTavroCreationHooks();
  // Creators are copied by kind. One added to the record reaches the application by itself, but
  // the plug-ins only when it is named here too.
  canvasHooks.copyFocusIndicatorCreator(product).copyScrollBarCreator(product).copyComboBoxPopupCreator(product);
}

}  // namespace UI
