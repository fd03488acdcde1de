/*
 * Sets the parameters of a TestableDSP instance from the values held in a preset. applyPreset()
 * maps parameter names to indices, then converts each bool, float or unsigned parameter's value to
 * the type and range that the instance reports, and only then starts calling setters. A value that
 * fails conversion therefore throws before anything is set. Random values, written as "*", come
 * from one RandomSource shared by the whole preset, so the order of the parameters decides which
 * draw each one gets. Problems with the preset are thrown as InvalidPresetError, while missing or
 * duplicate names in the instance are a std::logic_error.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include "TsBase/Util/Base64.h"
#include "devtools/testable/TestableDSP.h"
#include "devtools/testable/TestablePreset.h"

namespace TestablePreset {

namespace {

typedef Preset::InvalidPresetError InvalidPresetError;
typedef Preset::ParameterValue ParameterValue;

const char* TypeName(unsigned type) {
  switch (type) {
    case TestableDSP::kParameterBool:
      return "bool";
    case TestableDSP::kParameterFloat:
      return "float";
    case TestableDSP::kParameterUInt:
      return "uint";
    default:
      return "string";
  }
}

// A kind is the position of the held type in the value's variant, as which() returns it, and is
// numbered separately from the parameter types that TypeName() takes.
const char* KindName(int kind) {
  switch (kind) {
    case Preset::kFloat:
      return "float";
    case Preset::kBool:
      return "bool";
    case Preset::kUnsigned:
      return "uint";
    default:
      return "string";
  }
}

// Standard stream defaults: six significant digits, bools as 1 or 0.
template <typename T>
std::string Text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Each case must ask for exactly the type that which() reported, because boost::get throws on any
// other.
std::string ValueText(const ParameterValue& value) {
  switch (value.which()) {
    case Preset::kFloat:
      return Text(boost::get<float>(value));
    case Preset::kBool:
      return Text(boost::get<bool>(value));
    case Preset::kUnsigned:
      return Text(boost::get<uint32_t>(value));
    default:
      return boost::get<std::string>(value);
  }
}

// Extraction skips leading blanks and throws if no value can be read. For bool only the numbers 0
// and 1 are read, as the stream is not set to accept words: "true" throws.
template <typename T>
T Parse(const std::string& text) {
  std::istringstream in(text);
  T value{};
  if (!(in >> value)) throw InvalidPresetError("Could not parse parameter value \"" + text + "\".");
  return value;
}

// Stream extraction reads no infinity, which the XML writer spells "inf" and
// "-inf": a sign, "inf" or "infinity" in any case, and nothing else but blanks.
bool ParseInfinity(const std::string& text, float& value) {
  size_t i = text.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) return false;
  bool negative = false;
  // The sign is stepped over as it is read. For " -Inf " i goes from 1 to 2, end becomes 5 and the
  // word "Inf" is lowered to "inf". A lone "-" leaves an empty word and is rejected below.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  size_t end = text.find_first_of(" \t\n\v\f\r", i);
  if (end == std::string::npos) end = text.size();
  std::string word = text.substr(i, end - i);
  // The cast is needed because tolower() is undefined for negative char values other than EOF.
  for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (word != "inf" && word != "infinity") return false;
  if (text.find_first_not_of(" \t\n\v\f\r", end) != std::string::npos) return false;
  value = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  return true;
}

// Must stay above convertParameterValue(), since a specialization has to be declared before its
// first use. An infinity read here still goes through checkRange(), which accepts it only if the
// bound on that side is infinite too.
template <>
float Parse<float>(const std::string& text) {
  float value = 0;
  if (ParseInfinity(text, value)) return value;
  std::istringstream in(text);
  if (!(in >> value)) throw InvalidPresetError("Could not parse parameter value \"" + text + "\".");
  return value;
}

// Marked noreturn so that the switch branches ending in this call need no return value.
[[noreturn]] void RefuseConversion(const ParameterValue& value, int parameterKind) {
  throw InvalidPresetError("The parameter value '" + ValueText(value) + "' (" + KindName(value.which()) + ") " +
                           "cannot be converted to the type of the TestableDSP parameter, " +
                           KindName(parameterKind) + ".");
}

// Floats are printed with six digits, so a value just past a bound can look equal to it in the
// message: 1.0000001 against a maximum of 1 prints as 1.
template <typename T>
[[noreturn]] void OutOfRange(T value, T minimum, T maximum) {
  throw InvalidPresetError("Parameter value \"" + Text(value) + "\" is out of the expected range [" + Text(minimum) +
                           " " + Text(maximum) + "].");
}

// Stops at the first zero byte, or at the end of the buffer if there is none, so the text need not
// be terminated.
std::string ZeroTerminated(const std::vector<char>& buffer) {
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// The first value of the range whose name is `text`; the search is bounded so
// that a very wide range does not ask the object billions of times.
bool FindValueName(TestableDSP& dsp, unsigned index, const std::string& text, uint32_t minimum, uint32_t maximum,
                   uint32_t& found) {
  if (minimum > maximum) return false;
  // The sum and the loop counter use 64 bits: with a maximum of 4294967295 a 32-bit counter would
  // wrap to 0 and the loop would not end, and the sum could wrap as well.
  const uint64_t last = std::min<uint64_t>(maximum, uint64_t(minimum) + kMaxValueNameSearch - 1);
  for (uint64_t v = minimum; v <= last; ++v) {
    TestableDSP::StatusCode status = TestableDSP::kStatusOK;
    const unsigned size = dsp.GetUIntValueNameLength(index, static_cast<unsigned>(v), &status);
    // A size of 0 leaves no buffer for a name: the value has none.
    if (status != TestableDSP::kStatusOK || size == 0) continue;
    std::vector<char> buffer(size, 0);
    if (dsp.GetUIntValueName(index, static_cast<unsigned>(v), buffer.data(), size, nullptr) &&
        ZeroTerminated(buffer) == text) {
      found = static_cast<uint32_t>(v);
      return true;
    }
  }
  return false;
}

// Presets refer to parameters by name, so each name must lead to one index; a repeated name is an
// error rather than a silent choice.
std::map<std::string, unsigned> NameIndex(TestableDSP& dsp) {
  std::map<std::string, unsigned> index;
  const unsigned count = dsp.GetNumParameters();
  for (unsigned i = 0; i < count; ++i) {
    const unsigned size = dsp.GetParameterNameLength(i, nullptr);
    if (size == 0) throw std::logic_error("Unexpected: Could not get the name for parameter " + std::to_string(i));
    std::vector<char> buffer(size, 0);
    dsp.GetParameterName(i, buffer.data(), size, nullptr);
    const std::string name = ZeroTerminated(buffer);
    // emplace() keeps an existing entry, so on a duplicate inserted.first still holds the earlier
    // index for the message.
    auto inserted = index.emplace(name, i);
    if (!inserted.second)
      throw std::logic_error("Unexpected: This TestableDSP instance has more than one parameter named \"" + name +
                             "\". The first instance had index " + std::to_string(inserted.first->second) +
                             ", and the second, which was just found, had index " + std::to_string(i) + ".");
  }
  return index;
}

}  // namespace

RandomSource::RandomSource(const Preset& preset) {
  // Without a seed the engine stays in its initial state.
  if (preset.hasSeed()) engine_.seed(preset.getSeed());
}

// Scales an engine value by 2 to the power of -32 into the range from 0 up to but excluding 1.
// Conversion to float can round up: 4294967295 becomes 4294967296 and would give exactly 1, so
// such a draw is repeated.
float RandomSource::draw() {
  for (;;) {
    const float r = static_cast<float>(engine_()) * (1.0f / 4294967296.0f);
    if (r < 1.0f) return r;
  }
}

// The range is widened by a half at both ends so that the end values get as large a share as the
// inner ones. For 0 to 3, x runs from -0.5 to 3.5: a draw of 0.25 gives 0.5, rounded to 1, and a
// draw of 0.5 gives 1.5, rounded to 2.
uint32_t randomUnsigned(float r, uint32_t minimum, uint32_t maximum) {
  const float lo = static_cast<float>(minimum) - 0.5f;
  const float hi = static_cast<float>(maximum) + 0.5f;
  const float x = (hi - lo) * r + lo;
  const double rounded = x >= 0.0f ? std::trunc(double(x) + 0.5) : std::trunc(double(x) - 0.5);
  // Single precision can round past either end (a draw of 0 over a range from 0
  // gives -1; near the top of the range the bounds themselves round up).
  if (rounded <= double(minimum)) return minimum;
  // Clamping comes before the cast, which is undefined for a double outside the range of uint32_t.
  if (rounded >= double(maximum)) return maximum;
  return static_cast<uint32_t>(rounded);
}

float randomFloat(float r, float minimum, float maximum) {
  const float x = (maximum - minimum) * r + minimum;
  // An infinite or NaN x fails this test and is computed again in double. For -3e38 to 3e38 and a
  // draw of 0.5 the float width is infinite, while the double path gives 0.
  if (x >= minimum && x <= maximum) return x;
  // The width of a range wider than half the float range overflows.
  const double wide = (double(maximum) - double(minimum)) * r + double(minimum);
  return static_cast<float>(std::min<double>(maximum, std::max<double>(minimum, wide)));
}

uint32_t checkRange(uint32_t value, uint32_t minimum, uint32_t maximum) {
  if (minimum <= value && value <= maximum) return value;
  OutOfRange(value, minimum, maximum);
}

bool checkRange(bool value, bool, bool) { return value; }

float checkRange(float value, float minimum, float maximum) {
  // Written so that NaN, for which both comparisons are false, is refused as out of range.
  if (minimum <= value && value <= maximum) return value;
  OutOfRange(value, minimum, maximum);
}

// Converts a value to the kind of the range, so the result can go to the setter of that type.
// Strings may hold a number or "*" for a random value, and for unsigned parameters also a value
// name. A float is refused for bool and unsigned parameters, even a whole one, and a bool is
// refused for float and unsigned ones. Both bounds must hold the same type, or boost::get throws.
ParameterValue convertParameterValue(RandomSource& random, const ParameterValue& value, const ParameterRange& range,
                                     TestableDSP& dsp, unsigned index) {
  const int kind = range.kind();
  const int valueKind = value.which();
  if (kind == Preset::kBool) {
    switch (valueKind) {
      case Preset::kBool:
        return checkRange(boost::get<bool>(value), false, true);
      case Preset::kUnsigned: {
        const uint32_t v = boost::get<uint32_t>(value);
        if (v > 1)
          throw InvalidPresetError("Could not convert the integer \"" + std::to_string(v) +
                                   "\" to bool. Only 0 or 1 are allowed.");
        return v == 1;
      }
      case Preset::kString: {
        const std::string& text = boost::get<std::string>(value);
        if (text == "*") return random.draw() >= 0.5f;
        return checkRange(Parse<bool>(text), false, true);
      }
      default:
        RefuseConversion(value, kind);
    }
  }
  if (kind == Preset::kFloat) {
    const float minimum = boost::get<float>(range.minimum);
    const float maximum = boost::get<float>(range.maximum);
    switch (valueKind) {
      case Preset::kFloat:
        return checkRange(boost::get<float>(value), minimum, maximum);
      case Preset::kUnsigned:
        // Floats hold whole numbers exactly only up to 16777216, so 16777217 is rounded to
        // 16777216 before the range check.
        return checkRange(static_cast<float>(boost::get<uint32_t>(value)), minimum, maximum);
      case Preset::kString: {
        const std::string& text = boost::get<std::string>(value);
        if (text == "*") return randomFloat(random.draw(), minimum, maximum);
        return checkRange(Parse<float>(text), minimum, maximum);
      }
      default:
        RefuseConversion(value, kind);
    }
  }
  const uint32_t minimum = boost::get<uint32_t>(range.minimum);
  const uint32_t maximum = boost::get<uint32_t>(range.maximum);
  switch (valueKind) {
    case Preset::kUnsigned:
      return checkRange(boost::get<uint32_t>(value), minimum, maximum);
    case Preset::kString: {
      const std::string& text = boost::get<std::string>(value);
      uint32_t named = 0;
      // Names are tried first, so they win over the other readings: if the value 2 is named "0",
      // the text "0" gives 2, and a value named "*" is chosen without a random draw. A name beyond
      // the search limit is not found, and its value has to be written as a number.
      if (FindValueName(dsp, index, text, minimum, maximum, named)) return checkRange(named, minimum, maximum);
      if (text == "*") return randomUnsigned(random.draw(), minimum, maximum);
      return checkRange(Parse<unsigned>(text), minimum, maximum);
    }
    default:
      RefuseConversion(value, kind);
  }
}

void applyPreset(const Preset& preset, TestableDSP& dsp) {
  const std::map<std::string, unsigned> names = NameIndex(dsp);
  RandomSource random(preset);

  // Keeps the order of the preset, so a parameter listed twice is set twice, the later value last.
  std::vector<std::pair<unsigned, ParameterValue>> conversions;
  for (const Preset::Parameter& p : preset.getParameters()) {
    auto found = names.find(p.name);
    if (found == names.end()) {
      std::string message = "Parameter \"" + p.name +
                            "\" could not be found. Here is a list of the parameters in this TestableDSP instance:";
      // The map is sorted by name, so the list is alphabetical and the indices in brackets may be
      // out of order.
      for (const auto& entry : names) message += "\n[" + std::to_string(entry.second) + "] " + entry.first;
      throw InvalidPresetError(message);
    }
    const unsigned index = found->second;
    try {
      const unsigned type = dsp.GetParameterType(index, nullptr);
      ParameterRange range;
      switch (type) {
        case TestableDSP::kParameterBool:
          range.minimum = false;
          range.maximum = true;
          break;
        case TestableDSP::kParameterFloat:
          range.minimum = dsp.GetFloatParameterMin(index, nullptr);
          range.maximum = dsp.GetFloatParameterMax(index, nullptr);
          break;
        case TestableDSP::kParameterUInt:
          range.minimum = static_cast<uint32_t>(dsp.GetUIntParameterMin(index, nullptr));
          range.maximum = static_cast<uint32_t>(dsp.GetUIntParameterMax(index, nullptr));
          break;
        case TestableDSP::kParameterString:
          // Strings have no range and are taken over unconverted, so "*" has no random meaning
          // here. The continue skips the conversion after the switch.
          conversions.emplace_back(index, p.value);
          continue;
        default:
          throw InvalidPresetError("Parameter \"" + p.name + "\" has unsupported type (" + std::to_string(type) +
                                   ")");
      }
      conversions.emplace_back(index, convertParameterValue(random, p.value, range, dsp, index));
    } catch (const InvalidPresetError& e) {
      // Adds the parameter name to errors from conversion, which know only the value. Other
      // exception types pass through unchanged.
      throw InvalidPresetError("Error encountered while processing parameter \"" + p.name + "\": " + e.what());
    }
  }

  for (const auto& conversion : conversions) {
    const unsigned index = conversion.first;
    const ParameterValue& value = conversion.second;
    const unsigned type = dsp.GetParameterType(index, nullptr);
    if (type > TestableDSP::kParameterString)
      throw InvalidPresetError("Parameter " + std::to_string(index) + " has unsupported type (" +
                               std::to_string(type) + ")");
    // Indexed by the parameter type, so the entries must follow the numbering of the TestableDSP
    // types; the check above keeps the index inside the table. Converted values already match, so
    // the comparison matters mainly for strings, which were taken over as they came.
    static const int kExpectedKind[] = {Preset::kBool, Preset::kFloat, Preset::kUnsigned, Preset::kString};
    if (value.which() != kExpectedKind[type])
      throw InvalidPresetError("Parameter " + std::to_string(index) + " has the wrong type. Expected " +
                               TypeName(type) + ", found " + value.type().name());
    switch (type) {
      case TestableDSP::kParameterBool:
        dsp.SetBoolParameter(index, boost::get<bool>(value), nullptr);
        break;
      case TestableDSP::kParameterFloat:
        dsp.SetFloatParameter(index, boost::get<float>(value), nullptr);
        break;
      case TestableDSP::kParameterUInt:
        dsp.SetUIntParameter(index, boost::get<uint32_t>(value), nullptr);
        break;
      default: {
        const std::string& text = boost::get<std::string>(value);
        // An empty text is passed as a null pointer with size 0, without decoding.
        if (text.empty()) {
          dsp.SetStringParameter(index, nullptr, 0, nullptr);
          break;
        }
        std::vector<uint8_t> decoded;
        Util::Base64Decode(String(text), decoded);
        // The buffer is as long as the Base64 text, not as the decoded data, and the rest stays
        // zero: 8 characters carrying 6 bytes give 8 bytes, the last two 0, and a size of 8 is
        // passed on.
        std::vector<char> buffer(text.size(), 0);
        std::memcpy(buffer.data(), decoded.data(), std::min(decoded.size(), buffer.size()));
        dsp.SetStringParameter(index, buffer.data(), static_cast<unsigned>(text.size()), nullptr);
        break;
      }
    }
  }
}

}  // namespace TestablePreset
