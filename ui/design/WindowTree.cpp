#include "ui/design/WindowTree.h"

#include "controller/ParamConfigFile.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/design/DesignAid.h"
#include "ui/design/ToolPanel.h"
#include "ui/design/mode/Design.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/TreeList.h"
#include "ui/widgets/controls/Legend.h"
#include "ui/widgets/simple/SimpleEdit.h"

namespace UI {

namespace {

constexpr unsigned kLabelColor = 0xFF000000;

int rightEdge(const Window* w) { return w->getRect().left + w->getWidth() - 1; }

}  // namespace

WindowTree::WindowTree(Frame* frame, DesignAid& designAid, Native::HostWindow* host)
    : Window(frame, nullptr, "WindowTree"), m_pDesignAid(&designAid) {
  m_pTreeList = new TreeList(frame, this, "TreeList");
  m_pTreeList->selectionChanged.connect(this,
                                        [this](const std::vector<unsigned int>& ids) { onTreeSelectionChanged(ids); });

  m_pLegend = new Legend(frame, this, "Legend");
  m_pLegend->setRightAligned(false);
  m_pLegend->addItem(kHiddenColor, "Hidden", checked_value<unsigned>(kLabelColor));
  m_pLegend->addItem(kDisabledColor, "Disabled", checked_value<unsigned>(kLabelColor));
  m_pLegend->addItem(kDynamicColor, "Created dynamically", checked_value<unsigned>(kLabelColor));
  m_pLegend->addItem(kHasLayoutColor, "Has Layout", checked_value<unsigned>(kLabelColor));

  m_pSearchLabel = makeToolLabel(frame, this, "Search Label", "Show items containing:");
  m_pSearchEdit = new SimpleEdit(frame, this, "Search Edit", "");
  m_pSearchEdit->textChanged.connect(this, [this]() { onSearchTextChanged(); });

  Canvas* canvas = frame ? frame->getCanvas() : nullptr;
  Util::ConfigFile* prefs = canvas ? canvas->getPreferences().get() : nullptr;
  m_pLineageSetting.reset(new Controller::BoolParamConfigFile(false, prefs, "WindowTreeShowSelectionOnly", false));

  m_pLineageCheckBox = new CheckBox(frame, this, "Show Selection Only CheckBox", "Show lineage of selected windows only",
                                    m_pLineageSetting.get());
  m_pLineageSetting->valueChanged.connect(this, [this](const bool&) { onLineageChanged(); });

  m_pTreeList->selectedLineageOnly = m_pLineageSetting->get();
  m_pTreeList->relayout();
  m_pSearchEdit->setEnabled(!m_pLineageSetting->get());

  m_pPropertyLabel = makeToolLabel(frame, this, "Property Label", "Show Only With Property Named:");
  m_pPropertyEdit = new SimpleEdit(frame, this, "Property Edit", "");
  m_pPropertyEdit->textChanged.connect(this, [this]() { onPropertyNameChanged(); });

  m_pValueFilterCheckBox = new CheckBox(frame, this, "Filter Property Value CheckBox", "Filter on this property value:",
                                        static_cast<Controller::BoolParam*>(nullptr));
  m_pValueFilterCheckBox->userToggled.connect(this, [this]() { onValueFilterChanged(); });
  m_pValueEdit = new SimpleEdit(frame, this, "Property Value Filter Edit", "");
  m_pValueEdit->textChanged.connect(this, [this]() { onValueFilterChanged(); });

  openToolPanel(host, canvas, frame, this,
                {String("Window Tree"), Rect(75, 724, 200, 599), 320, 200, kBackgroundColor, 650, 400});

  m_aidConnections.emplace_back(
      designAid.selectionChanged.connect(this, [this]() { updateSelectionFromDesign(); }));
  m_aidConnections.emplace_back(designAid.placementEnded.connect(this, [this]() { rebuild(); }));
  m_aidConnections.emplace_back(designAid.windowsReparented.connect(this, [this]() { rebuild(); }));
  m_aidConnections.emplace_back(designAid.liveFrameChanged.connect(this, [this]() { rebuild(); }));
  m_aidConnections.emplace_back(designAid.layoutChanged.connect(this, [this]() { rebuild(); }));
  m_aidConnections.emplace_back(
      designAid.windowRemoved.connect(this, [this](Window* w) { onWindowRemoved(w); }));
  m_aidConnections.emplace_back(
      designAid.selectedPropertiesChanged.connect(this, [this]() { onSelectedPropertiesChanged(); }));

  rebuild();
}

WindowTree::~WindowTree() {
  // The check box is bound to the setting, which goes before the children.
  delete m_pLineageCheckBox;
}

void WindowTree::rebuild() {
  m_pTreeList->clear();
  m_windowsByRow.clear();
  m_rowsByWindow.clear();
  Frame* live = m_pDesignAid->getLiveFrame();
  if (!live) return;

  std::vector<Window*> order(live->getTopLevelWindows().begin(), live->getTopLevelWindows().end());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Window::ChildList& children = order[i]->getChildren();
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.begin(), children.end());
  }

  for (Window* w : order) {
    const checked_value<unsigned int> id = m_pTreeList->addItem(w->getName(), false, w->getParent(), w);
    if (!id.valid()) continue;
    checked_value<unsigned int> color;
    if (!w->getLayoutName().IsEmpty())
      color = kHasLayoutColor;
    else if (!w->isVisible())
      color = kHiddenColor;
    else if (!w->isEnabled())
      color = kDisabledColor;
    else if (w->isCreatedByFactory())
      color = kDynamicColor;
    if (color.valid())
      if (TreeListItem* item = m_pTreeList->findItem(id.get())) item->setProperty<unsigned int>("Color", color.get());
    m_windowsByRow[id.get()] = w;
    m_rowsByWindow[w] = id.get();
  }
  m_pTreeList->relayout();
  updateSelectionFromDesign();
}

