/*
 * Specialises the file explorer for presets: it fills the tree from one folder, orders the files,
 * saves new presets and turns mouse input into loads or a menu. populate does its work once per
 * folder, and setFolder resets that. The sort modes by time open each preset file through the
 * factory, the same route readPresetFile offers to callers. Expanded folders are tracked both in
 * the tree model and in the explorer's list of open folders, so code that opens or closes folders
 * here updates both.
 */
#include "ui/panels/presets/PresetExplorerView.h"

#include <algorithm>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetFileBase.h"
#include "TsBase/Util/Clock.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "ui/core/Frame.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {

namespace {

const char* const kOpenFoldersKey = "FileExplorer/ExpandedFolders";
const char* const kWorkingSettings = "<Working Settings>";
const char* const kDefault = "<Default>";
// Longest gap between two presses on one row that still counts as a pair. The test is inclusive:
// 1999 ms passes, 2000 ms does not.
constexpr unsigned kClickToLoadMs = 1999;

// ASCII lower-cased byte order, the shorter first when one is a prefix.
bool lowerLess(const String& a, const String& b) {
  const char* x = a.CStr();
  const char* y = b.CStr();
  const size_t nx = a.Length(), ny = b.Length();
  const size_t n = std::min(nx, ny);
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes above 127, as in UTF-8 names, sort after ASCII whether or not
    // plain char is signed.
    unsigned char cx = static_cast<unsigned char>(x[i]), cy = static_cast<unsigned char>(y[i]);
    if (cx >= 'A' && cx <= 'Z') cx = static_cast<unsigned char>(cx - 'A' + 'a');
    if (cy >= 'A' && cy <= 'Z') cy = static_cast<unsigned char>(cy - 'A' + 'a');
    if (cx != cy) return cx < cy;
  }
  // Reached when the common length matches: "Bass" comes before "bass 2", and names differing in
  // case alone are equal.
  return nx < ny;
}

// Keeps a lone "/", so "/a/b//" becomes "/a/b" but the root stays the root.
String withoutTrailingSlashes(String text) {
  while (text.Length() > 1 && text.EndsWith(String("/"))) text = text.Left(text.Length() - 1);
  return text;
}

FileExplorerView::Icons imageIcons(std::shared_ptr<DIBits> closed, std::shared_ptr<DIBits> closedSelected,
                                   std::shared_ptr<DIBits> open, std::shared_ptr<DIBits> openSelected,
                                   std::shared_ptr<DIBits> folder, std::shared_ptr<DIBits> folderSelected) {
  // The explorer takes the selected folder image before the plain one.
  return {std::move(closed), std::move(closedSelected), std::move(open),
          std::move(openSelected), std::move(folderSelected), std::move(folder)};
}

FileExplorerView::Icons optionIcons(const PresetExplorerViewBase::Options& o) {
  return FileExplorerView::Icons(o.images.begin(), o.images.end());
}

}  // namespace

PresetExplorerViewBase::PresetExplorerViewBase(Frame* frame, Window* parent, const String& name,
                                               Util::ConfigFile* config, const String& folder,
                                               Preset::PresetFileFactoryBase* factory,
                                               std::shared_ptr<DIBits> closedArrow,
                                               std::shared_ptr<DIBits> closedArrowSelected,
                                               std::shared_ptr<DIBits> openArrow,
                                               std::shared_ptr<DIBits> openArrowSelected,
                                               std::shared_ptr<DIBits> folderImage,
                                               std::shared_ptr<DIBits> folderImageSelected)
    : FileExplorerView(frame, parent, name, config, String(kOpenFoldersKey), folder,
                       imageIcons(std::move(closedArrow), std::move(closedArrowSelected), std::move(openArrow),
                                  std::move(openArrowSelected), std::move(folderImage),
                                  std::move(folderImageSelected)),
                       false),
      m_pFactory(factory),
      m_presetFolder(folder) {
  clock = [] { return static_cast<unsigned>(Util::GetTimeMs()); };
  // Without options the two pinned rows are added with no images of their own.
  addSpecialEntries(nullptr);
  createPresetFolder();
}

