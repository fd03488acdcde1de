/*
 * Turns a JSON preset into a Preset and writes one back. readJSONPreset() parses the whole text,
 * settles the seed, picks the parameter set, directly or through SelectVersion(), then reads the
 * auxiliary streams and builds the Preset from the parts. The helpers share no state and report
 * bad content by throwing LoadError. writeJSONPreset() goes the other way for the name, seed and
 * parameters.
 */
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/Path.h"
#include "devtools/testable/TestablePreset.h"

// The classic reader and writer give the file format its exact form (comments
// accepted, styled output); they are marked deprecated in current releases.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace TestablePreset {

namespace {

typedef Preset::LoadError LoadError;

std::string Styled(const Json::Value& value) {
  Json::StyledWriter writer;
  return writer.write(value);
}

// Reads one end of a version range. A missing member and an explicit null look the same here,
// because the const lookup yields a null value for an absent key. Zero is accepted; values below
// it are refused.
uint32_t ReadBound(const Json::Value& element, const char* name) {
  const Json::Value& bound = element[name];
  if (bound.isNull()) throw LoadError(std::string("Expected a '") + name + "' member.");
  if (!bound.isIntegral()) throw LoadError(std::string("The '") + name + "' member must be integral.");
  const Json::Int value = bound.asInt();
  if (value < 0) throw LoadError(std::string("The '") + name + "' member must be positive.");
  return static_cast<uint32_t>(value);
}

// Picks the parameter set whose range, both ends included, holds `version`. Every element is
// checked even after a match, so a bad range is reported whichever version is asked for. With
// ranges 0 to 2 and 3 to 5, version 4 takes the second.
Json::Value SelectVersion(const Json::Value& versions, uint32_t version) {
  if (!versions.isArray()) throw LoadError("The 'versions' member must be an array.");
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  Json::Value chosen;
  bool matched = false;
  for (Json::ArrayIndex i = 0; i < versions.size(); ++i) {
    const Json::Value& element = versions[i];
    const uint32_t min = ReadBound(element, "min");
    // Without a 'max' the range is open upwards and covers all later versions.
    uint32_t max = std::numeric_limits<uint32_t>::max();
    if (!element["max"].isNull()) max = ReadBound(element, "max");
    if (min > max)
      throw LoadError("The minimum version, " + std::to_string(min) + ", is greater than the maximum version, " +
                      std::to_string(max) + ".");
    ranges.emplace_back(min, max);
    if (min <= version && version <= max) {
      chosen = element["parameters"];
      matched = true;
    }
  }
  // After sorting by minimum, comparing neighbours is enough: if each range starts after the
  // previous one ends, no two can meet. Ranges 0 to 3 and 3 to 5 collide, since 3 <= 3. This also
  // settles a version matched twice above: both ranges hold it, so they overlap and the call
  // throws before the later choice is returned.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const std::pair<uint32_t, uint32_t>& a, const std::pair<uint32_t, uint32_t>& b) {
                     return a.first < b.first;
                   });
  for (size_t i = 1; i < ranges.size(); ++i) {
    const auto& current = ranges[i];
    const auto& previous = ranges[i - 1];
    if (current.first <= previous.second)
      throw LoadError("Two different version objects have overlapping ranges: (" + std::to_string(current.first) +
                      ", " + std::to_string(current.second) + ") and (" + std::to_string(previous.first) + ", " +
                      std::to_string(previous.second) + ").");
  }
  // A matching range without 'parameters' is reported like no match at all.
  if (!matched || chosen.isNull())
    throw LoadError("Did not find any preset for version " + std::to_string(version) + ".");
  return chosen;
}

