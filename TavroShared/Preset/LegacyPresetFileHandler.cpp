/*
 * Converts presets of the older layouts into the current one. Parameters are numbered by their
 * place in two sorted name lists, and a legacy number is turned into a name, renamed where needed,
 * and searched in the current list. beginRead resets the per-read state and may set the stored
 * version, which then decides whether takeStateBlock rewrites the element chain. The chain block
 * also has to come before the state blocks of the plug-ins it names. endRead makes the changes
 * that depend on several values at once, and the App subclass supplies plug-in identities for the
 * chain.
 */
#include "TavroShared/Preset/LegacyPresetFileHandler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "PluginCore/Preset/PresetFileBase.h"

namespace Preset {
namespace {

// The set drops duplicates and sorts by element, then parameter, in byte order. Position searches
// with strcmp in that same order, so another ordering here would break its binary search.
typedef std::set<std::pair<std::string, std::string>> PairSet;

// Passed on as a bare pointer, so the calls state the length, 17, themselves; a name added or
// removed here needs both calls changed.
const char* const kDynEQBandNames[] = {"Attack",         "Auto Attack Scale", "Auto Attack/Release", "Auto Release Scale",
                                       "Detection Mode", "Enable",            "Expansion Mode",      "Frequency",
                                       "Gain",           "Level Mode",        "Link Threshold",      "Q",
                                       "Release",        "Shape",             "Soft Knee",           "Static Gain",
                                       "Threshold"};

// Both ends of the band range are included. Band 1 with "Gain" gives "Band 1 Gain" and, with
// withAux, also "Aux: Band 1 Gain".
void AddBands(PairSet& out, const char* element, int first, int last, bool withAux,
              std::initializer_list<const char*> names) {
  for (int band = first; band <= last; ++band)
    for (const char* n : names) {
      const std::string plain = "Band " + std::to_string(band) + " " + n;
      out.emplace(element, plain);
      if (withAux) out.emplace(element, "Aux: " + plain);
    }
}

// Same result as the overload above, for an array whose length is lost when it decays to a
// pointer.
void AddBands(PairSet& out, const char* element, int first, int last, bool withAux, const char* const* names,
              size_t count) {
  for (int band = first; band <= last; ++band)
    for (size_t i = 0; i < count; ++i) {
      const std::string plain = "Band " + std::to_string(band) + " " + names[i];
      out.emplace(element, plain);
      if (withAux) out.emplace(element, "Aux: " + plain);
    }
}

// Names go in as written, so an "Aux: " variant has to be listed in full by the caller.
void AddSingles(PairSet& out, const char* element, std::initializer_list<const char*> names) {
  for (const char* n : names) out.emplace(element, n);
}

// The order of the calls below does not matter, since the set sorts. The names do: a parameter's
// number is its index in the sorted result, so one more or one fewer name shifts the numbers of
// all that sort after it.
PairSet LegacyPairs() {
  PairSet s;
  AddBands(s, "Dynamic EQ", 1, 4, true, kDynEQBandNames, 17);
  AddSingles(s, "Dynamic EQ",
             {"Alt Solo Active", "Alt Solo Freq", "Alt Solo Gain", "Bypass", "Bypass Aux", "Bypass Main",
              "Curve Magnitude Max", "Curve Magnitude Min", "Delay Magnitude Max", "Delay Magnitude Min",
              "Filter Mode", "Left/Right Selection", "Link Processing Mode Controls", "Mid/Side Selection",
              "Phase Magnitude Max", "Phase Magnitude Min", "Processing Mode", "Ruler Frequency Max",
              "Ruler Frequency Min", "Solo Aux", "Solo Main", "Spectrum Magnitude Max", "Spectrum Magnitude Min"});

  AddBands(s, "Dynamics", 1, 4, true,
           {"Comp Attack", "Comp Ratio", "Comp Release", "Comp Soft Knee", "Comp Threshold", "Gain", "Gate Attack",
            "Gate Ratio", "Gate Release", "Gate Soft Knee", "Gate Threshold", "Lim Attack", "Lim Ratio",
            "Lim Release", "Lim Soft Knee", "Lim Threshold", "Mix"});
  // Bypass and Solo count their bands from 0 to 3, while the other band parameters of this element
  // run from 1 to 4. The exciter and the imager are split the same way.
  AddBands(s, "Dynamics", 0, 3, false, {"Bypass", "Solo"});
  AddSingles(s, "Dynamics",
             {"Active Band", "Auto Gain Compensation", "Aux: Auto Gain Compensation", "Aux: Detection Method",
              "Aux: Global Gain", "Aux: Global Mix", "Aux: Mode", "Aux: Sidechain Filter Mode", "Aux: Sidechain HPF",
              "Aux: Sidechain LPF", "Aux: Sidechain Slope", "Aux: Sidechain Source", "Aux: Sidechain Thrust",
              "Aux: Solo Sidechain", "Buffer Size MS", "Bypass", "Bypass Aux", "Bypass Main",
              "Crossover Buffer Size", "Crossover Cutoff 1", "Crossover Cutoff 2", "Crossover Cutoff 3",
              "Crossover Q", "Crossover Type", "Currently Visible Meter", "Detection Method",
              "Enable Crossover Learn", "Enable Multiband", "Global Gain", "Global Mix", "Link All Bands",
              "Link Processing Mode Controls", "Lookahead", "Mid/Side Selection", "Mode", "Num Bands",
              "Processing Mode", "Show All Bands", "Sidechain Filter Mode", "Sidechain HPF", "Sidechain LPF",
              "Sidechain Slope", "Sidechain Source", "Sidechain Thrust", "Solo Aux", "Solo Main", "Solo Sidechain"});

  // Both equalizers have identical parameter names and differ only in the element name.
  for (const char* eq : {"Equalizer", "Post Equalizer"}) {
    AddBands(s, eq, 1, 8, true, {"Enable", "Frequency", "Gain", "Phase", "Q", "Shape"});
    AddSingles(s, eq,
               {"Active View", "Alt Solo Active", "Alt Solo Freq", "Alt Solo Gain", "Aux: Bypass",
                "Aux: EQ: Matching Amount", "Aux: EQ: Smoothing Amount", "Aux: Surgical Enable", "Bypass",
                "Bypass Aux", "Bypass Main", "Curve Magnitude Max", "Curve Magnitude Min", "Delay Magnitude Max",
                "Delay Magnitude Min", "EQ Mode", "EQ: Matching Amount", "EQ: Smoothing Amount",
                "Left/Right Selection", "Link Processing Mode Controls", "Matching", "Mid/Side Selection",
                "Phase Magnitude Max", "Phase Magnitude Min", "Processing Mode", "Ruler Frequency Max",
                "Ruler Frequency Min", "Show Gridlines", "Solo Aux", "Solo Main", "Spectrum Magnitude Max",
                "Spectrum Magnitude Min", "Surgical Enable"});
  }

  AddBands(s, "Exciter", 1, 4, true, {"Amount", "Mix"});
  AddBands(s, "Exciter", 0, 3, false, {"Bypass", "Solo"});
  AddSingles(s, "Exciter",
             {"Aux: Mode", "Aux: Post-Filter Frequency", "Aux: Post-Filter Gain", "Aux: Post-Filter Q", "Bypass",
              "Bypass Aux", "Bypass Main", "Crossover Buffer Size", "Crossover Cutoff 1", "Crossover Cutoff 2",
              "Crossover Cutoff 3", "Crossover Q", "Crossover Type", "Currently Visible Meter", "Enable",
              "Enable Mini Spectrum", "Left/Right Selection", "Link Processing Mode Controls", "Mid/Side Selection",
              "Mode", "Num Bands", "Oversample", "Post-Filter Frequency", "Post-Filter Gain", "Post-Filter Q",
              "Processing Mode", "Solo Aux", "Solo Main"});

  AddSingles(s, "Maximizer",
             {"Attack", "Bypass", "Character", "Currently Visible Meter", "Enable Stereo Link",
              "Enable Transient Shaping", "Gain Reduction Mode", "Margin", "Max Character", "Mode",
              "Prevent Intersample Clipping", "Release", "Stereo Link", "Threshold", "Threshold Meter Mode",
              "Transient Shaping"});

  AddSingles(s, "Spectrum", {"Snapshot Guide 0 Enabled", "Snapshot Guide 1 Enabled"});

  AddBands(s, "Stereo Imager", 1, 4, false, {"Band Delay", "Width Percent"});
  AddBands(s, "Stereo Imager", 0, 3, false, {"Bypass", "Solo"});
  AddSingles(s, "Stereo Imager",
             {"Bypass", "Crossover Buffer Size", "Crossover Cutoff 1", "Crossover Cutoff 2", "Crossover Cutoff 3",
              "Crossover Q", "Crossover Type", "Currently Visible Meter", "Enable Crossover Learn",
              "Enable Stereoizer", "Module Amount", "Num Bands", "Prevent Antiphase", "Stereoizer Delay"});
  return s;
}

// The current names that the mapping reaches: the legacy ones, Dynamic EQ
// bands 5 and 6 and the maximizer's shaping style.
PairSet CurrentPairs() {
  // Starting from the legacy pairs means that a name which is not renamed is found here too.
  // Indexes still differ between the lists, because the added names sort in between.
  PairSet s = LegacyPairs();
  AddBands(s, "Dynamic EQ", 5, 6, true, kDynEQBandNames, 17);
  s.emplace("Maximizer", "Spectral Shaping Style");
  return s;
}

// Keeps the order of the set, which the binary search in Position needs.
std::vector<ParamKey> ToKeys(const PairSet& pairs) {
  std::vector<ParamKey> out;
  out.reserve(pairs.size());
  for (const auto& p : pairs) out.emplace_back(String(p.first), String(p.second));
  return out;
}

// Position of a pair in a list sorted in byte order.
bool Position(const std::vector<ParamKey>& list, const ParamKey& key, unsigned& out) {
  // Compares the element names and looks at the parameter names only when those are equal,
  // matching how std::pair is ordered in the set.
  auto less = [](const ParamKey& a, const ParamKey& b) {
    const int e = std::strcmp(a.first.CStr(), b.first.CStr());
    return e != 0 ? e < 0 : std::strcmp(a.second.CStr(), b.second.CStr()) < 0;
  };
  auto it = std::lower_bound(list.begin(), list.end(), key, less);
  // lower_bound gives the first entry not less than the key, which may be a different one, so
  // equality is checked. On a miss, out keeps its old value.
  if (it == list.end() || it->first != key.first || it->second != key.second) return false;
  out = static_cast<unsigned>(it - list.begin());
  return true;
}

// Dynamic EQ bands 3 and 4 of the old layout are bands 5 and 6 now.
String MapDynEQName(const String& param) {
  // "Band 3 Gain" becomes "Band 5 Gain" and "Aux: Band 4 Q" becomes "Aux: Band 6 Q". The space at
  // the end of head makes the whole band number match, and names that fit no head come back
  // unchanged.
  for (const char* prefix : {"", "Aux: "}) {
    for (int band : {3, 4}) {
      const String head = String(prefix) + String("Band ") + String::Number(band) + String(" ");
      if (param.StartsWith(head))
        return String(prefix) + String("Band ") + String::Number(band + 2) + String(" ") + param.Mid(head.Length());
    }
  }
  return param;
}

// Lowest byte first: 05 01 00 00 reads as 261. There is no bounds check, so the caller must make
// sure that four bytes remain at pos.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t pos) {
  return uint32_t(b[pos]) | (uint32_t(b[pos + 1]) << 8) | (uint32_t(b[pos + 2]) << 16) | (uint32_t(b[pos + 3]) << 24);
}

// Writes the byte order that ReadU32 reads and returns the position after the field. The four
// bytes must already exist in the vector.
size_t WriteU32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
  return pos + 4;
}

