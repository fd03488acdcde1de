#include "ui/panels/dialogs/ModuleOptionTab.h"

#include <algorithm>

#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroSliderGroup.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

std::vector<String>& leftOut() {
  static std::vector<String> names;
  return names;
}

template <typename Param>
Param* noteIfMissing(Param* param, const char* setting) {
  if (!param) {
    const String name(setting);
    std::vector<String>& names = leftOut();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return param;
}

}  // namespace

const std::vector<String>& leftOutSettings() { return leftOut(); }
void clearLeftOutSettings() { leftOut().clear(); }

Base::ParamRef findSetting(const SettingRef& setting) {
  const String name(setting.name);
  switch (setting.kind) {
    case SettingKind::Float:
      return Base::ParamRef(setting.element ? setting.element->GetFloatController(name) : nullptr);
    case SettingKind::Bool:
      return Base::ParamRef(setting.element ? setting.element->GetBoolController(name) : nullptr);
    case SettingKind::Enum:
      break;
  }
  return Base::ParamRef(setting.element ? setting.element->GetEnumController(name) : nullptr);
}

bool isSet(const Base::ParamRef& param) {
  return std::visit([](auto* p) { return p != nullptr; }, param);
}

std::vector<Base::ParamRef> collectSettings(const std::vector<SettingRef>& settings) {
  std::vector<Base::ParamRef> params;
  for (const SettingRef& s : settings) {
    Base::ParamRef p = findSetting(s);
    if (isSet(p))
      params.push_back(p);
    else
      noteIfMissing<void>(nullptr, s.name);
  }
  return params;
}

TavroCheckBox* makeBoundCheckBox(Frame* frame, Window* parent, DSP::ElementDispatcher* element, const char* setting,
                                 const char* name, const char* caption) {
  Controller::BoolParam* param =
      noteIfMissing(element ? element->GetBoolController(String(setting)) : nullptr, setting);
  if (!param) return nullptr;
  return new TavroCheckBox(frame, parent, String(name), String(caption), param, SaffronProperCheckBox::Traits(),
                           TavroCheckBox::TavroCheckBoxColorDefault);
}

TavroSliderGroup* makeBoundSliderGroup(Frame* frame, Window* parent, DSP::ElementDispatcher* element,
                                       const char* setting, const char* name, const char* caption) {
  Controller::FloatParam* param =
      noteIfMissing(element ? element->GetFloatController(String(setting)) : nullptr, setting);
  if (!param) return nullptr;
  return new TavroSliderGroup(frame, parent, String(name), String(caption), OrientationHorizontal, param);
}

TavroComboBox* makeBoundComboBox(Frame* frame, Window* parent, DSP::ElementDispatcher* element, const char* setting,
                                 const char* name, const char* caption) {
  Controller::EnumParam* param =
      noteIfMissing(element ? element->GetEnumController(String(setting)) : nullptr, setting);
  if (!param) return nullptr;
  return new TavroComboBox(frame, parent, String(name), String(caption), param);
}

void appendExisting(std::vector<Window*>& chain, std::initializer_list<Window*> windows) {
  for (Window* w : windows)
    if (w) chain.push_back(w);
}

void loadTabLayout(Window* tab, const char* layoutName) {
  tab->setDynamicLayout(Window::LayoutFactoryMade);
  tab->setLayoutName(String(layoutName));
  tab->loadLayout();
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
