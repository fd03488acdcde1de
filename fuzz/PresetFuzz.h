#pragma once

// Preset files read through the legacy preset tests' chain, as the
// application reads them; a refused file raises an ::Exception::Base.

#include <tinyxml.h>

#include <string>

#include "PluginCore/Preset/PresetFile.h"
#include "TavroShared/Preset/tests/LegacyPresetFixture.h"
#include "fuzz/FuzzSupport.h"

namespace PresetFuzz {

using Fixture = PresetTest::LegacyChain;

// The first byte picks the scope: a whole-chain file with the plug-in lookup,
// or a module file; the rest is the file.
inline int FuzzPreset(const uint8_t* data, size_t size) {
  static Fixture* fixture = new Fixture;
  FuzzSupport::Bytes input(data, size);
  const uint8_t mode = input.Take();
  Preset::PresetScope scope;
  if (mode & 1) scope = Preset::PresetScope{int(mode >> 1) % 11, true};
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("preset.xml", input.data(), input.size());
  Preset::PresetFile file(&fixture->dsp, &fixture->table, scope, nullptr,
                          scope.isModule ? Preset::PluginIdentityLookup() : fixture->plugins);
  try {
    file.readFile(Util::FilePath(String(path.c_str())));
  } catch (const ::Exception::Base&) {
    return 0;
  }
  // What was read can be written out again.
  TiXmlDocument again;
  file.writeXml(again, file.getData());
  TiXmlPrinter printer;
  again.Accept(&printer);
  return 0;
}

}  // namespace PresetFuzz