// One entry of a current-layout chain block.
struct ChainEntry {
  // 1 marks a plug-in entry, which carries an identity after its name; module entries are written
  // with 0.
  uint8_t kind = 0;
  size_t nameAt = 0;  // position of the length field
  String name;
  // Filled by WalkChain only for entries of kind 1.
  String identity;
};

// Walks a current-layout block; false when an entry runs past the end.
bool WalkChain(const std::vector<uint8_t>& b, std::vector<ChainEntry>& out) {
  size_t pos = 0;
  // An entry is a kind byte, a four-byte length and the name, and for kind 1 a second length and
  // the identity. A module entry "Exciter" thus takes 1 + 4 + 7 = 12 bytes. An empty block is
  // valid and has no entries.
  while (pos < b.size()) {
    ChainEntry e;
    e.kind = b[pos++];
    e.nameAt = pos;
    // Compares with what is left instead of adding to pos. As pos never passes the size, the
    // subtraction cannot wrap, and a huge length from the file cannot overflow a sum.
    if (b.size() - pos < 4) return false;
    const uint32_t length = ReadU32(b, pos);
    pos += 4;
    if (b.size() - pos < length) return false;
    e.name = String(reinterpret_cast<const char*>(b.data() + pos), length);
    pos += length;
    if (e.kind == 1) {
      if (b.size() - pos < 4) return false;
      const uint32_t idLength = ReadU32(b, pos);
      pos += 4;
      if (b.size() - pos < idLength) return false;
      e.identity = String(reinterpret_cast<const char*>(b.data() + pos), idLength);
      pos += idLength;
    }
    // Only complete entries are added, so after a false return the caller still has those before
    // the damaged one.
    out.push_back(e);
  }
  return true;
}