void WindowTree::onTreeSelectionChanged(const std::vector<unsigned int>& rowIds) {
  Frame* live = m_pDesignAid->getLiveFrame();
  if (!live || !live->getDesign()) return;
  std::vector<Window*> windows;
  for (unsigned int id : rowIds)
    if (Window* w = getWindowForRow(id)) windows.push_back(w);
  live->getDesign()->setSelection(windows);
}

void WindowTree::updateSelectionFromDesign() {
  std::vector<unsigned int> ids;
  for (Window* w : m_pDesignAid->getSelection()) {
    const unsigned int id = getRowForWindow(w);
    if (id != 0) ids.push_back(id);
  }
  m_pTreeList->setSelection(ids);
  revealSelection();
}

void WindowTree::revealSelection() { m_pTreeList->revealSelection(); }

void WindowTree::onWindowRemoved(Window* window) {
  auto it = m_rowsByWindow.find(window);
  if (it == m_rowsByWindow.end()) return;
  // Rows below go with the row: drop every pair whose row the list removed.
  m_pTreeList->removeItem(it->second);
  for (auto row = m_windowsByRow.begin(); row != m_windowsByRow.end();) {
    if (m_pTreeList->findItem(row->first)) {
      ++row;
      continue;
    }
    m_rowsByWindow.erase(row->second);
    row = m_windowsByRow.erase(row);
  }
}

void WindowTree::onSelectedPropertiesChanged() { m_pTreeList->repaintSelected(); }

void WindowTree::onSearchTextChanged() { m_pTreeList->setNameFilter(m_pSearchEdit->getText()); }

void WindowTree::onLineageChanged() {
  const bool lineage = m_pLineageSetting->get();
  m_pSearchEdit->setEnabled(!lineage);
  if (lineage) {
    m_pSearchEdit->setText("");
    m_pTreeList->setNameFilter("");
  }
  m_pTreeList->selectedLineageOnly = lineage;
  m_pTreeList->relayout();
  revealSelection();
}

void WindowTree::onPropertyNameChanged() {
  const String text = m_pPropertyEdit->getText();
  if (text == m_propertyName) return;
  m_propertyName = text;
  m_pTreeList->setPropertyNameFilter(text);
}

void WindowTree::onValueFilterChanged() {
  m_pTreeList->setPropertyValueFilter(m_pValueFilterCheckBox->isChecked(), m_pValueEdit->getText());
}

void WindowTree::selectNextWindow() {
  m_pTreeList->selectNext();
  revealSelection();
}

void WindowTree::selectPreviousWindow() {
  m_pTreeList->selectPrevious();
  revealSelection();
}

void WindowTree::showSelectedChildren(bool show) { m_pTreeList->setSelectedExpanded(show); }

Window* WindowTree::getWindowForRow(unsigned int rowId) const {
  auto it = m_windowsByRow.find(rowId);
  return it == m_windowsByRow.end() ? nullptr : it->second;
}

unsigned int WindowTree::getRowForWindow(const Window* window) const {
  auto it = m_rowsByWindow.find(const_cast<Window*>(window));
  return it == m_rowsByWindow.end() ? 0 : it->second;
}

void WindowTree::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  m_pTreeList->setBounds(10, 10, W - 20, H - 80);
  m_pLegend->setBounds(10, H - 64, W - 20, 14);
  m_pSearchLabel->setBounds(10, H - 42, m_pSearchLabel->getWidth(), m_pSearchLabel->getHeight());
  m_pSearchEdit->setBounds(144, H - 44, 166, 18);
  m_pPropertyLabel->setBounds(rightEdge(m_pSearchEdit) + 40, H - 42, m_pPropertyLabel->getWidth(),
                              m_pPropertyLabel->getHeight());
  m_pPropertyEdit->setBounds(rightEdge(m_pPropertyLabel) + 5, H - 44, 166, 18);
  m_pLineageCheckBox->setBounds(10, H - 24, 14, 14);
  m_pValueFilterCheckBox->setBounds(m_pPropertyLabel->getRect().left, H - 24, 14, 14);
  m_pValueEdit->setBounds(rightEdge(m_pValueFilterCheckBox) + 160, H - 24, 166, 18);
}

}  // namespace UI
