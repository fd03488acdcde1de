/*
 * Extends the preset browser in two ways: default-preset items in the context menu, and a rewrite
 * of new preset settings before they are stored. The menu code changes no preset itself; it fires
 * signals that the owner connects, and asks the owner's canResetDefault callback whether a reset
 * can be offered. The rewrite turns settings with only "EQ2" on into settings with only "EQ" on.
 */
#include "ui/panels/presets/TavroPresetExplorerView.h"

#include "PluginCore/Preset/PresetFileBase.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {

namespace {

const char* const kPostEqualizer = "Post Equalizer";
const char* const kEqualizer = "Equalizer";

// A missing flag counts as off, and the lookup adds no entry to the map.
bool flagOn(const std::map<String, bool>& flags, const char* name) {
  const auto it = flags.find(String(name));
  return it != flags.end() && it->second;
}

}  // namespace

TavroPresetExplorerView::TavroPresetExplorerView(Frame* frame, Window* parent, const String& name,
                                                 Util::ConfigFile* config, const String& folder,
                                                 Preset::PresetFileFactoryBase* factory, const Options& options,
                                                 bool defaultMenu)
    : PresetExplorerViewBase(frame, parent, name, config, folder, factory, options), m_bDefaultMenu(defaultMenu) {}

TavroPresetExplorerView::~TavroPresetExplorerView() = default;

void TavroPresetExplorerView::fillContextMenu(Menu* menu, const Point& pt) {
  const checked_value<unsigned int> r = rowAtPoint(pt);
  // The row is tested for validity before it is used as an index, so a click beside the rows, or
  // on a folder, gets just the base items added at the end.
  if (m_bDefaultMenu && r.valid() && !getRows()[r.get()].isFolder) {
    const FileExplorer::Row row = getRows()[r.get()];
    if (row.pinned || isSpecialEntry(row.path)) {
      menu->addTextItem(String("Set current state as <Default>"), nullptr).connect(this, [this] {
        setCurrentStateAsDefault();
      });
    } else if (readPresetFile(Util::FilePath(row.path))) {
      // Copied into the handler, because the item is chosen after this function's local row is
      // gone.
      const String path = row.path;
      menu->addTextItem(String("Set \"%1\" as <Default>").Arg(row.name), nullptr).connect(this, [this, path] {
        setPresetAsDefault(path);
      });
    } else {
      menu->addLabelItem(String("Cannot set %1 - *Invalid Preset*").Arg(row.name));
    }
    // The callback is tested first, since calling an empty std::function throws.
    if (canResetDefault && canResetDefault())
      menu->addTextItem(String("Reset <Default> to factory default"), nullptr).connect(this, [this] {
        resetDefault();
      });
  }
  PresetExplorerViewBase::fillContextMenu(menu, pt);
}

// The result can be ignored: on false the settings are unchanged and are stored as they stand.
void TavroPresetExplorerView::prepareNewPresetState(Preset::PresetData& settings) { convertPostEqualizer(settings); }

// Works in two passes, checks and then writes. For example, with "EQ2" on, "EQ" off and a float of
// 3.5 under ("Post Equalizer", k), the record ("Equalizer", k) ends with 3.5, "EQ" is on and "EQ2"
// off. A second call then returns false at the first test.
bool TavroPresetExplorerView::convertPostEqualizer(Preset::PresetData& settings) {
  if (!flagOn(settings.categories, "EQ2") || flagOn(settings.categories, "EQ")) return false;

  // Check everything first, so that a settings record that breaks the
  // expectation is left as it was.
  std::vector<std::pair<Preset::ParamKey, const Preset::ParamRecord*>> moves;
  for (const auto& p : settings.params) {
    if (p.first.first != kPostEqualizer) continue;
    const Preset::ParamKey target(String(kEqualizer), p.first.second);
    const auto existing = settings.params.find(target);
    // A differing kind must be refused here, as boost::get on the target below would throw halfway
    // through the writes.
    if (existing != settings.params.end() && existing->second.which() != p.second.which()) return false;
    // Collected rather than written at once, so that the loop doesn't insert into the map it
    // walks. The pointers require that later inserts leave existing records in place.
    moves.emplace_back(target, &p.second);
  }
  const auto postBytes = settings.extraBytes.find(String(kPostEqualizer));
  if (postBytes == settings.extraBytes.end()) return false;
  const auto eqBytes = settings.extraBytes.find(String(kEqualizer));
  // An "Equalizer" entry is required only when there are bytes to copy; an empty source leaves the
  // target's bytes alone.
  if (!postBytes->second.bytes.empty() && eqBytes == settings.extraBytes.end()) return false;

  for (const auto& m : moves) {
    auto existing = settings.params.find(m.first);
    if (existing == settings.params.end()) {
      // A new record of the same kind, bound to nothing, in the equalizer's category.
      Preset::ParamRecord made;
      if (m.second->which() == 0) made = Preset::FloatParamRecord();
      if (m.second->which() == 1) made = Preset::BoolParamRecord();
      if (m.second->which() == 2) made = Preset::UIntParamRecord();
      existing = settings.params.emplace(m.first, made).first;
      boost::apply_visitor([](auto& r) { r.category = String("EQ"); }, existing->second);
    }
    // The value and its validity travel; the target keeps its own binding.
    switch (m.second->which()) {
      case 0: {
        const auto& s = boost::get<Preset::FloatParamRecord>(*m.second);
        auto& d = boost::get<Preset::FloatParamRecord>(existing->second);
        d.value = s.value;
        d.changed = s.changed;
        break;
      }
      case 1: {
        const auto& s = boost::get<Preset::BoolParamRecord>(*m.second);
        auto& d = boost::get<Preset::BoolParamRecord>(existing->second);
        d.value = s.value;
        d.changed = s.changed;
        break;
      }
      default: {
        const auto& s = boost::get<Preset::UIntParamRecord>(*m.second);
        auto& d = boost::get<Preset::UIntParamRecord>(existing->second);
        d.value = s.value;
        d.changed = s.changed;
        break;
      }
    }
  }
  // eqBytes can be used unchecked, because the test above returned if bytes were present without a
  // target. The "Post Equalizer" records and bytes remain in the settings; only the flags change
  // over.
  if (!postBytes->second.bytes.empty()) eqBytes->second.bytes = postBytes->second.bytes;
  settings.categories.erase(String("EQ"));
  settings.categories.erase(String("EQ2"));
  settings.categories[String("EQ2")] = false;
  settings.categories[String("EQ")] = true;
  return true;
}

}  // namespace UI
