/*
 * Chooses the preset format from the end of the path and passes the work to the JSON or XML
 * functions, turning an unknown extension into a LoadError.
 */
#include "devtools/testable/TestablePreset.h"

#include <fstream>
#include <sstream>

#include "TsBase/Util/Path.h"

namespace TestablePreset {

// Tests the argument, not the member: seed_ is declared first and so initialized before hasSeed_.
Preset::Preset(bool hasSeed, uint32_t seed, Parameters parameters, AuxInputStreams streams)
    : seed_(hasSeed ? seed : 0), hasSeed_(hasSeed), parameters_(std::move(parameters)), streams_(std::move(streams)) {}

Preset::~Preset() = default;

namespace {

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  // The size test guards the subtraction, which would wrap for a text shorter than the suffix.
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

}  // namespace

Preset readPresetFile(const String& path, uint32_t version) {
  const std::string text = path.StdString();
  // A file that cannot be opened reads as empty and fails in the format's parse step.
  std::ifstream stream(text, std::ios::binary);
  if (EndsWith(text, ".xml")) return readXMLPreset(stream);
  if (EndsWith(text, ".json")) {
    const Util::FilePath file(path);
    // Only JSON needs the version and the folder.
    return readJSONPreset(stream, version, file.GetFolder().GetPathString());
  }
  throw Preset::LoadError("Could not determine the filetype of \"" + text + "\".");
}

void writePresetFile(const Preset& preset, const String& name, const String& path) {
  const std::string text = path.StdString();
  if (EndsWith(text, ".xml")) {
    // The XML writer reports a failed write by returning false, so it is converted here to the
    // exception callers expect.
    if (!writeXMLPreset(preset, name, path)) throw Preset::LoadError("Could not write the file \"" + text + "\".");
    return;
  }
  if (EndsWith(text, ".json")) {
    writeJSONPreset(preset, name, path);
    return;
  }
  throw Preset::LoadError("Could not determine the filetype of \"" + text + "\".");
}

}  // namespace TestablePreset