// isPluginChainEntry takes a chain name missing from this list for a plug-in, so a module left out
// would be written with a plug-in identity.
const char* const kModuleElements[] = {"Equalizer", "Post Equalizer", "Exciter",       "Maximizer",
                                       "Vintage Limiter", "Dynamics",  "Stereo Imager", "Dynamic EQ"};

}  // namespace

LegacyPresetFileHandler::LegacyPresetFileHandler(PresetFileBase* f, const std::set<String>& names)
    : LegacyPresetFileHandlerBase(f), legacyTypeNames(names) {}

// The sorted list is built once, on first use. Indexes into it are the legacy numbers used by the
// methods below.
const std::vector<ParamKey>& LegacyPresetFileHandler::LegacyParams() {
  static const std::vector<ParamKey> list = ToKeys(LegacyPairs());
  return list;
}

const std::vector<ParamKey>& LegacyPresetFileHandler::CurrentParams() {
  static const std::vector<ParamKey> list = ToKeys(CurrentPairs());
  return list;
}

bool LegacyPresetFileHandler::isLegacyPresetVersion(checked_value<int> version) {
  // valid() is tested first, so get() is never called on an invalid value.
  return version.valid() && version.get() >= 1 && version.get() <= 3;
}

void LegacyPresetFileHandler::beginRead(const TiXmlElement&, int pluginVersion) {
  const auto& categories = file->getData().categories;
  // A category that is absent counts as switched off.
  auto enabled = [&](const char* name) {
    auto it = categories.find(String(name));
    return it != categories.end() && it->second;
  };
  // True when the type names include the maximizer but not the dynamic EQ, or when the maximizer
  // category is on and the vintage limiter's is not. Only then does isSpecialParam pick out the
  // maximizer's Mode.
  maximizerOnly = (legacyTypeNames.count(String("TavroMaximizer")) && !legacyTypeNames.count(String("TavroDynEQ"))) ||
                  (enabled("Maximizer") && !enabled("VintageLimiter"));
  // Cleared for each read, so that a mode or plug-in names from an earlier preset do not affect
  // this one.
  tubeModeFound = false;
  pluginEntryNames.clear();
  // 6000 and 6010 give stored version 1, which makes takeStateBlock convert the chain; 6100 gives
  // 3, which leaves it as read. For other plug-in versions the stored version stays as it was.
  if (pluginVersion == 6000 || pluginVersion == 6010)
    file->setStoredPresetVersion(checked_value<int>(1));
  else if (pluginVersion == 6100)
    file->setStoredPresetVersion(checked_value<int>(3));
}

