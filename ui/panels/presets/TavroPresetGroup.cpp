/*
 * Steps through presets and ties three browser commands to the group. Commands and direct calls
 * alike arrive at selectNextPreset or selectPreviousPreset, which share one walk that repeats the
 * base class's step until the current preset's name is not in angle brackets. The window and its
 * explorer are looked up anew on each call and may be absent, and then the walk does nothing. The
 * DSP set and hub are held as plain pointers and are not deleted here.
 */
#include "ui/panels/presets/TavroPresetGroup.h"

#include <algorithm>
#include <vector>

#include "TsBase/Util/Path.h"
#include "app-frame/CommandManager.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

#include "ui/panels/presets/PresetExplorerView.h"
#include "ui/panels/presets/PresetWindowBase.h"
#include "ui/panels/presets/TavroPresetWindow.h"

namespace UI {

namespace {

// "<Working Settings>", "<Default>" and any file named like them.
bool isFixedEntryName(const String& name) {
  // The length test comes first because front() and back() are undefined on an empty string.
  // "<Default>" passes, "<Default" does not.
  const std::string text = name.StdString();
  return text.size() >= 2 && text.front() == '<' && text.back() == '>';
}

}  // namespace

TavroPresetGroup::TavroPresetGroup(Frame* frame, const String& windowTitle, DSP::AutoDSPSet* dspSet,
                                   Util::ConfigFile* preferences, Preset::PresetHubBase* hub)
    : PresetGroupBase(frame, preferences), m_strWindowTitle(windowTitle), m_pDSPSet(dspSet), m_pHub(hub) {}

TavroPresetGroup::~TavroPresetGroup() = default;

// Column 0 is the key for connecting and unregistering, column 1 the second text given on
// connecting. connectBrowserCommands picks rows by index, so reordering them would attach the
// wrong handler.
const char* const TavroPresetGroup::kBrowserCommands[3][2] = {{"File.Preset Browser", "Preset Browser"},
                                                             {"Presets.Next Preset", "Next Preset"},
                                                             {"Presets.Previous Preset", "Previous Preset"}};

namespace {
Command::CommandManager* commandManagerOf(Frame* frame) {
  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  return canvas ? canvas->getCommandManager() : nullptr;
}
}  // namespace

// The handlers capture this, so they may run only while the group lives. Without a frame, canvas
// or command manager nothing is connected.
void TavroPresetGroup::connectBrowserCommands() {
  Command::CommandManager* commands = commandManagerOf(getFrame());
  if (!commands) return;
  commands->connectCommand(String(kBrowserCommands[0][0]), String(kBrowserCommands[0][1]), this, [this]() {
    visibilityChanged(false);
    togglePresetWindow();
    return true;
  });
  commands->connectCommand(String(kBrowserCommands[1][0]), String(kBrowserCommands[1][1]), this, [this]() {
    selectNextPreset();
    return true;
  });
  commands->connectCommand(String(kBrowserCommands[2][0]), String(kBrowserCommands[2][1]), this, [this]() {
    selectPreviousPreset();
    return true;
  });
}

void TavroPresetGroup::unregisterBrowserCommands() {
  if (Command::CommandManager* commands = commandManagerOf(getFrame()))
    for (const auto& command : kBrowserCommands) commands->unregisterCommand(String(command[0]));
}

void TavroPresetGroup::selectNextPreset() { stepSkippingFixedEntries(true); }
void TavroPresetGroup::selectPreviousPreset() { stepSkippingFixedEntries(false); }

bool TavroPresetGroup::isPresetModified() const {
  PresetWindowBase* window = getPresetWindow();
  return window && window->isModified();
}

SignalConnection TavroPresetGroup::getGlobalDirtyFlagConnection() const {
  auto* window = dynamic_cast<TavroPresetWindow*>(getPresetWindow());
  return window ? window->getExtraConnection() : SignalConnection();
}

void TavroPresetGroup::stepSkippingFixedEntries(bool forward) {
  PresetWindowBase* window = getPresetWindow();
  PresetExplorerViewBase* explorer = window ? window->getExplorer() : nullptr;
  if (!explorer) return;
  // Only files with a name of their own can end a step.
  std::vector<String> paths;
  explorer->getFilePaths(paths, true);
  const bool anyOwnName = std::any_of(paths.begin(), paths.end(), [](const String& path) {
    return !isFixedEntryName(Util::FilePath(path).GetFileNameWithoutExtension());
  });
  if (!anyOwnName) return;
  // The qualified calls bypass virtual dispatch. A plain selectNextPreset() would reach the
  // override above, which calls this method again without end.
  auto step = [&]() {
    if (forward)
      PresetGroupBase::selectNextPreset();
    else
      PresetGroupBase::selectPreviousPreset();
  };
  step();
  // One pass over every row reaches a file with a name of its own; the
  // bound only guards against a tree that changes under the walk.
  const size_t limit = explorer->getRows().size() + paths.size() + 1;
  size_t n = 0;
  // If the first step lands on "<Working Settings>" and the next on "<Default>", two repeats are
  // needed to reach Warm and n ends at 2. With 6 rows and 4 paths the limit is 11.
  for (; n < limit && isFixedEntryName(getCurrentPresetName()); ++n) step();
  if (n == limit) ++m_uWalksCutShort;
}

}  // namespace UI
