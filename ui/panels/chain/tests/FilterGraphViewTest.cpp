// The lane's tiles and everything but the drag: following the chain, adding
// and removing, selection, menus, the tiles' bypass and solo buttons as the
// lane wires them, meters, properties and drawing.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/StyleSheet.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/modules/TavroChainElement.h"
#include "ui/core/Cursor.h"
#include "ui/graphics/DIBits.h"
#include "ui/panels/chain/tests/LaneRig.h"
#include "ui/views/analysis/LevelDifferenceView.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace {

using lane_test::LaneRig;
using Names = std::vector<std::string>;

class Lane : public LaneRig {
 protected:
  // Chooses item i of an open menu.
  static void choose(UI::Menu* menu, unsigned i) {
    const UI::Rect r = menu->getItemRect(i);
    menu->onMouseLeftPress(UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0);
  }
  static Names items(UI::Menu* menu) {
    Names out;
    for (unsigned i = 0; i < menu->getItemCount(); ++i) out.push_back(menu->getItemText(i)->getText().StdString());
    return out;
  }
  // The tiles that show themselves selected.
  Names selectedTiles() const {
    Names out;
    for (const auto& e : lane->getShownTiles())
      if (e.tile->selected) out.push_back(e.name.StdString());
    return out;
  }
  // A click on a tile's child button, through the frame.
  void clickButton(const char* tileName, UI::Window* button) {
    ASSERT_TRUE(button);
    const UI::Rect& b = button->getRect();
    const UI::Rect& t = tile(tileName)->getRect();
    const int x = t.left + (b.left + b.right) / 2, y = t.top + (b.top + b.bottom) / 2;
    press(x, y);
    release(x, y);
  }
  bool param(const char* element, const char* name) {
    return product->element(element)->GetBoolController(String(name))->get();
  }
};

TEST_F(Lane, TheAddTileShowsWhileTheChainHoldsFewerThanSix) {
  useChain({"Equalizer", "Dynamics", "Maximizer", "Exciter", "Stereo Imager"});
  makeLane();
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer", "Exciter", "Stereo Imager", "Add Module"}), shown());

  lane->addElement(String("Vintage Tape"));
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer", "Exciter", "Stereo Imager", "Vintage Tape"}), shown());
  EXPECT_EQ(Names{"VTAPE Module: Added"}, undoSteps);
  EXPECT_FALSE(tile("Add Module"));

  lane->removeElement(String("Dynamics"));
  EXPECT_EQ((Names{"Equalizer", "Maximizer", "Exciter", "Stereo Imager", "Vintage Tape", "Add Module"}), shown());
  EXPECT_EQ((Names{"VTAPE Module: Added", "DYN Module: Removed"}), undoSteps);
  // The removed module keeps its tile, hidden.
  ASSERT_TRUE(lane->getTileTable().count(String("Dynamics")));
  EXPECT_FALSE(lane->getTileTable().at(String("Dynamics")).tile->isVisible());
  std::vector<int> ids;
  for (const auto& r : controller->getOrderedLayout(DSP::kUIThread)) ids.push_back(r.id);
  EXPECT_EQ(ids, lane->getShownOrder());
}

// An add or remove that changes nothing names no undo step.
TEST_F(Lane, OnlyRealChainChangesAreAnnounced) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  struct Case {
    const char* what;
    bool add;
    const char* name;
  } cases[] = {{"adding a module already in the chain", true, "Equalizer"},
               {"adding a name nobody knows", true, "No Such Module"},
               {"removing a module not in the chain", false, "Maximizer"},
               {"removing the Add Module tile", false, "Add Module"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    undoSteps.clear();
    if (c.add)
      lane->addElement(String(c.name));
    else
      lane->removeElement(String(c.name));
    EXPECT_TRUE(undoSteps.empty());
    EXPECT_EQ((Names{"Equalizer", "Dynamics"}), chain());
    EXPECT_EQ((Names{"Equalizer", "Dynamics", "Add Module"}), shown());
  }
}