void LegacyPresetFileHandler::beginCategory(const String& name) {
  // The category is spelled without a space, the element with one.
  if (name != "DynamicEQ") return;
  const String element("Dynamic EQ");
  // These are current names, set for both the main and the "Aux: " side. Legacy bands 3 and 4 map
  // to 5 and 6, so no legacy parameter reaches the current bands 3 and 4, and they are switched
  // off here.
  for (const char* prefix : {"", "Aux: "}) {
    auto param = [prefix](const char* rest) { return String(prefix) + String(rest); };
    setBoolParam(element, param("Band 2 Enable"), true);
    setBoolParam(element, param("Band 3 Enable"), false);
    setBoolParam(element, param("Band 4 Enable"), false);
    setBoolParam(element, param("Band 5 Enable"), true);
    setFloatParam(element, param("Band 2 Frequency"), 540.0f);
    setFloatParam(element, param("Band 5 Frequency"), 2700.0f);
    setFloatParam(element, param("Band 6 Frequency"), 10000.0f);
  }
}

bool LegacyPresetFileHandler::isSpecialParam(unsigned legacy) {
  if (!maximizerOnly) return false;
  unsigned mode = 0;
  // Legacy numbers are positions in a sorted list, so the number of Mode is looked up by name
  // instead of being written as a constant.
  return Position(LegacyParams(), ParamKey(String("Maximizer"), String("Mode")), mode) && legacy == mode;
}

