// The saved custom palette in the preferences, and the palette as code.
#include <cstdio>
#include <set>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/PropertyTypes.h"
#include "ui/design/PaletteEditor.h"

namespace UI {

namespace {

// The kind prefix opens the leaf of a stored key: the colour Text under the prefix Palette is kept
// as "Palette/Color.Text". Loading cuts it off with sizeof minus one, as sizeof also counts the
// closing null: 7 - 1 = 6 characters here.
const char kColor[] = "Color.";
const char kAlpha[] = "Alpha.";
const char kBool[] = "Bool.";
const char kInt[] = "Int.";

String key(const String& prefix, const char* kind, const String& name) {
  return prefix + String("/") + String(kind) + name;
}

bool hasKindPrefix(const String& k) {
  return k.StartsWith(String(kColor)) || k.StartsWith(String(kAlpha)) || k.StartsWith(String(kBool)) ||
         k.StartsWith(String(kInt));
}

// The mask lets callers pass a colour that is shifted but not masked: 0xFF102030 >> 16 is 0xFF10,
// which gives "10".
String hexByte(unsigned int v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", v & 0xFFu);
  return String(text);
}

// A saved entry: its key path as stored and its leaf name.
struct SavedKey {
  String path;
  String leaf;
};

// Tests for presence by asking twice with different defaults: a missing key echoes 1 and then 2,
// while a stored number answers the same both times. Text that does not read as a number is caught
// by the second test, whose default is a marker no entry is expected to hold.
bool isStored(const Util::ConfigFile& config, const String& path) {
  const String none("\x01");
  return config.GetInt(path, 1) == config.GetInt(path, 2) || config.GetString(path, none) != none;
}

// The keys directly in the prefix folder, however its folder names are
// spelled: the store lists them without regard to case but reads them only
// under the spelling they were stored with.
std::vector<SavedKey> savedKeys(const Util::ConfigFile& config, const String& prefix) {
  // Starts at the root, written as an empty path, and grows by one folder level per part of the
  // prefix. Two folders that differ in case both stay as candidates; if no folder matches a part,
  // the list ends up empty and no key is returned.
  std::vector<String> spellings{String("")};
  std::vector<String> parts = prefix.Split('/');
  for (const String& part : parts) {
    if (part.IsEmpty()) continue;
    std::vector<String> next;
    for (const String& at : spellings) {
      std::vector<String> groups;
      config.GetChildGroups(groups, at);
      for (const String& g : groups)
        if (g.ToLower() == part.ToLower()) next.push_back(at.IsEmpty() ? g : at + String("/") + g);
    }
    spellings.swap(next);
  }
  std::vector<SavedKey> out;
  std::vector<String> leaves;
  config.GetChildKeys(leaves, prefix);
  // A leaf listed twice, once for "Palette" and once for "palette", takes the first path on its
  // first turn and the second path on its next, so neither entry is lost or returned twice.
  std::set<String> taken;
  for (const String& leaf : leaves) {
    for (const String& at : spellings) {
      const String path = at + String("/") + leaf;
      if (!taken.count(path) && isStored(config, path)) {
        taken.insert(path);
        out.push_back(SavedKey{path, leaf});
        break;
      }
    }
  }
  return out;
}

const char kBannerRule[] =
    "\t//- -------------------------------------------------------------------------;\n";

}  // namespace

bool PaletteEditor::saveCustomPalette(Canvas* canvas, Util::ConfigFile* config, const String& enable,
                                      const String& prefix) {
  if (!config) return false;
  // The switch is written before the entries and stays on even when a later write is refused, or
  // when there is no canvas to save from.
  bool ok = config->SetBool(enable, true);
  if (!canvas) return ok;
  std::vector<String> names;
  canvas->getPaletteColorNames(names);
  for (const String& n : names) {
    const String k = key(prefix, kColor, n);
    const String text = formatColor(canvas->getPaletteColor(n).value_or(0u), true);
    config->SetString(k, text);
    // The string setter answers nothing: read the value back.
    ok = config->GetString(k, String("")) == text && ok;
  }
  names.clear();
  canvas->getPaletteAlphaNames(names);
  // The setter stands left of "&& ok" so that it still runs after an earlier failure; the other
  // way round, one refused value would stop the remaining ones from being written.
  for (const String& n : names)
    ok = config->SetInt(key(prefix, kAlpha, n), canvas->getPaletteAlpha(n).value_or(0)) && ok;
  names.clear();
  canvas->getPaletteBoolNames(names);
  for (const String& n : names)
    ok = config->SetBool(key(prefix, kBool, n), canvas->getPaletteBool(n).value_or(false)) && ok;
  names.clear();
  canvas->getPaletteIntNames(names);
  // Integers are stored as unsigned and cast back on loading: -1 is written as 4294967295 and
  // returns as -1.
  for (const String& n : names)
    ok = config->SetUInt(key(prefix, kInt, n), static_cast<unsigned int>(canvas->getPaletteInt(n).value_or(0))) && ok;
  return ok;
}

bool PaletteEditor::loadCustomPalette(Canvas* canvas, Util::ConfigFile* config, const String& enable,
                                      const String& prefix, LoadReport* report) {
  // With the switch off, the report is left untouched, so its fields keep whatever the caller put
  // there.
  if (!config || !config->GetBool(enable, false)) return false;
  unsigned int found = 0;
  for (const SavedKey& saved : savedKeys(*config, prefix)) {
    const String& k = saved.leaf;
    const String& path = saved.path;
    if (k.StartsWith(String(kColor))) {
      // Counted before the text is parsed, so a palette holding nothing but unreadable colours
      // still makes the load return true. A null canvas is counted and reported in the same way,
      // with nothing applied.
      ++found;
      const String name = k.Mid(sizeof kColor - 1);
      const checked_value<unsigned int> c = parseColor(config->GetString(path, String("")));
      if (c.valid()) {
        if (canvas) canvas->setPaletteColor(name, c.get());
      } else if (report) {
        report->unreadable.push_back(name);
      }
    } else if (k.StartsWith(String(kAlpha))) {
      ++found;
      // The mask keeps the low byte, so a stored 300 is applied as 44.
      if (canvas)
        canvas->setPaletteAlpha(k.Mid(sizeof kAlpha - 1), static_cast<unsigned char>(config->GetInt(path, 0) & 0xFF));
    } else if (k.StartsWith(String(kBool))) {
      ++found;
      if (canvas) canvas->setPaletteBool(k.Mid(sizeof kBool - 1), config->GetBool(path, false));
    } else if (k.StartsWith(String(kInt))) {
      ++found;
      if (canvas) canvas->setPaletteInt(k.Mid(sizeof kInt - 1), static_cast<int>(config->GetUInt(path, 0)));
    }
  }
  if (report) report->found = found;
  return found > 0;
}

bool PaletteEditor::loadCustomPalette(Canvas* canvas, Util::ConfigFile* config) {
  return loadCustomPalette(canvas, config, String("Palette/CustomPaletteEnable"), String("Palette"));
}

void PaletteEditor::clearCustomPalette(Util::ConfigFile* config, const String& enable, const String& prefix) {
  if (!config) return;
  config->SetBool(enable, false);
  // The keys are collected in full before the first removal, so removing does not disturb the
  // listing. Keys in the folder without one of the four kind prefixes stay.
  for (const SavedKey& saved : savedKeys(*config, prefix))
    if (hasKindPrefix(saved.leaf)) config->RemoveKey(saved.path);
}

String PaletteEditor::paletteCode(const Canvas* canvas) {
  // The name goes in as it is, so that a '%' in it is never taken for a
  // placeholder of the values.
  auto line = [](const char* call, const String& name, const String& values) {
    return String("\t") + String(call) + String("( \"") + name + String("\", ") + values + String(" );\n");
  };
  String text = String(kBannerRule) + String("\t//\tBegin pasted code from palette editor\n") + String(kBannerRule);
  std::vector<String> names;
  text += String("\t// Colors\n");
  // Without a canvas the names stay empty, so the loops that use it do not run and the result is
  // the banners and headings alone.
  if (canvas) canvas->getPaletteColorNames(names);
  for (const String& n : names) {
    const unsigned int c = canvas->getPaletteColor(n).value_or(0u);
    // The alpha goes last and in decimal, the other parts in hex: 0xFF102030 named Text becomes
    // SetColor( "Text", MakePixel(0x10,0x20,0x30,255) ).
    text += line("SetColor", n,
                 String("MakePixel(0x%1,0x%2,0x%3,%4)").Arg(hexByte(c >> 16)).Arg(hexByte(c >> 8)).Arg(hexByte(c)).Arg(
                     c >> 24));
  }
  text += String("\t\n\t// Alphas\n");
  names.clear();
  if (canvas) canvas->getPaletteAlphaNames(names);
  for (const String& n : names)
    text += line("SetAlpha", n, String::Number(static_cast<unsigned int>(canvas->getPaletteAlpha(n).value_or(0))));
  text += String("\t\n\t// Bools\n");
  names.clear();
  if (canvas) canvas->getPaletteBoolNames(names);
  for (const String& n : names)
    text += line("SetBool", n, String(canvas->getPaletteBool(n).value_or(false) ? "true" : "false"));
  text += String("\t\n\t// Ints\n");
  names.clear();
  if (canvas) canvas->getPaletteIntNames(names);
  for (const String& n : names) text += line("SetInt", n, String::Number(canvas->getPaletteInt(n).value_or(0)));
  text += String("\t\n") + String(kBannerRule) + String("\t//\tEnd pasted code from palette editor\n") +
          String(kBannerRule);
  return text;
}

void PaletteEditor::copyPaletteCodeToClipboard() {
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), std::vector<uint8_t>(), paletteCode(getCanvas()));
}

}  // namespace UI
