/*
 * Defines the text form of the built-in property types and registers it with a PropertySerializer.
 * The PropertyText functions convert plainly; a second set of readers wraps them and holds numbers
 * to the geometry bound, counting each number that had to be changed. registerBuiltInPropertyTypes
 * pairs the plain writers with the bounded readers where a type carries geometry. Therefore a
 * number beyond the bound is written in full but comes back bounded.
 */
#include "TsBase/Util/PropertyTypes.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include <atomic>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/GeometryBound.h"

namespace Util {

namespace PropertyTypeName {
// Each name is built on the first call and then shared by reference, so static initializers
// elsewhere can use it without depending on initialization order.
#define TS_PROPERTY_TYPE_NAME(function, text) \
  const ::String& function() {                \
    static const ::String name(text);         \
    return name;                              \
  }
// StringType and Text give the same text, so the registry sees them as one type and needs only one
// registration for both.
TS_PROPERTY_TYPE_NAME(StringType, "String")
TS_PROPERTY_TYPE_NAME(FilePaths, "FilePaths")
TS_PROPERTY_TYPE_NAME(Int, "Int")
TS_PROPERTY_TYPE_NAME(UInt, "UInt")
TS_PROPERTY_TYPE_NAME(CheckedUInt, "Checked UInt")
TS_PROPERTY_TYPE_NAME(Point, "Point")
TS_PROPERTY_TYPE_NAME(Size, "Size")
TS_PROPERTY_TYPE_NAME(Rect, "Rect")
TS_PROPERTY_TYPE_NAME(Text, "String")
TS_PROPERTY_TYPE_NAME(KeyPath, "KeyPath")
TS_PROPERTY_TYPE_NAME(Float, "Float")
TS_PROPERTY_TYPE_NAME(CheckedFloat, "Checked Float")
TS_PROPERTY_TYPE_NAME(Image, "Image")
TS_PROPERTY_TYPE_NAME(Bool, "Bool")
TS_PROPERTY_TYPE_NAME(FloatRange, "Float Range")
TS_PROPERTY_TYPE_NAME(Color, "Color")
TS_PROPERTY_TYPE_NAME(CommandID, "CommandID")
TS_PROPERTY_TYPE_NAME(CheckedColor, "Checked Color")
#undef TS_PROPERTY_TYPE_NAME
}  // namespace PropertyTypeName

namespace PropertyText {

namespace {

// Splits "a, b, ..." at every ',' and reads each part with the element rule;
// unset unless there are exactly n parts that all read.
template <typename T, size_t N>
bool readParts(const String& text, checked_value<T> (*read)(const String&), T (&out)[N]) {
  std::vector<String> parts = text.Split(',');
  // The array size fixes the count: "1, 2, 3" does not read as a point, rather than losing its
  // last number.
  if (parts.size() != N) return false;
  for (size_t i = 0; i < N; ++i) {
    checked_value<T> v = read(parts[i]);
    if (!v.valid()) return false;
    // When a later part fails, the earlier elements are already overwritten, so callers must drop
    // the array on false.
    out[i] = v.get();
  }
  return true;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool readHexByte(const String& text, unsigned at, unsigned& out) {
  // Lets only two plain hex digits reach ToUInt, whatever else that conversion might accept. The
  // caller must make sure that at + 1 lies inside the text; readColor does so by checking the
  // length first.
  if (!isHexDigit(text[at]) || !isHexDigit(text[at + 1])) return false;
  checked_value<unsigned> v = text.Mid(at, 2u).ToUInt(16);
  if (!v.valid() || v.get() > 0xFF) return false;
  out = v.get();
  return true;
}

// A width or height of an inclusive rectangle edge pair, kept in int range.
bool fitsInt(int64_t v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace

String writeInt(const int& v) { return String("%1").Arg(v); }
checked_value<int> readInt(const String& text) { return text.ToInt(10); }

String writeUInt(const unsigned& v) { return String("%1").Arg(v); }
checked_value<unsigned> readUInt(const String& text) { return text.ToUInt(10); }

String writeFloat(const float& v) { return String::NumberC(static_cast<double>(v)); }

checked_value<float> readFloat(const String& text) {
  checked_value<double> d = text.ToDouble();
  // NaN, infinities and values beyond float's range do not read: a property
  // value must be a usable number.
  if (!d.valid() || !std::isfinite(d.get()) || std::fabs(d.get()) > FLT_MAX) return checked_value<float>();
  // The range check above has to come first, because narrowing a double beyond float's range, such
  // as 1e300, is undefined. Values in range are rounded to float precision.
  return checked_value<float>(static_cast<float>(d.get()));
}

String writeBool(const bool& v) { return String(v ? "true" : "false"); }

checked_value<bool> readBool(const String& text) {
  // Case is ignored but the whole text must match: "TRUE" reads, "1" and "yes" do not.
  const String lower = text.ToLower();
  if (lower == "true") return checked_value<bool>(true);
  if (lower == "false") return checked_value<bool>(false);
  return checked_value<bool>();
}

String writeString(const String& v) { return v; }
checked_value<String> readString(const String& text) { return checked_value<String>(text); }

String writePoint(const UI::Point& v) { return String("%1, %2").Arg(v.x).Arg(v.y); }

checked_value<UI::Point> readPoint(const String& text) {
  int parts[2];
  if (!readParts(text, &readInt, parts)) return checked_value<UI::Point>();
  return checked_value<UI::Point>(UI::Point(parts[0], parts[1]));
}

String writeSize(const UI::Size& v) { return String("%1, %2").Arg(v.width).Arg(v.height); }

checked_value<UI::Size> readSize(const String& text) {
  int parts[2];
  if (!readParts(text, &readInt, parts)) return checked_value<UI::Size>();
  return checked_value<UI::Size>(UI::Size(parts[0], parts[1]));
}

String writeRect(const UI::Rect& v) {
  // The edges are inclusive, so left 10 and right 19 give width 10. Widening before the
  // subtraction keeps edges at opposite ends of the int range from overflowing.
  const long long width = static_cast<long long>(v.right) - v.left + 1;
  const long long height = static_cast<long long>(v.bottom) - v.top + 1;
  return String("%1, %2, %3, %4").Arg(v.left).Arg(v.top).Arg(width).Arg(height);
}

checked_value<UI::Rect> readRect(const String& text) {
  int parts[4];
  if (!readParts(text, &readInt, parts)) return checked_value<UI::Rect>();
  // The inverse of writeRect: left 10 and width 10 give right 19. A width of 0 is accepted and
  // gives right 9, one less than left. The sum is formed in 64 bits so that fitsInt can judge it
  // before it is narrowed.
  const int64_t right = static_cast<int64_t>(parts[0]) + parts[2] - 1;
  const int64_t bottom = static_cast<int64_t>(parts[1]) + parts[3] - 1;
  if (!fitsInt(right) || !fitsInt(bottom)) return checked_value<UI::Rect>();
  // The constructor takes left, right, top, bottom, while the text is ordered left, top, width,
  // height.
  return checked_value<UI::Rect>(
      UI::Rect(parts[0], static_cast<int>(right), parts[1], static_cast<int>(bottom)));
}

String writeFloatRange(const value_range<float>& v) {
  return String("%1, %2").Arg(writeFloat(v.min)).Arg(writeFloat(v.max));
}

checked_value<value_range<float>> readFloatRange(const String& text) {
  float parts[2];
  if (!readParts(text, &readFloat, parts)) return checked_value<value_range<float>>();
  // Ends in the wrong order are swapped, not refused: "5, 1" reads as the range 1 to 5 and is
  // later written with 1 first.
  const float lo = parts[0] < parts[1] ? parts[0] : parts[1];
  const float hi = parts[0] < parts[1] ? parts[1] : parts[0];
  return checked_value<value_range<float>>(value_range<float>(lo, hi));
}

String writeColor(const unsigned& v) {
  char text[16];
  // Alpha sits in the top byte and is written only when the color is not opaque: 0x80FF0000
  // becomes "FF0000.80" and 0xFFFF0000 becomes "FF0000". The longer form takes 9 characters and a
  // terminator, which fits the buffer.
  const unsigned alpha = (v >> 24) & 0xFF;
  if (alpha < 0xFF)
    std::snprintf(text, sizeof text, "%02X%02X%02X.%02X", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, alpha);
  else
    std::snprintf(text, sizeof text, "%02X%02X%02X", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return String(text);
}

checked_value<unsigned> readColor(const String& text) {
  String t = text.Trimmed();
  if (t.StartsWith('#')) t = t.Mid(1);
  const unsigned length = t.Length();
  // These are the two lengths writeColor produces. The check also keeps the fixed positions read
  // below, up to index 8, inside the text.
  if (length != 6 && length != 9) return checked_value<unsigned>();
  unsigned red = 0, green = 0, blue = 0, alpha = 0xFF;
  if (!readHexByte(t, 0, red) || !readHexByte(t, 2, green) || !readHexByte(t, 4, blue))
    return checked_value<unsigned>();
  if (length == 9 && !readHexByte(t, 7, alpha)) return checked_value<unsigned>();
  // Without an alpha part the color is opaque: "#00FF00" gives 0xFF00FF00. Each part is at most
  // 0xFF, so the shifted bytes cannot overlap.
  return checked_value<unsigned>((alpha << 24) | (red << 16) | (green << 8) | blue);
}

String writeCheckedColor(const checked_value<unsigned>& v) {
  return v.valid() ? writeColor(v.get()) : String("invalid");
}

checked_value<checked_value<unsigned>> readCheckedColor(const String& text) {
  // The word is a successful reading of an unset color: the outer value is present and the inner
  // one is not.
  if (text == "invalid") return checked_value<checked_value<unsigned>>(checked_value<unsigned>());
  return checked_value<checked_value<unsigned>>(readColor(text));
}

}  // namespace PropertyText

namespace {

// Shared by all threads as a bare tally. Relaxed order is enough because no other data is
// published through it.
std::atomic<uint64_t> geometryBoundCount{0};

}  // namespace

int boundPropertyGeometry(int value) {
  const int bounded = boundGeometry(value);
  if (bounded != value) geometryBoundCount.fetch_add(1, std::memory_order_relaxed);
  return bounded;
}

int boundPropertyLength(unsigned value) {
  const int bounded = boundLength(value);
  // Compared as unsigned, so that an input above the int range, such as 4000000000, counts as
  // changed. The bounded length is never negative, which makes the cast exact.
  if (static_cast<unsigned>(bounded) != value) geometryBoundCount.fetch_add(1, std::memory_order_relaxed);
  return bounded;
}

float boundPropertyFloat(float value) {
  // NaN and the infinities never read; the rest is held as integers are.
  const float top = static_cast<float>(kMaxGeometry);
  // Both comparisons are false for NaN, which would pass through unbounded, so a caller must
  // refuse it first, as readFloat does.
  const float bounded = value > top ? top : value < -top ? -top : value;
  if (bounded != value) geometryBoundCount.fetch_add(1, std::memory_order_relaxed);
  return bounded;
}

uint64_t geometryBoundActions() { return geometryBoundCount.load(std::memory_order_relaxed); }

namespace {

// The readers that layouts, style sheets and the property editor go through
// for "Int", "UInt", "Checked UInt", "Float", "Checked Float", "Point", "Size"
// and "Rect". Their
// numbers are positions, sizes, offsets, gaps, counts and alphas: each is
// held to the geometry bound of CheckedMath.h when read (+-kMaxGeometry,
// 0..kMaxGeometry unsigned), so that no widget's arithmetic on a few of them
// can overflow.
checked_value<int> readGeometryInt(const String& text) {
  const checked_value<int> v = PropertyText::readInt(text);
  // A number outside the bound is not an error: it reads as the nearest limit. Only text that is
  // no number stays unset.
  return v.valid() ? checked_value<int>(boundPropertyGeometry(v.get())) : v;
}

checked_value<unsigned> readGeometryUInt(const String& text) {
  const checked_value<unsigned> v = PropertyText::readUInt(text);
  return v.valid() ? checked_value<unsigned>(static_cast<unsigned>(boundPropertyLength(v.get()))) : v;
}

// "Float" and "Checked Float": stroke widths, border widths, offsets and
// levels, all far inside the geometry bound when they make sense.
checked_value<float> readGeometryFloat(const String& text) {
  const checked_value<float> v = PropertyText::readFloat(text);
  return v.valid() ? checked_value<float>(boundPropertyFloat(v.get())) : v;
}

checked_value<UI::Point> readGeometryPoint(const String& text) {
  int parts[2];
  // The bounding reader runs on each part, so one oversized coordinate is held while the other
  // keeps its value, and each held part is counted separately.
  if (!PropertyText::readParts(text, &readGeometryInt, parts)) return checked_value<UI::Point>();
  return checked_value<UI::Point>(UI::Point(parts[0], parts[1]));
}

checked_value<UI::Size> readGeometrySize(const String& text) {
  int parts[2];
  if (!PropertyText::readParts(text, &readGeometryInt, parts)) return checked_value<UI::Size>();
  return checked_value<UI::Size>(UI::Size(parts[0], parts[1]));
}

checked_value<UI::Rect> readGeometryRect(const String& text) {
  int parts[4];
  if (!PropertyText::readParts(text, &readGeometryInt, parts)) return checked_value<UI::Rect>();
  // Plain int arithmetic is enough here, unlike in readRect, because each part is already bounded.
  // This relies on kMaxGeometry staying below about half the int range, as an edge can reach
  // nearly twice the bound.
  return checked_value<UI::Rect>(UI::Rect(parts[0], parts[0] + parts[2] - 1, parts[1], parts[1] + parts[3] - 1));
}

}  // namespace

// The results of RegisterType are ignored, so a name that was registered before keeps its earlier
// functions, and a second call on the same serializer changes nothing.
void registerBuiltInPropertyTypes(PropertySerializer& s) {
  using namespace PropertyText;
  namespace N = PropertyTypeName;
  s.RegisterType<int>(N::Int(), &writeInt, &readGeometryInt);
  s.RegisterType<unsigned>(N::UInt(), &writeUInt, &readGeometryUInt);
  s.RegisterType<UI::Point>(N::Point(), &writePoint, &readGeometryPoint);
  s.RegisterType<UI::Size>(N::Size(), &writeSize, &readGeometrySize);
  s.RegisterType<UI::Rect>(N::Rect(), &writeRect, &readGeometryRect);
  // Several names share String and the same functions. They stay separate entries because
  // deserializeProperty matches by type name.
  s.RegisterType<String>(N::StringType(), &writeString, &readString);
  s.RegisterType<String>(N::KeyPath(), &writeString, &readString);
  s.RegisterType<String>(N::Image(), &writeString, &readString);
  s.RegisterType<float>(N::Float(), &writeFloat, &readGeometryFloat);
  // The bounded reader is wrapped here too, so a present number is held to the same limits as in
  // the unchecked type.
  s.RegisterType<checked_value<unsigned>>(N::CheckedUInt(), serializeChecked<unsigned>(&writeUInt),
                                          deserializeChecked<unsigned>(&readGeometryUInt));
  s.RegisterType<checked_value<float>>(N::CheckedFloat(), serializeChecked<float>(&writeFloat),
                                       deserializeChecked<float>(&readGeometryFloat));
  s.RegisterType<bool>(N::Bool(), &writeBool, &readBool);
  // Uses the plain reader, so the ends of a range are neither bounded nor counted.
  s.RegisterType<value_range<float>>(N::FloatRange(), &writeFloatRange, &readFloatRange);
  // Holds an unsigned like "UInt" but must not share its reader: an opaque color such as
  // 0xFF000000 lies above the int range, and bounding would destroy its channels.
  s.RegisterType<unsigned>(N::Color(), &writeColor, &readColor);
  s.RegisterType<checked_value<unsigned>>(N::CheckedColor(), &writeCheckedColor, &readCheckedColor);
  s.RegisterType<String>(N::CommandID(), &writeString, &readString);
}

}  // namespace Util
