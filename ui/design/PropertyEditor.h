#pragma once

#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class KeyValueCoding;
}

namespace UI {

class ColorPicker;
class ComboBox;
class DesignAid;
class Frame;
class PushButton;
class ScrollView;
class SimpleEdit;
class SimplePushButton;
class Text;

namespace Native {
class HostWindow;
class PopupMenu;
}  // namespace Native

// The design tools' property editor: the root window of its own panel's
// frame. It shows the typed properties common to the windows chosen from the
// design aid's selection, one row per property, applies typed or picked
// values to all of them at once, and above the rows edits their layout
// settings (layout key, load and save of layout files, dynamic layout mode,
// parent and reparenting). UI thread only.
class PropertyEditor : public Window {
 public:
  static constexpr unsigned kRowCount = 64;
  static constexpr int kRowPitch = 19;
  static constexpr int kMinColumnWidth = 50;
  static constexpr int kTextMargin = 5;
  static constexpr unsigned kTextColor = 0xFF000000u;
  static constexpr unsigned kBackgroundColor = 0xFFDDDDDDu;

  // The text of a property whose chosen windows hold different values.
  static const String& mixedValueText();
  // The text of a value that has no text form.
  static const String& noTextFormText();

  // One entry of the property table: the common properties by name.
  struct PropertyEntry {
    String firstType;     // type name with a text form, else empty
    String declaredType;  // the property's own type name, else the first type
    String valueText;     // text form, "--" without one, mixed-value text when values differ
    unsigned count = 0;   // chosen windows holding the property with the first type
  };
  using PropertyTable = std::map<String, PropertyEntry>;

  // The root window of the frame; it follows the design aid's selection.
  // When a host window is given, it is opened as the editor's panel
  // ("Property Editor"), made for that frame.
  PropertyEditor(Frame* frame, DesignAid& designAid, Native::HostWindow* host = nullptr);
  ~PropertyEditor() override;

  void layoutChildren() override;

  // ---- Rows -----------------------------------------------------------------
  void onSelectionChanged();
  void rebuildRows();
  std::vector<Window*> getChosenWindows() const;
  PropertyTable collectProperties() const;
  void layoutRows(unsigned entryCount);
  void applyRowValue(unsigned row, checked_value<String> value = checked_value<String>());
  void rememberEditedWindows();
  void openColorPicker(unsigned row);
  void onPickerColorChanged();
  void onPickerAccepted();
  void onPickerRejected();
  void showKeyPathMenu(unsigned row);
  std::shared_ptr<Native::PopupMenu> buildKeyPathMenu(Controller::KeyValueCoding* object, unsigned row,
                                                      const String& prefix);
  void browseResource(unsigned row);
  void updateTabOrder();

  // ---- Layout settings --------------------------------------------------------
  void updateLayoutSection();
  void applyLayoutKey();
  void browseLayoutFile();
  void loadLayout();
  void saveLayout();
  void updateSaveButton();
  void onResourceFolderChanged();
  void selectParent();
  void reparentChosenWindows();

  // Drops every reference to a window that left its frame.
  void onWindowRemoved(Window* window);

  // ---- Reduction of chosen paths (exposed for tests) ----------------------------
  // A chosen image file to its resource path.
  static String resourcePathFromFile(const String& path, const String& overrideFolder, const String& resourceFolder);
  // A chosen layout file to its layout key.
  static String layoutKeyFromFile(const String& path, const String& overrideFolder, const String& resourceFolder,
                                  const String& layoutFolder);

