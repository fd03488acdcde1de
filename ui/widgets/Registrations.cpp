// What the widget library installs in the framework when the program is
// loaded: the dialog's frame parts, the controls that dialogs fade, the
// layout types and the plain-skin creators that these widgets complete.
#include "ui/cocoa/Accessibility.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Dialog.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/mode/Design.h"
#include "ui/widgets/controls/FileExplorerView.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/AccessibleNodes.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/controls/MouseOverPixmapButton.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/SimpleBannerBG.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleCheckBox.h"
#include "ui/widgets/simple/SimpleComboBox.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/simple/SimpleScrollBar.h"
#include "ui/widgets/simple/SimpleSlider.h"
#include "ui/widgets/simple/SimpleSliderGroup.h"
#include "ui/widgets/simple/SimpleToolTip.h"
#include "ui/widgets/ToolTip.h"

// Referred to by every program that links the library (see its
// CMakeLists.txt), so that the linker keeps this object file.
extern "C" {
extern const int TavroUiWidgetsRegistrations;
const int TavroUiWidgetsRegistrations = 1;
}

namespace UI {

namespace {

Window* makeDialogBox(Frame* frame, Window* parent, const String& name, bool outline) {
  return new Box(frame, parent, name, outline, Window::LayoutCodeMadeNoGeometry);
}

Window* makeDialogCaption(Frame* frame, Window* parent, const String& name, const String& text) {
  return new Text(frame, parent, name, text, checked_value<unsigned int>(), Window::LayoutCodeMadeNoGeometry,
                  checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
}

Window* makeDialogRule(Frame* frame, Window* parent, const String& name) {
  return new Line(frame, parent, name, Window::LayoutCodeMadeNoGeometry);
}

void installDialogParts() {
  Dialog::FramePartMakers makers;
  makers.box = &makeDialogBox;
  makers.text = &makeDialogCaption;
  makers.line = &makeDialogRule;
  Dialog::setFramePartMakers(makers);
}

void installFadedControls() {
  Dialog::Base::addFadedControlClass<Text>();
  Dialog::Base::addFadedControlClass<PushButton>();
  Dialog::Base::addFadedControlClass<RadioButton>();
  Dialog::Base::addFadedControlClass<CheckBox>();
  Dialog::Base::addFadedControlClass<MultiText>();
  Dialog::Base::addFadedControlClass<Tab>();
  Dialog::Base::addFadedControlClass<ComboBox>();
  Dialog::Base::addFadedControlClass<Edit>();
  Dialog::Base::addFadedControlClass<SliderGroupBase>();
  Dialog::Base::addFadedControlClass<ListBox>();
  Dialog::Base::addFadedControlClass<FileExplorerView>();
}

// Controls that design mode picks whole, never one of their parts.
void installDesignControls() {
  Design::addControlClass<ComboBox>();
  Design::addControlClass<Knob>();
  Design::addControlClass<ListBox>();
  Design::addControlClass<PushButton>();
  Design::addControlClass<PixmapButton>();
  Design::addControlClass<Slider>();
  Design::addControlClass<SliderGroupBase>();
  Design::addControlClass<Edit>();
}

Window* makeLayoutText(Frame* frame, Window* parent, const String& name) { return createText(frame, parent, name); }

Window* makeLayoutBitmap(Frame* frame, Window* parent, const String& name) {
  return new Bitmap(frame, parent, name, Window::LayoutCodeMade);
}

Window* makeLayoutMultiText(Frame* frame, Window* parent, const String& name) {
  return new MultiText(frame, parent, name, String(""), checked_value<unsigned int>(), false, JustificationLeft,
                       Window::LayoutFactoryMade, checked_value<unsigned int>(), false);
}

Window* makeLayoutPushButton(Frame* frame, Window* parent, const String& name) {
  return new PushButton(frame, parent, name, checked_value<String>(), checked_value<String>());
}

Window* makeLayoutPixmapButton(Frame* frame, Window* parent, const String& name) {
  return new PixmapButton(frame, parent, name);
}

Window* makeLayoutOnOffButton(Frame* frame, Window* parent, const String& name) {
  return new OnOffButton(frame, parent, name, static_cast<Controller::BoolParam*>(nullptr));
}

Window* makeLayoutRadioButton(Frame* frame, Window* parent, const String& name) {
  return new RadioButton(frame, parent, name, String(""));
}

Window* makeLayoutMouseOverPixmapButton(Frame* frame, Window* parent, const String& name) {
  return new MouseOverPixmapButton(frame, parent, name);
}

Window* makeLayoutBanner(Frame* frame, Window* parent, const String& name) {
  return new SimpleBannerBG(frame, parent, name, checked_value<unsigned int>(), checked_value<String>());
}

// The horizontal plain slider and slider group under types of their own, so
// that layouts record the horizontal variant beside whatever registers the
// plain classes themselves.
template <Orientation O>
class CanvasSimpleSliderFixedOrientation : public SimpleSlider {
 public:
  CanvasSimpleSliderFixedOrientation(Frame* frame, Window* parent, const String& name)
      : SimpleSlider(frame, parent, true, name, String("SimpleSlider"), true) {}
  ~CanvasSimpleSliderFixedOrientation() override = default;
};

template <Orientation O>
class CanvasSimpleSliderGroupFixedOrientation : public SimpleSliderGroup {
 public:
  CanvasSimpleSliderGroupFixedOrientation(Frame* frame, Window* parent, const String& name)
      : SimpleSliderGroup(frame, parent, name, String("SimpleSliderGroup"), O,
                          static_cast<Controller::FloatParam*>(nullptr), false) {}
  ~CanvasSimpleSliderGroupFixedOrientation() override = default;
};

using HorizontalSimpleSlider = CanvasSimpleSliderFixedOrientation<OrientationHorizontal>;
using HorizontalSimpleSliderGroup = CanvasSimpleSliderGroupFixedOrientation<OrientationHorizontal>;

Window* makeLayoutSimpleSlider(Frame* frame, Window* parent, const String& name) {
  return new HorizontalSimpleSlider(frame, parent, name);
}

Window* makeLayoutSimpleSliderGroup(Frame* frame, Window* parent, const String& name) {
  return new HorizontalSimpleSliderGroup(frame, parent, name);
}

Window* makeLayoutSimplePushButton(Frame* frame, Window* parent, const String& name) {
  return new SimplePushButton(frame, parent, name, checked_value<String>(), checked_value<String>());
}

Window* makeLayoutSimpleEdit(Frame* frame, Window* parent, const String& name) {
  return new SimpleEdit(frame, parent, name, String(""));
}

Window* makeLayoutSimpleComboBox(Frame* frame, Window* parent, const String& name) {
  return new SimpleComboBox(frame, parent, name, String(""), ComboBox::CreatePopup);
}

Window* makeLayoutSimpleCheckBox(Frame* frame, Window* parent, const String& name) {
  return new SimpleCheckBox(frame, parent, name, String(""));
}

// A name that an earlier registry took stays with that registry.
void registerOnce(WindowFactory& factory, const char* name, const WindowFactory::Creator& creator,
                  const std::type_info& type) {
  if (!factory.isRegistered(name)) factory.registerType(name, creator, type);
}

void registerWindowTypes(WindowFactory& factory) {
  registerOnce(factory, "CanvasSimpleSlider_Horizontal", &makeLayoutSimpleSlider, typeid(HorizontalSimpleSlider));
  registerOnce(factory, "SimplePushButton", &makeLayoutSimplePushButton, typeid(SimplePushButton));
  registerOnce(factory, "SimpleEdit", &makeLayoutSimpleEdit, typeid(SimpleEdit));
  registerOnce(factory, "SimpleComboBox", &makeLayoutSimpleComboBox, typeid(SimpleComboBox));
  registerOnce(factory, "Text", &makeLayoutText, typeid(Text));
  registerOnce(factory, "SimpleBannerBG", &makeLayoutBanner, typeid(SimpleBannerBG));
  registerOnce(factory, "SimpleCheckBox", &makeLayoutSimpleCheckBox, typeid(SimpleCheckBox));
  registerOnce(factory, "MultiText", &makeLayoutMultiText, typeid(MultiText));
  registerOnce(factory, "PushButton", &makeLayoutPushButton, typeid(PushButton));
  registerOnce(factory, "SimpleSliderGroup Horizontal", &makeLayoutSimpleSliderGroup,
               typeid(HorizontalSimpleSliderGroup));
  registerOnce(factory, "PixmapButton", &makeLayoutPixmapButton, typeid(PixmapButton));
  registerOnce(factory, "OnOffButton", &makeLayoutOnOffButton, typeid(OnOffButton));
  registerOnce(factory, "RadioButton", &makeLayoutRadioButton, typeid(RadioButton));
  registerOnce(factory, "MouseOverPixmapButton", &makeLayoutMouseOverPixmapButton, typeid(MouseOverPixmapButton));
  registerOnce(factory, "Bitmap", &makeLayoutBitmap, typeid(Bitmap));
}

// The plain tool tip lives in the frame it is given; the parent is not used.
ToolTip* makeToolTip(Frame* frame, Window*) { return new SimpleToolTip(frame); }

ScrollBar* makeScrollBar(Frame* frame, Window* parent, String name, Orientation orientation) {
  return new SimpleScrollBar(frame, parent, std::move(name), orientation, SimpleScrollBar::FlatLook);
}

ComboBox* makeComboBox(Frame* frame, Window* parent, String name, String label, Controller::EnumParam* param) {
  return new ComboBox(frame, parent, std::move(name), label, param);
}

ComboBoxPopup* makeComboBoxPopup(Native::HostWindow* host, ComboBox* box) { return new ComboBoxPopup(host, box); }

// Both texts are handed on as set values, also when empty.
PushButton* makePushButton(Frame* frame, Window* parent, String name, String caption, String label) {
  return new SimplePushButton(frame, parent, std::move(name), checked_value<String>(caption),
                              checked_value<String>(label));
}

SliderGroupBase* makeSliderGroup(Frame* frame, Window* parent, String name, String label, Orientation orientation,
                                 Controller::FloatParam* param) {
  return new SimpleSliderGroup(frame, parent, std::move(name), label, orientation, param, false);
}

CheckBox* makeCheckBox(Frame* frame, Window* parent, String name, String label) {
  return new SimpleCheckBox(frame, parent, std::move(name), label);
}

void installCreators() {
  addSimpleWindowTypeRegistry(&registerWindowTypes);
  Native::registerAccessibleNodeProvider(&Native::widgetNodeForWindow);
  getCreationHooks()
      .setToolTipCreator(&makeToolTip)
      .setPushButtonCreator(&makePushButton)
      .setScrollBarCreator(&makeScrollBar)
      .setComboBoxCreator(&makeComboBox)
      .setComboBoxPopupCreator(&makeComboBoxPopup)
      .setCheckBoxCreator(&makeCheckBox)
      .setSliderGroupCreator(&makeSliderGroup);
}

struct Installer {
  Installer() {
    installDialogParts();
    installFadedControls();
    installDesignControls();
    installCreators();
  }
};

const Installer g_installer;

}  // namespace

}  // namespace UI