PresetExplorerViewBase::PresetExplorerViewBase(Frame* frame, Window* parent, const String& name,
                                               Util::ConfigFile* config, const String& folder,
                                               Preset::PresetFileFactoryBase* factory, const Options& options)
    : FileExplorerView(frame, parent, name, config, String(kOpenFoldersKey), folder, optionIcons(options),
                       options.scrollBarInParent),
      m_bClickToLoad(options.clickToLoad),
      m_pFactory(factory),
      m_presetFolder(folder) {
  clock = [] { return static_cast<unsigned>(Util::GetTimeMs()); };
  if (options.addSpecialEntries) addSpecialEntries(&options);
  createPresetFolder();
}

PresetExplorerViewBase::~PresetExplorerViewBase() { saveOpenFolders(); }

void PresetExplorerViewBase::addSpecialEntries(const Options* o) {
  // The selected image is passed before the plain one, the reverse of the order in which Options
  // declares them.
  addPinnedEntry(-1, String(kWorkingSettings), o ? o->workingSettingsImageSelected : nullptr,
                 o ? o->workingSettingsImage : nullptr);
  addPinnedEntry(-1, String(kDefault), o ? o->defaultImageSelected : nullptr, o ? o->defaultImage : nullptr);
}

bool PresetExplorerViewBase::isSpecialEntry(const String& path) const {
  return path == kWorkingSettings || path == kDefault;
}

void PresetExplorerViewBase::createPresetFolder() {
  m_bEditingEnabled = true;
  // A file error is swallowed, so the view can still be built when the folder cannot be made.
  // Other exception types pass through to the constructor's caller.
  try {
    Util::Dir(Util::FolderPath(m_presetFolder)).Create(true);
  } catch (const Util::Exception::FileIO&) {
  }
}

void PresetExplorerViewBase::populate() {
  // Later calls do nothing until setFolder clears the flag.
  if (m_bPopulated) return;
  setRootPath(m_presetFolder);
  loadOpenFolders();
  applyOpenFolders();
  // The open folders are applied and remembered again after this step, so the remembered set
  // reflects the model once the selected files have been revealed, not just the saved list. The
  // rows are then refreshed once, at the end.
  getModel().revealFiles(getSelectedFiles());
  rememberOpenFolders();
  applyOpenFolders();
  rememberOpenFolders();
  refreshRows();
  // Set before the signal, so a handler that calls populate returns at once and isPopulated is
  // already true.
  m_bPopulated = true;
  populated();
}

void PresetExplorerViewBase::setFolder(const Util::FolderPath& folder) {
  // Must come before populate, which would otherwise return early and keep showing the old folder.
  m_bPopulated = false;
  String text = folder.GetPathString();
  if (text.Length() > 1 && text.EndsWith(String("/"))) text = text.Left(text.Length() - 1);
  m_presetFolder = text;
  populate();
  clearFileSelection();
  clearFolderSelection();
}

void PresetExplorerViewBase::sortFiles(std::vector<FileExplorerNode::FileEntry>& files) {
  // An unknown mode leaves the files in the order they came.
  if (m_uSortMode > kSortByLastUsed) return;
  struct Record {
    FileExplorerNode::FileEntry entry;
    int64_t key;
  };
  // Keys are read once per file, before sorting, because the comparison runs many times and
  // reading there would open the same files again and again. Sorting by name opens no file: the
  // keys all stay 0 and the name decides.
  std::vector<Record> records;
  records.reserve(files.size());
  for (auto& f : files) {
    int64_t key = 0;
    if (m_uSortMode != kSortByName) {
      const auto file = readPresetFile(Util::FilePath(f.path));
      if (!file)
        ++m_uUnreadableSorted;
      else
        key = m_uSortMode == kSortByLastModified ? file->getLastModified() : file->getLastUsed();
    }
    records.push_back(Record{std::move(f), key});
  }
  // Newest first: keys 20, 50 and 0 end up as 50, 20, 0, which puts unreadable files behind those
  // with a positive time. Equal keys fall back to the name, and the stable sort keeps the incoming
  // order of names that differ in case alone.
  std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    if (a.key != b.key) return a.key > b.key;
    return lowerLess(a.entry.name, b.entry.name);
  });
  for (size_t i = 0; i < records.size(); ++i) files[i] = std::move(records[i].entry);
}