  // ---- Access ------------------------------------------------------------------
  DesignAid* getDesignAid() const { return m_pDesignAid; }
  Text* getSelectedWindowText() const { return m_pSelectedWindowText; }
  Text* getDynamicLayoutText() const { return m_pDynamicLayoutText; }
  Text* getLayoutKeyLabel() const { return m_pLayoutKeyLabel; }
  SimpleEdit* getLayoutKeyField() const { return m_pLayoutKeyField; }
  SimplePushButton* getLayoutBrowseButton() const { return m_pLayoutBrowseButton; }
  SimplePushButton* getLoadButton() const { return m_pLoadButton; }
  SimplePushButton* getSaveButton() const { return m_pSaveButton; }
  SimplePushButton* getReparentButton() const { return m_pReparentButton; }
  SimplePushButton* getParentButton() const { return m_pParentButton; }
  Text* getNoPropertiesText() const { return m_pNoPropertiesText; }
  ComboBox* getWindowChoiceBox() const { return m_pWindowChoiceBox; }
  ScrollView* getRowScrollView() const { return m_pRowScrollView; }
  SimpleEdit* getRowLabel(unsigned row) const { return row < m_rowLabels.size() ? m_rowLabels[row] : nullptr; }
  SimpleEdit* getRowValueField(unsigned row) const {
    return row < m_rowValueFields.size() ? m_rowValueFields[row] : nullptr;
  }
  ComboBox* getRowValueBox(unsigned row) const { return row < m_rowValueBoxes.size() ? m_rowValueBoxes[row] : nullptr; }
  PushButton* getRowSwatch(unsigned row) const { return row < m_rowSwatches.size() ? m_rowSwatches[row] : nullptr; }
  SimplePushButton* getRowKeyPathButton(unsigned row) const {
    return row < m_rowKeyPathButtons.size() ? m_rowKeyPathButtons[row] : nullptr;
  }
  SimplePushButton* getRowResourceButton(unsigned row) const {
    return row < m_rowResourceButtons.size() ? m_rowResourceButtons[row] : nullptr;
  }
  unsigned getRowCount() const { return static_cast<unsigned>(m_rowNames.size()); }
  const std::vector<String>& getRowNames() const { return m_rowNames; }
  const std::vector<String>& getRowTypes() const { return m_rowTypes; }
  bool hasExtraColumn() const { return m_bExtraColumn; }
  ColorPicker* getColorPicker() const { return m_pColorPicker; }
  Native::HostWindow* getColorPickerWindow() const { return m_pColorPickerWindow.get(); }
  bool isPicking() const { return m_bPicking; }
  unsigned getPickerRow() const { return m_uPickerRow; }
  bool isOverrideFolderSet() const { return m_bOverrideFolderSet; }
  bool isSavingPossible() const { return m_bSavingPossible; }
  const String& getSaveToolTip() const { return m_strSaveToolTip; }

 private:
  DesignAid* m_pDesignAid = nullptr;
  Native::HostWindow* m_pHost = nullptr;
  Text* m_pSelectedWindowText = nullptr;
  Text* m_pDynamicLayoutText = nullptr;
  Text* m_pLayoutKeyLabel = nullptr;
  SimpleEdit* m_pLayoutKeyField = nullptr;
  SimplePushButton* m_pLayoutBrowseButton = nullptr;
  SimplePushButton* m_pLoadButton = nullptr;
  SimplePushButton* m_pSaveButton = nullptr;
  SimplePushButton* m_pReparentButton = nullptr;
  SimplePushButton* m_pParentButton = nullptr;
  Text* m_pNoPropertiesText = nullptr;
  ComboBox* m_pWindowChoiceBox = nullptr;
  ScrollView* m_pRowScrollView = nullptr;
  std::vector<SimpleEdit*> m_rowLabels;
  std::vector<SimpleEdit*> m_rowValueFields;
  std::vector<ComboBox*> m_rowValueBoxes;
  std::vector<PushButton*> m_rowSwatches;
  std::vector<SimplePushButton*> m_rowKeyPathButtons;
  std::vector<SimplePushButton*> m_rowResourceButtons;
  bool m_bExtraColumn = false;
  std::vector<String> m_rowNames;
  std::vector<String> m_rowTypes;
  std::vector<Window*> m_editedWindows;
  ColorPicker* m_pColorPicker = nullptr;
  std::unique_ptr<Native::HostWindow> m_pColorPickerWindow;
  unsigned m_uPickerRow = 0;
  bool m_bPicking = false;
  unsigned m_uPickerStartColor = 0;
  bool m_bOverrideFolderSet = false;
  bool m_bSavingPossible = false;
  String m_strSaveToolTip;
};

}  // namespace UI