TEST_F(Lane, TheAddAndRemoveMenusOfferWhatTheyCanDo) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  UI::Menu* menu = lane->getLaneMenu();
  ASSERT_TRUE(menu);

  lane->showAddMenu();
  std::vector<String> available = controller->getAvailableElements(DSP::kUIThread);
  EXPECT_EQ(lane_test::names(available), items(menu));
  const auto maximizer = std::find(available.begin(), available.end(), String("Maximizer"));
  ASSERT_NE(available.end(), maximizer);
  choose(menu, static_cast<unsigned>(maximizer - available.begin()));
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer"}), chain());
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer", "Add Module"}), shown());

  lane->showRemoveMenu();
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer"}), items(menu));
  choose(menu, 0);
  EXPECT_EQ((Names{"Dynamics", "Maximizer"}), chain());
  EXPECT_EQ((Names{"MAX Module: Added", "EQ Module: Removed"}), undoSteps);
}

TEST_F(Lane, ATileOfAModuleIsMadeOnceAndFollowsTheChain) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  UI::FilterGraphThumbnail* dynamics = tile("Dynamics");
  controller->addElementByName(DSP::kUIThread, String("Maximizer"));
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer", "Add Module"}), shown());
  controller->removeElement(DSP::kUIThread, String("Dynamics"));
  controller->addElementByName(DSP::kUIThread, String("Dynamics"));
  EXPECT_EQ((Names{"Equalizer", "Maximizer", "Dynamics", "Add Module"}), shown());
  EXPECT_EQ(dynamics, tile("Dynamics"));
  // removeElementBox forgets a tile: a module still in the chain gets a new one.
  lane->removeElementBox(String("Dynamics"));
  ASSERT_TRUE(tile("Dynamics"));
  EXPECT_EQ(4u, lane->getShownTiles().size());
  EXPECT_EQ(4u, lane->getTileTable().size());
  EXPECT_EQ(1u, root->getChildCount());
  settle();
  EXPECT_EQ((std::vector<int>{3, 86, 169, 252}), lefts());
}

// Tiles are children of the lane that the window tree leaves alone: the
// lane's holders decide their life. A forgotten tile lives on while its
// slide runs and goes with the slide; a tile held beyond the lane loses its
// parent and its slide, so nothing calls into the destroyed lane; every
// other tile goes with the lane.
TEST_F(Lane, TilesLiveAsLongAsTheirHoldersAndNoLonger) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  for (const auto& e : lane->getTileTable()) {
    EXPECT_EQ(lane.get(), e.second.tile->getParent()) << e.first.StdString();
    EXPECT_FALSE(e.second.tile->isDeleteWithParent()) << e.first.StdString();
  }
  const size_t ownChildren = lane->getChildCount() - lane->getTileTable().size();

  std::weak_ptr<UI::FilterGraphThumbnail> forgotten = lane->getTileTable().at(String("Dynamics")).tile;
  lane->setProperty<unsigned>("Gap between Items", 5u);
  ASSERT_FALSE(lane->getRunningSlides().empty());
  lane->removeElementBox(String("Dynamics"));
  ASSERT_FALSE(forgotten.expired()) << "its slide still runs";
  EXPECT_NE(forgotten.lock().get(), tile("Dynamics"));
  settle();
  EXPECT_TRUE(forgotten.expired());
  EXPECT_EQ(ownChildren + lane->getTileTable().size(), lane->getChildCount());

  std::vector<std::weak_ptr<UI::FilterGraphThumbnail>> others;
  for (const auto& e : lane->getTileTable())
    if (e.first != String("Equalizer")) others.push_back(e.second.tile);
  std::shared_ptr<UI::FilterGraphThumbnail> kept = lane->getTileTable().at(String("Equalizer")).tile;
  lane->setProperty<unsigned>("Gap between Items", 3u);
  ASSERT_FALSE(lane->getRunningSlides().empty());
  lane.reset();
  EXPECT_EQ(nullptr, kept->getParent());
  for (const auto& w : others) EXPECT_TRUE(w.expired());
  settle();  // the slides of the kept tile must not reach the lane
  kept.reset();
}

