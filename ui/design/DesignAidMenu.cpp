// The design aid's "More options..." menu.
#include <functional>

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/design/DesignAid.h"
#include "ui/design/WindowTree.h"
#include "ui/design/mode/Design.h"

namespace UI {

namespace {

// "%1" stands for the command-key sign.
String withCommandSign(const char* text) { return String(text).Arg(String("\xE2\x8C\x98")); }

}  // namespace

std::unique_ptr<Native::PopupMenu> DesignAid::buildMoreOptionsMenu() {
  Design* design = liveDesign();
  if (!design) return nullptr;
  std::unique_ptr<Native::PopupMenu> menu(Native::createPopupMenu());
  const std::vector<Window*> selected = design->getSelection();
  Window* first = selected.empty() ? nullptr : selected.front();
  Window* parent = first ? first->getParent() : nullptr;
  const bool guidesSelected = !design->getSelectedVerticalGuides().empty() || !design->getSelectedHorizontalGuides().empty();
  const bool anything = !selected.empty() || guidesSelected;
  const bool siblings = parent && parent->getChildren().size() > 1;
  const bool several = selected.size() > 1;
  bool reparentable = !getSelection().empty();
  for (Window* w : getSelection()) reparentable = reparentable && w->isCreatedByFactory();

  // Each action looks the design up again: the entry runs after the menu
  // was built, and the live frame may have changed in between.
  auto onDesign = [this](std::function<void(Design&)> action) {
    return [this, action] {
      if (Design* d = liveDesign()) action(*d);
    };
  };
  auto add = [&menu](const String& text, bool enabled, bool checked, std::function<void()> action) {
    Signal<>* signal = menu->addItem(false, text, checked);
    const unsigned index = static_cast<unsigned>(menu->getItems().size() - 1);
    menu->setItemEnabled(index, enabled);
    if (signal) signal->connect(menu.get(), std::move(action));
  };
  auto separator = [&menu] { menu->addItem(true, String()); };
  auto onTree = [this](std::function<void(WindowTree&)> action) {
    return [this, action] {
      if (WindowTree* tree = getWindowTree()) action(*tree);
    };
  };

  add(withCommandSign("Deselect (%1D)"), anything, false, onDesign([](Design& d) { d.deselectAll(); }));
  add("Select parent (P)", parent != nullptr, false, onDesign([](Design& d) { d.selectParent(); }));
  add("Select next sibling (N, tab)", siblings, false, onDesign([](Design& d) { d.selectSibling(true); }));
  add("Select previous sibling (shift+N, shift+tab)", siblings, false,
      onDesign([](Design& d) { d.selectSibling(false); }));
  add("Select child (C)", first && !first->getChildren().empty(), false,
      onDesign([](Design& d) { d.selectFirstChild(); }));
  add("Show selection frames (\\)", true, design->isShowingSelectionFrames(),
      onDesign([](Design& d) { d.toggleSelectionFrames(); }));
  add("Show guides at the centers of selected windows ([)", true, design->isShowingCentreLines(),
      onDesign([](Design& d) {
        d.invalidateSelectionFrames();
        d.setShowCentreLines(!d.isShowingCentreLines());
        d.invalidateSelectionFrames();
      }));
  add("Show guides at the edges of selected windows (])", true, design->isShowingEdgeLines(),
      onDesign([](Design& d) {
        d.invalidateSelectionFrames();
        d.setShowEdgeLines(!d.isShowingEdgeLines());
        d.invalidateSelectionFrames();
      }));
  add("Show guides projecting from cursor (I)", true, design->isShowingCursorGuides(),
      onDesign([](Design& d) { d.toggleCursorGuides(); }));
  add("Toggle no-select state for selected windows (1)", first != nullptr, false,
      onDesign([](Design& d) { d.toggleNoSelect(); }));
  add("Delete selected windows and guides (delete)", anything, false, onDesign([](Design& d) {
        d.deleteSelectedWindows();
        d.deleteSelectedGuides();
      }));
  separator();
  add("Make new window (M)", true, false, [this] { showWindowMaker(); });
  separator();
  add("Reparent selected windows (R)", reparentable, false,
      onDesign([](Design& d) { d.beginReparent(std::vector<Window*>(d.getSelection())); }));
  separator();
  add("Find window by name (F)", true, false, onDesign([](Design& d) { d.findWindowByName(); }));
  add("Dump window tree to debug console (J)", true, false, onDesign([](Design& d) { d.dumpWindowTree(); }));
  add("Show window tree tool (T)", true, false, [this] { showWindowTree(); });
  separator();
  add("Align objects to min X or Y (A)", several, false, onDesign([](Design& d) { d.beginAlign(false); }));
  add("Align objects to max X or Y (shift+A)", several, false, onDesign([](Design& d) { d.beginAlign(true); }));
  add("Space objects evenly (S)", several, false, onDesign([](Design& d) { d.beginSpace(); }));
  separator();
  add(withCommandSign("Undo most recent geometry change (%1Z)"), design->getUndoDepth() > 0, false,
      onDesign([](Design& d) { d.undo(); }));
  add(withCommandSign("Redo most recent geometry change (shift+%1Z)"), design->getRedoDepth() > 0, false,
      onDesign([](Design& d) { d.redo(); }));
  add("A/B selected windows between original and current geometries (B)", true, false,
      onDesign([](Design& d) { d.toggleSelectedGeometry(); }));
  add(withCommandSign("A/B all windows between original and current geometries (%1B)"), true, false,
      onDesign([](Design& d) { d.toggleAllGeometry(); }));
  add(withCommandSign("Reload layout from layout file (%1L)"), true, false,
      onDesign([](Design& d) { d.reloadLayout(); }));
  separator();
  add("Show children of selected windows in Window Tree (+)", true, false,
      onTree([](WindowTree& t) { t.showSelectedChildren(true); }));
  add("Hide children of selected windows in Window Tree (-)", true, false,
      onTree([](WindowTree& t) { t.showSelectedChildren(false); }));
  add("Select previous window in Window Tree (9)", true, false,
      onTree([](WindowTree& t) { t.selectPreviousWindow(); }));
  add("Select next window in Window Tree (0)", true, false, onTree([](WindowTree& t) { t.selectNextWindow(); }));
  separator();
  add("Show palette editor (console: 'editpalette')", true, false, [this] {
    if (Canvas* canvas = getCanvas()) canvas->openPaletteEditor(this);
  });
  return menu;
}

void DesignAid::showMoreOptionsMenu() {
  std::unique_ptr<Native::PopupMenu> menu = buildMoreOptionsMenu();
  if (!menu) return;
  Frame* frame = getFrame();
  Native::HostWindow* host = frame ? frame->getHostWindow() : nullptr;
  menu->popUp(host ? host->getNativeView() : nullptr, Native::getMouseScreenPosition());
}

}  // namespace UI
