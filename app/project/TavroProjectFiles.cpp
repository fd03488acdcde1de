// The project on disk: its folder, the saving of its state file and the
// opening, loading and closing of projects.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/reader.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Fnv1a.h"
#include "TsBase/Util/OpenedFile.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/Utf8.h"
#include "Vodove/Clip.h"
#include "app-frame/Analytics.h"
#include "app-frame/AppLog.h"
#include "app/clips/SessionFolder.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/TavroDSP.h"
#include "app/project/NoteFile.h"
#include "app/project/TavroProject.h"
#include "app/project/TrackAudio.h"
#include "app/project/WrittenFolders.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "app/tasks/files/ExportAudioTask.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "ui/panels/dialogs/WindowState.h"

namespace TavroApp {

namespace {

const char* const kStateFileExtension = ".tvn";
const char* const kUntitledName = "Untitled Tavro Project";
// The file whose lock marks an untitled folder as held by a running program.
const char* const kInUseName = ".in-use";
constexpr int32_t kUntitledTries = 1000000000;
// The sampling rates a state file may set, in Hz.
constexpr float kLowestRate = 1000.0f;
constexpr float kHighestRate = 768000.0f;

bool isUntitled(TavroProject::State state) {
  return state == TavroProject::State::Untitled || state == TavroProject::State::UntitledModified;
}

// Anything at the path, a dangling link included.
bool entryExists(const String& path) {
  std::string text = path.StdString();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  struct stat st {};
  return ::lstat(text.c_str(), &st) == 0;
}

Util::FolderPath importedFolder(const Util::FolderPath& project) {
  return project.GetSubFolder(TavroProject::getImportedAudioFolderName());
}

Util::FolderPath supportFolder(const Util::FolderPath& project) {
  return importedFolder(project).GetSubFolder(TavroProject::getSupportFilesFolderName());
}

// A name the state file gives for a file in "Imported Audio Files": only
// its last component counts, so a record cannot point outside the folder.
String fileNameOnly(const String& name) {
  std::string text = name.StdString();
  const size_t slash = text.find_last_of('/');
  if (slash != std::string::npos) text = text.substr(slash + 1);
  if (text == "." || text == "..") text.clear();
  return String(text);
}

// Creates the project folder with its sub-folders; a temporary project's
// folder is private (0700, a link in its place is refused).
checked_value<String> createFolder(const Util::FolderPath& location, const String& name, bool privateFolder) {
  Util::FolderPath folder(location.GetPathString() + name);
  TavroProject::makeUniqueFolderPath(folder);
  const Util::FolderPath imported = importedFolder(folder);
  const Util::FolderPath exported = folder.GetSubFolder(TavroProject::getExportedAudioFolderName());
  const Util::FolderPath support = supportFolder(folder);
  const String displayName = folder.GetDisplayName();
  if (privateFolder) Model::CreatePrivateFolder(folder);
  try {
    Util::Dir(imported).Create(true);
    Util::Dir(exported).Create(true);
    Util::Dir(support).Create(true);
  } catch (const Util::Exception::FileIO&) {
    // The folder was free: what this call made of it goes, so no half
    // made project stands under the name.
    TavroProject::deleteProjectFolder(folder);
    throw;
  }
  // Folder icons are not kept on this platform.
  return displayName;
}

// "The folder "path" could not be created: reason." for a project folder
// that location would not take, in words for the user and the log.
String folderFailure(const Util::FolderPath& location, const Util::Exception::FileIO& e) {
  const Util::FolderPath at = e.GetFolder().IsEmpty() ? location : e.GetFolder();
  return String("The folder \"%1\" could not be created: %2.")
      .Arg(at.GetPathString())
      .Arg(Util::Dir::DescribeCreateError(e.GetErrorNumber() != 0 ? e.GetErrorNumber() : EIO));
}

// A path as the user finds it: its folder without "." or ".." steps or
// links where the folder is there, the path as it stands otherwise.
std::string resolvedFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  char real[PATH_MAX];
  if (!::realpath(path.substr(0, slash + 1).c_str(), real)) return path;
  const std::string folder = real;
  return (folder == "/" ? folder : folder + "/") + path.substr(slash + 1);
}

// "The file "path" could not be written: reason." for a user message and the log.
String fileFailure(const char* what, const Util::FilePath& file, int error) {
  return String("The file \"%1\" could not be %2: %3.")
      .Arg(file.GetPathString())
      .Arg(String(what))
      .Arg(String(std::strerror(error != 0 ? error : EIO)));
}

// A track's UI state text as JSON; a null value when it does not parse. The
// reader throws on nesting past its limit, which a file may hold.
Json::Value parseUIState(const String& state) {
  const std::string text = state.StdString();
  if (text.empty()) return Json::Value();
  try {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    if (reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) return value;
  } catch (const std::exception&) {
  }
  return Json::Value();
}

// Removes every entry of the open folder that is not a folder (files and
// links, which go themselves and never what they point to). False when one
// could not be removed or a folder is left among them.
bool removeEntries(int folder) {
  const int listing = ::dup(folder);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return false;
  }
  std::vector<std::string> names;
  bool removed = true;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) || ::unlinkat(folder, name.c_str(), 0) != 0) removed = false;
  }
  return removed;
}

// Removes the entry name of the open folder parent: a link or a file itself,
// a folder with its entries one level deep. An entry that is not there is
// removed already.
bool removeShallowFolder(int parent, const std::string& name) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0;
  const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  const bool emptied = removeEntries(folder);
  ::close(folder);
  return emptied && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

// A folder of notes in the user's state folder, beside the untitled projects.
std::string notesFolder(const char* name) {
  std::string folder = TavroProject::getUntitledLocation().GetParentFolder().GetPathString().StdString();
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder + name;
}

// The folder of the notes that a Save As is making a project folder.
std::string unfinishedSavesFolder() { return notesFolder("Unfinished Saves"); }

// A note, held locked while the Save As runs, that names the project folder
// it is making; a killed run leaves it for the next start. Not open when no
// note could be made (the Save As goes on without, and the log says why).
void beginUnfinishedSave(const Util::FolderPath& folder, NoteFile& note) {
  if (!note.make(unfinishedSavesFolder(), "save-") || !note.append({folder.GetPathString().StdString()})) {
    AppLog::writef("project", "the Save As into %s goes on without a note for the next start: %s",
                   folder.GetPathString().CStr(), note.failure().c_str());
    note.remove();
  }
}

// Whether a folder holds nothing but what a Save As makes: the state file
// named after it, the audio folders and hidden files.
bool holdsOnlyASavedLayout(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool only = true;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string item = entry->d_name;
    if (item.empty() || item[0] == '.') continue;
    if (item != name + kStateFileExtension && item != TavroProject::getImportedAudioFolderName().StdString() &&
        item != TavroProject::getExportedAudioFolderName().StdString())
      only = false;
  }
  ::closedir(dir);
  return only;
}