void LegacyPresetFileHandler::setSpecialParam(unsigned current, bool, int asInt, float) {
  // The index here belongs to the current list, unlike the one in isSpecialParam, so the parameter
  // is recognised by name.
  if (getParamElementName(current) != "Maximizer" || getParamName(current) != "Mode") return;
  // Mode 3 is only noted and not stored; endRead then rejects the preset. Other modes are stored
  // as they are.
  if (asInt == 3) {
    tubeModeFound = true;
    return;
  }
  setUIntParam(current, static_cast<uint32_t>(asInt));
}

bool LegacyPresetFileHandler::findLegacyParam(const String&, const String& elementID, const String& paramID,
                                              unsigned& number) {
  // Searches the legacy list, so number still has to go through mapParamIndex before it is used as
  // a current index.
  return Position(LegacyParams(), ParamKey(elementID, paramID), number);
}

String LegacyPresetFileHandler::getParamElementName(unsigned current) {
  // An index past the end yields an empty name instead of reading outside the list.
  return current < CurrentParams().size() ? CurrentParams()[current].first : String("");
}

String LegacyPresetFileHandler::getParamName(unsigned current) {
  return current < CurrentParams().size() ? CurrentParams()[current].second : String("");
}

// Goes from number to name to number: the index of "Band 4 Gain" in the dynamic EQ gives that
// name, which is renamed to "Band 6 Gain" and searched in the current list. An index past the
// legacy list returns false and leaves current alone.
bool LegacyPresetFileHandler::mapParamIndex(unsigned legacy, unsigned& current) {
  if (legacy >= LegacyParams().size()) return false;
  ParamKey key = LegacyParams()[legacy];
  if (key.first == "Dynamic EQ") key.second = MapDynEQName(key.second);
  return Position(CurrentParams(), key, current);
}

bool LegacyPresetFileHandler::mapStateElement(const String& elementID, String& name) {
  name = elementID;
  return true;
}

// Entries here are a four-byte length field and the name, with no kind byte and no identity. Only
// the first byte of the field is used, so a name has at most 255 bytes. On false, names holds the
// entries before the damaged one.
bool LegacyPresetFileHandler::ReadOldChainNames(const std::vector<uint8_t>& block, std::vector<String>& names) {
  size_t pos = 0;
  while (pos < block.size()) {
    if (block.size() - pos < 4) return false;
    const size_t length = block[pos];  // the old writer's length: its lowest byte
    pos += 4;
    if (block.size() - pos < length) return false;
    names.push_back(String(reinterpret_cast<const char*>(block.data() + pos), static_cast<unsigned>(length)));
    pos += length;
  }
  return true;
}

size_t LegacyPresetFileHandler::getChainSize(size_t oldSize, const std::vector<String>& names) {
  // Each entry gains one kind byte: "Exciter" and "Dynamics" take 11 + 12 = 23 bytes before and 25
  // after. Identities are not counted; takeStateBlock checks the room as it writes.
  return oldSize + names.size();
}