// The suite's set has an element named like the lane's own tile: it gets
// no module tile, and the one "Add Module" tile stays last.
TEST_F(Lane, AnElementNamedAddModuleGetsNoTile) {
  // The set offers no element of that name; one can still come in, e.g. a
  // hosted plug-in that calls itself so.
  DSP::ElementDescription description;
  description.Name = String("Add Module");
  DSP::AutoDSPSet& set = product->set();
  set.AddElementToChain(DSP::kUIThread, std::make_shared<DSP::CompositeElement>(set.GetElementHost(), set.GetChannelConfig(),
                                                                               description, nullptr, set.GetSampleRate()));
  useChain({"Equalizer", "Add Module", "Dynamics"});
  makeLane();
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Add Module"}), shown());
  ASSERT_TRUE(lane->getTileTable().at(String("Add Module")).addTile);
  EXPECT_FALSE(lane->getShownTiles().back().element.valid());
  // The element without a tile does not make a report of the shown order
  // rebuild: a running drag goes on.
  press(3 + 20, 40);
  moveTo(3 + 30, 40);
  controller->orderChanged();
  EXPECT_TRUE(lane->getDraggedPosition().valid());
  release(3 + 30, 40);
  EXPECT_EQ(Names{"Equalizer"}, clicked);
  EXPECT_EQ(0u, lane->getRefusedMoves());
}

TEST_F(Lane, PressesSelectAndTheSelectionSurvivesARebuild) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  EXPECT_TRUE(selectedTiles().empty());

  press(86 + 30, 40);
  release(86 + 30, 40);
  EXPECT_EQ(Names{"Dynamics"}, selected);
  EXPECT_EQ(Names{"Dynamics"}, clicked);
  EXPECT_EQ(Names{"Dynamics"}, selectedTiles());
  EXPECT_TRUE(tile("Dynamics")->isFocused());

  controller->moveElement(DSP::kUIThread, String("Dynamics"), checked_value<String>(),
                          checked_value<String>(String("Equalizer")));
  EXPECT_EQ((Names{"Dynamics", "Equalizer", "Maximizer", "Add Module"}), shown());
  EXPECT_EQ(Names{"Dynamics"}, selectedTiles());

  // "Add Module": selected the same way, no drag, no selected element.
  selected.clear();
  press(252 + 30, 40);
  EXPECT_EQ(Names{"Add Module"}, selected);
  EXPECT_EQ(Names{"Add Module"}, selectedTiles());
  EXPECT_FALSE(lane->getSelectedElement().valid());
  EXPECT_FALSE(lane->getDraggedPosition().valid());
  release(252 + 30, 40);

  lane->selectElement(String("Maximizer"));
  EXPECT_EQ(Names{"Maximizer"}, selectedTiles());
  const checked_value<int> maximizer = lane->getSelectedElement();
  ASSERT_TRUE(maximizer.valid());
  lane->selectElement(String("No Such Module"));
  EXPECT_TRUE(selectedTiles().empty());
  EXPECT_EQ(maximizer.get(), lane->getSelectedElement().get());
  lane->selectElement(String("Add Module"));
  EXPECT_EQ(Names{"Add Module"}, selectedTiles());
  EXPECT_FALSE(lane->getSelectedElement().valid());
}

TEST_F(Lane, ADoubleClickNamesTheTileAndStartsNothing) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  Names doubled;
  lane->elementDoubleClicked.connect(&tracker, [&](String n) { doubled.push_back(n.StdString()); });
  for (int x : {86 + 30, 169 + 30, 400}) {
    mouse(UI::MouseLeftDoubleClick, kLaneX + x, kLaneY + 40, UI::EventFlagButton);
    release(x, 40);
  }
  EXPECT_EQ((Names{"Dynamics", "Add Module"}), doubled);
  EXPECT_TRUE(selectedTiles().empty());
  EXPECT_TRUE(clicked.empty());
}

