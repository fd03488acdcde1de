#pragma once

// The signal-chain lane: the modules of the user chain as tiles in chain
// order, then an "Add Module" tile while the chain holds fewer than six.
// The lane keeps no chain of its own: it reads chain 1 of the serial chain
// controller, sends every add, remove and move to it, and rebuilds its tiles
// when the controller reports a new order or an added module. A dragged tile
// follows the pointer, the others slide aside, and the release hands the
// new place to the controller. UI thread only.
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace Command {
class CommandInvocation;
}

namespace DSP {
class AutoDSPSet;
class Element;
class SerialChainController;
}  // namespace DSP

namespace UI {

class DIBits;
class FilterGraphThumbnail;
class Menu;
class SaffronProperPushButton;
class Text;

class FilterGraphView : public Window {
 public:
  using ShortNameFunction = std::function<String(String)>;

  // The most modules the lane lets the chain hold.
  static constexpr unsigned kMaxModules = 6;
  static constexpr const char* kAddModuleName = "Add Module";
  static constexpr const char* kSoloCommand = "Module Solo Clicked";

  struct TileEntry {
    checked_value<int> element;  // unset for the "Add Module" tile
    std::shared_ptr<FilterGraphThumbnail> tile;
    String name;
    bool addTile = false;
  };

  // A tile sliding from one left to another (in a column: from one top).
  struct SlideRecord {
    std::shared_ptr<FilterGraphThumbnail> tile;
    int from = 0;
    int to = 0;
    // Names the slide to its completion.
    unsigned serial = 0;
  };

  // The two flags select behaviour the suite never uses (initial power-button
  // state, spreading tiles evenly); they are accepted and otherwise ignored.
  FilterGraphView(Frame* frame, Window* parent, const String& name, const String& labelText,
                  DSP::SerialChainController* controller, DSP::AutoDSPSet* dspSet, ShortNameFunction shortName,
                  bool showPowerButtons = false, bool spreadTiles = false);
  ~FilterGraphView() override;

  // ---- Window operations --------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  void onMouseEnter() override;
  void onMouseLeave() override;

  // ---- Own operations ---------------------------------------------------------------
  // Sends every shown tile to its place, sliding where it moves.
  virtual void arrangeBoxes();
  // Appends the window of every shown tile, in display order.
  virtual void appendBoxWindows(std::vector<Window*>& windows);

  // ---- What the main window uses ---------------------------------------------------------
  // Selects the shown tiles of that name and unselects the others; no repaint.
  void selectElement(const String& name);
  // Forgets the tile of that name and rebuilds (a module still in the chain
  // gets a new tile).
  void removeElementBox(const String& name);
  void resetThumbnailMeters();

  Signal<> orderChanged;
  Signal<String> elementSelected;
  Signal<String> elementDoubleClicked;
  Signal<String> elementClicked;
  Signal<Window*> windowSignal;

  // ---- Chain edits and menus ----------------------------------------------------------
  void showAddMenu();
  void showRemoveMenu();
  void addElement(const String& name);
  void removeElement(const String& name);
  // On the controller's reports: rebuilds unless the chain equals the shown order.
  void syncWithChain();
  void rebuild();
  // Handler of "Module Solo Clicked": every other shown tile's solo goes off.
  bool onSoloClicked(const Command::CommandInvocation& invocation);

  // ---- Layout and drag (public for tests) ---------------------------------------------
  Point targetPosition(unsigned index) const;
  void startSlide(const SlideRecord& slide);
  // The completion of the slide of that serial: its record goes.
  void onSlideFinished(unsigned serial);
  void checkRunningSlide(const SlideRecord& slide);
  void moveDraggedTo(unsigned index);
  void commitOrder();
  // Unset point: the frame's current mouse position (frame coordinates).
  void updateHover(checked_value<Point> framePoint = checked_value<Point>());
  void clearHover(const Point& framePoint);
  // The "UndoPrefix" of the last shown tile of that name; unset when none.
  checked_value<String> undoPrefixOf(const String& name) const;