// The order of the tests decides the stored type: 5 becomes unsigned, -5 and 0.5 become floats. A
// null, array or object as a value throws, while a null `set` simply means no parameters.
Preset::Parameters ReadParameters(const Json::Value& set) {
  Preset::Parameters parameters;
  if (set.isNull()) return parameters;
  if (!set.isObject()) throw LoadError("The 'parameters' member must be an object.");
  for (auto it = set.begin(); it != set.end(); ++it) {
    if (!it.key().isString()) throw LoadError("All parameter keys must be strings.");
    const std::string key = it.key().asString();
    const Json::Value& value = *it;
    if (value.isBool())
      parameters.emplace_back(key, value.asBool());
    else if (value.isUInt())
      parameters.emplace_back(key, static_cast<uint32_t>(value.asUInt()));
    else if (value.isNumeric())
      parameters.emplace_back(key, static_cast<float>(value.asDouble()));
    else if (value.isString())
      parameters.emplace_back(key, value.asString());
    else
      throw LoadError("Parameter \"" + key + "\" has value \"" + Styled(value) + "\" which cannot be handled.");
  }
  return parameters;
}

// Each inner array is one channel, and all must be as long as the first. Null counts as 0 and true
// as 1, so [[0, 1], [0.5, null]] gives two channels of two samples. Messages count from 1.
Preset::Channels ReadInlineStream(const Json::Value& channels) {
  Preset::Channels stream;
  for (Json::ArrayIndex c = 0; c < channels.size(); ++c) {
    const Json::Value& channel = channels[c];
    if (!channel.isArray()) throw LoadError("All aux stream channels must themselves be arrays.");
    std::vector<float> samples;
    samples.reserve(channel.size());
    for (Json::ArrayIndex s = 0; s < channel.size(); ++s) {
      const Json::Value& sample = channel[s];
      if (!(sample.isNumeric() || sample.isBool() || sample.isNull()))
        throw LoadError("Channel " + std::to_string(c + 1) + ", sample " + std::to_string(s + 1) +
                        " must be convertible to a real number.");
      samples.push_back(static_cast<float>(sample.asDouble()));
    }
    if (c > 0 && samples.size() != stream.front().size())
      throw LoadError("Channel " + std::to_string(c + 1) +
                      " has a different number of samples from the other channels. Expected " +
                      std::to_string(stream.front().size()) + " samples, found " + std::to_string(samples.size()) +
                      ".");
    stream.push_back(std::move(samples));
  }
  return stream;
}

// Decodes a whole audio file, with `name` resolved against baseFolder. A format error found while
// syncing is rethrown as LoadError, so the caller sees one kind of failure.
Preset::Channels ReadFileStream(const std::string& name, const String& baseFolder) {
  const Util::FilePath path = Util::FolderPath(baseFolder).GetFilePath(String(name));
  std::shared_ptr<Audio::Decode::Stream> decoder = Audio::Decode::OpenDecoder(path);
  if (!decoder)
    throw LoadError("Could not create a decoder for \"" + path.GetPathString().StdString() + "\".");
  try {
    decoder->SyncStream();
  } catch (const Audio::Decode::Exception::BadFormat& e) {
    throw LoadError("Error loading file \"" + name + "\": " + e.getDescription().StdString());
  }
  const Audio::StreamFormat format = decoder->GetFormat();
  const uint32_t frames = decoder->GetNumSampleFrames();
  // A negative channel count is raised to 0 first, as the cast would turn it into a huge size.
  // Samples start as zeros, so frames the decoder does not fill stay silent.
  Preset::Channels stream(static_cast<size_t>(std::max(format.numChannels, 0)), std::vector<float>(frames, 0.0f));
  if (!stream.empty() && frames > 0) {
    std::vector<float*> pointers;
    for (auto& channel : stream) pointers.push_back(channel.data());
    uint32_t read = 0;
    decoder->ReadFloatDeinterleaved(frames, pointers.data(), &read);
  }
  return stream;
}

// An inline array holds the samples themselves; an object names an audio file in 'file'.
// isObject() must be tested before that lookup, since the library refuses member access on values
// such as strings and numbers.
Preset::AuxInputStreams ReadStreams(const Json::Value& streams, const String& baseFolder) {
  Preset::AuxInputStreams result;
  if (streams.isNull()) return result;
  for (auto it = streams.begin(); it != streams.end(); ++it) {
    if (!it.key().isString()) throw LoadError("All aux stream keys must be strings.");
    const std::string key = it.key().asString();
    const Json::Value& value = *it;
    if (value.isArray())
      result[key] = ReadInlineStream(value);
    else if (value.isObject() && value["file"].isString())
      result[key] = ReadFileStream(value["file"].asString(), baseFolder);
    else
      throw LoadError("All aux stream values must be arrays or file objects.");
  }
  return result;
}

}  // namespace

