#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {
namespace Native {

class HostWindow;

namespace FileDialog {

struct CheckboxWidget {
  String label;
  void* context = nullptr;
  void (*onClicked)(void* context, bool checked) = nullptr;
  bool checked = false;
  bool enabled = true;
};

struct OutputFileTypeChoice {
  String name;     // "WAVE"
  String pattern;  // "*.wav": the extension follows the last "."
};

struct OutputOptionsWidget {
  void* context = nullptr;
  void (*onOutputOptions)(void* context, void* parent) = nullptr;
  void (*onTypeChanged)(void* context, unsigned index) = nullptr;
  std::vector<OutputFileTypeChoice> choices;
  unsigned* selectedOut = nullptr;
  unsigned selected = 0;
};

struct OpenRequest {
  Util::FolderPath startFolder;
  String defaultName;
  String filterNames, filterPatterns;
  int filterIndex = 0;
  checked_value<unsigned int> fileTypeCode;
  // "\n"-separated extensions; dots are dropped (".wav" is "wav").
  String extensions;
  String title;
  void* parent = nullptr;
  std::vector<CheckboxWidget> checkBoxes;
  // With a list, several files may be chosen; all are appended there.
  std::vector<Util::FilePath>* allPaths = nullptr;
  void* selectionContext = nullptr;
  void (*onSelectionChanged)(void* context, const String& path) = nullptr;
  bool treatPackagesAsFolders = false;
  // A path typed into the panel that names a file chooses it whatever its
  // type: the caller tells the user what it does not take, where otherwise
  // the panel would stay open without a word.
  bool typedFileOfAnyType = false;
};

struct SaveRequest {
  Util::FolderPath startFolder;
  String defaultName;
  String filterDescription;
  // Patterns such as "*.png", split at "*", ".", "\n" and ";".
  String fileTypes;
  String nameFieldLabel;
  bool hasNameFieldLabel = false;
  String message;
  bool hasMessage = false;
  String title;
  void* parent = nullptr;
  OutputOptionsWidget outputOptions;
  std::vector<CheckboxWidget> checkBoxes;
};

// The allowed extensions of a save request's file types, and of an open
// request's extension list (an empty line stays an empty entry).
std::vector<String> saveTypesOf(const String& fileTypes);
std::vector<String> openTypesOf(const String& extensions);
// The extension of a choice's pattern: the text after its last ".".
String extensionOfPattern(const String& pattern);
// The name with the extension added unless it already ends with ".ext"
// (letter case ignored); unchanged without an extension.
String withExtension(const String& name, const String& extension);

}  // namespace FileDialog

// The panels, drawn by this system and run modally in the one event loop.
// A start folder that is not there gives the user's documents folder (or
// the home folder). Cancel gives an empty path.
Util::FilePath runOpenPanel(FileDialog::OpenRequest& request);
Util::FolderPath chooseFolder(const Util::FolderPath& start, const String& title, void* parent);
// The save panel adds the allowed extension to a name without it and asks
// before it replaces a file that exists.
Util::FilePath runSavePanel(FileDialog::SaveRequest& request);
Util::FilePath saveFile(const Util::FolderPath& start, const String& defaultName, const String& filterDescription,
                        const String& fileTypes, unsigned typeIndex, const String& title, void* parent,
                        unsigned* chosenType, void (*onOutputOptions)(void*, void*), void* context);

// The panel being shown, for scripts and accessibility: its folder, its
// entries (folders end with "/"), the name field (a save panel's file name;
// in the other panels a path to go to, "~" standing for home), the format
// choice and its buttons' actions.
class FilePanelControl {
 public:
  virtual ~FilePanelControl() = default;
  virtual HostWindow* getHostWindow() const = 0;
  virtual Util::FolderPath getFolder() const = 0;
  virtual std::vector<String> getEntries() const = 0;
  // The index of the entry in the list's first row, and an entry's row in the
  // panel's frame (empty while the row is scrolled away).
  virtual int getFirstVisibleRow() const = 0;
  virtual Rect getEntryRect(const String& entry) const = 0;
  virtual std::vector<String> getAllowedTypes() const = 0;
  virtual void setName(const String& name) = 0;
  virtual String getName() const = 0;
  // Selects an entry (with bAdd added to the selection where allowed).
  virtual void select(const String& entry, bool bAdd) = 0;
  // A folder entry is entered; a file entry confirms.
  virtual void open(const String& entry) = 0;
  virtual void confirm() = 0;
  virtual void cancel() = 0;
  virtual void toggleCheckBox(unsigned index) = 0;
  virtual void chooseFormat(unsigned index) = 0;
  virtual void pressOutputOptions() = 0;
  virtual void selectAll() = 0;
};
FilePanelControl* getShowingFilePanel();

}  // namespace Native
}  // namespace UI