bool LegacyPresetFileHandler::takeStateBlock(const String& element, const std::vector<uint8_t>& bytes) {
  if (element == "ElementChain") {
    std::vector<uint8_t> block = bytes;
    const checked_value<int> stored = file->getStoredPresetVersion();
    // An invalid version, or one from 3 up, means that the block is used as read.
    if (stored.valid() && stored.get() < 3) {
      std::vector<String> names;
      if (!ReadOldChainNames(bytes, names)) {
        // An entry past the end: the block is kept as read, unconverted.
        replaceStateBytes(element, bytes);
        return false;
      }
      block.assign(getChainSize(bytes.size(), names), 0);
      size_t pos = 0;
      for (const String& name : names) {
        const bool plugin = isPluginChainEntry(name);
        // The 5 stands for the kind byte and the length field. getChainSize is only a first
        // estimate, and this check keeps the writes below inside the block if it was too small.
        if (block.size() - pos < 5 + name.Length()) block.resize(pos + 5 + name.Length());
        block[pos++] = plugin ? 1 : 0;
        pos = WriteU32(block, pos, name.Length());
        std::memcpy(block.data() + pos, name.CStr(), name.Length());
        pos += name.Length();
        // The identity follows directly after the name, where WalkChain expects it for kind 1.
        if (plugin) pos = writePluginIdentity(name, block, pos);
      }
      // Cuts off what was reserved but not written; left in place, the zero bytes would be walked
      // as further entries.
      block.resize(pos);
    }
    replaceStateBytes(element, block);
    std::vector<ChainEntry> entries;
    const bool whole = WalkChain(block, entries);
    // Entries ahead of a damaged one are registered too, even though the method then returns
    // false. The names noted here let the later state blocks of these plug-ins be recognised.
    for (const ChainEntry& e : entries) {
      if (e.kind != 1) continue;
      pluginEntryNames.push_back(e.name);
      addStateRecord(e.name, String("Plugin"));
    }
    return whole;
  }
  // Matches only names noted from the chain block. If a plug-in's state came before the chain, it
  // would fall through and be dropped.
  if (std::find(pluginEntryNames.begin(), pluginEntryNames.end(), element) != pluginEntryNames.end()) {
    ExtraBytesRecord* record = findStateRecord(element);
    if (!record) return false;
    record->bytes = bytes;
    return true;
  }
  // State blocks of the old modules are dropped: the modules keep their defaults.
  return true;
}

bool LegacyPresetFileHandler::tubeModeTest() const {
  const String type = file->getPresetType();
  if (type != "Tavro7" && type != "Tavro7App") return false;
  const auto& categories = file->getData().categories;
  auto maximizer = categories.find(String("Maximizer"));
  if (maximizer == categories.end() || !maximizer->second) return false;
  // The category only has to exist; whether it is on makes no difference.
  if (!categories.count(String("VintageLimiter"))) return false;
  // Starts at 0 so that a lookup which leaves it alone does not count as mode 3.
  uint32_t mode = 0;
  getUIntParam(String("Maximizer"), String("Mode"), mode);
  return mode == 3;
}

void LegacyPresetFileHandler::renameChainEntry(const String& from, const String& to) {
  ExtraBytesRecord* record = findStateRecord(String("ElementChain"));
  if (!record) return;
  // Expects the current layout, which holds by the time of endRead because takeStateBlock has
  // already stored the converted block.
  std::vector<ChainEntry> entries;
  WalkChain(record->bytes, entries);  // entries up to the first damaged one
  for (const ChainEntry& e : entries) {
    if (e.name != from) continue;
    std::vector<uint8_t>& b = record->bytes;
    // The block is rebuilt from the bytes before the length field, the new length, the new name
    // and the bytes after the old name. Going from "Maximizer" to "Vintage Limiter" makes it 15 -
    // 9 = 6 bytes longer.
    std::vector<uint8_t> renamed(b.begin(), b.begin() + e.nameAt);
    renamed.resize(e.nameAt + 4);
    WriteU32(renamed, e.nameAt, to.Length());
    renamed.insert(renamed.end(), to.CStr(), to.CStr() + to.Length());
    renamed.insert(renamed.end(), b.begin() + e.nameAt + 4 + from.Length(), b.end());
    b.swap(renamed);
    // Stops at the first match, since the positions held in entries no longer fit the changed
    // block.
    return;
  }
}

