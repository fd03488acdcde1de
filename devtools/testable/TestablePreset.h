#pragma once

// Test presets: parameter values, a seed for values drawn at random and
// auxiliary input audio for a testable DSP object, read from and written to
// JSON (".json") and XML (".xml") files.

#include <boost/variant.hpp>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TsBase/Util/String.h"

class TestableDSP;

namespace TestablePreset {

class Preset {
 public:
  // The alternatives' order is the kind number: 0 float, 1 bool, 2 unsigned, 3 string.
  typedef boost::variant<float, bool, uint32_t, std::string> ParameterValue;
  enum Kind : int { kFloat = 0, kBool = 1, kUnsigned = 2, kString = 3 };

  struct Parameter {
    Parameter() : value(0.0f) {}
    Parameter(std::string n, ParameterValue v) : name(std::move(n)), value(std::move(v)) {}
    std::string name;
    ParameterValue value;
  };
  typedef std::vector<Parameter> Parameters;
  // Per stream name, one list of samples per channel, all of one length.
  typedef std::vector<std::vector<float>> Channels;
  typedef std::map<std::string, Channels> AuxInputStreams;

  // A file that cannot be read or written as a test preset.
  class LoadError : public std::exception {
   public:
    explicit LoadError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

   private:
    std::string message_;
  };

  // A preset that does not fit the object it is applied to.
  class InvalidPresetError : public std::exception {
   public:
    explicit InvalidPresetError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

   private:
    std::string message_;
  };

  Preset(bool hasSeed, uint32_t seed, Parameters parameters, AuxInputStreams streams);
  Preset(const Preset&) = default;
  Preset& operator=(const Preset&) = default;
  virtual ~Preset();

  bool hasSeed() const { return hasSeed_; }
  // 0 when there is no seed.
  uint32_t getSeed() const { return seed_; }
  const Parameters& getParameters() const { return parameters_; }
  const AuxInputStreams& getAuxInputStreams() const { return streams_; }

 private:
  uint32_t seed_;
  bool hasSeed_;
  Parameters parameters_;
  AuxInputStreams streams_;
};

// Load and save by the path's extension (".xml" or ".json", case-sensitive);
// every failure throws, Preset::LoadError for a file that cannot be read or
// written. `version` picks the JSON format's parameter set.
Preset readPresetFile(const String& path, uint32_t version);
void writePresetFile(const Preset& preset, const String& name, const String& path);

// `baseFolder` ends in '/'; stream files are resolved against it.
Preset readJSONPreset(std::istream& stream, uint32_t version, const String& baseFolder);
// Throws Preset::LoadError for a value JSON cannot carry (not-a-number) and
// for a file that cannot be written.
void writeJSONPreset(const Preset& preset, const String& name, const String& path);

Preset readXMLPreset(std::istream& stream);
// False when the file could not be written; throws Preset::LoadError for a
// not-a-number value, which could not be applied again.
bool writeXMLPreset(const Preset& preset, const String& name, const String& path);

// What conversion knows of one parameter of the object.
struct ParameterRange {
  Preset::ParameterValue minimum;
  Preset::ParameterValue maximum;
  int kind() const { return minimum.which(); }
};

// MT19937 seeded by the preset (5489 without a seed), drawing 0 <= r < 1.
class RandomSource {
 public:
  explicit RandomSource(const Preset& preset);
  float draw();

 private:
  std::mt19937 engine_;
};

// Sets the object's parameters from the preset: every value is converted
// first, then all are set in preset order. Throws Preset::InvalidPresetError
// for a preset that does not fit, std::logic_error for a faulty object.
void applyPreset(const Preset& preset, TestableDSP& dsp);

// The value converted to the range's kind (value names are asked of `dsp`).
Preset::ParameterValue convertParameterValue(RandomSource& random, const Preset::ParameterValue& value,
                                             const ParameterRange& range, TestableDSP& dsp, unsigned index);

// The unsigned value of a draw r in [0, 1) over minimum..maximum, every value
// about equally likely; always within the range.
uint32_t randomUnsigned(float r, uint32_t minimum, uint32_t maximum);
// minimum + (maximum - minimum) * r, within the range also when its width overflows.
float randomFloat(float r, float minimum, float maximum);

uint32_t checkRange(uint32_t value, uint32_t minimum, uint32_t maximum);
bool checkRange(bool value, bool minimum, bool maximum);
float checkRange(float value, float minimum, float maximum);

// The most values of one unsigned parameter whose names are asked for.
constexpr uint32_t kMaxValueNameSearch = 4096;

}  // namespace TestablePreset
