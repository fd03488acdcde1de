/*
 * Reads and writes the XML form of a preset: one top-level element carrying the seed, with a flat
 * run of Parameter elements below it. Reading keeps each value as text, since the elements do not
 * record a type, and writing turns the typed values into text. Neither direction carries auxiliary
 * streams.
 */
#include <tinyxml2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

#include "devtools/testable/TestablePreset.h"

namespace TestablePreset {

Preset readXMLPreset(std::istream& stream) {
  typedef Preset::LoadError LoadError;
  const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  tinyxml2::XMLDocument document(true);
  if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
    std::string message = "tinyxml error code " + std::to_string(static_cast<int>(document.ErrorID()));
    const char* detail = document.ErrorStr();
    if (detail && *detail) message += std::string(": ") + detail;
    throw LoadError(message);
  }
  const tinyxml2::XMLElement* root = document.FirstChildElement();
  // Reached by text that parses but holds no element, such as a lone comment. The element's own
  // name is not checked.
  if (!root) throw LoadError("Did not find any top-level effect to read.");

  bool hasSeed = false;
  uint32_t seed = 0;
  if (const char* seedText = root->Attribute("Seed")) {
    std::istringstream in(seedText);
    unsigned value = 0;
    // Fails on text that does not start with a number and on one too large for an unsigned, such
    // as 4294967296.
    if (!(in >> value)) throw LoadError(std::string("Could not parse seed \"") + seedText + "\".");
    hasSeed = true;
    seed = value;
  }

  Preset::Parameters parameters;
  for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    if (std::strcmp(e->Name(), "Parameter") != 0) throw LoadError("Expected \"Parameter\" element inside effect");
    const char* name = e->Attribute("Name");
    if (!name) throw LoadError("Expected parameter element to have a \"Name\" attribute.");
    const char* value = e->Attribute("Value");
    if (!value) throw LoadError("Expected parameter element to have a \"Value\" attribute.");
    // The explicit std::string matters: a bare const char* converts to bool in preference to a
    // string.
    parameters.emplace_back(name, std::string(value));
  }
  return Preset(hasSeed, seed, std::move(parameters), Preset::AuxInputStreams());
}

// A failed save returns false, while a NaN parameter throws; the throw comes before SaveFile(), so
// no file is touched. The document owns the elements it creates, also those not yet inserted.
bool writeXMLPreset(const Preset& preset, const String& name, const String& path) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("TestableDSP");
  root->SetAttribute("Name", name.CStr());
  root->SetAttribute("Seed", std::to_string(preset.getSeed()).c_str());
  for (const Preset::Parameter& p : preset.getParameters()) {
    tinyxml2::XMLElement* e = document.NewElement("Parameter");
    e->SetAttribute("Name", p.name.c_str());
    std::string value;
    switch (p.value.which()) {
      case Preset::kFloat: {
        const float f = boost::get<float>(p.value);
        // "nan" would not parse when the preset is applied.
        if (std::isnan(f))
          throw Preset::LoadError("Parameter \"" + p.name + "\" is not a number and cannot be written.");
        // Large enough for any finite float: the longest takes a sign, 39 digits, the point, 6
        // decimals and the terminating zero, 48 bytes in all.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(f));
        value = buffer;
        break;
      }
      case Preset::kBool:
        value = boost::get<bool>(p.value) ? "1" : "0";
        break;
      case Preset::kUnsigned:
        value = std::to_string(boost::get<uint32_t>(p.value));
        break;
      default:
        value = boost::get<std::string>(p.value);
        break;
    }
    e->SetAttribute("Value", value.c_str());
    root->InsertEndChild(e);
  }
  document.InsertEndChild(root);
  return document.SaveFile(path.CStr()) == tinyxml2::XML_SUCCESS;
}

}  // namespace TestablePreset
