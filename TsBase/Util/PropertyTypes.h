#pragma once

#include <boost/function.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace Util {

// The property type names. Text() is a second name with the text "String".
namespace PropertyTypeName {
const ::String& StringType();
const ::String& FilePaths();
const ::String& Int();
const ::String& UInt();
const ::String& CheckedUInt();
const ::String& Point();
const ::String& Size();
const ::String& Rect();
const ::String& Text();
const ::String& KeyPath();
const ::String& Float();
const ::String& CheckedFloat();
const ::String& Image();
const ::String& Bool();
const ::String& FloatRange();
const ::String& Color();
const ::String& CommandID();
const ::String& CheckedColor();
}  // namespace PropertyTypeName

// Text forms of the built-in property types. Writers give the text that the
// matching reader reads back; numbers are written with '.' and read with '.'
// or ','. Readers give an unset value for a text that does not read.
namespace PropertyText {
String writeInt(const int& v);
checked_value<int> readInt(const String& text);
String writeUInt(const unsigned& v);
checked_value<unsigned> readUInt(const String& text);
String writeFloat(const float& v);
checked_value<float> readFloat(const String& text);
String writeBool(const bool& v);
checked_value<bool> readBool(const String& text);
String writeString(const String& v);
checked_value<String> readString(const String& text);
String writePoint(const UI::Point& v);
checked_value<UI::Point> readPoint(const String& text);
String writeSize(const UI::Size& v);
checked_value<UI::Size> readSize(const String& text);
String writeRect(const UI::Rect& v);
checked_value<UI::Rect> readRect(const String& text);
String writeFloatRange(const value_range<float>& v);
checked_value<value_range<float>> readFloatRange(const String& text);
// 0xAARRGGBB as "RRGGBB", or "RRGGBB.AA" when alpha is below 0xFF.
String writeColor(const unsigned& v);
checked_value<unsigned> readColor(const String& text);
String writeCheckedColor(const checked_value<unsigned>& v);
checked_value<checked_value<unsigned>> readCheckedColor(const String& text);
}  // namespace PropertyText

// A writer of checked_value<T> from a plain writer: "invalid" for an unset
// value, the plain text otherwise.
template <typename T>
boost::function<String(const checked_value<T>&)> serializeChecked(boost::function<String(const T&)> plain) {
  return [plain](const checked_value<T>& v) { return v.valid() ? plain(v.get()) : String("invalid"); };
}

// A reader of checked_value<T> from a plain reader: the exact text "invalid"
// gives unset, any other text the plain reader's result; reading never fails.
template <typename T>
boost::function<checked_value<checked_value<T>>(const String&)> deserializeChecked(
    boost::function<checked_value<T>(const String&)> plain) {
  return [plain](const String& text) {
    if (text == "invalid") return checked_value<checked_value<T>>(checked_value<T>());
    return checked_value<checked_value<T>>(plain(text));
  };
}

// Registers the built-in types ("FilePaths" has no text form and is left
// out), in the order the canvas uses.
void registerBuiltInPropertyTypes(PropertySerializer& serializer);

}  // namespace Util
