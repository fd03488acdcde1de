/*
 * Shows the user chain as a row or column of tiles and lets the user add, remove, solo and reorder
 * modules. The controller holds the real order: its signals lead to syncWithChain, which rebuilds
 * the lane when the module IDs differ from shownOrder. tileTable keeps tiles by element name, also
 * those of modules that have left the chain, while shownTiles lists what is on the lane in display
 * order. A drag changes shownTiles and shownOrder step by step and reaches the controller at
 * release; a refused move is undone by a rebuild. Tiles travel to their places through slides that
 * arrangeBoxes starts.
 */
#include "ui/panels/chain/FilterGraphView.h"

#include <algorithm>
#include <exception>

#include <boost/any.hpp>

#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/modules/TavroChainElement.h"
#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/chain/FilterGraphThumbnail.h"
#include "ui/views/analysis/LevelDifferenceView.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {

namespace {

const DSP::ElementThreadID kUserChain = DSP::kUIThread;
const char* const kBackgroundImage = "UI/png/Signal Chain/module_lane_frame.png";
// Animation kind of the slides.
const unsigned kSlideKind = 3;

// Two invalid values count as equal. That is how the "Add Module" tile, whose entry has no element
// ID, gets selected when selectedElement is invalid.
bool same(const checked_value<int>& a, const checked_value<int>& b) {
  if (a.valid() != b.valid()) return false;
  return !a.valid() || a.get() == b.get();
}

// All four edges belong to the rectangle, matching right = left + width - 1 elsewhere in the lane:
// a tile at 10 with width 100 covers x 10 to 109.
bool contains(const Rect& r, const Point& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

String undoText(const String& prefix, const char* action) {
  return String("%1: %2").Arg(prefix + String(" Module")).Arg(String(action));
}

}  // namespace

// The buttons are made before applyStyledValues, which uses them without a null test, and populate
// comes after it, so the first tiles are sized and placed with the style sheet's values.
FilterGraphView::FilterGraphView(Frame* frame, Window* parent, const String& name, const String& labelText,
                                 DSP::SerialChainController* controller_, DSP::AutoDSPSet* dspSet_,
                                 ShortNameFunction shortName_, bool showPowerButtons_, bool spreadTiles_)
    : Window(frame, parent, name),
      controller(controller_),
      dspSet(dspSet_),
      shortName(std::move(shortName_)),
      showPowerButtons(showPowerButtons_),
      spreadTiles(spreadTiles_) {
  addStyleClass("FilterGraphView");
  label = new Text(frame, this, "Modules Label Text", labelText, checked_value<unsigned int>(), LayoutFactoryMade,
                   checked_value<Point>(), checked_value<unsigned int>(),
                   checked_value<String>(String("LabelTextColor")), true);

  if (controller) {
    controllerConnections.push_back(controller->orderChanged.connect(this, [this]() { syncWithChain(); }));
    controllerConnections.push_back(controller->elementAdded.connect(this, [this](const String&) { syncWithChain(); }));
  }

  backgroundImage = loadEmbeddedImage(String(kBackgroundImage));
  createProperties();

  addButton = new SaffronProperPushButton(frame, this, "Add Element Push Button", String(""));
  addButton->clicked.connect(this, [this]() { showAddMenu(); });
  removeButton = new SaffronProperPushButton(frame, this, "Remove Element Push Button", String(""));
  removeButton->clicked.connect(this, [this]() { showRemoveMenu(); });
  // Made without a parent window, so the destructor has to delete it.
  laneMenu = new SaffronProperMenu(frame, nullptr, "Filter Graph Menu");
  applyStyledValues();

  if (Canvas* canvas = getCanvas()) {
    if (Command::CommandManager* commands = canvas->getCommandManager()) {
      Command::CommandManager::CommandDescription description;
      description.name = String(kSoloCommand);
      Command::CommandManager::HandlerSignal& signal = commands->registerCommand(String(kSoloCommand), description);
      Command::CommandManager::connectCommandImpl(
          signal, this, [this](const Command::CommandInvocation& invocation) { return onSoloClicked(invocation); });
      soloCommandRegistered = true;
    }
  }

  populate();

  setDynamicLayout(LayoutFactoryMade);
  setTracksMouseEnterLeave(true);
  updateHover();
}

FilterGraphView::~FilterGraphView() {
  if (soloCommandRegistered)
    if (Canvas* canvas = getCanvas())
      if (Command::CommandManager* commands = canvas->getCommandManager())
        commands->unregisterCommand(String(kSoloCommand));
  for (SignalConnection& c : controllerConnections) c.disconnect();
  // The frame must forget the menu before it is deleted, or its active menu pointer would dangle.
  if (getFrame() && getFrame()->getActiveMenu() == laneMenu) getFrame()->setActiveMenu(nullptr);
  delete laneMenu;
  laneMenu = nullptr;
  backgroundImage.reset();
  shortName = ShortNameFunction();
  // The tiles go before the window base, each taking itself out of the
  // child list and the animator.
  tileTable.clear();
  // tileTable, shownTiles and runningSlides share ownership of the tiles, so a tile cannot go
  // before all three have let go of it.
  shownTiles.clear();
  runningSlides.clear();
  shownOrder.clear();
}

// ---- Properties ------------------------------------------------------------------------------

void FilterGraphView::createProperties() {
  namespace Types = Util::PropertyTypeName;
  // Ties a property to the field that caches it and to the step that must follow a change; a null
  // step means the new value simply counts from its next use.
  struct UIntProperty {
    const char* name;
    unsigned* value;
    void (FilterGraphView::*after)();
  };
  auto repaint = &FilterGraphView::repaintLane;
  // A new box size needs layoutChildren, which resizes the tiles and then places them; the gap and
  // the spacings below use arrangeBoxes, which leaves the sizes alone.
  const UIntProperty before[] = {{"Orientation", &orientation, repaint},
                                 {"Box Height", &boxHeight, &FilterGraphView::layoutChildren},
                                 {"Box Width", &boxWidth, &FilterGraphView::layoutChildren},
                                 {"Animation Interval", &animationInterval, nullptr},
                                 {"Animation Offset", &animationOffset, nullptr}};
  const UIntProperty after[] = {{"Gap between Items", &gap, &FilterGraphView::arrangeBoxes},
                                {"Top Spacing", &topSpacing, &FilterGraphView::arrangeBoxes},
                                {"Bottom Spacing", &bottomSpacing, &FilterGraphView::arrangeBoxes},
                                {"Left Spacing", &leftSpacing, &FilterGraphView::arrangeBoxes},
                                {"Right Spacing", &rightSpacing, &FilterGraphView::arrangeBoxes}};
  auto addUInt = [this](const UIntProperty& p) {
    const String name(p.name);
    addStyledProperty<unsigned>(name, Types::UInt(), *p.value);
    // Copied out because p refers to a local table that no longer exists when the signal fires;
    // value itself points into this view.
    unsigned* value = p.value;
    void (FilterGraphView::*action)() = p.after;
    getPropertyChangedSignal(name).connect(this, [this, name, value, action]() {
      *value = getProperty<unsigned>(name).value_or(*value);
      if (action) (this->*action)();
    });
  };
  for (const UIntProperty& p : before) addUInt(p);

  const String image("Background Image");
  addStyledProperty<String>(image, Types::Image(), String(kBackgroundImage));
  getPropertyChangedSignal(image).connect(
      this, [this, image]() { backgroundImage = loadEmbeddedImage(getProperty<String>(image).value_or(String(""))); });

  const String buttons("Show Add and Remove Buttons");
  addStyledProperty<bool>(buttons, Types::Bool(), true);
  getPropertyChangedSignal(buttons).connect(this, [this, buttons]() {
    const bool show = getProperty<bool>(buttons).value_or(true);
    // The null test is needed because a change may come before the constructor has made the two
    // buttons.
    for (Window* w : {static_cast<Window*>(addButton), static_cast<Window*>(removeButton)})
      if (w) w->setVisible(show);
  });

  for (const UIntProperty& p : after) addUInt(p);
}

// A value the style sheet gave a property at its creation counts from the
// start, not only from its first change.
void FilterGraphView::applyStyledValues() {
  const std::pair<const char*, unsigned*> values[] = {{"Orientation", &orientation},
                                                      {"Box Height", &boxHeight},
                                                      {"Box Width", &boxWidth},
                                                      {"Animation Interval", &animationInterval},
                                                      {"Animation Offset", &animationOffset},
                                                      {"Gap between Items", &gap},
                                                      {"Top Spacing", &topSpacing},
                                                      {"Bottom Spacing", &bottomSpacing},
                                                      {"Left Spacing", &leftSpacing},
                                                      {"Right Spacing", &rightSpacing}};
  for (const auto& v : values) *v.second = getProperty<unsigned>(v.first).value_or(*v.second);
  const String image = getProperty<String>("Background Image").value_or(String(kBackgroundImage));
  if (image != String(kBackgroundImage)) backgroundImage = loadEmbeddedImage(image);
  const bool buttons = getProperty<bool>("Show Add and Remove Buttons").value_or(true);
  addButton->setVisible(buttons);
  removeButton->setVisible(buttons);
}

void FilterGraphView::repaintLane() { invalidate(); }

// ---- Following the chain ------------------------------------------------------------------------

std::vector<int> FilterGraphView::chainIDs() const {
  // Without a controller the chain counts as empty, so callers that use the controller inside a
  // loop over these IDs do not reach that use.
  std::vector<int> ids;
  if (!controller) return ids;
  for (const DSP::SerialChainController::LayoutRecord& r : controller->getOrderedLayout(kUserChain))
    ids.push_back(r.id);
  return ids;
}

// Decides which chain elements get a tile. A null element fails both casts and so counts as no
// module, and the lane's own tile name is ruled out first because tileTable is keyed by name.
bool FilterGraphView::isModule(const String& name) const {
  if (!dspSet || name == String(kAddModuleName)) return false;
  DSP::Element* element = dspSet->GetElement(name).get();
  return dynamic_cast<DSP::CompositeElement*>(element) || dynamic_cast<DSP::TavroChainElement*>(element);
}

std::vector<int> FilterGraphView::moduleIDs() const {
  std::vector<int> ids;
  for (int id : chainIDs())
    if (isModule(controller->getElementName(kUserChain, id))) ids.push_back(id);
  return ids;
}

// Both controller signals end here. During a drop shownOrder already holds the dropped order, so a
// report of an accepted move matches it and the lane is not rebuilt.
void FilterGraphView::syncWithChain() {
  // Elements that get no tile are not part of the comparison: they would
  // make every report rebuild (and end a running drag).
  if (moduleIDs() == shownOrder) return;
  rebuild();
}

void FilterGraphView::applySelection() {
  for (TileEntry& e : shownTiles) e.tile->setSelected(same(e.element, selectedElement));
}

// First filling, run from the constructor: makes the tiles of the modules and the lane's own tile,
// then lets rebuild clear the lists and fill them from tileTable in chain order.
void FilterGraphView::populate() {
  const std::vector<int> ids = chainIDs();
  tileTable.clear();
  for (int id : ids) {
    makeTile(controller->getElementName(kUserChain, id), checked_value<int>(id), false);
    if (selectedElement.valid() && selectedElement.get() == id) applySelection();
  }
  makeTile(String(kAddModuleName), checked_value<int>(), false);
  rebuild();
}

// The drag position is cleared before the capture is released, so code that reacts to the lost
// capture finds no drag. Capture held by another window is left alone.
void FilterGraphView::endInteraction() {
  if (draggedPosition.valid() || hoveredPosition.valid()) ++interruptedDrags;
  if (draggedPosition.valid()) {
    draggedPosition = checked_value<unsigned>();
    if (getFrame() && getFrame()->getCaptureWindow() == this) getFrame()->clearMouseCapture();
  }
  hoveredPosition = checked_value<unsigned>();
  for (auto& entry : tileTable) entry.second.tile->hovered = false;
}

// Tiles are looked up by element name and used again, so a module that moved or came back keeps
// its tile, pictures and meters. makeTile enters a new tile in tileTable, shownTiles and
// shownOrder itself; the branch for a known tile has to do the last two. A module that left stays
// in tileTable, hidden.
void FilterGraphView::rebuild() {
  // Indexes into the old list mean nothing in the new one.
  endInteraction();
  const std::vector<int> ids = chainIDs();
  shownTiles.clear();
  shownOrder.clear();
  shownTiles.reserve(ids.size() + 1);
  shownOrder.reserve(ids.size());
  for (auto& entry : tileTable) entry.second.tile->hide();

  for (int id : ids) {
    const String name = controller->getElementName(kUserChain, id);
    if (name == String(kAddModuleName)) continue;  // see makeTile
    auto it = tileTable.find(name);
    if (it == tileTable.end()) {
      makeTile(name, checked_value<int>(id), true);
      it = tileTable.find(name);
      if (it == tileTable.end()) continue;  // not a module: no tile
    } else {
      // The chain may have given the element a new ID. It is stored before the entry is copied
      // into shownTiles, or the copy would carry the old one.
      it->second.element = checked_value<int>(id);
      shownTiles.push_back(it->second);
      shownOrder.push_back(id);
    }
    it->second.tile->setSelected(false);
    it->second.tile->show();
    if (selectedElement.valid() && selectedElement.get() == id) applySelection();
  }

  for (auto& entry : tileTable) {
    const bool shown = std::any_of(shownTiles.begin(), shownTiles.end(),
                                   [&](const TileEntry& s) { return same(s.element, entry.second.element); });
    // A hidden tile must not leave its preset browser parameter on, as the user could no longer
    // reach the button to switch it off.
    if (!shown) entry.second.tile->setPresetButtonOn(false);
  }

  // Counts the chain's elements, also those without a tile. At the limit the "Add Module" tile
  // stays hidden in tileTable and is not listed.
  if (ids.size() < kMaxModules) {
    auto add = tileTable.find(String(kAddModuleName));
    if (add == tileTable.end() || !add->second.addTile)
      makeTile(String(kAddModuleName), checked_value<int>(), false);  // lists it
    else
      shownTiles.push_back(add->second);
  }
  layoutChildren();
  arrangeBoxes();
}

// ---- Tiles -------------------------------------------------------------------------------------

void FilterGraphView::makeTile(const String& name, checked_value<int> element, bool layOut) {
  // Builds a tile and files it. An invalid element asks for the lane's own tile; otherwise name
  // must be a module or nothing is made, which rebuild detects by looking in tileTable again.
  Frame* frame = getFrame();
  // A provisional size, 14 pixels narrower than the lane: 162 gives 148. layoutChildren sets the
  // real height and, in a row, the width from boxWidth.
  const int tileWidth = std::max(0, getWidth() - 14);
  std::shared_ptr<FilterGraphThumbnail> tile;
  TileEntry entry;
  entry.name = name;
  if (!element.valid()) {
    tile.reset(new FilterGraphThumbnail(frame, this, String("Filter Graph %1 Box").Arg(String(kAddModuleName)),
                                        String(kAddModuleName), nullptr, nullptr, nullptr, 0, false));
    // The shared pointers own the tile, so the parent window must not delete it as well.
    tile->setDeleteWithParent(false);
    tile->setProperty<bool>("Show Child Elements", false);
    tile->setEnabled(true);
    tile->setBounds(tile->getRect().left, tile->getRect().top, tileWidth, 26);
    tile->showAddCaption();
    tile->setSelected(false);
    entry.addTile = true;
    entry.tile = tile;
    shownTiles.push_back(entry);
    tileTable[name] = entry;
  } else {
    // A chain element named like the lane's own tile cannot be told apart
    // from it: it gets no tile, as no element of another kind does.
    if (!isModule(name)) return;
    const std::shared_ptr<DSP::Element> module = dspSet->GetElement(name);
    auto* composite = dynamic_cast<DSP::CompositeElement*>(module.get());
    Controller::BoolParam* bypass = module->GetBoolController(String("Bypass"));
    Controller::BoolParam* solo = module->GetBoolController(String("Solo"));
    Controller::BoolParam* preset = nullptr;
    // The path holds the module's name, for example ShowModulePresetBrowser.Dynamics. When it
    // leads nowhere preset stays null, and the tile hides its preset button.
    if (Canvas* canvas = getCanvas()) {
      try {
        const boost::any value =
            canvas->getValueForKeyPath(String("%1.%2").Arg(String("ShowModulePresetBrowser")).Arg(name));
        if (Controller::BoolParam* const* p = boost::any_cast<Controller::BoolParam*>(&value)) preset = *p;
      } catch (const std::exception&) {
        preset = nullptr;
      }
    }
    String display = name;
    String failure;
    bool hosted = false;
    if (composite && composite->IsPluginElement()) {
      hosted = true;
      // Stands until a plug-in instance is found. For one that did not load the tile shows this
      // text, while tileTable and the chain calls keep using the real name.
      display = String("Could not load plug-in");
      auto member = composite->GetChildren().find(name);
      if (member != composite->GetChildren().end()) {
        auto* host = dynamic_cast<Tavro::TavroPluginHost*>(member->second.element.get());
        if (host && host->HasPluginInstance()) display = name;
        if (host && !host->HasPluginInstance()) failure = host->getLoadFailureReason();
      }
    }
    tile.reset(new FilterGraphThumbnail(frame, this, String("Filter Graph ") + display + String(" Box"), display,
                                        bypass, solo, preset, static_cast<unsigned>(element.get()), hosted));
    tile->setDeleteWithParent(false);
    // Why a hosted plug-in did not load, where the user points at its box.
    if (!failure.IsEmpty()) tile->setProperty<String>("ToolTip", String("%1: %2").Arg(name).Arg(failure));
    tile->setProperty<String>("UndoPrefix", hosted ? display : (shortName ? shortName(name) : name));
    windowSignal(tile.get());
    tile->setDynamicLayout(LayoutCodeMadeNoGeometry);
    // The name is captured by value and the reported index ignored, so the click still finds its
    // module after the chain has given out new IDs. The rebuild that follows hides the tile but
    // leaves it in tileTable while its own click is being handled.
    tile->removeRequested.connect(this, [this, name](unsigned int) { removeElement(name); });
    tile->setEnabled(true);
    tile->setBounds(tile->getRect().left, tile->getRect().top, tileWidth, 26);
    tile->setSelected(false);
    connectTileMeters(tile.get(), module.get());
    entry.element = element;
    entry.tile = tile;
    shownTiles.push_back(entry);
    tileTable[name] = entry;
    shownOrder.push_back(element.get());
  }
  if (layOut) {
    layoutChildren();
    arrangeBoxes();
  }
}

// Picks what the gain meter compares: a TavroChainElement brings its own pair of meters, while a
// composite is searched for level meters among its members.
void FilterGraphView::connectTileMeters(FilterGraphThumbnail* tile, DSP::Element* element) {
  Meter::LevelDifferenceView* meter = tile->levelMeter;
  if (!meter) return;
  if (auto* module = dynamic_cast<DSP::TavroChainElement*>(element)) {
    if (module->GetPreElementMeter()) meter->setInputDelegate(module->GetPreElementMeter()->GetResultDelegate());
    if (module->GetPostElementMeter()) meter->setOutputDelegate(module->GetPostElementMeter()->GetResultDelegate());
    return;
  }
  auto* composite = dynamic_cast<DSP::CompositeElement*>(element);
  if (!composite || composite->GetChildren().empty()) return;
  // Members in the description's order; a hosted plug-in's meters sit in
  // its plug-in host.
  std::vector<DSP::SimpleLevelMeter*> meters;
  if (composite->IsPluginElement()) {
    auto member = composite->GetChildren().find(composite->GetName());
    auto* host = member == composite->GetChildren().end()
                     ? nullptr
                     : dynamic_cast<Tavro::TavroPluginHost*>(member->second.element.get());
    if (host && host->GetPreMeter()) meters.push_back(host->GetPreMeter());
    if (host && host->GetPostMeter()) meters.push_back(host->GetPostMeter());
  } else {
    for (const auto& child : composite->GetDescription().Children) {
      auto it = composite->GetChildren().find(child.Name);
      if (it == composite->GetChildren().end()) continue;
      if (auto* m = dynamic_cast<DSP::SimpleLevelMeter*>(it->second.element.get())) meters.push_back(m);
    }
  }
  // The first and last meter span the composite: with meters A, B and C, A is the input and C the
  // output. A single meter cannot show a difference, so the view is hidden.
  if (meters.size() >= 2) {
    meter->setInputDelegate(meters.front()->GetResultDelegate());
    meter->setOutputDelegate(meters.back()->GetResultDelegate());
  } else {
    meter->hide();
  }
}

// Looks at the shown tiles alone, so a module that has left the chain gives null although
// tileTable may still hold its tile.
FilterGraphThumbnail* FilterGraphView::findTile(const String& name) const {
  for (const TileEntry& e : shownTiles)
    if (e.name == name) return e.tile.get();
  return nullptr;
}

int FilterGraphView::shownIndexOf(const FilterGraphThumbnail* tile) const {
  for (size_t i = 0; i < shownTiles.size(); ++i)
    if (shownTiles[i].tile.get() == tile) return static_cast<int>(i);
  return -1;
}

// ---- What the main window uses -------------------------------------------------------------------

void FilterGraphView::selectElement(const String& name) {
  // A separate flag, because an invalid element is a genuine result: "Add Module" has no ID. An
  // unknown name clears the highlight but leaves selectedElement as it was.
  bool matched = false;
  checked_value<int> element;
  for (TileEntry& e : shownTiles) {
    const bool match = e.name == name;
    e.tile->setSelected(match);
    if (match) {
      matched = true;
      element = e.element;
    }
  }
  if (matched) selectedElement = element;
}

// Drops the tile itself, not the chain element. If the element is still in the chain, the rebuild
// makes it a fresh tile.
void FilterGraphView::removeElementBox(const String& name) {
  auto it = tileTable.find(name);
  if (it == tileTable.end()) return;
  tileTable.erase(it);
  rebuild();
}

void FilterGraphView::resetThumbnailMeters() {
  for (TileEntry& e : shownTiles)
    if (e.tile->levelMeter) e.tile->levelMeter->resetMeters();
}

void FilterGraphView::appendBoxWindows(std::vector<Window*>& windows) {
  for (TileEntry& e : shownTiles) windows.push_back(e.tile.get());
}

checked_value<String> FilterGraphView::undoPrefixOf(const String& name) const {
  checked_value<String> prefix;
  for (const TileEntry& e : shownTiles)
    if (e.name == name) prefix = e.tile->getProperty<String>("UndoPrefix");
  return prefix;
}

void FilterGraphView::emitUndo(const checked_value<String>& prefix, const char* action) {
  if (prefix.valid() && !prefix.get().IsEmpty()) getUndoStepSignal()(undoText(prefix.get(), action));
}

// ---- Chain edits and menus -----------------------------------------------------------------------

void FilterGraphView::openMenu(const std::vector<std::pair<String, String>>& items, bool adding) {
  // laneMenu serves both for adding and for removing, so the old items go first. An item's first
  // string is the text shown, its second the chain name that the action uses.
  laneMenu->clear();
  for (const auto& item : items) {
    const String target = item.second;
    laneMenu->addTextItem(item.first, nullptr).connect(this, [this, target, adding]() {
      if (adding)
        addElement(target);
      else
        removeElement(target);
    });
  }
  Frame* frame = getFrame();
  checked_value<Point> at;
  if (frame) at = checked_value<Point>(frameToLocal(frame->getMousePosition()));
  laneMenu->popupAt(this, at);
}

void FilterGraphView::showAddMenu() {
  std::vector<std::pair<String, String>> items;
  if (controller)
    for (const String& name : controller->getAvailableElements(kUserChain)) items.emplace_back(name, name);
  openMenu(items, true);
}

void FilterGraphView::showRemoveMenu() {
  // "Add Module" names no element: it is not offered.
  std::vector<std::pair<String, String>> items;
  // Shows the tile's label text but acts on the element name, since the two can differ, as for a
  // plug-in that did not load.
  for (const TileEntry& e : shownTiles)
    if (!e.addTile) items.emplace_back(e.tile->getLabelText(), e.name);
  openMenu(items, false);
}

bool FilterGraphView::inChain(const String& name) const {
  if (!controller) return false;
  const std::vector<String> names = controller->getOrderedElements(kUserChain);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The prefix is read after the add, because it comes from the new tile, which syncWithChain makes
// when the controller reports the element. An element that was in the chain before is not
// announced again.
void FilterGraphView::addElement(const String& name) {
  if (!controller) return;
  const bool wasIn = inChain(name);
  controller->addElementByName(kUserChain, name);
  // Only an element that really entered the chain is announced.
  if (!wasIn && inChain(name)) emitUndo(undoPrefixOf(name), "Added");
}

// The prefix is fetched while the tile is still listed; once the tile is off the lane undoPrefixOf
// finds nothing. The rebuild runs in either case, since the lane listens for added elements and
// order changes, not for removals as such.
void FilterGraphView::removeElement(const String& name) {
  const checked_value<String> prefix = undoPrefixOf(name);
  const bool wasIn = inChain(name);
  if (controller) controller->removeElement(kUserChain, name);
  if (wasIn && !inChain(name)) emitUndo(prefix, "Removed");
  rebuild();
}

// The data is compared as an untyped address, so the sender has to pass a FilterGraphThumbnail*; a
// base class pointer might differ. setSoloButtonOn invokes no command, which keeps this handler
// from calling itself through the other tiles.
bool FilterGraphView::onSoloClicked(const Command::CommandInvocation& invocation) {
  for (TileEntry& e : shownTiles)
    if (static_cast<void*>(e.tile.get()) != invocation.data) e.tile->setSoloButtonOn(false);
  return true;
}

// ---- Drawing -------------------------------------------------------------------------------------

void FilterGraphView::draw(DrawContext& dc) {
  if (backgroundImage) {
    const Rect source(0, backgroundImage->getWidth() - 1, 0, backgroundImage->getHeight() - 1);
    dc.drawDIBits(backgroundImage.get(), source, Point(-1, 0), getEffectiveAlpha());
  }
  Window::draw(dc);
}

// ---- Layout and slides -----------------------------------------------------------------------------

void FilterGraphView::layoutChildren() {
  // Changes sizes and keeps positions, which arrangeBoxes then handles. In a row, a lane 120 high
  // with spacings of 4 and 4 gives tiles 120 - 8 - 4 - 4 = 104 high; max keeps a small lane from
  // producing a negative size.
  const int width = getWidth(), height = getHeight();
  for (TileEntry& e : shownTiles) {
    const Rect& r = e.tile->getRect();
    if (isRow())
      e.tile->setBounds(r.left, r.top, static_cast<int>(boxWidth),
                        std::max(0, height - 8 - static_cast<int>(topSpacing) - static_cast<int>(bottomSpacing)));
    else
      e.tile->setBounds(r.left, r.top, std::max(0, width - 14), static_cast<int>(boxHeight));
  }
  arrangeBoxes();
}

// Worked out from the tile's own size, so tiles must be resized before they are placed. In a row
// with tiles 148 wide and a gap of 4, index 2 lands at x = 152 * 2 + 4 = 308.
Point FilterGraphView::targetPosition(unsigned index) const {
  if (index >= shownTiles.size()) return Point(0, 0);
  const FilterGraphThumbnail* tile = shownTiles[index].tile.get();
  const int i = static_cast<int>(index), g = static_cast<int>(gap);
  if (!isRow()) return Point(static_cast<int>(leftSpacing), (tile->getHeight() + g) * i);
  return Point((tile->getWidth() + g) * i + g, static_cast<int>(topSpacing));
}

// Without a drag a slide starts for each shown tile. During a drag the grabbed tile and "Add
// Module" stay where they are, a tile already sliding is checked against the drag, and a resting
// tile slides only when it is out of place.
void FilterGraphView::arrangeBoxes() {
  for (unsigned i = 0; i < shownTiles.size(); ++i) {
    TileEntry& e = shownTiles[i];
    const SlideRecord* running = nullptr;
    for (const SlideRecord& s : runningSlides)
      if (s.tile == e.tile) {
        running = &s;
        break;
      }
    e.tile->show();
    // Rows slide along x, columns along y.
    const int at = isRow() ? e.tile->getRect().left : e.tile->getRect().top;
    const Point target = targetPosition(i);
    const int packed = isRow() ? target.x : target.y;
    if (!draggedPosition.valid()) {
      SlideRecord slide;
      slide.tile = e.tile;
      slide.from = at;
      slide.to = packed;
      startSlide(slide);
    } else if (i == draggedPosition.get() || e.addTile) {
      continue;
    } else if (running) {
      // Copied first, because checkRunningSlide may append to runningSlides, which could
      // invalidate the pointer.
      const SlideRecord copy = *running;
      checkRunningSlide(copy);
    } else if (at != packed) {
      SlideRecord slide;
      slide.tile = e.tile;
      slide.from = at;
      slide.to = packed;
      startSlide(slide);
    }
  }
  invalidate();
}

// slide.from is kept for checkRunningSlide; the movement itself begins at the tile's present
// bounds, so a slide that replaces another goes on without a jump. The place across the lane is
// fixed by topSpacing or leftSpacing.
void FilterGraphView::startSlide(const SlideRecord& slide) {
  if (!slide.tile) return;
  SlideRecord record = slide;
  record.serial = ++slideSerial;
  const Rect from = slide.tile->getRect();
  const int w = from.width(), h = from.height();
  const Rect to =
      isRow()
          ? Rect(record.to, record.to + w - 1, static_cast<int>(topSpacing), static_cast<int>(topSpacing) + h - 1)
          : Rect(static_cast<int>(leftSpacing), static_cast<int>(leftSpacing) + w - 1, record.to, record.to + h - 1);
  WindowAnimator* animator = getFrame() ? getFrame()->getWindowAnimator() : nullptr;
  if (!animator) {
    slide.tile->setBounds(to);
    return;
  }
  const unsigned serial = record.serial;
  const unsigned id = animator->animateBounds(
      WindowAnimator::Tag(kSlideKind), slide.tile.get(), animationInterval, from, to, WindowAnimator::After(),
      [this, serial]() { onSlideFinished(serial); }, false);
  // A slide the animator finished at once leaves no record.
  if (id != 0) runningSlides.push_back(record);
}

void FilterGraphView::onSlideFinished(unsigned serial) {
  // Each completion removes its own record: slides of different lengths
  // (the interval changed) or ones finished at once must not take another
  // tile's record.
  for (auto it = runningSlides.begin(); it != runningSlides.end(); ++it)
    if (it->serial == serial) {
      runningSlides.erase(it);
      return;
    }
}

// Turns a slide back when the dragged tile's centre has passed the place the slide heads for.
// Slide from 156 to 4: with the centre at 200 it goes on, with the centre at 4 it is reversed, its
// two ends swapped.
void FilterGraphView::checkRunningSlide(const SlideRecord& slide) {
  if (!draggedPosition.valid() || draggedPosition.get() >= shownTiles.size()) return;
  const Rect& dragged = shownTiles[draggedPosition.get()].tile->getRect();
  const int centre = isRow() ? dragged.left + static_cast<int>(boxWidth / 2) : dragged.top + dragged.height() / 2;
  // Compared as unsigned numbers, as the packed places are.
  const unsigned c = static_cast<unsigned>(centre), to = static_cast<unsigned>(slide.to);
  const bool goesOn = slide.to < slide.from ? to < c : c < to;
  if (goesOn) return;
  SlideRecord back;
  back.tile = slide.tile;
  back.from = slide.to;
  back.to = slide.from;
  startSlide(back);
}

// ---- Drag ----------------------------------------------------------------------------------------

void FilterGraphView::moveDraggedTo(unsigned index) {
  if (!draggedPosition.valid() || draggedPosition.get() >= shownTiles.size() || index >= shownTiles.size()) return;
  const TileEntry entry = shownTiles[draggedPosition.get()];
  shownTiles.erase(shownTiles.begin() + draggedPosition.get());
  // index is the place in the list after the removal: with A, B, C and A dragged to 2, the erase
  // leaves B, C and the insert gives B, C, A.
  shownTiles.insert(shownTiles.begin() + index, entry);
  // Set before arrangeBoxes, which leaves the tile at draggedPosition where the pointer holds it.
  draggedPosition = checked_value<unsigned>(index);
  arrangeBoxes();
  commitOrder();
}

// Brings shownOrder in line with the tiles, then signals. The controller is not told here;
// onMouseLeftRelease does that.
void FilterGraphView::commitOrder() {
  shownOrder.clear();
  for (const TileEntry& e : shownTiles)
    if (!e.addTile && e.element.valid()) shownOrder.push_back(e.element.get());
  orderChanged();
}

bool FilterGraphView::onMouseLeftPress(const Point& pt, unsigned) {
  Frame* frame = getFrame();
  // Has to come before draggedPosition is set, as clearHover does nothing during a drag.
  if (frame) clearHover(frame->getMousePosition());
  addTileLeft = checked_value<int>();
  // Remembered at the press as a fixed mark for the right end of a drag in a row. It stays invalid
  // when "Add Module" is not shown.
  if (!shownTiles.empty() && shownTiles.back().addTile)
    addTileLeft = checked_value<int>(shownTiles.back().tile->getRect().left);
  for (unsigned i = 0; i < shownTiles.size(); ++i) {
    TileEntry e = shownTiles[i];
    if (!contains(e.tile->getBounds(), pt)) continue;
    if (e.addTile) {
      elementSelected(String(kAddModuleName));
      // The invalid value makes applySelection highlight this tile. No drag position is set, so
      // the tile cannot be moved.
      selectedElement = checked_value<int>();
      applySelection();
      return true;
    }
    selectedElement = e.element;
    applySelection();
    if (frame) frame->setFocus(e.tile.get());
    e.tile->raise();
    draggedPosition = checked_value<unsigned>(i);
    pressPosition = i;
    const Rect& r = e.tile->getRect();
    // The pointer's place inside the tile, so that the tile does not jump under it: a press at x =
    // 170 on a tile at 156 keeps 14.
    grabOffset = Point(pt.x - r.left, pt.y - r.top);
    if (frame) frame->setMouseCapture(this);
    elementSelected(e.name);
    return true;
  }
  return true;
}

bool FilterGraphView::onMouseMove(const Point& p, unsigned) {
  Frame* frame = getFrame();
  if (frame) clearHover(frame->getMousePosition());
  if (!draggedPosition.valid()) {
    if (frame) updateHover(checked_value<Point>(localToFrame(p)));
    return true;
  }
  const unsigned n = static_cast<unsigned>(shownTiles.size());
  if (draggedPosition.get() >= n) {
    invalidate();
    return true;
  }
  const unsigned i = draggedPosition.get();
  FilterGraphThumbnail* tile = shownTiles[i].tile.get();
  const Rect r = tile->getRect();
  const int h = static_cast<int>(boxWidth / 2);
  const int offset = static_cast<int>(animationOffset);
  int x = r.left, y = r.top;
  if (isRow()) {
    // Keeps the tile inside the lane: with a lane 600 wide and a tile of 148 the largest x is 599
    // - 147 = 452, where the right edge is 599.
    x = std::min(std::max(p.x - grabOffset.x, static_cast<int>(leftSpacing)), (getWidth() - 1) - (r.right - r.left));
    y = static_cast<int>(topSpacing);
  } else {
    y = std::min(std::max(p.y - grabOffset.y, static_cast<int>(topSpacing)), (getHeight() - 1) - (r.bottom - r.top));
    x = static_cast<int>(leftSpacing);
  }
  tile->setBounds(x, y, r.width(), r.height());

  // Near the end of the row the tile docks left of "Add Module" as the last module. With the mark
  // at 460, boxWidth 148 and animationOffset 10 this begins at x = 376. At least two tiles are
  // needed, because the new position is n - 2.
  if (isRow() && addTileLeft.valid() && n >= 2 && x + offset >= addTileLeft.get() - h) {
    const int g = getProperty<unsigned>("Gap between Items").value_or(gap);
    tile->setBounds(addTileLeft.get() + 1 - g - r.width(), y, r.width(), r.height());
    const TileEntry entry = shownTiles[i];
    shownTiles.erase(shownTiles.begin() + i);
    shownTiles.insert(shownTiles.end() - (shownTiles.empty() ? 0 : 1), entry);
    draggedPosition = checked_value<unsigned>(n - 2);
    arrangeBoxes();
    commitOrder();
    invalidate();
    return true;
  }
  // Less than half a box from the left edge means first place: with boxWidth 148, x below 74.
  if (isRow() && x - h < 0) {
    moveDraggedTo(0);
    invalidate();
    return true;
  }

  auto centre = [this](unsigned j) {
    const Rect& t = shownTiles[j].tile->getRect();
    return isRow() ? t.left + static_cast<int>(boxWidth / 2) : t.top + t.height() / 2;
  };
  // Probe points for the way back and the way forward. In a column both are the tile's middle. In
  // a row, with boxWidth 148 and animationOffset 10, a tile at x = 146 gives b = 82 and f = 230,
  // and 230 just reaches the centre of a neighbour at 156.
  const int b = isRow() ? x - h + offset : y + r.height() / 2;
  const int f = isRow() ? x + h + offset : y + r.height() / 2;
  // The last index a module can take: "Add Module" stays last.
  const unsigned lastModule = (n > 0 && shownTiles[n - 1].addTile) ? n - 2 : n - 1;
  checked_value<unsigned> k;
  if (i > 0 && !shownTiles[i - 1].addTile && b <= centre(i - 1)) {
    // A fast move can pass several tiles between two events, so the search goes on to the farthest
    // one passed.
    unsigned j = i - 1;
    while (j > 0 && b <= centre(j - 1)) --j;
    k = checked_value<unsigned>(j);
  } else if (i < lastModule && f >= centre(i + 1)) {
    unsigned j = i + 1;
    while (j < lastModule && f >= centre(j + 1)) ++j;
    k = checked_value<unsigned>(j);
  }
  if (k.valid()) moveDraggedTo(k.get());
  if (draggedPosition.valid()) invalidate();
  return !(k.valid() && k.get() > n - 1) && i <= n - 1;
}

bool FilterGraphView::onMouseLeftRelease(const Point&, unsigned) {
  Frame* frame = getFrame();
  if (frame) clearHover(frame->getMousePosition());
  if (!draggedPosition.valid()) {
    invalidate();
    return true;
  }
  if (frame) frame->clearMouseCapture();
  const unsigned position = draggedPosition.get();
  if (position < shownTiles.size()) {
    const TileEntry dropped = shownTiles[position];
    // Also true for a tile dragged away and brought back: it counts as a click, and the chain is
    // not touched.
    if (position == pressPosition) {
      elementClicked(dropped.name);
    } else {
      // The neighbours' names tell the controller where the tile goes; at the lane's end or next
      // to "Add Module" that side stays invalid. Dropped as last module after Exciter: before is
      // Exciter, after is invalid.
      checked_value<String> before, after;
      if (position > 0 && !shownTiles[position - 1].addTile)
        before = checked_value<String>(shownTiles[position - 1].name);
      if (position + 1 < shownTiles.size() && !shownTiles[position + 1].addTile)
        after = checked_value<String>(shownTiles[position + 1].name);
      const std::vector<int> was = chainIDs();
      if (controller) controller->moveElement(kUserChain, dropped.name, before, after);
      // A refused move changed nothing: no undo step names it.
      if (chainIDs() != was) emitUndo(dropped.tile->getProperty<String>("UndoPrefix"), "Moved");
    }
  }
  commitOrder();
  // Cleared ahead of both branches: arrangeBoxes would otherwise leave out the dropped tile, and
  // rebuild would count the drop as interrupted.
  draggedPosition = checked_value<unsigned>();
  // A refused move leaves the chain as it was: show the controller's order.
  if (moduleIDs() != shownOrder) {
    ++refusedMoves;
    rebuild();
  } else {
    arrangeBoxes();
  }
  invalidate();
  return true;
}

bool FilterGraphView::onMouseLeftDoubleClick(const Point& pt, unsigned) {
  for (const TileEntry& e : shownTiles)
    if (contains(e.tile->getBounds(), pt)) {
      elementDoubleClicked(e.name);
      break;
    }
  return true;
}

// Fills the frame's active menu, not laneMenu. Without one the press is reported as not handled.
bool FilterGraphView::onMouseRightPress(const Point& pt, unsigned) {
  Frame* frame = getFrame();
  Menu* menu = frame ? dynamic_cast<Menu*>(frame->getActiveMenu()) : nullptr;
  if (!menu) return false;
  menu->clear();
  for (const TileEntry& e : shownTiles) {
    if (e.addTile || !contains(e.tile->getBounds(), pt)) continue;
    const String name = e.name;
    menu->addTextItem(String("Remove Module"), nullptr).connect(this, [this, name]() { removeElement(name); });
  }
  menu->popupAt(this, checked_value<Point>(pt));
  return true;
}

// ---- Hover -----------------------------------------------------------------------------------------

void FilterGraphView::updateHover(checked_value<Point> framePoint) {
  // An invalid point stands for the mouse position of the moment, which lets enter and leave share
  // this code: once the pointer is outside the tiles, their marks go.
  Frame* frame = getFrame();
  if (!frame) return;
  const Point p = frameToLocal(framePoint.valid() ? framePoint.get() : frame->getMousePosition());
  bool overModule = false;
  for (unsigned i = 0; i < shownTiles.size(); ++i) {
    FilterGraphThumbnail* tile = shownTiles[i].tile.get();
    const Rect bounds = tile->getBounds();
    if (shownTiles[i].addTile) {
      tile->hovered = false;
      tile->invalidate();
      if (contains(bounds, p)) setCursor(Cursor(Cursor::Default));
      continue;
    }
    if (!contains(bounds, p)) {
      tile->hovered = false;
      tile->invalidate();
      continue;
    }
    if (hoveredPosition.valid() && hoveredPosition.get() != i && hoveredPosition.get() < shownTiles.size()) {
      shownTiles[hoveredPosition.get()].tile->hovered = false;
      shownTiles[hoveredPosition.get()].tile->invalidate();
    }
    hoveredPosition = checked_value<unsigned>(i);
    overModule = true;
    tile->hovered = true;
    tile->invalidate();
    // The button's bounds are relative to the tile and p to the lane, so they are shifted by the
    // tile's origin: left 5 in a tile at 156 becomes 161.
    Rect power = tile->getPowerButtonBounds();
    power.left += bounds.left;
    power.right += bounds.left;
    power.top += bounds.top;
    power.bottom += bounds.top;
    setCursor(Cursor(contains(power, p) ? Cursor::Default : Cursor::GrabOpen));
  }
  // No tile shows its grip: none is hovered.
  if (!overModule) hoveredPosition = checked_value<unsigned>();
  invalidate();
}

// Does nothing in a drag, so the hover state holds until release. With the pointer over a modal
// dialog the lane's marks and the cursor are left alone, because the pointer then belongs to the
// dialog.
void FilterGraphView::clearHover(const Point& framePoint) {
  Frame* frame = getFrame();
  if (!frame || !frame->getNativeView() || draggedPosition.valid()) return;
  if (Dialog::Base* modal = frame->getModalDialog()) {
    if (contains(static_cast<Window*>(modal)->getFrameRect(), framePoint)) return;
  }
  // Goes through tileTable and not shownTiles, so a hidden tile does not come back with an old
  // mark.
  for (auto& entry : tileTable) {
    entry.second.tile->hovered = false;
    entry.second.tile->invalidate();
  }
  hoveredPosition = checked_value<unsigned>();
  setCursor(Cursor(Cursor::Default));
  invalidate();
}

void FilterGraphView::onMouseEnter() {
  updateHover();
  invalidate();
}

void FilterGraphView::onMouseLeave() {
  updateHover();
  invalidate();
}

}  // namespace UI