TEST_F(Lane, TheRightButtonUsesTheFramesMenu) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  EXPECT_FALSE(mouse(UI::MouseRightDown, kLaneX + 86 + 30, kLaneY + 40, UI::EventFlagRightButton));

  UI::SaffronProperMenu* menu = new UI::SaffronProperMenu(frame, nullptr, "Frame Menu");
  frame->setActiveMenu(menu);
  struct Case {
    int x;
    Names offered;
  } cases[] = {{86 + 30, {"Remove Module"}}, {169 + 30, {}}, {450, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(mouse(UI::MouseRightDown, kLaneX + c.x, kLaneY + 40, UI::EventFlagRightButton));
    EXPECT_EQ(c.offered, items(menu));
    menu->close();
  }
  mouse(UI::MouseRightDown, kLaneX + 3 + 30, kLaneY + 40, UI::EventFlagRightButton);
  choose(menu, 0);
  EXPECT_EQ(Names{"Dynamics"}, chain());
  frame->setActiveMenu(nullptr);
  delete menu;
}

// A tile's bypass click bypasses its module: the module then passes the
// input unchanged on the processing side.
TEST_F(Lane, ABypassClickMakesTheModulePassItsInput) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  DSP::Element* dynamics = product->element("Dynamics");
  dynamics->GetFloatController(String("Band 1 Gain"))->setInOneGesture(-6.0f);
  std::vector<float> input(256), left(256), right(256);
  auto block = [&]() {
    fillTone(left, right);
    input = left;
    processBlock(*dynamics, left, right);
    product->set().Idle();
  };
  auto largestChange = [&]() {
    float most = 0.0f;
    for (size_t i = 0; i < input.size(); ++i) most = std::max(most, std::fabs(left[i] - input[i]));
    return most;
  };
  for (int i = 0; i < 20; ++i) block();
  ASSERT_GT(largestChange(), 0.05f) << "the module must change the tone while active";

  undoSteps.clear();
  clickButton("Dynamics", tile("Dynamics")->bypassButton);
  EXPECT_EQ(Names{"DYN Bypass: On"}, undoSteps);
  EXPECT_TRUE(param("Dynamics", "Bypass"));
  EXPECT_FALSE(param("Equalizer", "Bypass"));
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer"}), chain());
  EXPECT_TRUE(clicked.empty()) << "a button's click is no press on the tile";
  for (int i = 0; i < 20; ++i) block();
  EXPECT_EQ(0.0f, largestChange());
}

TEST_F(Lane, SoloStaysExclusiveAcrossTiles) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  undoSteps.clear();
  clickButton("Equalizer", tile("Equalizer")->soloButton);
  EXPECT_TRUE(param("Equalizer", "Solo"));
  clickButton("Dynamics", tile("Dynamics")->soloButton);
  EXPECT_FALSE(param("Equalizer", "Solo"));
  EXPECT_TRUE(param("Dynamics", "Solo"));
  EXPECT_FALSE(param("Maximizer", "Solo"));
  clickButton("Dynamics", tile("Dynamics")->soloButton);
  EXPECT_FALSE(param("Dynamics", "Solo")) << "the clicked tile keeps what its click set";
  EXPECT_EQ((Names{"EQ Solo: On", "DYN Solo: On", "DYN Solo: Off"}), undoSteps);
  // The command goes with the lane.
  lane.reset();
  EXPECT_FALSE(canvas->getCommandManager()->invokeCommand(String("Module Solo Clicked"), nullptr));
}

