#include "ui/core/NamedEnumTypes.h"

#include "ui/core/Borders.h"
#include "ui/core/Orientation.h"
#include "ui/graphics/Font.h"

namespace UI {
namespace NamedEnums {

const char* const kBorderStyle[6] = {
    "None", "Outline", "Shadow From Top", "Shadow From Top Left", "Rounded Rect", "Rounded Rect Shadow Bottom Right"};
const char* const kJustification[3] = {"Left", "Center", "Right"};
const char* const kHAlignment[3] = {"Left", "Center", "Right"};
const char* const kOrientation[2] = {"Horizontal", "Vertical"};
const char* const kSliderScaleType[8] = {"Linear",      "Log",       "Ratio - Linear", "Ratio - Log",
                                         "Square Root", "Cube Root", "Quartic Root",   "Mirrored Log"};
const char* const kDefaultFont[17] = {"DEFAULTFONT_NORMAL",
                                      "DEFAULTFONT_SMALL",
                                      "DEFAULTFONT_SMALLER",
                                      "DEFAULTFONT_TINY",
                                      "DEFAULTFONT_LARGE",
                                      "DEFAULTFONT_LARGER",
                                      "DEFAULTFONT_EVEN_LARGER",
                                      "DEFAULTFONT_HUGE",
                                      "DEFAULTFONT_SUPER_HUGE",
                                      "DEFAULTFONT_NORMAL_ITALIC",
                                      "DEFAULTFONT_NORMAL_BOLD",
                                      "DEFAULTFONT_LARGER_BOLD",
                                      "DEFAULTFONT_NORMAL_UNDERLINE",
                                      "DEFAULTFONT_NARROW",
                                      "DEFAULTFONT_UNICODE",
                                      "DEFAULTFONT_UNICODE_ITALIC",
                                      "DEFAULTFONT_MONOSPACE"};
const char* const kButtonMode[5] = {"MODE_DEFAULT", "MODE_STICKY", "MODE_EMITONMOUSEPRESS", "MODE_TOGGLEONMOUSEPRESS",
                                    "MODE_TOGGLEONMOUSERELEASE"};
const char* const kRadioButtonStyle[2] = {"From Image", "Programmatic Circle"};
const char* const kIOPanelFontSize[4] = {"Small", "Smaller", "Normal", "Normal Bold"};
const char* const kSpectrumFillBehavior[3] = {"Always fill spectrum", "Never fill spectrum",
                                              "Use spectrum fill controller"};

static_assert(Borders::RoundedRectShadowBottomRight + 1 == 6, "border style table");
static_assert(OrientationVertical + 1 == 2, "orientation table");
static_assert(DEFAULTFONT_COUNT == 17, "default font table");
static_assert(ScaleMirroredLog + 1 == 8, "scale type table");

namespace {

struct TypeName {
  const char* name;
  Names names;
};

const TypeName kTypes[] = {
    {"Border Style", kBorderStyle},
    {"MultiTextJustification", kJustification},
    {"TextHAlignment", kHAlignment},
    {"Orientation", kOrientation},
    {"Scale Type", kSliderScaleType},
    {"Meter Scale", kSliderScaleType},
    {"Font", kDefaultFont},
    {"Text Font", kDefaultFont},
    {"Readout Font", kDefaultFont},
    {"Readout Unit Label Font", kDefaultFont},
    {"Label Font", kDefaultFont},
    {"Default Font", kDefaultFont},
    {"Button Mode", kButtonMode},
    {"Button Style", kRadioButtonStyle},
    {"IO Panel Font", kIOPanelFontSize},
    {"Spectrum Fill Behavior", kSpectrumFillBehavior},
};

const char* const kTypeNames[] = {"Border Style",   "MultiTextJustification",
                                  "TextHAlignment", "Orientation",
                                  "Scale Type",     "Meter Scale",
                                  "Font",           "Text Font",
                                  "Readout Font",   "Readout Unit Label Font",
                                  "Label Font",     "Default Font",
                                  "Button Mode",    "Button Style",
                                  "IO Panel Font",  "Spectrum Fill Behavior"};
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == sizeof(kTypes) / sizeof(kTypes[0]), "type names");

}  // namespace

Names ValueNames(const String& typeName) {
  for (const TypeName& t : kTypes)
    if (typeName == String(t.name)) return t.names;
  return Names();
}

array_ref<const char* const> TypeNames() { return kTypeNames; }

}  // namespace NamedEnums
}  // namespace UI
