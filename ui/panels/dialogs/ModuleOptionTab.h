#pragma once

// What the module pages of the options dialog share: each page works on the
// parameters of the DSP elements it is given, so an edit is heard at once
// and the dialog's snapshot, Cancel and Reset act on the page's getParams.
//
// A control whose element is missing, or whose element does not answer the
// setting's name, is not made: its slot in the widget list stays null and
// the setting is left out of getParams, so Cancel and Reset never touch a
// parameter nobody can see.
#include <vector>

#include "TsBase/Util/String.h"
#include "ui/panels/dialogs/OptionTabBase.h"

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class TavroCheckBox;
class TavroComboBox;
class TavroSliderGroup;

namespace Dialog {
namespace OptionTab {

// Kind of a setting, in ParamRef's alternative order.
enum class SettingKind : unsigned { Float = 0, Bool = 1, Enum = 2 };

// One setting that a tab declares: its element, name and kind.
struct SettingRef {
  DSP::ElementDispatcher* element;
  const char* name;
  SettingKind kind;
};

// The controller of a setting as the element hands it out now, or an empty
// entry (a null pointer of the kind's alternative) when the element or the
// setting is missing.
Base::ParamRef findSetting(const SettingRef& setting);
bool isSet(const Base::ParamRef& param);

// The settings' current controllers in list order, leaving out the missing.
std::vector<Base::ParamRef> collectSettings(const std::vector<SettingRef>& settings);

// Bound controls of a module tab, window name and caption as given; null
// (and nothing made) when the element or the setting is missing. Check
// boxes use colour 0, slider groups lie horizontal.
TavroCheckBox* makeBoundCheckBox(Frame* frame, Window* parent, DSP::ElementDispatcher* element, const char* setting,
                                 const char* name, const char* caption);
TavroSliderGroup* makeBoundSliderGroup(Frame* frame, Window* parent, DSP::ElementDispatcher* element,
                                       const char* setting, const char* name, const char* caption);
TavroComboBox* makeBoundComboBox(Frame* frame, Window* parent, DSP::ElementDispatcher* element, const char* setting,
                                 const char* name, const char* caption);

// The names of the settings that pages left out because the element or the
// setting was missing, each once, since the last clear; so that a caller
// handing a page the wrong element sees it. UI thread only.
const std::vector<String>& leftOutSettings();
void clearLeftOutSettings();

// Appends the windows that exist, in the given order.
void appendExisting(std::vector<Window*>& chain, std::initializer_list<Window*> windows);

// "Save" layout, the layout name, then the layout file.
void loadTabLayout(Window* tab, const char* layoutName);

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
