#pragma once

#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParamConfigFile;
}

namespace UI {

class CheckBox;
class DesignAid;
class Legend;
class SimpleEdit;
class Text;
class TreeList;

namespace Native {
class HostWindow;
}

// Every window of the design aid's live design frame as one tree, coloured
// by state, narrowed by a name search, by the lineage of the selection or
// by a named property (optionally with a value). Its selection and the
// design selection follow each other.
class WindowTree : public Window {
 public:
  // Row colours, in the legend's order.
  static constexpr unsigned kHiddenColor = 0xFF777777;
  static constexpr unsigned kDisabledColor = 0xFFBB0000;
  static constexpr unsigned kDynamicColor = 0xFF0000BB;
  static constexpr unsigned kHasLayoutColor = 0xFF00BB00;
  static constexpr unsigned kBackgroundColor = 0xFFFFFEFF;

  // The root window of the frame; when a host window is given, it is opened
  // as the tree's panel ("Window Tree"), made for that frame.
  WindowTree(Frame* frame, DesignAid& designAid, Native::HostWindow* host = nullptr);
  ~WindowTree() override;

  void selectNextWindow();
  void selectPreviousWindow();
  void showSelectedChildren(bool show);

  void rebuild();
  void updateSelectionFromDesign();

  TreeList* getTreeList() const { return m_pTreeList; }
  Legend* getLegend() const { return m_pLegend; }
  SimpleEdit* getSearchEdit() const { return m_pSearchEdit; }
  SimpleEdit* getPropertyEdit() const { return m_pPropertyEdit; }
  SimpleEdit* getValueEdit() const { return m_pValueEdit; }
  CheckBox* getLineageCheckBox() const { return m_pLineageCheckBox; }
  CheckBox* getValueFilterCheckBox() const { return m_pValueFilterCheckBox; }
  Controller::BoolParamConfigFile* getLineageSetting() const { return m_pLineageSetting.get(); }
  // The window of a row, null for an unknown row; the row of a window, 0
  // for a window without one.
  Window* getWindowForRow(unsigned int rowId) const;
  unsigned int getRowForWindow(const Window* window) const;
  std::size_t getRowCount() const { return m_windowsByRow.size(); }

  void layoutChildren() override;

 private:
  void onTreeSelectionChanged(const std::vector<unsigned int>& rowIds);
  void onWindowRemoved(Window* window);
  void onSelectedPropertiesChanged();
  void onSearchTextChanged();
  void onLineageChanged();
  void onPropertyNameChanged();
  void onValueFilterChanged();
  void revealSelection();

  DesignAid* m_pDesignAid;
  // Ended before the base class deletes the children, whose removal the aid reports.
  std::vector<ScopedConnection> m_aidConnections;
  TreeList* m_pTreeList = nullptr;
  Legend* m_pLegend = nullptr;
  Text* m_pSearchLabel = nullptr;
  SimpleEdit* m_pSearchEdit = nullptr;
  Text* m_pPropertyLabel = nullptr;
  SimpleEdit* m_pPropertyEdit = nullptr;
  CheckBox* m_pLineageCheckBox = nullptr;
  String m_propertyName;
  CheckBox* m_pValueFilterCheckBox = nullptr;
  SimpleEdit* m_pValueEdit = nullptr;
  std::unique_ptr<Controller::BoolParamConfigFile> m_pLineageSetting;
  std::map<unsigned int, Window*> m_windowsByRow;
  std::map<Window*, unsigned int> m_rowsByWindow;
};

}  // namespace UI
