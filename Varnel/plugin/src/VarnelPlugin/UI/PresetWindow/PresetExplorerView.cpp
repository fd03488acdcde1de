/*
 * Shows a preset folder as a tree with two pinned entries, and adds creating, sorting and a
 * context menu to the general file explorer. The constructor prepares colours, entries and the
 * folder; loadTree() then sets the root and builds the rows, once per root. Sorting goes through
 * the sortFiles() override, which opens preset files for the two time modes. The context menu is
 * the frame's active menu, so the view only holds connections to it, and drops them from a timer
 * after the menu closes, on the next right press or in the destructor.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetExplorerView.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "PluginCore/Plugin.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "ui/core/Frame.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {

namespace {

using MeteringPresetFile = Preset::VarnelPlugin::PresetFile;

const char* const kPrimaryColor = "TouchscreenPrimaryColor";

FileExplorerView::Icons baseIcons(std::shared_ptr<DIBits> right, std::shared_ptr<DIBits> rightSelected,
                                  std::shared_ptr<DIBits> down, std::shared_ptr<DIBits> downSelected,
                                  std::shared_ptr<DIBits> folder, std::shared_ptr<DIBits> folderSelected) {
  // The explorer takes the selected folder icon before the plain one.
  return {std::move(right), std::move(rightSelected), std::move(down),
          std::move(downSelected), std::move(folderSelected), std::move(folder)};
}

// A decimal text of digits only, as an unsigned 64-bit number; 0 otherwise.
uint64_t parseUnsigned(const String& text) {
  // The digit test comes first because strtoull alone accepts leading spaces, a sign and trailing
  // text: "-1" would become a huge key, while here it gives 0.
  const std::string s = text.StdString();
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  // strtoull does not reset errno on success, so an ERANGE left by an earlier call would turn a
  // good number into 0.
  errno = 0;
  const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  // On overflow strtoull returns the largest value, which would sort as the newest;
  // 18446744073709551616 gives 0 instead.
  return errno == ERANGE ? 0 : static_cast<uint64_t>(v);
}

// "New Preset.xml", else "New Preset N.xml" for the lowest free N of 2 to
// 999; empty when all are taken.
Util::FilePath uniquePresetPath(const Util::FolderPath& folder) {
  const auto taken = [](const Util::FilePath& p) {
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
    // name.
    struct stat st;
    return ::lstat(p.GetPathString().CStr(), &st) == 0;
  };
  Util::FilePath candidate = folder.GetFilePath(String("New Preset.xml"));
  // The name for n is built in the body and tested by the next condition, when n is already one
  // higher. With the plain name and 2 taken, "New Preset 3.xml" is returned. If 999 is taken as
  // well, n is 1000 and the empty path is returned.
  for (int n = 2; taken(candidate); ++n) {
    if (n > PresetExplorerView::kMaxNameNumber) return Util::FilePath();
    candidate = folder.GetFilePath(String("New Preset %1.xml").Arg(n));
  }
  return candidate;
}

// A lone "/" is kept, so the root of the file system does not become an empty path.
String withoutTrailingSlashes(String text) {
  while (text.Length() > 1 && text.EndsWith(String("/"))) text = text.Left(text.Length() - 1);
  return text;
}

}  // namespace

// A null plugin is accepted and means that the explorer gets no preferences. The tree is left to
// loadTree(), so a slot connected after construction still receives treeLoaded.
PresetExplorerView::PresetExplorerView(Plugin* plugin, Frame* frame, Window* parent, const String& name,
                                       const String& folder, std::shared_ptr<DIBits> arrowRight,
                                       std::shared_ptr<DIBits> arrowRightSelected, std::shared_ptr<DIBits> arrowDown,
                                       std::shared_ptr<DIBits> arrowDownSelected, std::shared_ptr<DIBits> folderIcon,
                                       std::shared_ptr<DIBits> folderSelected)
    : FileExplorerView(frame, parent, name, plugin ? &plugin->GetPreferences() : nullptr,
                       String(kExpandedFoldersKey), folder,
                       baseIcons(std::move(arrowRight), std::move(arrowRightSelected), std::move(arrowDown),
                                 std::move(arrowDownSelected), std::move(folderIcon), std::move(folderSelected)),
                       false),
      plugin_(plugin),
      rootFolder_(folder) {
  m_bEditingEnabled = true;
  setFonts(14, 14, 15);
  const checked_value<unsigned int> primary(getPaletteColor(String(kPrimaryColor)).value_or(0u));
  setColors(primary, primary, primary, primary, primary);
  addPinnedEntry(-1, String(kWorkingSettings), nullptr, nullptr);
  addPinnedEntry(-1, String(kDefault), nullptr, nullptr);
  try {
    Util::Dir(Util::FolderPath(rootFolder_)).Create(true);
  } catch (const Util::Exception::FileIO&) {
    // The tree shows what exists.
  }
}

// The menu is the frame's and its slots capture this view, so they are disconnected before the
// view goes.
PresetExplorerView::~PresetExplorerView() {
  saveOpenFolders();
  releaseMenuConnections();
}

void PresetExplorerView::loadTree() {
  if (loaded_) return;
  setRootPath(rootFolder_);
  // Files are revealed before the open folders are remembered, so the folders opened for the
  // selection are part of what is remembered.
  getModel().revealFiles(getSelectedFiles());
  rememberOpenFolders();
  applyOpenFolders();
  rememberOpenFolders();
  refreshRows();
  // Set before the signal, so a slot that calls loadTree() again returns at once instead of
  // recursing.
  loaded_ = true;
  treeLoaded();
}

void PresetExplorerView::setRootFolder(const Util::FolderPath& folder) {
  // Without this reset loadTree() would return at once and the old root would stay.
  loaded_ = false;
  String text = folder.GetPathString();
  if (text.Length() > 1 && text.EndsWith(String("/"))) text = text.Left(text.Length() - 1);
  rootFolder_ = text;
  loadTree();
  clearFileSelection();
  clearFolderSelection();
}

// The tree is touched only after the write succeeded, so a failure leaves the selection and the
// rows as they were. The result is the path first written, not the name typed afterwards; a caller
// that needs the final name reads the selection.
checked_value<Util::FilePath> PresetExplorerView::addNewPreset(Plugin* plugin,
                                                               const std::shared_ptr<MeteringPresetFile>& workingSettings,
                                                               const CategoryMap& categories) {
  if (!workingSettings) return checked_value<Util::FilePath>();
  const Util::FolderPath folder = getTargetFolder();
  const Util::FilePath path = uniquePresetPath(folder);
  if (path.IsEmpty()) {
    reportFailure(String("Every new preset name is taken in %1.").Arg(folder.GetPathString()));
    return checked_value<Util::FilePath>();
  }
  auto created = std::make_shared<MeteringPresetFile>(plugin ? plugin : plugin_);
  // The categories chosen travel with the data written: the data's own map
  // would replace a map set on the file alone.
  Preset::PresetData data = workingSettings->getData();
  data.categories = categories;
  created->getData().categories = categories;
  // Stamped before the save, so the file written can already be sorted by its last modification.
  created->touchLastModified();
  try {
    created->saveAs(path, data, true);
  } catch (const ::Exception::Base& e) {
    // Nothing was written: nothing to select or rename.
    reportFailure(String("%1: %2").Arg(path.GetPathString()).Arg(e.Message()));
    return checked_value<Util::FilePath>();
  }

  const String folderText = FileExplorer::stripTrailingSlash(path.GetFolder().GetPathString());
  clearFileSelection();
  clearFolderSelection();
  // Selection, open folder and fresh rows come before the rename, so the new file has a visible
  // row when its name is edited.
  selectFile(path.GetPathString());
  getModel().setOpen(folderText, true);
  addOpenFolder(folderText);
  getModel().refreshFiles(folderText);
  refreshRows();
  scrollToSelection();

  String renamed = renamePath(path.GetPathString(), true);
  // An empty result means there is no new name, so the path written stays selected.
  if (renamed.IsEmpty()) renamed = path.GetPathString();
  clearFileSelection();
  selectFile(renamed);
  fileSelected(renamed, false);

  // Read again, because the rename can change both the name and its place in the order.
  getModel().refreshFiles(folderText);
  refreshRows();
  scrollToSelection();
  return checked_value<Util::FilePath>(path);
}

void PresetExplorerView::setSortMode(int mode) {
  // Stored before the sort, which has to see the new mode in sortFiles().
  sortMode_ = mode;
  getModel().sort();
  refreshRows();
}

void PresetExplorerView::setCurrentPresetFile(const std::shared_ptr<MeteringPresetFile>& file) {
  currentFile_ = file;
  currentPresetSet();
}

// Each call reads the file anew and nothing is cached, so a sort by time costs one file read per
// entry.
std::shared_ptr<MeteringPresetFile> PresetExplorerView::loadPresetFile(const String& path) {
  auto file = std::make_shared<MeteringPresetFile>(plugin_);
  try {
    file->readFile(Util::FilePath(path));
  } catch (const ::Exception::Base&) {
    return nullptr;
  }
  return file;
}

uint64_t PresetExplorerView::sortKey(const String& path, int mode) {
  if (mode != kSortByLastModified && mode != kSortByLastUsed) return 0;
  const std::shared_ptr<MeteringPresetFile> file = loadPresetFile(path);
  if (!file) {
    ++unreadableSorts_;
    return 0;
  }
  return parseUnsigned(file->getAttribute(String(mode == kSortByLastModified ? "LastModified" : "LastUsed")));
}

// Takes each key once up front, since a key can cost a file read and the comparison runs many
// times. Higher keys come first, and equal keys go by lower-case name: "b" with 50, "a" with 0 and
// "C" with 50 end up as b, C, a. An unreadable preset has key 0 and so sinks to the end.
void PresetExplorerView::sortFiles(std::vector<FileExplorerNode::FileEntry>& files) {
  if (sortMode_ < kSortByName || sortMode_ > kSortByLastUsed) return;
  struct Keyed {
    FileExplorerNode::FileEntry entry;
    uint64_t key;
    String lower;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(files.size());
  for (auto& f : files) {
    // Key and name are read before the entry is moved out of f, which leaves its strings
    // unspecified.
    const uint64_t key = sortMode_ == kSortByName ? 0 : sortKey(f.path, sortMode_);
    const String lower = f.name.ToLower();
    keyed.push_back(Keyed{std::move(f), key, lower});
  }
  // Stable, so names that differ only in case keep the order they came in.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key > b.key;
    return a.lower < b.lower;
  });
  for (size_t i = 0; i < keyed.size(); ++i) files[i] = std::move(keyed[i].entry);
}

bool PresetExplorerView::onMouseRightPress(const Point& pt, unsigned) {
  Frame* frame = getFrame();
  Menu* menu = frame ? getActiveMenu(frame) : nullptr;
  if (!menu) return false;
  // An earlier press may have left connections; with both sets alive one choice would run its
  // handler twice.
  releaseMenuConnections();
  // Cancels a release still pending from the last close, whose timer could otherwise cut the new
  // connections.
  releaseMenuConnections_ = false;
  menuConnections_.push_back(
      menu->addTextItem(String("Expand All Folders"), nullptr).connect(this, [this] { onMenuItemChosen(kExpandAll); }));
  menuConnections_.push_back(menu->addTextItem(String("Collapse All Folders"), nullptr).connect(this, [this] {
    onMenuItemChosen(kCollapseAll);
  }));
  menuConnections_.push_back(menu->closed.connect(this, [this] { onMenuClosed(); }));

  const Point at = localToFrame(pt);
  const Size frameSize = frame->getSize();
  int left = std::min(at.x, frameSize.width - menu->getWidth());
  int top = std::min(at.y, frameSize.height - menu->getHeight());
  // Clamping to 0 comes last, so a menu larger than the frame still shows its upper left part.
  left = std::max(left, 0);
  top = std::max(top, 0);
  // The offset is where the press lies inside the shifted menu. In a frame 400 wide, a menu 150
  // wide pressed at x = 300 gets left 250 and offset 50.
  menu->setPopupOffset(checked_value<Point>(Point(at.x - left, at.y - top)));
  menu->setBounds(left, top, menu->getWidth(), menu->getHeight());
  menu->popup();
  return true;
}

void PresetExplorerView::onMenuItemChosen(unsigned id) {
  // The id is unsigned, so this one test leaves just 0 and 1.
  if (id > kExpandAll) return;
  const bool open = id == kExpandAll;
  const String top = withoutTrailingSlashes(rootFolder_);
  std::vector<String> listed;
  getModel().setOpenRecursive(top, open, listed);
  refreshRows();
  // The model reports the folders concerned in listed; the open list has to follow, as it is what
  // the destructor saves.
  for (const String& folder : listed) {
    if (open)
      addOpenFolder(folder);
    else
      removeOpenFolder(folder);
  }
}

void PresetExplorerView::onMenuClosed() {
  Frame* frame = getFrame();
  Menu* menu = frame ? getActiveMenu(frame) : nullptr;
  if (!menu) return;
  menu->clear();
  releaseMenuConnections_ = true;
  // Not from inside the menu's own signal: from a timer right after it.
  frame->addTimer(this, 0, true);
}

void PresetExplorerView::onTimer(unsigned timerId) {
  FileExplorerView::onTimer(timerId);
  // The timer's id is not tested: any timer of this view arrives here, and the flag tells whether
  // a release is due.
  if (!releaseMenuConnections_ || !hasMenuConnections()) return;
  releaseMenuConnections();
  releaseMenuConnections_ = false;
}

bool PresetExplorerView::hasMenuConnections() const {
  return std::any_of(menuConnections_.begin(), menuConnections_.end(),
                     [](const SignalConnection& c) { return c.connected(); });
}

void PresetExplorerView::releaseMenuConnections() {
  for (SignalConnection& c : menuConnections_) c.disconnect();
  menuConnections_.clear();
}

}  // namespace UI