void PresetExplorerViewBase::setSortMode(unsigned mode) {
  m_uSortMode = mode;
  getModel().sort();
  refreshRows();
}

void PresetExplorerViewBase::setPresetFile(const std::shared_ptr<Preset::PresetFileBase>& file) {
  m_presetFile = file;
  presetFileChanged();
}

std::shared_ptr<Preset::PresetFileBase> PresetExplorerViewBase::readPresetFile(const Util::FilePath& path) {
  // Null has three causes: no factory, a factory that returns no object, or a read that throws an
  // Exception::Base. Callers cannot tell them apart.
  if (!m_pFactory) return nullptr;
  std::shared_ptr<Preset::PresetFileBase> file = m_pFactory->createPresetFile();
  if (!file) return nullptr;
  try {
    file->readFile(path);
  } catch (const ::Exception::Base&) {
    return nullptr;
  }
  return file;
}

checked_value<Util::FilePath> PresetExplorerViewBase::createNewPreset(
    const std::shared_ptr<Preset::PresetFileBase>& workingSettings, const ModuleMap& modules) {
  if (!workingSettings || !m_pFactory) return checked_value<Util::FilePath>();
  const Util::FolderPath folder = getTargetFolder();
  const Util::FilePath path = getModel().makeUniqueFilePath(folder, String("New Preset"));
  // An empty path means that no unused name was found. This is reported, unlike the missing
  // settings or factory above, which return unset silently.
  if (path.IsEmpty()) {
    reportFailure(String("No new preset name is free in %1.").Arg(folder.GetPathString()));
    return checked_value<Util::FilePath>();
  }
  std::shared_ptr<Preset::PresetFileBase> created = m_pFactory->createPresetFile();
  try {
    // A copy, so that the merge below still reads the unchanged working data as its source while
    // the categories have already been replaced by the caller's modules.
    Preset::PresetData settings = workingSettings->getData();
    settings.categories = modules;
    Preset::mergePresetData(workingSettings->getData(), settings, 1);
    // Subclass hook. It runs before the settings are stored and saved, so its changes reach both
    // the working settings and the new file.
    prepareNewPresetState(settings);
    workingSettings->setData(settings);
    created->saveAs(path, settings, true);
  } catch (const ::Exception::Base& e) {
    // Nothing was made: no row to rename, and the caller keeps its state.
    reportFailure(String("%1: %2").Arg(path.GetPathString()).Arg(e.Message()));
    return checked_value<Util::FilePath>();
  }

  const String folderText = FileExplorer::stripTrailingSlash(folder.GetPathString());
  // Used twice: first so that the new file has a visible row for the inline rename, then again
  // because the rename may have changed its path. The folder is opened before the reload, and
  // scrolling comes last because it needs the rebuilt rows.
  const auto showSelected = [&](const String& selected) {
    clearFileSelection();
    clearFolderSelection();
    selectFile(selected);
    getModel().setOpen(folderText, true);
    if (!isInOpenFolders(folderText)) addOpenFolder(folderText);
    reload();
    scrollToSelection();
  };
  showSelected(path.GetPathString());
  // An empty result means there is no new name, so the selection stays on the path that was saved.
  const String renamed = renamePath(path.GetPathString(), true);
  showSelected(renamed.IsEmpty() ? path.GetPathString() : renamed);
  fileSelected(renamed.IsEmpty() ? path.GetPathString() : renamed, false);
  return path;
}