TEST_F(Lane, ATileMeterReadsTheModulesFirstAndLastLevelMeter) {
  useChain({"Dynamics", "Vintage Tape"});
  makeLane();
  // A composite: its first and last level-meter members, in its description's order.
  auto* composite = dynamic_cast<DSP::CompositeElement*>(product->element("Dynamics"));
  ASSERT_TRUE(composite);
  std::vector<DSP::SimpleLevelMeter*> meters;
  for (const auto& child : composite->GetDescription().Children) {
    auto it = composite->GetChildren().find(child.Name);
    if (it == composite->GetChildren().end()) continue;
    if (auto* m = dynamic_cast<DSP::SimpleLevelMeter*>(it->second.element.get())) meters.push_back(m);
  }
  ASSERT_GE(meters.size(), 2u);
  UI::Meter::LevelDifferenceView* meter = tile("Dynamics")->levelMeter;
  ASSERT_TRUE(meter);
  EXPECT_EQ(meters.front()->GetResultDelegate(), meter->inputDelegate);
  EXPECT_EQ(meters.back()->GetResultDelegate(), meter->outputDelegate);

  // A module written as one class: its pre and post meters.
  auto* tape = dynamic_cast<DSP::TavroChainElement*>(product->element("Vintage Tape"));
  ASSERT_TRUE(tape);
  meter = tile("Vintage Tape")->levelMeter;
  EXPECT_EQ(tape->GetPreElementMeter()->GetResultDelegate(), meter->inputDelegate);
  EXPECT_EQ(tape->GetPostElementMeter()->GetResultDelegate(), meter->outputDelegate);
}

TEST_F(Lane, AModuleThatLeftTheChainClosesItsPresetManager) {
  Controller::BoolParamMemory browser(false);
  Controller::KeyValueCodingMap browsers;
  browsers[String("Dynamics")] = static_cast<Controller::BoolParam*>(&browser);
  canvas->registerKeyValueObject(String("ShowModulePresetBrowser"),
                                 static_cast<Controller::KeyValueCoding*>(&browsers));
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  ASSERT_TRUE(tile("Dynamics")->presetButton->isVisible());
  clickButton("Dynamics", tile("Dynamics")->presetButton);
  ASSERT_TRUE(browser.get());
  controller->removeElement(DSP::kUIThread, String("Dynamics"));
  lane->rebuild();
  EXPECT_FALSE(browser.get());
  lane.reset();
  canvas->unregisterKeyValueObject(String("ShowModulePresetBrowser"));
}

// Each module tile shows all of itself at the lane's tile size: every
// picture of its four looks has the tile's size, and the gain meter and the
// buttons lie inside the tile, in both looks of the selection.
TEST_F(Lane, EveryTileShowsItsPicturesMeterAndButtonsWhole) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  for (bool selected : {false, true}) {
    for (const auto& e : lane->getShownTiles()) {
      if (e.addTile) continue;
      UI::FilterGraphThumbnail* t = e.tile.get();
      t->setSelected(selected);
      SCOPED_TRACE(e.name.StdString() + (selected ? " selected" : ""));
      ASSERT_EQ(80, t->getWidth());
      ASSERT_EQ(95, t->getHeight());
      const UI::Rect whole(0, t->getWidth() - 1, 0, t->getHeight() - 1);
      for (const auto* picture : {&t->activeImage, &t->inactiveImage, &t->bypassedActiveImage, &t->bypassedImage}) {
        ASSERT_TRUE(*picture);
        EXPECT_EQ(t->getWidth(), (*picture)->getWidth());
        EXPECT_EQ(t->getHeight(), (*picture)->getHeight());
      }
      const struct {
        const char* name;
        UI::Window* window;
      } children[] = {{"meter", t->levelMeter},
                      {"remove", t->removeButton},
                      {"solo", t->soloButton},
                      {"bypass", t->bypassButton},
                      {"preset", t->presetButton}};
      for (const auto& c : children) {
        ASSERT_TRUE(c.window) << c.name;
        const UI::Rect& r = c.window->getRect();
        EXPECT_GT(r.width(), 0) << c.name;
        EXPECT_TRUE(r.left >= whole.left && r.right <= whole.right && r.top >= whole.top && r.bottom <= whole.bottom)
            << c.name << " at " << r.left << ".." << r.right << " x " << r.top << ".." << r.bottom;
      }
      EXPECT_EQ(87, t->levelMeter->getHeight());
      EXPECT_EQ(12, t->levelMeter->getWidth());
    }
  }
}