// `version` matters when the file has 'versions', and a top-level 'parameters' is then not looked
// at. A file with neither loads with no parameters. The name is required but does not go into the
// Preset.
Preset readJSONPreset(std::istream& stream, uint32_t version, const String& baseFolder) {
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  Json::Reader reader;
  Json::Value root;
  if (!reader.parse(text, root, false)) throw LoadError("JSON parsing error:\n" + reader.getFormattedErrorMessages());

  if (root["name"].isNull()) throw LoadError("Expected a 'name' member.");

  // Kept apart from the value, since 0 is a valid seed.
  bool hasSeed = false;
  uint32_t seed = 0;
  const Json::Value& seedValue = root["seed"];
  if (!seedValue.isNull()) {
    if (!seedValue.isConvertibleTo(Json::uintValue))
      throw LoadError("Seed value '" + Styled(seedValue) + "' is not convertible to an unsigned integer.");
    hasSeed = true;
    seed = seedValue.asUInt();
  }

  const Json::Value& versions = root["versions"];
  Preset::Parameters parameters =
      versions.isNull() ? ReadParameters(root["parameters"]) : ReadParameters(SelectVersion(versions, version));
  Preset::AuxInputStreams streams = ReadStreams(root["aux_input_streams"], baseFolder);
  return Preset(hasSeed, seed, std::move(parameters), std::move(streams));
}

void writeJSONPreset(const Preset& preset, const String& name, const String& path) {
  Json::Value root(Json::objectValue);
  root["name"] = name.StdString();
  if (preset.hasSeed()) root["seed"] = Json::UInt(preset.getSeed());
  // Stays null when there are no parameters, which readJSONPreset() takes as an empty set.
  Json::Value parameters;
  if (!preset.getParameters().empty()) {
    parameters = Json::Value(Json::objectValue);
    for (const Preset::Parameter& p : preset.getParameters()) {
      const Preset::ParameterValue& v = p.value;
      switch (v.which()) {
        // 3.0f goes out as 3 and 0.5f as 0.5. Minus zero stays a double, because an integer would
        // lose its sign.
        case Preset::kFloat: {
          const float f = boost::get<float>(v);
          // Written as null, it would make the file unreadable.
          if (std::isnan(f)) throw LoadError("Parameter \"" + p.name + "\" is not a number and cannot be written.");
          // An integral value goes out as an integer: the JSON library would
          // add ".0" to it, where "%.17g" writes none. Below 1e17 both write
          // every digit; above, the library writes the exponent as "%.17g".
          if (std::trunc(f) == f && std::fabs(double(f)) < 1e17 && !(f == 0.0f && std::signbit(f)))
            parameters[p.name] = Json::Int64(f);
          else
            parameters[p.name] = static_cast<double>(f);
          break;
        }
        case Preset::kBool:
          parameters[p.name] = boost::get<bool>(v);
          break;
        case Preset::kUnsigned:
          parameters[p.name] = Json::UInt(boost::get<uint32_t>(v));
          break;
        default:
          parameters[p.name] = boost::get<std::string>(v);
          break;
      }
    }
  }
  root["parameters"] = parameters;

  Json::StyledWriter writer;
  // The text is complete before the file is opened and truncated, so a parameter refused above
  // leaves an existing file as it was.
  const std::string text = writer.write(root);
  std::ofstream file(path.StdString(), std::ios::out | std::ios::trunc);
  if (file) file << text;
  // Closing flushes the buffer, so a write error may show up only here. The last test covers a
  // failed open, write or close alike.
  if (file) file.close();
  if (!file) throw LoadError("Could not write the file \"" + path.StdString() + "\".");
}

}  // namespace TestablePreset
