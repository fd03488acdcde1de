/*
 * Works out the identity answers that take more than a constant: numbered host options, packed
 * four-character codes, the joined name list and the symbol map path. An option number is routed
 * to the virtual operation behind it, so a derived record changes the answer without touching the
 * switch.
 */
#include "plugin-shell/PluginIdentity.h"

#include <cstring>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"

SharedPluginDefinitionImpl::SharedPluginDefinitionImpl() {
  Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
}

SharedPluginDefinitionImpl::~SharedPluginDefinitionImpl() = default;

// Flags come back as 0 or 1, values as they are. Option 9 has no case and becomes hostOption(6),
// true by default; option 35 gives 0.
uint32_t SharedPluginDefinitionImpl::GetHostOption(unsigned option) const {
  switch (option) {
    case 1:
      return hostOption1();
    case 2:
      return hostOption2();
    case 3:
      return hostOption3();
    case 4:
      return hostOption4();
    case 5:
      return hostValue1();
    case 6:
      return hostValue2();
    case 7:
      return hostValue3();
    case 21:
      return hostOption18();
    case 22:
      return hostOption19();
    case 23:
      return hostOption20();
    case 24:
      return hostValue4();
    case 25:
      return hostOption21();
    case 26:
      return getEffectCategories();
    case 27:
      return hostOption22();
    case 28:
      return hostOption23();
    case 29:
      return hostOption24();
    case 30:
      return hostOption25();
    case 31:
      return hostOption26();
    case 32:
      return hostOption27();
    case 33:
      return hostOption28();
    case 34:
      return hostValue5();
    default:
      // 8 to 20 are the options 5 to 17 of the record.
      return option >= 8 && option <= 20 ? hostOption(option - 3) : 0;
  }
}

uint32_t PackFourCharCode(const char* code) {
  // Null is tested first because strlen needs a text; "abc" and "abcde" both give 0.
  if (!code || std::strlen(code) != 4) return 0;
  // The casts to uint8_t stop a char above 0x7F from being sign-extended over the higher bytes.
  // "Tsly" is 0x54, 0x73, 0x6C, 0x79 and packs to 0x54736C79.
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
         uint32_t(uint8_t(code[3]));
}

uint32_t RowPluginDefinition::getPluginCode() const { return PackFourCharCode(row_.pluginCode); }
uint32_t RowPluginDefinition::getSecondPluginCode() const { return PackFourCharCode(row_.secondPluginCode); }

String RowPluginDefinition::getPluginNameVariants() const {
  std::vector<String> lines;
  for (const char* line : row_.nameVariants) lines.push_back(String(line));
  return String::Join(String("\n"), lines);
}

String RowPluginDefinition::getSymbolMapPath() const {
  const String file(row_.fileName);
  return String("/Tavro/%1/plugin/build/Win32/Debug_%2/%3.map").Arg(String(row_.sourceFolder)).Arg(file).Arg(file);
}