// Moving the pointer without a button moves the hover with it: the tile
// under the pointer, and only that one, is hovered and shows the open hand;
// over the "Add Module" tile or beside the tiles none is hovered and the
// cursor is the arrow. A drag hovers nothing.
TEST_F(Lane, TheHoverFollowsThePointer) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  const struct {
    int x, y;
    const char* hovered;  // null: none
    unsigned cursor;
  } cases[] = {{3 + 40, 40, "Equalizer", UI::Cursor::GrabOpen},   {169 + 70, 90, "Maximizer", UI::Cursor::GrabOpen},
               {86, 10, "Dynamics", UI::Cursor::GrabOpen},        {252 + 40, 40, nullptr, UI::Cursor::Default},
               {86 + 40, 40, "Dynamics", UI::Cursor::GrabOpen},   {84, 40, nullptr, UI::Cursor::Default},
               {3 + 40, 40, "Equalizer", UI::Cursor::GrabOpen},   {500, 110, nullptr, UI::Cursor::Default}};
  for (const auto& c : cases) {
    hoverAt(c.x, c.y);
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Names hovered;
    for (const auto& e : lane->getTileTable())
      if (e.second.tile->hovered) hovered.push_back(e.first.StdString());
    EXPECT_EQ(c.hovered ? Names{c.hovered} : Names{}, hovered);
    ASSERT_EQ(c.hovered != nullptr, lane->getHoveredPosition().valid());
    if (c.hovered) { EXPECT_EQ(c.hovered, lane->getShownTiles()[lane->getHoveredPosition().get()].name.StdString()); }
    EXPECT_EQ(c.cursor, lane->getCursor().getKind());
  }
  press(86 + 40, 40);
  moveTo(86 + 50, 40);
  EXPECT_FALSE(lane->getHoveredPosition().valid());
  for (const auto& e : lane->getTileTable()) EXPECT_FALSE(e.second.tile->hovered) << e.first.StdString();
  release(86 + 50, 40);
}

TEST_F(Lane, PropertiesResizeAndRearrangeTheTiles) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  struct Case {
    const char* property;
    unsigned value;
    std::vector<int> lefts;
    int width, height;
  } cases[] = {
      {"Box Width", 60, {3, 66, 129}, 60, 95},        {"Top Spacing", 20, {3, 66, 129}, 60, 85},
      {"Bottom Spacing", 15, {3, 66, 129}, 60, 75},   {"Left Spacing", 30, {3, 66, 129}, 60, 75},  // rows do not use it
      {"Gap between Items", 0, {0, 60, 120}, 60, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    lane->setProperty<unsigned>(c.property, c.value);
    lane->layoutChildren();
    settle();
    EXPECT_EQ(c.lefts, lefts());
    for (const auto& e : lane->getShownTiles()) {
      EXPECT_EQ(c.width, e.tile->getWidth());
      EXPECT_EQ(c.height, e.tile->getHeight());
    }
  }
  lane->setProperty<bool>("Show Add and Remove Buttons", false);
  EXPECT_FALSE(lane->getAddButton()->isVisible());
  EXPECT_FALSE(lane->getRemoveButton()->isVisible());
}

// Layout numbers at the ends of their type, read as a layout reads them:
// the tiles' places and sizes stay within the geometry bound and the lane
// still draws.
TEST_F(Lane, ExtremeLayoutNumbersKeepTheTilesInRange) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  for (const char* value : {"2147483648", "4294967295", "2147483647"}) {
    for (const char* property : {"Gap between Items", "Box Width", "Box Height", "Top Spacing", "Bottom Spacing",
                                 "Left Spacing", "Right Spacing"}) {
      SCOPED_TRACE(std::string(property) + " " + value);
      canvas->getPropertySerializer()
          .deserializeProperty(*lane, String(property), Util::PropertyTypeName::UInt(), String(value))
          .fire();
      lane->layoutChildren();
      settle();
      for (const auto& e : lane->getShownTiles()) {
        const UI::Rect& r = e.tile->getRect();
        EXPECT_LE(std::abs(static_cast<long long>(r.left)), 8LL * 65536) << e.name.StdString();
        EXPECT_LE(r.width(), 32767) << e.name.StdString();
      }
    }
    widget_test::renderAlone(lane.get());
    for (const char* property : {"Gap between Items", "Box Width", "Box Height", "Top Spacing", "Bottom Spacing",
                                 "Left Spacing", "Right Spacing"})
      lane->setProperty<unsigned>(property, 3u);
  }
}