  // ---- State ---------------------------------------------------------------------------
  const std::vector<TileEntry>& getShownTiles() const { return shownTiles; }
  const std::map<String, TileEntry>& getTileTable() const { return tileTable; }
  const std::vector<int>& getShownOrder() const { return shownOrder; }
  const std::vector<SlideRecord>& getRunningSlides() const { return runningSlides; }
  // The shown tile of that name, or null.
  FilterGraphThumbnail* findTile(const String& name) const;
  checked_value<unsigned> getDraggedPosition() const { return draggedPosition; }
  checked_value<unsigned> getHoveredPosition() const { return hoveredPosition; }
  checked_value<int> getSelectedElement() const { return selectedElement; }
  SaffronProperPushButton* getAddButton() const { return addButton; }
  SaffronProperPushButton* getRemoveButton() const { return removeButton; }
  Text* getLabel() const { return label; }
  const std::shared_ptr<DIBits>& getBackgroundImage() const { return backgroundImage; }
  // Rebuilds that met a drag or a hover and ended it.
  unsigned getInterruptedDrags() const { return interruptedDrags; }
  // Drops the controller refused; the lane then showed the chain's order.
  unsigned getRefusedMoves() const { return refusedMoves; }
  // The lane's own pop-up menu (add and remove buttons).
  Menu* getLaneMenu() const { return laneMenu; }

 private:
  void populate();
  // Makes a tile and lists it; an unset element makes the "Add Module" tile.
  void makeTile(const String& name, checked_value<int> element, bool layOut);
  void connectTileMeters(FilterGraphThumbnail* tile, DSP::Element* element);
  void applySelection();
  void createProperties();
  void applyStyledValues();
  std::vector<int> chainIDs() const;
  // Whether the element of that name gets a tile; the chain's identifiers
  // of those that do.
  bool isModule(const String& name) const;
  std::vector<int> moduleIDs() const;
  void emitUndo(const checked_value<String>& prefix, const char* action);
  void openMenu(const std::vector<std::pair<String, String>>& items, bool adding);
  bool inChain(const String& name) const;
  void repaintLane();
  // Ends a drag and the hover; a rebuild calls it first.
  void endInteraction();
  int shownIndexOf(const FilterGraphThumbnail* tile) const;
  bool isRow() const { return orientation != 0; }

  DSP::SerialChainController* controller = nullptr;
  DSP::AutoDSPSet* dspSet = nullptr;
  std::vector<int> shownOrder;
  std::vector<SlideRecord> runningSlides;
  std::vector<TileEntry> shownTiles;
  std::map<String, TileEntry> tileTable;
  ShortNameFunction shortName;

  checked_value<unsigned> draggedPosition;
  unsigned pressPosition = 0;
  Point grabOffset{0, 0};
  checked_value<int> addTileLeft;
  checked_value<unsigned> hoveredPosition;
  checked_value<int> selectedElement;

  unsigned animationInterval = 150;
  unsigned animationOffset = 15;
  unsigned orientation = 1;
  unsigned boxHeight = 80;
  unsigned boxWidth = 80;
  unsigned gap = 3;
  unsigned topSpacing = 10;
  unsigned bottomSpacing = 5;
  unsigned leftSpacing = 7;
  unsigned rightSpacing = 28;

  Text* label = nullptr;
  SaffronProperPushButton* addButton = nullptr;
  SaffronProperPushButton* removeButton = nullptr;
  std::shared_ptr<DIBits> backgroundImage;
  bool showPowerButtons = false;
  bool spreadTiles = false;
  unsigned interruptedDrags = 0;
  unsigned refusedMoves = 0;
  unsigned slideSerial = 0;
  Menu* laneMenu = nullptr;
  bool soloCommandRegistered = false;
  std::vector<SignalConnection> controllerConnections;
};

}  // namespace UI