// "7.0" as (7, 0); false for a text that is no version.
bool parseVersion(const String& text, unsigned& major, unsigned& minor) {
  const std::string v = text.StdString();
  const size_t dot = v.find('.');
  auto digits = [](const std::string& part, unsigned& out) {
    if (part.empty() || part.size() > 6 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    out = static_cast<unsigned>(std::stoul(part));
    return true;
  };
  if (dot == std::string::npos) return digits(v, major) && ((minor = 0), true);
  return digits(v.substr(0, dot), major) && digits(v.substr(dot + 1), minor);
}

// Whether a file's version text names a later version than this program's.
bool isNewerVersion(const String& version, const String& current) {
  unsigned major = 0, minor = 0, ownMajor = 0, ownMinor = 0;
  if (!parseVersion(version, major, minor) || !parseVersion(current, ownMajor, ownMinor)) return false;
  return major > ownMajor || (major == ownMajor && minor > ownMinor);
}

// Whether a track's view settings parse and every entry converts to its type.
bool uiStateReads(const String& state) {
  const Json::Value value = parseUIState(state);
  if (value.isNull()) return false;
  Util::DictionaryReaderJSON reader(value);
  Tavro::UIState probe;
  return probe.readWhole(reader);
}

// The parts of a track's record that do not read back whole, for the user;
// empty when every part does.
String damagedParts(const OpenClipRecord& record, bool current, const std::vector<String>& beyondAudio) {
  std::vector<String> parts = record.damagedParts;
  parts.insert(parts.end(), beyondAudio.begin(), beyondAudio.end());
  if (current && !TavroDSP::stateReadsBack(record.dspState)) parts.push_back(String("its module settings"));
  if (current && !record.uiState.IsEmpty() && !uiStateReads(record.uiState))
    parts.push_back(String("its view settings"));
  String text;
  for (size_t i = 0; i < parts.size(); ++i)
    text = i == 0 ? parts[i] : text + (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

// The positions of a track's record that lie beyond its audio of frames,
// set to their defaults in info; the parts they belong to, for the user.
std::vector<String> partsBeyondAudio(Controller::TavroClipController::TavroClipInfo& info, uint64_t frames) {
  std::vector<String> parts;
  using Range = Controller::TavroClipController::SampleRange;
  // Trim and view bounds name samples: the last is frames - 1.
  if (info.croppedSamples.isSet() && info.croppedSamples.end >= frames) {
    info.croppedSamples = Range();
    parts.push_back(String("its trim range"));
  }
  if (info.timeRange.isSet() && info.timeRange.end >= frames) {
    info.timeRange = Range();
    parts.push_back(String("its view range"));
  }
  // The play head and a selection may stand at the end.
  if (info.playHeadPos.valid() && info.playHeadPos.get() > frames) {
    info.playHeadPos = checked_value<uint64_t>();
    parts.push_back(String("its play-head position"));
  }
  if (info.selection.isSet() && info.selection.end > frames) {
    info.selection = Range();
    parts.push_back(String("its selection"));
  }
  return parts;
}

// What a save writes: the project's own answers, with the records of the
// tracks whose files are missing put back in their places.
class SavedProjectSource : public TavroStateFileDataSource {
 public:
  SavedProjectSource(TavroStateFileDataSource& project, std::vector<OpenClipRecord> clips,
                     checked_value<unsigned> selected)
      : project_(project), clips_(std::move(clips)), selected_(selected) {}
  checked_value<float> getSamplingRate() override { return project_.getSamplingRate(); }
  std::vector<OpenClipRecord> getOpenClips() override { return clips_; }
  checked_value<unsigned> getSelectedTrack() override { return selected_; }
  std::vector<uint8_t> getDSPState() override { return project_.getDSPState(); }
  std::vector<uint8_t> getElementOrder() override { return project_.getElementOrder(); }

 private:
  TavroStateFileDataSource& project_;
  std::vector<OpenClipRecord> clips_;
  checked_value<unsigned> selected_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Folders and paths

checked_value<String> TavroProject::createProjectFolder(const Util::FolderPath& location, const String& name) {
  return createFolder(location, name, false);
}

void TavroProject::makeUniqueFolderPath(Util::FolderPath& folder) {
  // The whole last component is the name: "Album v1.2" becomes
  // "Album v1.2-1", not "Album v1-1".
  const Util::FolderPath parent = folder.GetParentFolder();
  const String name = folder.GetDisplayName();
  for (unsigned n = 1; entryExists(folder.GetPathString()); ++n)
    folder = parent.GetSubFolder(name + "-" + String::Number(n));
}

Util::FilePath TavroProject::makeStateFilePath(const Util::FolderPath& location, const String& name) {
  const Util::FilePath path = location.GetSubFolder(name).GetFilePath(name + kStateFileExtension);
  if (entryExists(path.GetPathString())) return Util::FilePath();
  Util::File file(path);
  file.Open(Util::File::OpenFlags::Write | Util::File::OpenFlags::Binary | Util::File::OpenFlags::CreateNew);
  file.Close();
  return path;
}

void TavroProject::makeUniqueFilePath(Util::FilePath& path) {
  const Util::FolderPath folder = path.GetFolder();
  const String name = path.GetFileNameWithoutExtension();
  const String extension = path.GetExtension();
  for (unsigned n = 1; entryExists(path.GetPathString()); ++n) {
    String file = name + "-" + String::Number(n);
    if (!extension.IsEmpty()) file = file + "." + extension;
    path = folder.GetFilePath(file);
  }
}

bool TavroProject::deleteProjectFolder(const Util::FolderPath& folder) {
  if (folder.IsEmpty()) return false;
  std::string top = folder.GetPathString().StdString();
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  struct stat st {};
  if (::lstat(top.c_str(), &st) != 0) return errno == ENOENT;
  // A link in the folder's place goes itself; what it points to stays.
  if (!S_ISDIR(st.st_mode)) return ::unlink(top.c_str()) == 0;
  const int project = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (project < 0) return false;
  const std::string imported = getImportedAudioFolderName().StdString();
  const std::string support = getSupportFilesFolderName().StdString();
  const std::string exported = getExportedAudioFolderName().StdString();
  bool removed = true;
  const int importedFd = ::openat(project, imported.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (importedFd >= 0) {
    removed = removeShallowFolder(importedFd, support) && removed;
    ::close(importedFd);
  }
  removed = removeShallowFolder(project, imported) && removed;
  removed = removeShallowFolder(project, exported) && removed;
  removed = removeEntries(project) && removed;
  ::close(project);
  if (!removed) return false;
  return ::rmdir(top.c_str()) == 0 || errno == ENOENT;
}

unsigned TavroProject::removeStaleStateFileTemporaries(const Util::FolderPath& folder) {
  // The temporaries of SafeFileWrite::WriteThrough for "<name>.tvn", as a
  // save writes the state file first. A save under way holds its temporary
  // locked until it has its name; one that no running program holds was left
  // by a save that never ended.
  const std::string extension = kStateFileExtension;
  return Util::SafeFileWrite::RemoveUnheldFiles(folder.GetPathString().StdString(), [&extension](const std::string& name) {
    const std::string target = Util::SafeFileWrite::TemporaryTarget(name);
    return target.size() > extension.size() &&
           target.compare(target.size() - extension.size(), extension.size(), extension) == 0;
  });
}

unsigned TavroProject::removeUnfinishedSaves() {
  unsigned removed = 0;
  // A Save As still running holds its note.
  NoteFile::sweep(unfinishedSavesFolder(), "save-", [&removed](const std::string&, std::vector<std::string>& lines) {
    std::string folder = lines.empty() ? std::string() : lines.front();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.find_last_of('/');
    const std::string displayName = slash == std::string::npos ? std::string() : folder.substr(slash + 1);
    struct stat st {};
    // Only a folder as a Save As makes it; anything else there stays.
    if (!displayName.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        holdsOnlyASavedLayout(folder, displayName) &&
        deleteProjectFolder(Util::FolderPath(String((folder + "/").c_str())))) {
      ++removed;
      AppLog::writef("start", "removed the project folder %s that an interrupted Save As left", folder.c_str());
    }
    return NoteFile::Verdict::Remove;
  });
  return removed;
}

void TavroProject::copySupportFiles(const Util::FolderPath& from, const Util::FolderPath& to) {
  const Util::FolderPath source = supportFolder(from);
  const Util::FolderPath target = supportFolder(to);
  // Copying a folder onto itself would truncate every file.
  if (source == target || !Util::Dir(source).Exists()) return;
  std::vector<String> names;
  Util::Dir(source).GetFileNames(names, String(), false);
  for (const String& name : names)
    Util::File::Copy(source.GetFilePath(name), target.GetFilePath(name), Util::File::CopyMode::Overwrite);
}

// ---------------------------------------------------------------------------
// New, save, open and close

void TavroProject::newProject(checked_value<float> rate, const Util::FolderPath& location, const String& name,
                              bool temporary) {
  // Nothing of the project that is open goes for a folder that cannot be.
  if (!temporary && isGoneLocation(location)) {
    failSave(describeGoneLocation(location));
    return;
  }
  // The new folder comes first: a location that takes none (a read-only
  // disk, a full one) leaves the open project open and as it was.
  Util::FilePath path;
  try {
    const checked_value<String> displayName = createFolder(location, name, temporary);
    path = makeStateFilePath(location, displayName.get());
  } catch (const Util::Exception::FileIO& e) {
    failSave(folderFailure(location, e));
    return;
  }
  if (path.IsEmpty()) return;
  const bool replacingTemporary = isUntitled(state);
  const Util::FolderPath oldFolder = getProjectFolder();
  // A named project takes the place of the open one, which closes only now.
  if (!temporary) closeProject(false);
  // Settings kept for a set still being rebuilt belong to the project that goes.
  stateAfterRateChange.disconnect();
  carryingSettings = false;
  tracks.clear();
  missingTracks.clear();
  closeAllTracks();
  dsp.loadPersistentParams();
  if (replacingTemporary && !oldFolder.IsEmpty()) deleteProjectFolder(oldFolder);
  releaseProjectFolder();
  stateFilePath = path;
  stateFileStamp = FileStamp();
  dsp.setSnapshotFolder(supportFolder(path.GetFolder()).GetPathString());

  // The rate and the default DSP state come first, so that the saved file
  // holds the new project and not what the last one left behind.
  if (rate.valid()) changeSamplingRate(rate.get(), false);
  dsp.resetToDefaults();
  bool saved = true;
  if (!temporary) {
    saved = writeProject(path);
    // The empty file that held the name goes before the failure is told; the
    // next save writes it whole.
    if (!saved) {
      struct stat st {};
      const std::string placeholder = path.GetPathString().StdString();
      if (::lstat(placeholder.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(placeholder.c_str());
      saveFailed();
    }
  }

  setState(temporary ? State::Untitled : (saved ? State::Saved : State::SavedModified));
  if (!temporary) holdProjectFolder();
  if (!temporary) projectFileChanged(path);
  projectReady();
}

void TavroProject::newUntitledProject() {
  // Where untitled projects live, else the temporary folder: a state folder
  // (or home) that cannot be written leaves the program with a project all
  // the same, and the user is told.
  auto makeIn = [](const Util::FolderPath& location, String& reason) {
    try {
      Util::Dir(location).Create(true, 0700);
    } catch (const Util::Exception::FileIO& e) {
      // Its own cause is the one told: the folder inside would only find
      // its parent missing.
      reason = e.Message();
      return Util::FolderPath();
    }
    return Model::CreateUniquePrivateFolder(location.GetSubFolder(String(kUntitledName)), kUntitledTries, &reason);
  };
  Util::FolderPath location = getUntitledLocation();
  String reason;
  Util::FolderPath made = makeIn(location, reason);
  if (made.IsEmpty()) {
    const Util::FolderPath wanted = location;
    location = Util::Path::GetTempFolder().GetSubFolder(String("Tessaly Untitled Projects"));
    String fallbackReason;
    if (location != wanted) made = makeIn(location, fallbackReason);
    untitledLocationNotice =
        made.IsEmpty()
            ? String("No untitled project could be made in \"%1\" (%2) nor in \"%3\" (%4).")
                  .Arg(wanted.GetPathString())
                  .Arg(reason)
                  .Arg(location.GetPathString())
                  .Arg(fallbackReason)
            : String("Untitled projects cannot be kept in \"%1\" (%2). This one is kept in \"%3\" instead, "
                     "where it is not offered again should the program be ended without closing it.")
                  .Arg(wanted.GetPathString())
                  .Arg(reason)
                  .Arg(location.GetPathString());
    AppLog::writef("project", "%s", untitledLocationNotice.CStr());
  }
  if (made.IsEmpty()) return;
  const String name = made.GetDisplayName();
  Util::Dir(made).Remove();
  newProject(checked_value<float>(), location, name, true);
  holdUntitledFolder();
}

Util::FolderPath TavroProject::getUntitledLocation() {
  auto absolute = [](const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
  };
  std::string state = absolute("XDG_STATE_HOME");
  if (state.empty()) {
    const std::string home = absolute("HOME");
    if (home.empty()) return Util::Path::GetTempFolder();
    state = home + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return Util::FolderPath(String((state + "/Tessaly/Untitled Projects/").c_str()));
}

namespace {

// The held lock of an untitled folder (a real folder, not a link); -1 when
// another program holds it or it cannot be taken.
int takeUntitledLock(const Util::FolderPath& folder) {
  // Without its trailing slash: lstat would follow a link through it.
  std::string entry = folder.GetPathString().StdString();
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  struct stat st {};
  if (::lstat(entry.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  const std::string lock = folder.GetFilePath(String(kInUseName)).GetPathString().StdString();
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void TavroProject::holdUntitledFolder() {
  if (untitledLock >= 0) ::close(untitledLock);
  untitledLock = -1;
  if (!isUntitled(state) || stateFilePath.IsEmpty()) return;
  untitledLock = takeUntitledLock(getProjectFolder());
}

void TavroProject::holdProjectFolder() {
  releaseProjectFolder();
  if (isUntitled(state) || stateFilePath.IsEmpty()) return;
  const std::string lock = getProjectFolder().GetFilePath(String(kInUseName)).GetPathString().StdString();
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A folder where no lock can be made (a read-only disk) is nobody's.
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    projectLock = fd;
    // The support files are written while the project is open, saved or not.
    noteWrittenFolder(supportFolder(getProjectFolder()));
    return;
  }
  ::close(fd);
  heldElsewhere = true;
  AppLog::writef("project", "%s is open in another program: opened here without saving into it",
                 stateFilePath.GetPathString().CStr());
  projectHeldElsewhere(stateFilePath);
}

bool TavroProject::retakeProjectFolder() {
  if (!heldElsewhere) return true;
  const std::string lock = getProjectFolder().GetFilePath(String(kInUseName)).GetPathString().StdString();
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  projectLock = fd;
  heldElsewhere = false;
  noteWrittenFolder(supportFolder(getProjectFolder()));
  AppLog::writef("project", "%s is no longer open in another program: it is held here from now on",
                 stateFilePath.GetPathString().CStr());
  return true;
}

void TavroProject::releaseProjectFolder() {
  if (projectLock >= 0) ::close(projectLock);
  projectLock = -1;
  heldElsewhere = false;
}

bool TavroProject::FileStamp::operator==(const FileStamp& other) const {
  return valid == other.valid && device == other.device && inode == other.inode && size == other.size &&
         seconds == other.seconds && nanoseconds == other.nanoseconds;
}

bool TavroProject::FileStamp::sameBytes(const FileStamp& other) const {
  return valid && other.valid && hasDigest && other.hasDigest && size == other.size && digest == other.digest;
}

TavroProject::FileStamp TavroProject::stampOf(const Util::FilePath& path) {
  FileStamp stamp;
  // A file that cannot be read still has its stamp, without digest.
  const Util::OpenedFile opened(path);
  const Util::OpenedFile::Identity& identity = opened.identity();
  if (!identity.valid) return stamp;
  stamp.valid = true;
  stamp.device = identity.device;
  stamp.inode = identity.inode;
  stamp.size = identity.size;
  stamp.seconds = identity.seconds;
  stamp.nanoseconds = identity.nanoseconds;
  const int fd = opened.descriptor();
  // FNV-1a over the bytes read through this descriptor, so that the digest
  // and the stamp are of one file.
  if (fd >= 0 && identity.regular) {
    uint64_t digest = Util::kFnv1a64OffsetBasis;
    uint64_t total = 0;
    char buffer[65536];
    bool read = true;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) read = false;
      if (n <= 0) break;
      digest = Util::Fnv1a64(buffer, static_cast<size_t>(n), digest);
      total += static_cast<uint64_t>(n);
    }
    stamp.hasDigest = read && total == stamp.size;
    stamp.digest = digest;
  }
  return stamp;
}

bool TavroProject::discardInterruptedUntitledProject(const Util::FolderPath& folder) {
  // Another program may have taken the folder over since it was found.
  const int lock = takeUntitledLock(folder);
  if (lock < 0) return false;
  const bool removed = deleteProjectFolder(folder);
  ::close(lock);
  return removed;
}

std::vector<Util::FolderPath> TavroProject::findInterruptedUntitledProjects() {
  std::vector<Util::FolderPath> found;
  const Util::FolderPath location = getUntitledLocation();
  std::vector<String> names;
  Util::Dir(location).GetFolderNames(names, String(kUntitledName) + "*", false);
  for (const String& name : names) {
    const Util::FolderPath folder = location.GetSubFolder(name);
    // A running program holds its own folder's lock.
    const int fd = takeUntitledLock(folder);
    if (fd < 0) continue;
    ::close(fd);
    found.push_back(folder);
  }
  return found;
}

std::vector<Util::FilePath> TavroProject::getImportedAudioFiles(const Util::FolderPath& folder) {
  std::vector<String> names;
  Util::Dir(importedFolder(folder)).GetFileNames(names, String(), false);
  std::vector<Util::FilePath> files;
  for (const String& name : names)
    if (!name.StartsWith(".")) files.push_back(importedFolder(folder).GetFilePath(name));
  return files;
}

bool TavroProject::recoverUntitledProject(const Util::FolderPath& folder) {
  // Taken before anything changes: a folder another program took over since
  // it was found stays with that program.
  const int lock = takeUntitledLock(folder);
  if (lock < 0) return false;
  // Copies a killed program had under way are no tracks.
  Util::File::RemoveAbandonedPartialCopies(importedFolder(folder));
  removeAbandonedSnapshotTemporaries(supportFolder(folder));
  const std::vector<Util::FilePath> files = getImportedAudioFiles(folder);
  if (files.empty()) {
    ::close(lock);
    return false;
  }
  // The current project gives way; an untitled one goes with its folder.
  tracks.clear();
  missingTracks.clear();
  closeAllTracks();
  const Util::FolderPath current = getProjectFolder();
  if (isUntitled(state) && !current.IsEmpty() && current != folder) deleteProjectFolder(current);
  const String name = folder.GetDisplayName();
  releaseProjectFolder();
  stateFilePath = folder.GetFilePath(name + kStateFileExtension);
  stateFileStamp = FileStamp();
  dsp.setSnapshotFolder(supportFolder(folder).GetPathString());
  addedSinceSave.clear();
  removedSinceSave.clear();
  setState(State::UntitledModified);
  if (untitledLock >= 0) ::close(untitledLock);
  untitledLock = lock;
  AppLog::writef("project", "interrupted untitled project %s opened again", folder.GetPathString().CStr());
  // The state file kept at the end brings the settings back; without one
  // (a killed program's) the audio opens as new tracks. So does audio that
  // file does not name: imported after it was kept, by a program that then
  // ended without one (killed). A resampled track's original sits beside
  // its clip, so both names count.
  if (!Util::File(stateFilePath).Exists() || !loadStateFile(stateFilePath)) {
    openAudio(files, {}, false);
  } else {
    std::set<std::string> named;
    for (const OpenClipRecord& record : stateFile->getOpenClips()) {
      named.insert(fileNameOnly(record.clipPath).StdString());
      named.insert(fileNameOnly(record.originalFilename).StdString());
    }
    std::vector<Util::FilePath> unnamed;
    for (const Util::FilePath& file : files)
      if (named.count(file.GetFileName().StdString()) == 0) unnamed.push_back(file);
    if (!unnamed.empty()) {
      AppLog::writef("project", "%u audio files the kept settings do not name opened as new tracks",
                     static_cast<unsigned>(unnamed.size()));
      openAudio(unnamed, {}, false);
    }
  }
  projectReady();
  return true;
}

namespace {

// The notes of the edits kept at a termination signal.
std::string keptEditsFolder() { return notesFolder("Interrupted Projects"); }

// The folders a record of edits that could not be kept may go to, in
// turn: the kept edits' own, the log folder (a state folder that takes no
// new entry may still hold it) and one in the temporary folder.
std::vector<std::string> lostEditsFolders() {
  std::vector<std::string> folders{keptEditsFolder()};
  std::string logs = AppLog::folder();
  while (logs.size() > 1 && logs.back() == '/') logs.pop_back();
  folders.push_back(logs);
  std::string temp = Util::Path::GetTempFolder().GetSubFolder(String("Tessaly Interrupted Projects")).GetPathString().StdString();
  while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
  folders.push_back(temp);
  return folders;
}

const char* const kLostEditsPrefix = "lost-";

// The notes of the folders runs write temporaries in.
std::string writtenFoldersNotes() { return notesFolder("Written Folders"); }

bool isFolderThere(const Util::FolderPath& folder) {
  struct stat st {};
  return !folder.IsEmpty() && ::stat(folder.GetPathString().CStr(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool TavroProject::FileStamp::sameState(const FileStamp& other) const {
  if (!valid || !other.valid) return false;
  if (hasDigest && other.hasDigest) return sameBytes(other);
  // No file's place is device 0 and inode 0: such a stamp does not know it.
  const bool placed = (device != 0 || inode != 0) && (other.device != 0 || other.inode != 0);
  return size == other.size && seconds == other.seconds && nanoseconds == other.nanoseconds &&
         (!placed || (device == other.device && inode == other.inode));
}

std::string TavroProject::FileStamp::text() const {
  if (!valid) return std::string();
  std::string line = std::to_string(size) + " " + std::to_string(seconds) + "." + std::to_string(nanoseconds);
  if (device != 0 || inode != 0) line += " " + std::to_string(device) + ":" + std::to_string(inode);
  if (hasDigest) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    line += std::string(" fnv1a:") + hex;
  }
  return line;
}

TavroProject::FileStamp TavroProject::FileStamp::fromText(const std::string& text) {
  FileStamp stamp;
  unsigned long long size = 0, device = 0, inode = 0, digest = 0;
  long long seconds = 0, nanoseconds = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%llu %lld.%lld%n", &size, &seconds, &nanoseconds, &used) != 3 ||
      nanoseconds < 0 || nanoseconds >= 1000000000LL || text.c_str()[0] == '-')
    return FileStamp();
  const char* rest = text.c_str() + used;
  int more = 0;
  if (std::sscanf(rest, " %llu:%llu%n", &device, &inode, &more) == 2) rest += more;
  more = 0;
  if (std::sscanf(rest, " fnv1a:%16llx%n", &digest, &more) == 1) {
    rest += more;
    stamp.hasDigest = true;
    stamp.digest = digest;
  }
  // Anything more is no stamp this program wrote.
  while (*rest == ' ') ++rest;
  if (*rest != '\0') return FileStamp();
  stamp.valid = true;
  stamp.size = size;
  stamp.seconds = seconds;
  stamp.nanoseconds = nanoseconds;
  stamp.device = device;
  stamp.inode = inode;
  return stamp;
}

Util::FilePath TavroProject::keepEditsForRecovery() {
  // Edits the project was opened with give way to these only once these are
  // kept; until then they stay to be offered, and no close removes them.
  const KeptEdits earlier = std::exchange(openedEdits, KeptEdits());
  if (state != State::SavedModified || stateFilePath.IsEmpty()) return Util::FilePath();
  const String copyName = stateFilePath.GetFileNameWithoutExtension() + " (unsaved edits)" + kStateFileExtension;
  const std::string notes = keptEditsFolder();
  // Each place tried and why it failed, for the next start to tell should
  // none take them.
  std::vector<std::string> tries;
  auto failed = [&tries](const std::string& place, const std::string& reason) {
    tries.push_back(place);
    tries.push_back(reason);
  };
  // Beside the project, unless another program holds its folder; where that
  // cannot be written (a read-only or full disk), in the program's own
  // state folder, which the note names as well.
  Util::FilePath copy;
  if (!heldElsewhere) {
    copy = getProjectFolder().GetFilePath(copyName);
    makeUniqueFilePath(copy);
    noteWrittenFolder(copy.GetFolder());
    if (!writeStateFile(copy)) {
      const char* reason = std::strerror(errno != 0 ? errno : EIO);
      AppLog::writef("project", "the unsaved edits could not be written to %s: %s", copy.GetPathString().CStr(), reason);
      failed(copy.GetPathString().StdString(), reason);
      copy = Util::FilePath();
    }
  }
  if (copy.IsEmpty() && !notes.empty()) {
    const Util::FolderPath own(String((notes + "/").c_str()));
    try {
      Util::Dir(own).Create(true, 0700);
      copy = own.GetFilePath(copyName);
      makeUniqueFilePath(copy);
      if (!writeStateFile(copy)) {
        const char* reason = std::strerror(errno != 0 ? errno : EIO);
        AppLog::writef("project", "the unsaved edits could not be written to %s either: %s",
                       copy.GetPathString().CStr(), reason);
        failed(copy.GetPathString().StdString(), reason);
        copy = Util::FilePath();
      }
    } catch (const Util::Exception::FileIO& e) {
      AppLog::writef("project", "the unsaved edits could not be kept in %s: %s", own.GetPathString().CStr(),
                     e.Message().CStr());
      failed(own.GetPathString().StdString(), e.Message().StdString());
      copy = Util::FilePath();
    }
  }
  if (copy.IsEmpty()) {
    noteLostEdits(tries);
    return Util::FilePath();
  }
  // The project's file as this run last read or wrote it: a save since (by
  // another program too, while this one had it open) makes the edits the
  // older state. That is judged as a save judges a change of the file.
  const FileStamp stamp = stateFileStamp.valid ? stateFileStamp : stampOf(stateFilePath);
  NoteFile note;
  const bool noted =
      note.make(notes, "edits-") &&
      note.append({stateFilePath.GetPathString().StdString(), copy.GetPathString().StdString(), stamp.text()});
  if (!noted) {
    // Not offered, but still where the log says, for the user to open.
    AppLog::writef("project", "the unsaved edits are kept in %s, but no note for the next start could be made: %s",
                   copy.GetPathString().CStr(), note.failure().c_str());
    note.remove();
  } else if (!earlier.note.IsEmpty()) {
    discardKeptEdits(earlier);
  }
  // The files of tracks added since the save belong to the kept edits.
  keptForRecovery = true;
  return copy;
}

void TavroProject::noteLostEdits(const std::vector<std::string>& tries) {
  std::vector<std::string> lines{stateFilePath.GetPathString().StdString()};
  lines.insert(lines.end(), tries.begin(), tries.end());
  NoteFile note;
  for (const std::string& folder : lostEditsFolders()) {
    if (note.make(folder, kLostEditsPrefix) && note.append(lines)) {
      AppLog::writef("project", "the unsaved edits of %s could not be kept; the next start tells so from %s",
                     stateFilePath.GetPathString().CStr(), note.path().c_str());
      return;
    }
    AppLog::writef("project", "no record of the edits that could not be kept goes to %s: %s", folder.c_str(),
                   note.failure().c_str());
    note.remove();
  }
}

std::vector<TavroProject::LostEdits> TavroProject::takeLostEdits() {
  std::vector<LostEdits> found;
  for (const std::string& folder : lostEditsFolders())
    NoteFile::sweep(folder, kLostEditsPrefix, [&found](const std::string& path, std::vector<std::string>& lines) {
      if (lines.empty() || lines.front().empty()) return NoteFile::Verdict::Remove;
      LostEdits lost;
      lost.project = String(lines.front().c_str());
      for (size_t i = 1; i + 1 < lines.size(); i += 2)
        lost.tries.push_back(String("\"%1\" (%2)").Arg(String(lines[i].c_str())).Arg(String(lines[i + 1].c_str())));
      AppLog::writef("start", "the unsaved edits of %s could not be kept when the program last ended (%s)",
                     lost.project.CStr(), path.c_str());
      found.push_back(std::move(lost));
      return NoteFile::Verdict::Remove;
    });
  return found;
}

String TavroProject::describeLostEdits(const LostEdits& lost) {
  String text = String("The unsaved changes to the project \"%1\" could not be kept when the program last ended, "
                       "so they are lost.")
                    .Arg(lost.project);
  if (!lost.tries.empty()) {
    String places;
    for (size_t i = 0; i < lost.tries.size(); ++i)
      places = i == 0 ? lost.tries[i] : places + String(i + 1 == lost.tries.size() ? " nor in " : ", in ") + lost.tries[i];
    text = text + String(" They could not be written in %1.").Arg(places);
  }
  return text + String(" The project is as it was last saved.");
}

void TavroProject::noteWrittenFolder(const Util::FolderPath& folder) {
  if (!writtenFolders) writtenFolders = std::make_unique<WrittenFolders>(writtenFoldersNotes());
  if (!writtenFolders->note(folder))
    AppLog::writef("project", "%s could not be noted for the next start's sweep: %s", folder.GetPathString().CStr(),
                   writtenFolders->failure().c_str());
}

unsigned TavroProject::removeWrittenFolderTemporaries() {
  return WrittenFolders::sweep(writtenFoldersNotes(), [](const Util::FolderPath& folder) {
    const unsigned states = removeStaleStateFileTemporaries(folder) + removeAbandonedSnapshotTemporaries(folder);
    const unsigned partials = Tasks::ExportAudioTask::removeAbandonedPartials(folder);
    if (states + partials > 0)
      AppLog::writef("start", "removed %u temporaries a killed run left in %s", states + partials,
                     folder.GetPathString().CStr());
    return states + partials;
  });
}

bool TavroProject::hasKeptSettings(const Util::FolderPath& folder) {
  TavroStateFile probe;
  return probe.read(folder.GetFilePath(folder.GetDisplayName() + kStateFileExtension));
}

std::vector<KeptEdits> TavroProject::findKeptEdits() {
  std::vector<KeptEdits> found;
  // A program ending now holds the note it is writing.
  NoteFile::sweep(keptEditsFolder(), "edits-", [&found](const std::string& note, std::vector<std::string>& lines) {
    if (lines.size() < 2 || lines[0].empty()) return NoteFile::Verdict::Remove;
    KeptEdits kept{Util::FilePath(String(lines[0].c_str())), Util::FilePath(String(lines[1].c_str())),
                   String(note.c_str())};
    // A copy or a project whose folder is not there (a disk not plugged in)
    // is offered at a later start; only a copy gone from a folder that is
    // there (opened and saved by hand) is nothing to offer.
    if (!isFolderThere(kept.copy.GetFolder()) || !isFolderThere(kept.project.GetFolder())) {
      AppLog::writef("start", "the unsaved edits of %s kept in %s are not offered now: %s is not there",
                     kept.project.GetPathString().CStr(), kept.copy.GetPathString().CStr(),
                     (isFolderThere(kept.copy.GetFolder()) ? kept.project.GetFolder() : kept.copy.GetFolder())
                         .GetPathString()
                         .CStr());
      return NoteFile::Verdict::Keep;
    }
    if (!entryExists(kept.copy.GetPathString())) return NoteFile::Verdict::Remove;
    // Saved again since (by a program that did not offer them): the edits
    // are older than the project's file, judged as a save judges it. A note
    // without the project's stamp (of an earlier version, or made while the
    // project's file was not there) compares the two files' times.
    const FileStamp stamp = lines.size() > 2 ? FileStamp::fromText(lines[2]) : FileStamp();
    if (stamp.valid) {
      const FileStamp now = stampOf(kept.project);
      kept.savedSince = !(now.valid && now.sameState(stamp));
    } else {
      struct stat project {}, copy {};
      kept.savedSince = ::stat(kept.project.GetPathString().CStr(), &project) == 0 &&
                        ::stat(kept.copy.GetPathString().CStr(), &copy) == 0 &&
                        (project.st_mtim.tv_sec > copy.st_mtim.tv_sec ||
                         (project.st_mtim.tv_sec == copy.st_mtim.tv_sec &&
                          project.st_mtim.tv_nsec > copy.st_mtim.tv_nsec));
    }
    found.push_back(std::move(kept));
    return NoteFile::Verdict::Keep;
  });
  return found;
}

bool TavroProject::recoverKeptEdits(const KeptEdits& kept) {
  TavroStateFile probe;
  if (!probe.read(kept.copy)) return false;
  // The edits come back with the steps that led to them.
  stateFile->setReadsOwnHistories(true);
  openProjectFrom(kept.project, kept.copy);
  stateFile->setReadsOwnHistories(false);
  if (stateFilePath != kept.project) return false;
  setState(State::SavedModified);
  AppLog::writef("project", "%s opened with the unsaved edits kept in %s", kept.project.GetPathString().CStr(),
                 kept.copy.GetPathString().CStr());
  openedEdits = kept;
  return true;
}

void TavroProject::discardKeptEdits(const KeptEdits& kept, bool keepCopy) {
  if (keepCopy) {
    ::unlink(kept.note.CStr());
    return;
  }
  // Not while a running program has the project open: what no state file
  // names may be its unsaved imports.
  const int lock = takeUntitledLock(kept.project.GetFolder());
  discardEdits(kept, lock >= 0);
  if (lock >= 0) ::close(lock);
}

void TavroProject::discardEdits(const KeptEdits& kept, bool removeAudio) {
  // The audio of tracks added in the edits, which no other state file of
  // the project names, goes with them.
  std::vector<Util::FilePath> audio;
  TavroStateFile copy;
  if (removeAudio && copy.read(kept.copy)) {
    const Util::FolderPath imported = importedFolder(kept.project.GetFolder());
    for (const OpenClipRecord& record : copy.getOpenClips())
      for (const String& file : {record.clipPath, record.originalFilename}) {
        const String name = fileNameOnly(file);
        if (!name.IsEmpty()) audio.push_back(imported.GetFilePath(name));
      }
  }
  ::unlink(kept.copy.GetPathString().CStr());
  ::unlink(kept.note.CStr());
  if (!audio.empty()) removeFilesNoStateFileNames(kept.project.GetFolder(), audio);
}

void TavroProject::dropOpenedEdits() {
  const KeptEdits kept = std::exchange(openedEdits, KeptEdits());
  if (!kept.note.IsEmpty()) discardEdits(kept, !heldElsewhere);
}

void TavroProject::setSamplingRate(float rate) { changeSamplingRate(rate, true); }

void TavroProject::changeSamplingRate(float rate, bool keepSettings) {
  checked_value<float> value(rate);
  Controller::TavroClipController* current = engine.getCurrentTrack();
  if (!current) {
    // No track carries the settings across the rebuild of the set.
    const std::shared_ptr<DSP::AutoDSPSet> set = dsp.getDSPSet();
    const bool rebuilds = set && set->GetSampleRate() != rate;
    const std::vector<uint8_t> dspState = keepSettings ? getDSPState() : std::vector<uint8_t>();
    const std::vector<uint8_t> elementOrder = keepSettings ? getElementOrder() : std::vector<uint8_t>();
    keepSettingsAcrossRate = keepSettings;
    engine.setSampleRate(value);
    keepSettingsAcrossRate = true;
    engine.adoptNextFileRate = false;
    if (keepSettings && rebuilds) giveStateToRebuiltSet(dspState, elementOrder);
    return;
  }
  current->setDSPState(dsp.getDSPState());
  current->setElementOrder(dsp.getElementOrder());
  engine.applyProjectSampleRate(value);
  engine.setSampleRate(value);
}

void TavroProject::giveStateToRebuiltSet(const std::vector<uint8_t>& dspState,
                                         const std::vector<uint8_t>& elementOrder) {
  // From its installation to the change's end the rebuilt set holds the
  // defaults: a state read from it then is not the user's, and the state
  // waiting for it stays.
  if (rebuiltSetAwaitsState()) return;
  rebuiltSetStands = false;
  rebuiltSetInstalled.disconnect();
  afterRateChange([this, dspState, elementOrder] {
    rebuiltSetInstalled.disconnect();
    dsp.setDSPState(dspState, elementOrder);
  });
  if (!stateAfterRateChange.connected()) return;
  waitingState = dspState;
  waitingOrder = elementOrder;
  if (const std::shared_ptr<DSP::AutoDSPSet> set = dsp.getDSPSet())
    rebuiltSetInstalled = set->SerialChainControllerCreated().connect(this, [this] { rebuiltSetStands = true; });
}

bool TavroProject::rebuiltSetAwaitsState() const { return rebuiltSetStands && stateAfterRateChange.connected(); }

void TavroProject::afterRateChange(std::function<void()> apply) {
  stateAfterRateChange.disconnect();
  if (!engine.isRateChangeInFlight()) {
    apply();
    return;
  }
  stateAfterRateChange = engine.sampleRateChanged.connect(this, [this, apply](float) {
    const std::function<void()> kept = apply;
    stateAfterRateChange.disconnect();
    kept();
  });
}

void TavroProject::keepSaveFailure(const String& reason) {
  saveFailure = reason;
  AppLog::writef("project", "save failed: %s", reason.CStr());
}

void TavroProject::failSave(const String& reason) {
  keepSaveFailure(reason);
  saveFailed();
}

bool TavroProject::save(const Util::FilePath& path) {
  if (!writeProject(path)) {
    saveFailed();
    return false;
  }
  return true;
}

String TavroProject::describeGone(const String& whose, const Util::FolderPath& folder, bool chosen) {
  return String("%1 \"%2\" is %3: its disk may have been removed, or the folder moved or deleted")
      .Arg(whose)
      .Arg(folder.GetPathString())
      .Arg(String(chosen ? "not there" : "gone"));
}

String TavroProject::describeGoneFolder(const Util::FolderPath& folder) {
  return describeGone(String("The project's folder"), folder) +
         ". Nothing is written there until it is back, and no folder is made in its place. Your changes are kept "
         "here: reconnect the disk or put the folder back and save again, or use Save Project As to save the "
         "project in another place.";
}

bool TavroProject::isGoneLocation(const Util::FolderPath& location) {
  if (location.IsEmpty()) return false;
  // Only what is not there: a file in a folder's place is the save's or the
  // export's own failure to tell.
  struct stat st {};
  if (::stat(location.GetPathString().CStr(), &st) == 0 || errno != ENOENT) return false;
  const Util::FolderPath documents = Util::GetDocumentsFolder();
  return !(location == documents && Util::Dir(documents.GetParentFolder()).Exists());
}

String TavroProject::describeGoneLocation(const Util::FolderPath& location) {
  return describeGone(String("The folder"), location, true) +
         ". Nothing is written there, and no folder is made in its place. Reconnect the disk, or choose a folder "
         "that is there with Set path...";
}

bool TavroProject::writeProject(const Util::FilePath& path) {
  if (path.IsEmpty()) {
    keepSaveFailure(String("The project has no state file to write."));
    return false;
  }
  // A folder that went (an unplugged disk) is never made again by a save.
  if (!Util::Dir(path.GetFolder()).Exists()) {
    keepSaveFailure(describeGoneFolder(path.GetFolder()));
    return false;
  }
  // The other program may have closed the project since it was opened here.
  if (heldElsewhere && path.GetFolder() == getProjectFolder() && !retakeProjectFolder()) {
    keepSaveFailure(String("The project \"%1\" is open in another instance of the program, so nothing is saved "
                           "into its folder here. Save Project As keeps this project's state as a new project.")
                        .Arg(getProjectFolder().GetPathString()));
    return false;
  }
  if (path == stateFilePath && stateFileStamp.valid) {
    // The bytes tell another program's change, whatever the stamp says (a
    // disk mounted again, a copy put back, a time kept by the writer); the
    // stamp alone only where they could not be read.
    const FileStamp now = stampOf(path);
    if (now.valid && !now.sameState(stateFileStamp)) {
      keepSaveFailure(String("The file \"%1\" was changed by another program since it was opened here, so it is "
                             "not written over. Save Project As keeps this project's state as a new project.")
                          .Arg(path.GetPathString()));
      return false;
    }
  }
  const Util::FolderPath oldSupport = stateFilePath.IsEmpty() ? Util::FolderPath() : supportFolder(getProjectFolder());
  dsp.setSnapshotFolder(supportFolder(path.GetFolder()).GetPathString());
  const SnapshotRecord snapshot = dsp.getStoredSnapshot();
  noteWrittenFolder(path.GetFolder());
  // A state file that is a link is written beside the file it names.
  const std::string target = Util::SafeFileWrite::FollowLinks(path.GetPathString().StdString());
  const size_t slash = target.rfind('/');
  if (slash != std::string::npos && target != path.GetPathString().StdString())
    noteWrittenFolder(Util::FolderPath(String(target.substr(0, slash + 1).c_str())));
  // The state file's own failure, told by the file that was refused.
  const auto stateFileFailed = [&](int error) {
    // Nothing of the save stays: the holder keeps the project's own folder.
    if (!oldSupport.IsEmpty()) dsp.setSnapshotFolder(oldSupport.GetPathString());
    // Through a link the refusal is the named file's disk's: that file is told.
    if (!target.empty() && target != path.GetPathString().StdString())
      keepSaveFailure(String("The file \"%1\" that \"%2\" links to could not be written: %3.")
                          .Arg(String(resolvedFolderOf(target).c_str()))
                          .Arg(path.GetPathString())
                          .Arg(String(std::strerror(error != 0 ? error : EIO))));
    else
      keepSaveFailure(fileFailure("written", path, error));
    return false;
  };
  // The snapshot files the state file names come first: no state file is
  // written that names snapshots the disk did not take.
  TavroDSP::SnapshotWriteFailure snapshots;
  if (!dsp.saveSnapshots(&snapshots)) {
    // A disk that refuses the state file as well is told by that file.
    const std::string written = target.empty() ? path.GetPathString().StdString() : target;
    const size_t end = written.rfind('/');
    if (end != std::string::npos)
      if (const int refused =
              Util::File::CanCreateIn(Util::FolderPath(String(written.substr(0, end + 1).c_str())), 1))
        return stateFileFailed(refused);
    if (!oldSupport.IsEmpty()) dsp.setSnapshotFolder(oldSupport.GetPathString());
    keepSaveFailure(String("A support file of the project could not be written: %1. The file \"%2\" keeps the "
                           "spectrum's snapshots that the project names, so the project file is not written.")
                        .Arg(String(std::strerror(snapshots.error != 0 ? snapshots.error : EIO)))
                        .Arg(snapshots.path));
    return false;
  }
  if (!writeStateFile(path)) return stateFileFailed(errno);
  saveFailure = String();
  dropOpenedEdits();
  if (path == stateFilePath) stateFileStamp = stampOf(path);
  spectrumSnapshot = snapshot;
  addedSinceSave.clear();
  deleteRemovedTrackFiles();
  removeUnusedSnapshotFiles();
  dsp.savePersistentParams();
  setState(State::Saved);
  return true;
}

bool TavroProject::writeStateFile(const Util::FilePath& path) {
  if (Controller::TavroClipController* current = engine.getCurrentTrack()) {
    current->setDSPState(dsp.getDSPState());
    current->setElementOrder(dsp.getElementOrder());
    storeUIState();
    trackStateCaptureRequested();
  } else {
    captureShownMissingTrack();
  }
  checked_value<unsigned> selected = getSelectedTrack();
  std::vector<OpenClipRecord> clips = getSavedClips(selected);
  SavedProjectSource source(*this, std::move(clips), selected);
  return stateFile->write(source, path);
}

bool TavroProject::saveProject() {
  engine.stop();
  postSaveAnalytics();
  if (!save(stateFilePath)) return false;
  tellChangedTrackFiles(tracks, TrackFileUse::Save);
  return true;
}

void TavroProject::saveSessionAs(const String& name) {
  engine.stop();
  const Util::FolderPath folder = getProjectFolder();
  if (folder.IsEmpty()) {
    failSave(String("The project has no folder to save into."));
    return;
  }
  Util::FilePath path = folder.GetFilePath(name + kStateFileExtension);
  makeUniqueFilePath(path);
  postSaveAnalytics();
  if (!save(path)) return;
  stateFilePath = path;
  stateFileStamp = stampOf(path);
  setState(State::Saved);
  tellChangedTrackFiles(tracks, TrackFileUse::Save);
}

void TavroProject::saveProjectAs(const Util::FolderPath& location, const String& name) {
  engine.stop();
  if (isGoneLocation(location)) {
    failSave(describeGoneLocation(location));
    return;
  }
  const State oldState = state;
  const Util::FolderPath oldFolder = getProjectFolder();
  checked_value<String> displayName;
  Util::FilePath path;
  try {
    displayName = createProjectFolder(location, name);
    path = makeStateFilePath(location, displayName.get());
  } catch (const Util::Exception::FileIO& e) {
    // A location that cannot take the folder fails like any other save.
    failSave(folderFailure(location, e));
    return;
  }
  const Util::FolderPath newFolder = location.GetSubFolder(displayName.get());
  const bool wasTemporary = isUntitled(oldState);
  // The saved project opens again from the copies: a file that no longer
  // reads, or holds audio of another length or format, is told by that open;
  // one written over with audio of the same shape only here.
  std::vector<ChangedTrackFile> rewritten = describeChangedTrackFiles(tracks);
  rewritten.erase(std::remove_if(rewritten.begin(), rewritten.end(),
                                 [](const ChangedTrackFile& file) {
                                   return !file.unreadable.IsEmpty() || !file.differences.empty();
                                 }),
                  rewritten.end());
  // Until the state file is written the new folder is unfinished: a killed
  // run's is removed at the next start.
  NoteFile unfinished;
  beginUnfinishedSave(newFolder, unfinished);

  // The audio comes first: until every file has arrived nothing of the
  // working project is saved, closed or deleted, and the new folder goes.
  const std::vector<AudioEngine::AudioEngine::CopyFailure> failures =
      engine.CopyCurrentAudioFiles(importedFolder(newFolder), false);
  if (!failures.empty()) {
    deleteProjectFolder(newFolder);
    unfinished.remove();
    // A file that is there and did not arrive is told with where it was to
    // go: the disk that refused is the target's.
    const AudioEngine::AudioEngine::CopyFailure& failure = failures.front();
    const bool sourceThere = Util::File(failure.file).Exists();
    failSave(sourceThere && !failure.target.IsEmpty()
                 ? String("The file \"%1\" could not be copied to \"%2\": %3.")
                       .Arg(failure.file.GetPathString())
                       .Arg(failure.target.GetPathString())
                       .Arg(String(std::strerror(failure.error != 0 ? failure.error : EIO)))
                 : fileFailure("copied", failure.file, failure.error));
    return;
  }
  // So do the support files (snapshots): a disk that fills on one of them,
  // or a path the system refuses, leaves the working project as it was.
  try {
    copySupportFiles(oldFolder, newFolder);
  } catch (const Util::Exception::FileIO& e) {
    deleteProjectFolder(newFolder);
    unfinished.remove();
    // The cause first: a long path would push it out of the message's sight.
    failSave(String("A support file of the project could not be copied: %1. The file \"%2\" was to go to \"%3\".")
                 .Arg(String(std::strerror(e.GetErrorNumber() != 0 ? e.GetErrorNumber() : EIO)))
                 .Arg(e.GetFile().GetPathString())
                 .Arg(supportFolder(newFolder).GetPathString()));
    return;
  } catch (...) {
    // Whoever tells it, no half folder stays.
    deleteProjectFolder(newFolder);
    unfinished.remove();
    throw;
  }
  // The new folder, with the empty state file that held its name, goes
  // before the failure is told: no empty file under the project's name
  // stands while the message is up.
  if (!writeProject(path)) {
    deleteProjectFolder(newFolder);
    unfinished.remove();
    saveFailed();
    return;
  }
  unfinished.remove();
  postSaveAnalytics();
  closeProject(false);
  if (wasTemporary) deleteProjectFolder(oldFolder);
  openProject(path);
  // A file that did not open again leaves the untitled project that the
  // failed open made; it is not a saved one.
  if (stateFilePath == path) setState(State::Saved);
  if (!rewritten.empty()) {
    for (const ChangedTrackFile& file : rewritten)
      AppLog::writef("project", "%s changed on disk since its track was opened (saved as it is now)",
                     file.file.GetPathString().CStr());
    trackFilesChanged(rewritten, TrackFileUse::Save);
  }
}

void TavroProject::openProject(const Util::FilePath& path) { openProjectFrom(path, path); }

void TavroProject::openProjectFrom(const Util::FilePath& path, const Util::FilePath& contents) {
  projectOpening();
  openFailure = String();
  closeAllTracks();
  missingTracks.clear();
  userFiles.clear();
  spectrumSnapshot = checked_value<SnapshotRecord>();
  if (isUntitled(state) && !getProjectFolder().IsEmpty()) deleteProjectFolder(getProjectFolder());
  releaseProjectFolder();
  stateFilePath = path;
  stateFileStamp = stampOf(path);
  dsp.setSnapshotFolder(supportFolder(path.GetFolder()).GetPathString());
  setState(State::Saved);
  addedSinceSave.clear();
  holdProjectFolder();
  // Copies a killed program had under way are no tracks; only the program
  // that holds the folder may know.
  if (!heldElsewhere) {
    Util::File::RemoveAbandonedPartialCopies(importedFolder(path.GetFolder()));
    removeStaleStateFileTemporaries(path.GetFolder());
    removeAbandonedSnapshotTemporaries(supportFolder(path.GetFolder()));
    const Util::FolderPath exported = path.GetFolder().GetSubFolder(getExportedAudioFolderName());
    if (const unsigned swept = Tasks::ExportAudioTask::removeAbandonedPartials(exported))
      AppLog::writef("open", "removed %u partial exports left in %s", swept, exported.GetPathString().CStr());
  }

  if (loadStateFile(contents)) {
    projectFileChanged(path);
    projectReady();
  } else {
    openFailed(path);
    // The project never takes the path of a file it could not read, so a
    // later save cannot write over it.
    stateFilePath = Util::FilePath();
    releaseProjectFolder();
    newUntitledProject();
  }
  projectOpened();
}

bool TavroProject::loadStateFile(const Util::FilePath& path) {
  if (!stateFile->read(path)) return false;
  // A newer version's file is not taken for damage: it stays as it is.
  if (isNewerVersion(stateFile->getProductVersion(), legacyHandler->getCurrentVersion())) {
    openFailure = String("it was written by a newer version of the program (%1, build %2), so it is not opened "
                         "here; the file is left unchanged")
                      .Arg(stateFile->getProductVersion())
                      .Arg(stateFile->getBuildNumber().IsEmpty() ? String("unknown") : stateFile->getBuildNumber());
    AppLog::writef("project", "%s not opened: %s", path.GetPathString().CStr(), openFailure.CStr());
    return false;
  }
  stateAfterRateChange.disconnect();
  carryingSettings = false;
  // What did not read starts from its default, and the user is told which.
  std::vector<String> damage = stateFile->getDamagedParts();
  const checked_value<float>& rate = stateFile->getSamplingRate();
  if (rate.valid() && rate.get() != 0.0f) {
    // A damaged file's rate never reaches the engine, whose buffers and
    // filters are sized by it: the project goes on at the engine's.
    if (rate.get() >= kLowestRate && rate.get() <= kHighestRate)
      changeSamplingRate(rate.get(), false);
    else
      damage.push_back(String("the sampling rate"));
  }
  const String version = stateFile->getProductVersion();
  const bool current = legacyHandler->isCurrentVersion(version);

  const std::vector<OpenClipRecord>& records = stateFile->getOpenClips();
  if (records.empty()) {
    std::vector<uint8_t> dspState = stateFile->getDSPState();
    std::vector<uint8_t> elementOrder = stateFile->getElementOrder();
    if (!current && !legacyHandler->upgrade(dspState, elementOrder, version)) return false;
    // A state that the holder refuses is a failed load, unless there was none.
    const bool applied = dsp.setDSPState(dspState, elementOrder) || dspState.empty();
    // A set still being rebuilt for the file's rate takes it at the end.
    if (applied && !dspState.empty() && engine.isRateChangeInFlight()) giveStateToRebuiltSet(dspState, elementOrder);
    if (applied && !damage.empty()) keepDamagedStateFile(path, damage);
    return applied;
  }

  const Util::FolderPath imported = importedFolder(getProjectFolder());
  std::vector<Util::FilePath> files;
  std::vector<ClipInfo> infos;
  std::vector<MissingTrack> missing;
  std::vector<ChangedTrackAudio> changed;
  std::vector<std::vector<String>> beyondAudio(records.size());
  for (size_t place = 0; place < records.size(); ++place) {
    const OpenClipRecord& record = records[place];
    // A record that names no audio file is a track whose file is missing,
    // never the import folder itself.
    const String name = fileNameOnly(record.clipPath);
    const Util::FilePath file = name.IsEmpty() ? Util::FilePath() : imported.GetFilePath(name);
    if (name.IsEmpty() || !entryExists(file.GetPathString())) {
      // Kept as read, so that a save writes it back, its settings brought
      // to the current version as the other tracks' are.
      MissingTrack kept;
      kept.record = record;
      kept.place = place;
      kept.file = file;
      if (!current && !legacyHandler->upgrade(kept.record.dspState, kept.record.elementOrder, version)) return false;
      missing.push_back(std::move(kept));
      continue;
    }
    // A file that is there but cannot be read (replaced by other bytes,
    // emptied) keeps its track as a missing one does.
    const String unreadable = whyFileCannotPlay(file);
    if (!unreadable.IsEmpty()) {
      MissingTrack kept;
      kept.record = record;
      kept.place = place;
      kept.file = file;
      kept.unreadable = unreadable;
      if (!current && !legacyHandler->upgrade(kept.record.dspState, kept.record.elementOrder, version)) return false;
      missing.push_back(std::move(kept));
      continue;
    }
    // Other audio under the track's name opens with the track's settings,
    // and the user hears how it differs from what the track held.
    const checked_value<TrackAudio> held = trackAudioOf(parseUIState(record.uiState));
    const checked_value<TrackAudio> found = held.valid() ? trackAudioOfFile(file, held.get()) : checked_value<TrackAudio>();
    if (found.valid()) {
      const std::vector<String> differences = trackAudioDifferences(found.get(), held.get());
      if (!differences.empty()) changed.push_back(ChangedTrackAudio{file, differences});
    }
    files.push_back(file);
    ClipInfo info = clipInfoOf(record, imported);
    // Positions past the end of the very audio the track held are damage;
    // other audio under its name is told as such, and its positions are
    // brought to it when it is ready.
    if (found.valid() && trackAudioDifferences(found.get(), held.get()).empty())
      beyondAudio[place] = partsBeyondAudio(info, found.get().frames);
    if (!current && !legacyHandler->upgrade(info.dspState, info.elementOrder, version)) return false;
    infos.push_back(std::move(info));
  }
  for (size_t place = 0; place < records.size(); ++place) {
    const OpenClipRecord& record = records[place];
    const String parts = damagedParts(record, current, beyondAudio[place]);
    if (!parts.IsEmpty())
      damage.push_back(String("track %1 (%2): %3")
                           .Arg(static_cast<unsigned>(place + 1))
                           .Arg(record.originalFilename.IsEmpty() ? record.clipPath : record.originalFilename)
                           .Arg(parts));
  }
  missingTracks = std::move(missing);
  std::vector<Util::FilePath> missingFiles;
  for (const MissingTrack& track : missingTracks) {
    if (track.file.IsEmpty())
      AppLog::writef("project", "track %u kept without its audio: its record names no audio file",
                     static_cast<unsigned>(track.place + 1));
    else if (!track.unreadable.IsEmpty())
      AppLog::writef("project", "track %u kept without its audio: %s cannot be read: %s",
                     static_cast<unsigned>(track.place + 1), track.file.GetPathString().CStr(),
                     track.unreadable.CStr());
    else
      AppLog::writef("project", "track %u kept without its audio: %s is missing",
                     static_cast<unsigned>(track.place + 1), track.file.GetPathString().CStr());
    missingFiles.push_back(track.file);
  }
  for (const ChangedTrackAudio& track : changed) {
    String said;
    for (const String& difference : track.differences) said = said.IsEmpty() ? difference : said + "; " + difference;
    AppLog::writef("project", "%s opens with its track's settings but holds other audio: %s",
                   track.file.GetPathString().CStr(), said.CStr());
  }
  openAudio(files, infos, true);
  // The stored selection counts the missing tracks too.
  unsigned stored = stateFile->getSelectedTrack();
  if (stored >= records.size()) {
    damage.push_back(String("the selected track"));
    stored = 0;
  }
  unsigned selected = stored;
  for (auto it = missingTracks.rbegin(); it != missingTracks.rend(); ++it)
    if (it->place < selected) --selected;
  // With no track to open the chain shows a missing track's settings (the
  // selected one's, else the first's), and what is edited there is saved
  // as that track's.
  if (files.empty() && !missingTracks.empty()) {
    auto shown = std::find_if(missingTracks.begin(), missingTracks.end(),
                              [stored](const MissingTrack& track) { return track.place == stored; });
    if (shown == missingTracks.end()) shown = missingTracks.begin();
    if (!shown->record.dspState.empty() && dsp.setDSPState(shown->record.dspState, shown->record.elementOrder) &&
        engine.isRateChangeInFlight())
      giveStateToRebuiltSet(shown->record.dspState, shown->record.elementOrder);
    shown->shown = true;
    shown->shownState = getDSPState();
    shown->shownOrder = getElementOrder();
    shown->readState = shown->record.dspState;
    shown->readOrder = shown->record.elementOrder;
  }
  selectTrack(selected, true);
  if (!missingFiles.empty()) missingTracksKept(missingFiles);
  if (!changed.empty()) trackAudioChanged(changed);
  if (!damage.empty()) keepDamagedStateFile(path, damage);
  return true;
}

void TavroProject::keepDamagedStateFile(const Util::FilePath& path, const std::vector<String>& damage) {
  // A copy: the project keeps its file, and a save the user makes after
  // being told writes only that.
  const std::string kept = Util::SafeFileWrite::KeepDamaged(path.GetPathString().StdString(), true);
  for (const String& line : damage)
    AppLog::writef("project", "%s: %s did not read back whole and starts from the defaults",
                   path.GetPathString().CStr(), line.CStr());
  AppLog::writef("project", "damaged project file %s kept as %s", path.GetPathString().CStr(),
                 kept.empty() ? "(no copy could be made)" : kept.c_str());
  stateFileDamaged(path, damage, kept.empty() ? Util::FilePath() : Util::FilePath(String(kept.c_str())));
}

TavroProject::ClipInfo TavroProject::clipInfoOf(const OpenClipRecord& record, const Util::FolderPath& imported) {
  ClipInfo info;
  // A record without an original file name leaves it unset, so the file
  // bookkeeping never takes the folder for a track's file.
  const String original = fileNameOnly(record.originalFilename);
  if (!original.IsEmpty()) info.originalFilePath = imported.GetFilePath(original);
  info.selectedModule = static_cast<unsigned>(record.selectedModule.get());
  info.selection.start = record.selectionStart;
  info.selection.end = record.selectionEnd;
  if (record.playHeadPos.valid())
    info.playHeadPos = static_cast<uint64_t>(record.playHeadPos.get());
  else
    info.playHeadPos = checked_value<uint64_t>();
  info.croppedSamples.start = record.cropStart;
  info.croppedSamples.end = record.cropEnd;
  info.segments = record.segments;
  info.amplitudeRange.start = record.amplitudeRangeStart;
  info.amplitudeRange.end = record.amplitudeRangeEnd;
  info.timeRange.start = record.timeRangeStart;
  info.timeRange.end = record.timeRangeEnd;
  info.uiState = parseUIState(record.uiState);
  info.dspState = record.dspState;
  info.elementOrder = record.elementOrder;
  return info;
}

std::vector<Util::FilePath> TavroProject::getMissingTrackFiles() const {
  std::vector<Util::FilePath> files;
  for (const MissingTrack& track : missingTracks) files.push_back(track.file);
  return files;
}

std::vector<String> TavroProject::getMissingTrackProblems() const {
  std::vector<String> problems;
  for (const MissingTrack& track : missingTracks) problems.push_back(track.unreadable);
  return problems;
}

void TavroProject::captureShownMissingTrack() {
  if (engine.getCurrentTrack()) return;
  for (MissingTrack& track : missingTracks) {
    if (!track.shown) continue;
    std::vector<uint8_t> state = getDSPState();
    std::vector<uint8_t> order = getElementOrder();
    const bool asShown = state == track.shownState && order == track.shownOrder;
    track.record.dspState = asShown ? track.readState : std::move(state);
    track.record.elementOrder = asShown ? track.readOrder : std::move(order);
  }
}

String TavroProject::whyFileCannotPlay(const Util::FilePath& file) {
  const std::string path = file.GetPathString().StdString();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return String("it is a folder, not an audio file");
    if (S_ISREG(st.st_mode) && st.st_size == 0) return String("it is empty");
  }
  // What the system says of a file it does not let be read (permissions, a
  // dangling link) tells more than a decoder's refusal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return String("it cannot be opened: ") + std::strerror(errno);
  ::close(fd);
  if (!engine.canOpenFile(file)) {
    const String why = Audio::Decode::DescribeUnreadableFormat(file);
    return why.IsEmpty() ? String("it is not a supported audio file") : why;
  }
  const checked_value<unsigned> channels = engine.getFileChannelCount(file);
  if (!channels.valid()) return String("it is not a supported audio file");
  if (channels.get() > engine.getChannelCount())
    return String("it has %1 channels; files of up to %2 channels can be opened")
        .Arg(channels.get())
        .Arg(engine.getChannelCount());
  if (!isPlayableRate(engine.getFileSampleRate(file))) return String("its sample rate is not one that can be played");
  return String();
}

std::vector<ChangedTrackFile> TavroProject::describeChangedTrackFiles(const std::vector<TrackPtr>& of) {
  std::vector<ChangedTrackFile> out;
  for (const TrackPtr& track : of) {
    if (!track) continue;
    const std::vector<Util::FilePath> files = track->getSourceFilesChangedSinceOpen();
    if (files.empty()) continue;
    // One file holds the whole track; each of a split pair holds a channel.
    const Vodove::Clip* clip = track->getClip();
    const checked_value<float> rate = track->getSampleRate();
    const checked_value<uint64_t> frames = track->getLengthInSamples();
    const bool whole = track->getSourceFiles().kind == 1 && clip && rate.valid() && frames.valid();
    for (const Util::FilePath& file : files) {
      ChangedTrackFile changed;
      changed.file = file;
      changed.unreadable = whyFileCannotPlay(file);
      if (changed.unreadable.IsEmpty() && whole) {
        const TrackAudio held{clip->getNumChannels(), frames.get(), double(rate.get())};
        const checked_value<TrackAudio> found = trackAudioOfFile(file, held);
        if (found.valid()) changed.differences = trackAudioDifferences(found.get(), held);
      }
      out.push_back(std::move(changed));
    }
  }
  return out;
}

bool TavroProject::tellChangedTrackFiles(const std::vector<TrackPtr>& of, TrackFileUse use) {
  const std::vector<ChangedTrackFile> changed = describeChangedTrackFiles(of);
  if (changed.empty()) return false;
  const char* outcome = use == TrackFileUse::Play     ? "nothing played"
                        : use == TrackFileUse::Export ? "nothing exported"
                                                      : "saved with what its track held";
  for (const ChangedTrackFile& file : changed) {
    String said = file.unreadable;
    for (const String& difference : file.differences) said = said.IsEmpty() ? difference : said + "; " + difference;
    AppLog::writef("project", "%s changed on disk since its track was opened (%s)%s%s",
                   file.file.GetPathString().CStr(), outcome, said.IsEmpty() ? "" : ": ", said.CStr());
  }
  trackFilesChanged(changed, use);
  return true;
}

void TavroProject::removeMissingTracks() {
  if (missingTracks.empty()) return;
  missingTracks.clear();
  markModified();
  missingTracksChanged();
}

void TavroProject::removeMissingTrack(size_t index) {
  if (index >= missingTracks.size()) return;
  AppLog::writef("project", "track kept without its audio removed: %s",
                 missingTracks[index].file.GetPathString().CStr());
  missingTracks.erase(missingTracks.begin() + static_cast<std::ptrdiff_t>(index));
  markModified();
  missingTracksChanged();
}

String TavroProject::whyNotLocate(size_t index, const Util::FilePath& file) {
  if (index >= missingTracks.size()) return String("the track is no longer missing");
  if (!Util::File(file).Exists()) return String("it could not be found");
  const String fileName = file.GetFileName();
  if (!Util::FitsXmlText(fileName.CStr(), fileName.Length()))
    return String("its name is not UTF-8 text or holds characters the project file cannot hold; rename the file "
                  "first");
  if (!isImportType(file))
    return String("it is not a supported audio file; audio files of the types ") + importTypesText() +
           " can be used";
  const String unplayable = whyFileCannotPlay(file);
  if (!unplayable.IsEmpty()) return unplayable;
  if (std::max(tracks.size(), engine.getOpenTracks().size()) >= maxTracks)
    return String("the project already has %1 tracks, the most it can open; remove one first").Arg(unsigned(maxTracks));
  return String();
}

std::vector<String> TavroProject::describeLocateDifferences(size_t index, const Util::FilePath& file) {
  if (!whyNotLocate(index, file).IsEmpty()) return {};
  const checked_value<TrackAudio> track = trackAudioOf(parseUIState(missingTracks[index].record.uiState));
  if (!track.valid()) return {};
  const checked_value<TrackAudio> located = trackAudioOfFile(file, track.get());
  if (!located.valid()) return {};
  return trackAudioDifferences(located.get(), track.get());
}

String TavroProject::locateMissingTrack(size_t index, const Util::FilePath& file) {
  const String why = whyNotLocate(index, file);
  if (!why.IsEmpty()) return why;

  // What the chain shows of it goes with it.
  captureShownMissingTrack();
  const MissingTrack kept = missingTracks[index];
  const Util::FolderPath imported = importedFolder(getProjectFolder());
  // The file back under the name the track had plays as it is; any other is
  // copied into the project's audio under a free name.
  Util::FilePath copy = file;
  const bool back = file == kept.file;
  if (!back && heldElsewhere)
    return String("the project is open in another instance of the program, so no file is added to it here");
  // A saved project's folder that went (an unplugged disk) is never made
  // again for the copy: on the disk below it would hide the real one.
  if (!back && !isUntitled(state) && !Util::Dir(getProjectFolder()).Exists())
    return describeGone(String("the project's folder"), getProjectFolder()) +
           "; reconnect its disk or put the folder back first";
  if (!back) {
    try {
      if (!Util::Dir(imported).Exists()) Util::Dir(imported).Create(true);
      copy = Util::MakeUniqueFilePath(imported.GetFilePath(file.GetFileName()), false, 10000, false);
      if (copy.IsEmpty()) return String("no free name for it is left in \"") + imported.GetPathString() + "\"";
      Util::File::Copy(file, copy, Util::File::CopyMode::FailIfExists);
    } catch (const Util::Exception::FileIO& e) {
      return String("it could not be copied into \"") + imported.GetPathString() + "\": " +
             std::strerror(e.GetErrorNumber() != 0 ? e.GetErrorNumber() : EIO);
    }
  }
  ClipInfo info = clipInfoOf(kept.record, imported);
  info.originalFilePath = copy;
  // Its place among the tracks: the records before it that have audio.
  size_t place = kept.place;
  for (const MissingTrack& other : missingTracks)
    if (other.place < kept.place) --place;
  // The record stays, and is saved, until the file is open as the track.
  missingTracks[index].locatedAs = copy;
  missingTracks[index].copied = !back;
  pendingPlaces[copy.GetPathString().StdString()] = place;
  if (!back) userFiles[copy.GetPathString().StdString()] = file;
  AppLog::writef("project", "track kept without its audio pointed at %s", file.GetPathString().CStr());
  openAudio({copy}, {info}, true);
  return String();
}

void TavroProject::locatedFileOpened(const Util::FilePath& file, bool opened) {
  const auto at = std::find_if(missingTracks.begin(), missingTracks.end(),
                               [&file](const MissingTrack& track) { return track.locatedAs == file; });
  if (at == missingTracks.end()) return;
  const bool copied = at->copied;
  if (opened) {
    missingTracks.erase(at);
    if (copied) markModified();
    missingTracksChanged();
    return;
  }
  AppLog::writef("project", "track kept without its audio: %s did not open as it", file.GetPathString().CStr());
  at->locatedAs = Util::FilePath();
  at->copied = false;
  if (!copied) return;
  try {
    Util::File(file).Remove(true);
  } catch (const Util::Exception::FileIO&) {
    // Left in the project's audio, named by no record.
  }
}

std::vector<OpenClipRecord> TavroProject::getSavedClips(checked_value<unsigned>& selected) {
  std::vector<OpenClipRecord> clips = getOpenClips();
  if (missingTracks.empty()) return clips;
  // Where each present track's record ends up, for the selection.
  std::vector<size_t> placeOf(clips.size());
  for (size_t i = 0; i < placeOf.size(); ++i) placeOf[i] = i;
  for (const MissingTrack& track : missingTracks) {
    const size_t at = std::min(track.place, clips.size());
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(at), track.record);
    for (size_t& place : placeOf)
      if (place >= at) ++place;
  }
  for (size_t i = 0; i < clips.size(); ++i) clips[i].trackNumber = static_cast<int>(i);
  if (selected.valid() && selected.get() < placeOf.size())
    selected = checked_value<unsigned>(static_cast<unsigned>(placeOf[selected.get()]));
  return clips;
}

void TavroProject::closeProject(bool makeUntitled) {
  projectClosing();
  dropOpenedEdits();
  removedSinceSave.clear();
  closeAllTracks();
  missingTracks.clear();
  userFiles.clear();
  spectrumSnapshot = checked_value<SnapshotRecord>();
  if (keptForRecovery)
    addedSinceSave.clear();
  else
    deleteAddedTrackFiles();
  releaseProjectFolder();
  if (makeUntitled) {
    const Util::FilePath closed = stateFilePath;
    newUntitledProject();
    // When no untitled folder could be made the closed project's path is
    // forgotten: an untitled project's folder is deleted when it is replaced.
    if (stateFilePath == closed) stateFilePath = Util::FilePath();
    setState(State::Untitled);
  }
  engine.adoptNextFileRate = true;
}

// ---------------------------------------------------------------------------
// Usage events

void TavroProject::postSaveAnalytics() {
  if (!analytics) return;
  const String category("File Save");
  analytics->SendEvent(Analytics::Event(category, String("Number of Tracks"),
                                        Analytics::Event::Detail(static_cast<uint32_t>(tracks.size()))),
                       true);
  const std::shared_ptr<DSP::AutoDSPSet> set = dsp.getDSPSet();
  const std::shared_ptr<DSP::TavroElementChainManager> chain = set ? set->GetChainManager() : nullptr;
  if (!chain) return;
  for (const OpenClipRecord& record : getOpenClips()) {
    std::vector<String> names;
    try {
      names = chain->ParseOrder(array_ref<const uint8_t>(record.elementOrder.data(), record.elementOrder.size()));
    } catch (const std::exception&) {
      continue;
    }
    for (const String& name : names) {
      const std::shared_ptr<DSP::Element> element = set->GetElement(name);
      if (!element) continue;
      const auto* composite = dynamic_cast<const DSP::CompositeElement*>(element.get());
      if (composite && composite->IsPluginElement()) continue;
      analytics->SendEvent(Analytics::Event(category, String("Module in Chain"), Analytics::Event::Detail(name)),
                           true);
    }
  }
}

}  // namespace TavroApp