bool PresetExplorerViewBase::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // Pairs up presses on file rows. Presses on arrows, folders or empty space go straight to the
  // explorer and leave a pending first press as it is.
  if (m_bClickToLoad && !arrowAtPoint(pt).valid()) {
    const checked_value<unsigned int> r = rowAtPoint(pt);
    if (r.valid() && !getRows()[r.get()].isFolder) {
      const unsigned now = clock ? clock() : 0u;
      if (!m_bPressPending) {
        m_lastPressedRow = r;
        m_uLastPressTime = now;
        m_bPressPending = true;
      } else {
        // Cleared whether or not the pair matches, so a late second press does not start a new
        // pair. With presses at 0, 2500 and 2600 ms on one row, the second is too late and the
        // third counts as a first press again.
        m_bPressPending = false;
        // The unsigned difference stays right when the millisecond clock wraps: a last press at
        // 4294967290 and now at 10 give 16. The qualified call below goes to the explorer's
        // handler, not to this class's override, so fileActivated is not raised on this path.
        if (m_lastPressedRow.valid() && m_lastPressedRow.get() == r.get() &&
            now - m_uLastPressTime <= kClickToLoadMs)
          return FileExplorerView::onMouseLeftDoubleClick(pt, modifiers);
      }
    }
  }
  return FileExplorerView::onMouseLeftPress(pt, modifiers);
}

bool PresetExplorerViewBase::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  if (!m_bClickToLoad) return FileExplorerView::onMouseLeftDoubleClick(pt, modifiers);
  // A real double-click ends any pending pair, so the next single press counts as a first one.
  m_bPressPending = false;
  const checked_value<unsigned int> r = rowAtPoint(pt);
  if (r.valid() && !getRows()[r.get()].isFolder && !arrowAtPoint(pt).valid()) {
    fileActivated();
    return true;
  }
  return FileExplorerView::onMouseLeftDoubleClick(pt, modifiers);
}

bool PresetExplorerViewBase::onMouseRightPress(const Point& pt, unsigned) {
  Menu* menu = getActiveMenu(m_pFrame);
  if (!menu || !m_pFrame) return false;
  // The menu belongs to the frame rather than to this view, so items from an earlier use have to
  // go before new ones are added.
  menu->clear();
  fillContextMenu(menu, pt);
  const Point at = getAbsolutePosition();
  const int x = at.x + pt.x, y = at.y + pt.y;
  const Size frameSize = m_pFrame->getSize();
  // Shifts the menu left when it would pass the frame's right edge: in a frame 800 wide, a menu
  // 200 wide opened at x 700 is placed at 600. The size is read after filling because the items
  // may affect it.
  const int left = x < 0 ? 0 : std::min(x, frameSize.width - menu->getWidth());
  const int top = y < 0 ? 0 : std::min(y, frameSize.height - menu->getHeight());
  // The pressed point relative to the menu's corner, 100 across in that example and 0 when nothing
  // had to shift.
  menu->setPopupOffset(Point(x - left, y - top));
  menu->setFrameBounds(left, top, menu->getWidth(), menu->getHeight());
  menu->popup();
  return true;
}

void PresetExplorerViewBase::fillContextMenu(Menu* menu, const Point&) {
  menu->addTextItem(String("Expand All Folders"), nullptr).connect(this, [this] { expandOrCollapseAll(1); });
  menu->addTextItem(String("Collapse All Folders"), nullptr).connect(this, [this] { expandOrCollapseAll(0); });
}

void PresetExplorerViewBase::expandOrCollapseAll(int open) {
  const String top = withoutTrailingSlashes(m_presetFolder);
  std::vector<String> listed;
  // The model changes all folders in one call and lists them in the last argument. The rows are
  // rebuilt once, and the loop then does the bookkeeping for each listed folder.
  getModel().setOpenRecursive(top, open == 1, listed);
  refreshRows();
  for (const String& folder : listed) {
    onFolderToggled(folder, open == 1);
    if (open == 1) {
      // The check keeps a folder that is already open from being listed twice.
      if (!isInOpenFolders(folder)) addOpenFolder(folder);
    } else {
      removeOpenFolder(folder);
    }
  }
}

}  // namespace UI