// Values the style sheet gives the lane's class act from the start.
TEST_F(Lane, StyleSheetValuesActFromTheStart) {
  namespace Types = Util::PropertyTypeName;
  canvas->getStyleSheet()->setProperty("FilterGraphView", "Box Width", Types::UInt(), boost::any(60u));
  canvas->getStyleSheet()->setProperty("FilterGraphView", "Gap between Items", Types::UInt(), boost::any(5u));
  canvas->getStyleSheet()->setProperty("FilterGraphView", "Show Add and Remove Buttons", Types::Bool(),
                                       boost::any(false));
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  EXPECT_EQ(60u, lane->getProperty<unsigned>("Box Width").value_or(0));
  EXPECT_EQ((std::vector<int>{5, 70, 135}), lefts());
  for (const auto& e : lane->getShownTiles()) EXPECT_EQ(60, e.tile->getWidth()) << e.name.StdString();
  EXPECT_FALSE(lane->getAddButton()->isVisible());
}

}  // namespace

namespace {

// The "Add Module" tile says what a click on it does: its name, whole and
// centred in the tile, under a plus of the name's colour; no other tile shows
// a name.
TEST_F(Lane, TheAddTileShowsAPlusAndItsName) {
  useChain({"Equalizer", "Dynamics"});
  makeLane();
  for (const auto& e : lane->getShownTiles()) {
    SCOPED_TRACE(e.name.StdString());
    UI::FilterGraphThumbnail* t = e.tile.get();
    ASSERT_NE(nullptr, t->label);
    EXPECT_EQ(e.addTile, t->label->isVisible());
    if (!e.addTile) continue;
    EXPECT_EQ("Add Module", t->label->getText().StdString());
    const UI::Rect name = t->label->getRect();
    EXPECT_GE(name.left, 0);
    EXPECT_LE(name.right, t->getWidth() - 1);
    EXPECT_LE(std::abs(name.left - (t->getWidth() - 1 - name.right)), 1) << "centred";
    EXPECT_GT(name.top, 0);
    EXPECT_LE(name.bottom, t->getHeight() - 1);
    EXPECT_EQ(name.width(),
              UI::Text::measureText(frame, t->label->getText(), t->label->getFont()).width);
    const golden::Pixels p = render(t);
    const unsigned colour = t->label->getProperty<unsigned int>("Color").value_or(0u) | 0xFF000000u;
    // The plus's centre and the ends of both bars.
    const int cx = t->getWidth() / 2, cy = name.top / 2;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{cx, cy}, {cx - 8, cy}, {cx + 8, cy}, {cx, cy - 8},
                                                               {cx, cy + 8}})
      EXPECT_EQ(colour, p.at(x, y)) << x << ", " << y;
    EXPECT_NE(colour, p.at(cx - 5, cy - 5)) << "a square, not a plus";
  }
}

// The lane over its background (drawn from (-1, 0)): the tiles in chain
// order at the packed places, the selected one in its selected picture, and
// the blank "Add Module" tile last.
TEST_F(Lane, LaneGolden) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  lane->getAddButton()->hide();
  lane->getRemoveButton()->hide();
  lane->getLabel()->hide();
  lane->selectElement(String("Dynamics"));
  EXPECT_TRUE(matchesGolden(render(lane.get()), "filter_graph_view_three_modules"));
}

}  // namespace
