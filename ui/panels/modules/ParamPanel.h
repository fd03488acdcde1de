#pragma once

#include <functional>
#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementParam.h"
#include "ui/core/Window.h"

namespace DSP {
class AutoDSPSet;
class ParamSetImpl;
}  // namespace DSP

namespace Util {
class ConfigFile;
}

namespace UI {

class ListBox;
class MultiText;
class ScrollView;
class SimpleComboBox;
class SimplePushButton;
class Text;

namespace Native {
struct InlineEditRequest;
}

// The modal dialogs the panel runs; by default the framework's own save
// panel, Yes/No question, inline editor and message box.
struct ParamPanelDialogs {
  // (start folder, file pattern, title) -> the chosen path, empty on cancel.
  std::function<Util::FilePath(const Util::FolderPath&, const String&, const String&)> runSavePanel;
  // (title, text) -> true for Yes.
  std::function<bool(const String&, const String&)> askYesNo;
  // True when the edit was committed; the request's text is then the result.
  std::function<bool(Native::InlineEditRequest&)> editInline;
  // (title, text) of a failed export.
  std::function<void(const String&, const String&)> showError;

  static ParamPanelDialogs platform();
};

// The developer's list of every parameter of the DSP set: persistence,
// automation order and name, preset category; edits are tracked against the
// state at construction and exported as a ".paramsettings" file. The live
// parameters are never changed.
class ParamPanel : public Window {
 public:
  ParamPanel(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, DSP::ParamSetImpl* paramSet,
             Util::ConfigFile* preferences);
  ~ParamPanel() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

  // ---- Handlers ---------------------------------------------------------------
  void onResetClicked();
  void exportToFile();
  void cycleSerializationType(unsigned row, bool forward);
  void editAutomationOrder(unsigned row);
  void editAutomationName(unsigned row);
  void onPresetCategoryChanged(unsigned row);

  // The export's text for the current rows (one line per row).
  String makeExportText() const;
  // Writes the text through a temporary file renamed over the target; false
  // (with the old file whole) when any step fails.
  static bool writeExportFile(const Util::FilePath& path, const String& text);

  void setDialogs(const ParamPanelDialogs& dialogs) { dialogs_ = dialogs; }
  unsigned getRowCount() const { return static_cast<unsigned>(rows_.size()); }
  unsigned getAutomatableCount() const { return automatableCount_; }
  unsigned getCategoryCount() const { return categoryCount_; }
  unsigned getDifferenceTotal() const;
  bool isExtraBytesRow(unsigned row) const { return row < rows_.size() && rows_[row].extraBytes; }
  Window* getRowWindow(unsigned row) const { return row < rows_.size() ? rows_[row].window : nullptr; }

  static const char* const kSerializationNames[3];
  static const char* const kExtension;

 private:
  struct Row {
    bool extraBytes = false;
    Window* window = nullptr;
    SimplePushButton* serialization = nullptr;
    MultiText* elementID = nullptr;
    MultiText* paramID = nullptr;
    MultiText* type = nullptr;
    MultiText* order = nullptr;
    MultiText* name = nullptr;
    MultiText* notAutomatable = nullptr;
    SimpleComboBox* category = nullptr;
    unsigned initialSerialization = 0;
    unsigned initialOrder = 0;
    bool initiallyAutomatable = false;
    String initialName;
    checked_value<unsigned> initialCategory;
    unsigned differenceCount = 0;
  };

  void makeParamRow(const String& elementName, const String& paramName, const DSP::ElementParamHandle& handle);
  void makeExtraBytesRow(const String& elementName);
  SimpleComboBox* makeCategoryBox(Window* rowWindow, unsigned index);
  void resetRows();
  void refreshRow(unsigned row);
  bool isAutomatable(unsigned row) const;
  void addToAutomation(unsigned row);
  void removeFromAutomation(unsigned row);
  void moveAutomationOrder(unsigned row, unsigned newOrder);
  void rebuildAutomatableList();
  void updateDifferenceCount();
  unsigned serializationIndex(unsigned row) const;
  checked_value<unsigned> orderOf(unsigned row) const;
  void setOrderText(unsigned row, const String& text);
  void applyAutomationChange(unsigned row, bool was);
  checked_value<unsigned> categoryIndexOf(const String& name) const;

  DSP::AutoDSPSet* dspSet_;
  DSP::ParamSetImpl* paramSet_;
  Util::ConfigFile* preferences_;
  ScrollView* scrollView_ = nullptr;
  ListBox* listBox_ = nullptr;
  SimplePushButton* resetButton_ = nullptr;
  SimplePushButton* exportButton_ = nullptr;
  Text* differenceText_ = nullptr;
  unsigned categoryCount_ = 0;
  unsigned automatableCount_ = 0;
  std::vector<String> categories_;
  std::map<String, unsigned> categoryIndex_;
  std::vector<Row> rows_;
  ParamPanelDialogs dialogs_;
};

}  // namespace UI
