#pragma once

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/String.h"

// The enumerations that windows keep in properties under their value names,
// and the name tables their property types are registered with. A value is
// its position in its table. The widgets that own an enumeration register its
// type names on their canvas's serialiser the first time they are built
// there (EnsureNamedEnumType); layout files, the style sheet and the property
// editor then read and write the names.
namespace UI {

enum Justification { JustificationLeft = 0, JustificationCenter = 1, JustificationRight = 2 };
enum HAlignment { HAlignmentLeft = 0, HAlignmentCenter = 1, HAlignmentRight = 2 };
enum SliderScaleType {
  ScaleLinear = 0,
  ScaleLog = 1,
  ScaleRatioLinear = 2,
  ScaleRatioLog = 3,
  ScaleSquareRoot = 4,
  ScaleCubeRoot = 5,
  ScaleQuarticRoot = 6,
  ScaleMirroredLog = 7
};

namespace NamedEnums {

using Names = array_ref<const char* const>;

// The ten tables, value 0 first.
extern const char* const kBorderStyle[6];           // Borders::BorderStyle
extern const char* const kJustification[3];         // Justification
extern const char* const kHAlignment[3];            // HAlignment
extern const char* const kOrientation[2];           // Orientation
extern const char* const kSliderScaleType[8];       // SliderScaleType
extern const char* const kDefaultFont[17];          // DefaultFont
extern const char* const kButtonMode[5];            // the push button's modes
extern const char* const kRadioButtonStyle[2];      // the radio button's drawing styles
extern const char* const kIOPanelFontSize[4];       // the input/output panel's font sizes
extern const char* const kSpectrumFillBehavior[3];  // the spectrum view's fill behaviour

// The table registered under a type name ("Border Style", "MultiTextJustification",
// "TextHAlignment", "Orientation", "Scale Type", "Meter Scale", "Font",
// "Text Font", "Readout Font", "Readout Unit Label Font", "Label Font",
// "Default Font", "Button Mode", "Button Style", "IO Panel Font",
// "Spectrum Fill Behavior"); empty for any other name.
Names ValueNames(const String& typeName);

// Every type name above, in that order.
array_ref<const char* const> TypeNames();

}  // namespace NamedEnums

// Registers the enumeration T under typeName with its table, unless the
// serialiser already reads that type name (the first registration stays).
// True when this call registered it.
template <typename T>
bool EnsureNamedEnumType(Util::PropertySerializer& serializer, const String& typeName) {
  if (serializer.hasDeserializer(typeName)) return false;
  const NamedEnums::Names names = NamedEnums::ValueNames(typeName);
  if (names.size() == 0) return false;
  return serializer.RegisterNamedEnumType<T>(typeName, names);
}

}  // namespace UI
