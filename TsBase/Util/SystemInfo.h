#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

// Where things are and what the program runs on. Nothing here throws:
// failures give the fixed fallbacks noted with each function.
namespace Util {

// Processor architecture codes (2 is not used).
enum class Architecture : int {
  I386 = 0,
  X86_64 = 1,
  PPC = 3,
  PPC64 = 4,
};

// A 16-byte identifier; the nil UUID is all zeros.
class UUID {
 public:
  UUID();
  explicit UUID(const uint8_t* bytes16);
  // A new random (version 4) UUID from the system's random source.
  static UUID Create();
  void GetBytes(uint8_t* bytes16) const;
  bool IsNil() const;
  bool operator==(const UUID& o) const;
  bool operator!=(const UUID& o) const { return !(*this == o); }
  bool operator<(const UUID& o) const;

 private:
  uint8_t bytes_[16];
};

// "00010203-0405-0607-0809-0A0B0C0D0E0F": upper-case 8-4-4-4-12.
String UUIDToString(const UUID& uuid);
// Exactly 36 characters, hexadecimal digits of either case, anything at the
// four separator positions; else the nil UUID.
UUID UUIDFromString(const String& text);

namespace Path {
// $TMPDIR when set, else "/tmp".
FolderPath GetTempFolder();
// The folder of the module holding this code, or the package folder (a
// folder holding "Contents/") that encloses it. The first two arguments do
// not influence the result.
FolderPath GetModuleFolder(const String& moduleName = String(), int unused = 0, bool packageFolder = true);
}  // namespace Path

// $XDG_DATA_HOME, else ~/.local/share; "/usr/local/share" without a home.
FolderPath GetUserApplicationSupportFolder();
// The first folder of $XDG_DATA_DIRS, else "/usr/local/share".
FolderPath GetLocalApplicationSupportFolder();
// The user's folders from user-dirs.dirs, else home + "/Documents" and
// home + "/Desktop"; the empty folder without a home.
FolderPath GetDocumentsFolder();
FolderPath GetDesktopFolder();
FolderPath GetHomeFolder();
FolderPath GetRootFolder();
// Local, system and user font folders, in this order.
std::vector<FolderPath> GetFontFolders();

// A free name next to wanted ("take.wav", "take 2.wav", ... or random
// upper-case hexadecimal suffixes), or the empty path after maxTries
// attempts. A file that is already there is never removed: removeExisting
// only keeps the callers' signature.
FilePath MakeUniqueFilePath(const FilePath& wanted, bool removeExisting, unsigned maxTries, bool randomSuffix);

String GetProcessName();
String GetApplicationName();
// Null: this platform keeps no version in an application's folder.
String GetApplicationVersion();
int GetProcessID();
unsigned GetProcessorCount();
// A display server can be reached ($DISPLAY or $WAYLAND_DISPLAY).
bool IsWindowServerSessionAvailable();
// Version codes exist for no release of this platform: always 0.
int GetOSVersion();
// The kernel release numbers; false with the outputs untouched on failure.
bool GetOSVersionNumbers(int& major, int& minor, int& patch);
// "Linux %1.%2.%3"; null on failure.
String GetOSVersionString();
Architecture GetCurrentArchitecture();
bool HasVectorUnit();
int64_t GetThreadTag();
void SetThreadTag(int64_t tag);
// Writes a null pointer into the first slot and returns 0.
unsigned CaptureStackTrace(unsigned count, void** frames);

// Hands a URL (or, with isFilePath, a file path) to the desktop's opener
// ("xdg-open", run without a shell). True when the opener was started.
bool OpenURL(const String& text, bool isFilePath);

struct HelpTopic {
  int32_t topic;
  const char* page;
};
// Opens "file://" + the help file's path with "?page=pages/<page>" (or the
// page directly when it is an anchor holding '#').
bool OpenHelpPage(void* parentWindow, const FilePath& helpFile, checked_value<int> topic, unsigned count,
                  const HelpTopic* table);
// Shows the folder that holds path in the desktop's file browser.
void RevealInFileBrowser(const String& path);

// The text OpenHelpPage hands to OpenURL.
String MakeHelpPageURL(const FilePath& helpFile, checked_value<int> topic, unsigned count, const HelpTopic* table);

}  // namespace Util