void LegacyPresetFileHandler::endRead(int pluginVersion) {
  // Comes first, so a rejected preset is left without any of the changes below.
  if (tubeModeFound) {
    errorText = String("Invalid preset file. Please use the Vintage Limiter for Tube limiting");
    TS_THROW(Exception::Value, errorText);
  }
  // Must be worked out before Mode is overwritten further down, because the test looks for mode 3.
  const bool tube = tubeModeTest();
  auto& categories = file->getData().categories;
  auto limiter = categories.find(String("VintageLimiter"));
  // The vintage limiter ends up on only for a tube preset, whatever the file said; a missing
  // category is not added.
  if (limiter != categories.end()) limiter->second = tube;

  if ((pluginVersion == 6000 || pluginVersion == 6010) && categories.count(String("Dynamics"))) {
    setUIntParam(String("Dynamics"), String("Mode"), 1);
    setUIntParam(String("Dynamics"), String("Aux: Mode"), 1);
  }
  if ((pluginVersion == 6000 || pluginVersion == 6010 || pluginVersion == 6100) && tube) {
    const String maximizer("Maximizer");
    const String vintage("Vintage Limiter");
    setUIntParam(maximizer, String("Mode"), 2);
    // Starting values for the copy, which remain if a getter leaves its variable untouched.
    float character = 2.0f, threshold = -2.0f, margin = 0.0f;
    bool truePeak = false, bypass = false;
    getFloatParam(maximizer, String("Character"), character);
    getFloatParam(maximizer, String("Threshold"), threshold);
    getFloatParam(maximizer, String("Margin"), margin);
    getBoolParam(maximizer, String("Prevent Intersample Clipping"), truePeak);
    getBoolParam(maximizer, String("Bypass"), bypass);
    setFloatParam(vintage, String("Character"), character);
    setFloatParam(vintage, String("Threshold"), threshold);
    setFloatParam(vintage, String("Margin"), margin);
    setBoolParam(vintage, String("True Peak"), truePeak);
    setBoolParam(vintage, String("Bypass"), bypass);
    // The settings now live in the vintage limiter, so the chain has to name that element in the
    // maximizer's place.
    renameChainEntry(maximizer, vintage);
  }
  file->setStoredPresetVersion(checked_value<int>(3));
}

AppLegacyPresetFileHandler::AppLegacyPresetFileHandler(PresetFileBase* f, PluginIdentityLookup plugins,
                                                       const std::set<String>& names)
    : LegacyPresetFileHandler(f, names), plugins_(std::move(plugins)) {}

// Counts the identities as well, so the old size is not needed. A plug-in "Foo" without a known
// identity takes 5 + 3 for the name part and 4 + 4 for "None", 16 bytes in all.
size_t AppLegacyPresetFileHandler::getChainSize(size_t, const std::vector<String>& names) {
  size_t size = 0;
  for (const String& name : names) {
    size += 5 + name.Length();
    if (isPluginChainEntry(name)) size += 4 + identityFor(name).Length();
  }
  return size;
}

bool AppLegacyPresetFileHandler::isPluginChainEntry(const String& name) {
  for (const char* module : kModuleElements)
    if (name == module) return false;
  return true;
}

String AppLegacyPresetFileHandler::identityFor(const String& name) const {
  // Without a lookup function, or when it finds nothing, "None" is written, so the identity field
  // of a plug-in entry is never empty.
  const String identity = plugins_ ? plugins_(name) : String();
  return identity.IsEmpty() ? String("None") : identity;
}

size_t AppLegacyPresetFileHandler::writePluginIdentity(const String& name, std::vector<uint8_t>& block, size_t pos) {
  const String identity = identityFor(name);
  // Makes room before writing, so the method does not depend on getChainSize having been exact.
  // The returned position is where the next entry starts.
  if (block.size() < pos + 4 + identity.Length()) block.resize(pos + 4 + identity.Length());
  pos = WriteU32(block, pos, identity.Length());
  std::memcpy(block.data() + pos, identity.CStr(), identity.Length());
  return pos + identity.Length();
}

}  // namespace Preset
