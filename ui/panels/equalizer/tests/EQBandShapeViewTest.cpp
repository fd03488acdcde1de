#include "ui/panels/equalizer/EQBandShapeView.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/graphics/DIBits.h"
#include "ui/core/LayoutFile.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/tests/BandShapeTestSupport.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using band_shape_test::ShapeParams;
using Controller::TavroEqualizerBandShapeGroupController;
using UI::SaffronProperRadioButton;
using UI::TavroEQBandShapeView;

const unsigned int kNeutral = 0xFF52585Du;  // the product's "DisabledButtonColor"
const unsigned int kCaption = 0xFFA9BBCCu;  // its captions' "ScrubTextTextColor"
const unsigned int kViewWidth = 200;

// The alpha masks of two pictures are the same (tinting keeps alpha).
::testing::AssertionResult sameMask(const std::shared_ptr<UI::DIBits>& a, const std::shared_ptr<UI::DIBits>& b) {
  if (!a || !b) return ::testing::AssertionFailure() << "missing picture";
  if (a->getSize() != b->getSize()) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a->getHeight(); ++y)
    for (int x = 0; x < a->getWidth(); ++x)
      if ((a->getPixel(x, y) >> 24) != (b->getPixel(x, y) >> 24))
        return ::testing::AssertionFailure() << "alpha differs at " << x << "," << y;
  return ::testing::AssertionSuccess();
}

unsigned int overlay(const SaffronProperRadioButton* button) {
  return button->getColorOverlay().valid() ? button->getColorOverlay().get() : 0u;
}

unsigned int tintOf(const UI::Bitmap* bitmap) { return bitmap->getImage()->getTintColor(); }

class EQBandShapeViewTest : public widget_test::WidgetFixture {
 protected:
  EQBandShapeViewTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
    UI::Panel::clearBindingFailures();
  }
  ~EQBandShapeViewTest() override {
    EXPECT_EQ(0u, UI::Panel::bindingFailureCount());
    UI::Panel::clearBindingFailures();
  }

  TavroEQBandShapeView* build(unsigned int band = 0) {
    controller = std::make_unique<TavroEqualizerBandShapeGroupController>(&params.shape, &params.surgical,
                                                                          &params.eqMode, band);
    view = new TavroEQBandShapeView(frame, root, String("Band %1 Band Shape View").Arg(static_cast<int>(band)),
                                    controller.get());
    layOut(view);
    return view;
  }

  // What a layout would do: group buttons in a row with their labels under
  // them, then the brackets, then each group's shape buttons in a row from
  // its bracket's left end.
  static void layOut(TavroEQBandShapeView* v) {
    v->setBounds(0, 0, kViewWidth, 46);
    const int bracketX[5] = {2, 2, 40, 7, 65};
    for (unsigned int g = 0; g < v->getGroupButtons().size(); ++g) {
      const int x = 13 + static_cast<int>(g) * 36;
      v->getGroupButtons()[g]->setBounds(x, 2, 30, 16);
      UI::Bitmap* label = v->getGroupLabels()[g];
      label->setBounds(x + 15 - label->getWidth() / 2, 19, label->getWidth(), label->getHeight());
      UI::Bitmap* bracket = v->getGroupBrackets()[g];
      bracket->setBounds(bracketX[g], 29, bracket->getWidth(), bracket->getHeight());
      int sx = bracketX[g];
      for (SaffronProperRadioButton* b : v->getShapeButtons()[g]) {
        const int w = b->getOnImage() ? b->getOnImage()->getWidth() : 10;
        const int h = b->getOnImage() ? b->getOnImage()->getHeight() : 9;
        b->setBounds(sx, 35, w, h);
        sx += w + 3;
      }
    }
  }

  void click(UI::Window* w) {
    const UI::Rect r = w->getRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    mouse(UI::MouseLeftDown, x, y);
    mouse(UI::MouseLeftUp, x, y);
  }

  SaffronProperRadioButton* shapeButton(unsigned int group, unsigned int index) {
    return view->getShapeButtons()[group][index];
  }

  // Groups whose shape buttons and bracket are visible.
  std::vector<unsigned int> visibleGroups() const {
    std::vector<unsigned int> groups;
    for (unsigned int g = 0; g < 5; ++g) {
      bool any = view->getGroupBrackets()[g]->isVisible();
      for (SaffronProperRadioButton* b : view->getShapeButtons()[g]) {
        EXPECT_EQ(any, b->isVisible()) << "group " << g << " shows part of its row";
        any = any || b->isVisible();
      }
      if (any) groups.push_back(g);
    }
    return groups;
  }

  std::vector<std::string> undoNames;
  ShapeParams params;
  std::unique_ptr<TavroEqualizerBandShapeGroupController> controller;
  TavroEQBandShapeView* view = nullptr;
};

TEST_F(EQBandShapeViewTest, BuildsNamedButtonsBracketsAndLabels) {
  build();
  ASSERT_EQ(5u, view->getGroupButtons().size());
  const char* const kGroups[5] = {"Highpass", "Low Shelf", "Bell", "High Shelf", "Lowpass"};
  const char* const kBrackets[5] = {"med_left", "long_left", "center", "long_right", "med_right"};
  const char* const kLabels[5] = {"highpass", "lowshelf", "bell", "highshelf", "lowpass"};
  const std::vector<std::vector<std::pair<const char*, unsigned int>>> kShapes = {
      {{"Flat High-Pass", 6}, {"High-Pass", 4}, {"Brickwall High-Pass", 8}},
      {{"Low Shelf", 1}, {"Vintage Low Shelf", 9}, {"Baxandall Bass", 11}, {"Resonant Low Shelf", 13}},
      {{"Bell", 0}, {"Proportional Q Bell", 15}, {"Bandshelf", 16}},
      {{"High Shelf", 2}, {"Vintage High Shelf", 10}, {"Baxandall Treble", 12}, {"Resonant High Shelf", 14}},
      {{"Flat Low-Pass", 5}, {"Low-Pass", 3}, {"Brickwall Low-Pass", 7}}};
  for (unsigned int g = 0; g < 5; ++g) {
    SCOPED_TRACE(kGroups[g]);
    SaffronProperRadioButton* groupButton = view->getGroupButtons()[g];
    EXPECT_EQ(String(kGroups[g]) + String(" Group Radio Button"), groupButton->getName());
    EXPECT_EQ(view, groupButton->getParent());
    EXPECT_EQ(g, groupButton->getButtonNumber());
    EXPECT_EQ(controller->getGroupParam(), groupButton->getParam());
    EXPECT_TRUE(sameMask(controller->getGroupImage(g), groupButton->getOnImage()));
    EXPECT_TRUE(sameMask(controller->getGroupImage(g), groupButton->getOffImage()));
    EXPECT_EQ(groupButton, UI::Panel::findChildWindow(view, groupButton->getName()));

    UI::Bitmap* bracket = view->getGroupBrackets()[g];
    EXPECT_EQ(String("Group %1 Bracket").Arg(static_cast<int>(g)), bracket->getName());
    EXPECT_EQ(String("UI/png/Panel/Equalizer/brackets/") + String(kBrackets[g]) + String(".png"),
              bracket->getImage()->getName());
    EXPECT_GT(bracket->getImage()->getWidth(), 0);
    UI::Bitmap* label = view->getGroupLabels()[g];
    EXPECT_EQ(String("Group %1 Label").Arg(static_cast<int>(g)), label->getName());
    EXPECT_EQ(String("UI/png/Panel/Equalizer/band_shapes/") + String(kLabels[g]) + String(".png"),
              label->getImage()->getName());
    EXPECT_GT(label->getImage()->getWidth(), 0);
    EXPECT_EQ(view, label->getParent());

    ASSERT_EQ(kShapes[g].size(), view->getShapeButtons()[g].size());
    for (size_t i = 0; i < kShapes[g].size(); ++i) {
      SaffronProperRadioButton* b = view->getShapeButtons()[g][i];
      EXPECT_EQ(String(kShapes[g][i].first) + String(" Shape Radio Button"), b->getName());
      EXPECT_EQ(kShapes[g][i].second, b->getButtonNumber());
      EXPECT_EQ(&params.shape, b->getParam());
      EXPECT_TRUE(sameMask(controller->getShapeImage(kShapes[g][i].second), b->getOnImage()));
    }
  }
  // Shape 0 (Bell): the bell row and the centre bracket show, tinted in the band's colour.
  EXPECT_EQ(std::vector<unsigned int>{2}, visibleGroups());
  for (unsigned int g = 0; g < 5; ++g) {
    EXPECT_TRUE(view->getGroupButtons()[g]->isVisible());
    EXPECT_TRUE(view->getGroupLabels()[g]->isVisible());
    EXPECT_EQ(g == 2 ? 0x649069F5u : kNeutral, overlay(view->getGroupButtons()[g])) << g;
    EXPECT_EQ(g == 2 ? 0x649069F5u : kCaption, tintOf(view->getGroupLabels()[g])) << g;
  }
  EXPECT_EQ(0x649069F5u, overlay(shapeButton(2, 0)));
  EXPECT_EQ(kCaption, overlay(shapeButton(2, 1)));
}

TEST_F(EQBandShapeViewTest, ClickingAGroupMovesTheBandToItsRememberedShape) {
  build(3);
  params.shape.setInOneGesture(11);
  params.shape.setInOneGesture(0);
  view->getUndoStepSignal().connect([this](String name) { undoNames.push_back(name.StdString()); });
  view->setProperty<String>("UndoPrefix", String("EQ Band 4 Shape: "));

  click(view->getGroupButtons()[1]);
  EXPECT_EQ(11u, params.shape.get());
  EXPECT_EQ(1u, controller->getGroup());
  EXPECT_EQ(std::vector<unsigned int>{1}, visibleGroups());
  const unsigned int band = 0x644EE0F1u;
  EXPECT_EQ(band, overlay(view->getGroupButtons()[1]));
  EXPECT_EQ(band, tintOf(view->getGroupLabels()[1]));
  EXPECT_EQ(kNeutral, overlay(view->getGroupButtons()[2]));
  EXPECT_EQ(kCaption, tintOf(view->getGroupLabels()[2]));
  EXPECT_EQ(band, overlay(shapeButton(1, 2)));  // Baxandall Bass, selected
  EXPECT_EQ(kCaption, overlay(shapeButton(1, 0)));
  EXPECT_TRUE(sameMask(controller->getGroupImage(1), view->getGroupButtons()[1]->getOnImage()));
  EXPECT_TRUE(sameMask(UI::loadEmbeddedImage(String("UI/png/Panel/Equalizer/band_shapes/lowshelf_baxandall.png")),
                       view->getGroupButtons()[1]->getOnImage()));
  // The button's pictures take the band's colour.
  const std::shared_ptr<UI::DIBits>& on = view->getGroupButtons()[1]->getOnImage();
  bool tinted = false;
  for (int y = 0; y < on->getHeight(); ++y)
    for (int x = 0; x < on->getWidth(); ++x)
      if (on->getPixel(x, y) >> 24) {
        EXPECT_EQ(band & 0xFFFFFFu, on->getPixel(x, y) & 0xFFFFFFu);
        tinted = true;
      }
  EXPECT_TRUE(tinted);

  // A shape of the row, then the selected one again: each names the shape.
  click(shapeButton(1, 3));
  EXPECT_EQ(13u, params.shape.get());
  click(shapeButton(1, 3));
  EXPECT_EQ(13u, params.shape.get());
  EXPECT_EQ(band, overlay(shapeButton(1, 3)));
  EXPECT_EQ(kCaption, overlay(shapeButton(1, 2)));
  EXPECT_EQ((std::vector<std::string>{"EQ Band 4 Shape: Baxandall Bass", "EQ Band 4 Shape: Resonant Low Shelf",
                                      "EQ Band 4 Shape: Resonant Low Shelf"}),
            undoNames);
}

TEST_F(EQBandShapeViewTest, UndoNameWithoutPrefixIsTheShapeAlone) {
  build();
  view->getUndoStepSignal().connect([this](String name) { undoNames.push_back(name.StdString()); });
  click(view->getGroupButtons()[2]);  // already selected
  click(view->getGroupButtons()[0]);
  EXPECT_EQ((std::vector<std::string>{"Bell", "Flat High-Pass"}), undoNames);
}

// A shape set from outside (menu, preset, undo) updates the view as a click does.
TEST_F(EQBandShapeViewTest, ShapeFromOutsideMovesVisibilityAndColours) {
  struct Row {
    unsigned int shape;
    unsigned int group;
    unsigned int selectedIndex;
  };
  const Row rows[] = {{15, 2, 1}, {7, 4, 2}, {4, 0, 1}, {10, 3, 1}, {1, 1, 0}, {16, 2, 2}};
  build(6);
  const unsigned int band = 0x64EE7777u;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    params.shape.setInOneGesture(row.shape);
    EXPECT_EQ(std::vector<unsigned int>{row.group}, visibleGroups());
    for (unsigned int g = 0; g < 5; ++g) {
      EXPECT_EQ(g == row.group ? band : kNeutral, overlay(view->getGroupButtons()[g])) << g;
      EXPECT_EQ(g == row.group ? band : kCaption, tintOf(view->getGroupLabels()[g])) << g;
    }
    const auto& buttons = view->getShapeButtons()[row.group];
    for (unsigned int i = 0; i < buttons.size(); ++i)
      EXPECT_EQ(i == row.selectedIndex ? band : kCaption, overlay(buttons[i])) << i;
    EXPECT_TRUE(sameMask(controller->getGroupImage(row.group), view->getGroupButtons()[row.group]->getOnImage()));
  }
}

TEST_F(EQBandShapeViewTest, SurgicalModeHidesTheShapeRows) {
  params.surgical.set(true);
  params.shape.set(9);
  build();
  EXPECT_TRUE(visibleGroups().empty());
  for (unsigned int g = 0; g < 5; ++g) {
    EXPECT_TRUE(view->getGroupButtons()[g]->isVisible());
    EXPECT_TRUE(view->getGroupLabels()[g]->isVisible());
  }
  // Switching "EQ Mode" away from Digital reports false: the row shows,
  // until the next group change asks the switch itself.
  params.eqMode.set(1);
  EXPECT_TRUE(visibleGroups().empty());
  params.eqMode.set(0);
  EXPECT_EQ(std::vector<unsigned int>{1}, visibleGroups());
  click(view->getGroupButtons()[3]);
  EXPECT_TRUE(visibleGroups().empty());

  // A reset while in group 3: the group buttons show the initial variants again.
  params.shape.setInOneGesture(9);
  params.surgical.set(false);
  params.surgical.set(true);
  EXPECT_TRUE(sameMask(UI::loadEmbeddedImage(String("UI/png/Panel/Equalizer/band_shapes/lowshelf_analog.png")),
                       view->getGroupButtons()[1]->getOnImage()));
  params.surgical.set(false);
  EXPECT_EQ(std::vector<unsigned int>{1}, visibleGroups());
}

TEST_F(EQBandShapeViewTest, DisablingDimsLabelsAndDisablesTheButtons) {
  build(1);
  const unsigned int band = 0x64C28CD1u;
  view->setEnabled(false);
  for (unsigned int g = 0; g < 5; ++g) {
    EXPECT_FALSE(view->getGroupButtons()[g]->isEnabled()) << g;
    EXPECT_EQ(120, view->getGroupLabels()[g]->getOwnAlpha()) << g;
    EXPECT_EQ(kCaption, tintOf(view->getGroupLabels()[g])) << g;
  }
  for (const auto& row : view->getShapeButtons())
    for (SaffronProperRadioButton* b : row) EXPECT_FALSE(b->isEnabled());

  // A shape change while disabled still tints the new group in the band's
  // colour, until the colours are refreshed.
  params.shape.setInOneGesture(12);
  EXPECT_EQ(band, tintOf(view->getGroupLabels()[3]));
  EXPECT_EQ(band, overlay(view->getGroupButtons()[3]));
  view->refreshButtonColors();
  EXPECT_EQ(kCaption, tintOf(view->getGroupLabels()[3]));
  // Showing the view refreshes them as well.
  params.shape.setInOneGesture(14);
  EXPECT_EQ(band, tintOf(view->getGroupLabels()[3]));
  view->hide();
  view->show();
  EXPECT_EQ(kCaption, tintOf(view->getGroupLabels()[3]));

  view->setEnabled(true);
  for (unsigned int g = 0; g < 5; ++g) {
    EXPECT_TRUE(view->getGroupButtons()[g]->isEnabled());
    EXPECT_EQ(255, view->getGroupLabels()[g]->getOwnAlpha());
    EXPECT_EQ(g == 3 ? band : kCaption, tintOf(view->getGroupLabels()[g])) << g;
  }
  for (SaffronProperRadioButton* b : view->getShapeButtons()[3]) EXPECT_TRUE(b->isEnabled());
}

// The band is disabled in one group and its shape moves to another (undo, a
// preset): once enabled again, every row answers clicks, the old one too.
TEST_F(EQBandShapeViewTest, EveryRowWorksAgainAfterTheViewIsEnabled) {
  build();
  view->setEnabled(false);
  params.shape.setInOneGesture(12);
  view->setEnabled(true);
  for (unsigned int g = 0; g < 5; ++g)
    for (SaffronProperRadioButton* b : view->getShapeButtons()[g]) EXPECT_TRUE(b->isEnabled()) << b->getName().StdString();
  click(view->getGroupButtons()[2]);
  ASSERT_EQ(std::vector<unsigned int>{2}, visibleGroups());
  click(shapeButton(2, 1));
  EXPECT_EQ(15u, params.shape.get());
}

TEST_F(EQBandShapeViewTest, FocusChainRunsGroupByGroup) {
  build();
  std::vector<UI::Window*> chain{root};
  view->appendFocusChain(chain);
  std::vector<std::string> names;
  for (UI::Window* w : chain) names.push_back(w->getName().StdString());
  const std::vector<std::string> expected = {
      "Root", "Highpass Group Radio Button", "Flat High-Pass Shape Radio Button", "High-Pass Shape Radio Button",
      "Brickwall High-Pass Shape Radio Button", "Low Shelf Group Radio Button", "Low Shelf Shape Radio Button",
      "Vintage Low Shelf Shape Radio Button", "Baxandall Bass Shape Radio Button",
      "Resonant Low Shelf Shape Radio Button", "Bell Group Radio Button", "Bell Shape Radio Button",
      "Proportional Q Bell Shape Radio Button", "Bandshelf Shape Radio Button", "High Shelf Group Radio Button",
      "High Shelf Shape Radio Button", "Vintage High Shelf Shape Radio Button", "Baxandall Treble Shape Radio Button",
      "Resonant High Shelf Shape Radio Button", "Lowpass Group Radio Button", "Flat Low-Pass Shape Radio Button",
      "Low-Pass Shape Radio Button", "Brickwall Low-Pass Shape Radio Button"};
  EXPECT_EQ(expected, names);
}

// Two bands side by side: each view follows only its own band.
TEST_F(EQBandShapeViewTest, ViewsOfTwoBandsAreIndependent) {
  build(0);
  ShapeParams other;
  other.shape.set(5);
  TavroEqualizerBandShapeGroupController otherController(&other.shape, &other.surgical, &other.eqMode, 4);
  TavroEQBandShapeView* otherView = new TavroEQBandShapeView(frame, root, String("Band 4 Band Shape View"),
                                                             &otherController);
  params.shape.setInOneGesture(2);
  other.surgical.set(true);
  EXPECT_EQ(std::vector<unsigned int>{3}, visibleGroups());
  EXPECT_EQ(0x649069F5u, overlay(view->getGroupButtons()[3]));
  EXPECT_EQ(0x64E4E6A4u, overlay(otherView->getGroupButtons()[4]));
  EXPECT_EQ(kNeutral, overlay(otherView->getGroupButtons()[3]));
  for (const auto& row : otherView->getShapeButtons())
    for (SaffronProperRadioButton* b : row) EXPECT_FALSE(b->isVisible());
  for (SaffronProperRadioButton* b : view->getShapeButtons()[3]) EXPECT_TRUE(b->isVisible());
  delete otherView;
}

// A panel deletes its controllers before its windows: the view goes inert
// and outlives the controller safely, even when the shape changes meanwhile.
TEST_F(EQBandShapeViewTest, ViewOutlivesItsController) {
  build();
  controller.reset();
  params.shape.setInOneGesture(12);
  view->setEnabled(false);
  view->refreshButtonColors();
  view->emitUndoName();
  view->hide();
  view->show();
  delete view;
  params.shape.setInOneGesture(3);
}

TEST_F(EQBandShapeViewTest, WithoutAControllerTheViewIsEmptyAndLogged) {
  TavroEQBandShapeView* empty = new TavroEQBandShapeView(frame, root, String("Band 0 Band Shape View"), nullptr);
  EXPECT_TRUE(empty->getGroupButtons().empty());
  empty->setEnabled(false);
  empty->refreshButtonColors();
  std::vector<UI::Window*> chain;
  empty->appendFocusChain(chain);
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(1u, UI::Panel::bindingFailureCount());
  UI::Panel::clearBindingFailures();
}

// The shipped layout's block for band 0's view, as a layout file of its own.
std::string bandShapeLayoutFile() {
  const auto r = Util::ResourceManager::GetInstance().GetResource(String("UI/Layout/Equalizer Panel.layout"));
  const std::string text = r.data ? std::string(reinterpret_cast<const char*>(r.data), r.size) : std::string();
  const size_t begin = text.find("<Child Name=\"Band 0 Band Shape View\"");
  const size_t end = text.find("</Child>", begin);
  if (begin == std::string::npos || end == std::string::npos) return std::string();
  const std::string path = ::testing::TempDir() + "band_shape_view.layout";
  std::ofstream(path) << "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1>"
                      << text.substr(begin, end + 8 - begin) << "</TsCanvasLayout-1>\n";
  return path;
}

// What one of the view's windows shows and does, as text. The colours of a
// hidden one are left out: a shape row keeps the tints of its last selection
// while another group is current and takes new ones before it shows again.
std::string stateOf(UI::Window* w) {
  std::string s = w->getName().StdString() + " " + std::to_string(w->getRect().left) + "," +
                  std::to_string(w->getRect().top) + " " + std::to_string(w->getWidth()) + "x" +
                  std::to_string(w->getHeight()) + (w->isVisible() ? " shown" : " hidden") +
                  (w->isEnabled() ? " enabled" : " disabled") + " alpha " + std::to_string(w->getOwnAlpha());
  if (!w->isVisible()) return s;
  if (auto* b = dynamic_cast<SaffronProperRadioButton*>(w)) {
    s += " overlay " + std::to_string(overlay(b));
    if (const std::shared_ptr<UI::DIBits>& on = b->getOnImage())
      for (int y = 0; y < on->getHeight(); ++y)
        for (int x = 0; x < on->getWidth(); ++x) s += " " + std::to_string(on->getPixel(x, y));
  }
  if (auto* b = dynamic_cast<UI::Bitmap*>(w)) s += " tint " + std::to_string(tintOf(b));
  return s;
}

// A band's view makes its windows when it is first shown (or, never hidden,
// first drawn), after the panel's layout was read. From then on it is the view
// whose windows were made with it, whatever happened before: the same windows
// in the same places and states, the same pixels, and a click on a shape
// button sets the same shape and names the same undo step.
TEST_F(EQBandShapeViewTest, WindowsMadeWhenFirstShownAreTheWindowsMadeAtOnce) {
  struct Row {
    const char* what;
    bool disable;
    bool surgical;
    unsigned int shape;  // set before the first show; 99: none
  };
  const Row rows[] = {{"as opened", false, false, 99},
                      {"shape set from outside", false, false, 13},
                      {"band disabled", true, false, 99},
                      {"disabled, then a shape of another group", true, false, 5},
                      {"surgical", false, true, 99}};
  const std::string layout = bandShapeLayoutFile();
  ASSERT_FALSE(layout.empty());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ShapeParams p;
    p.shape.set(11);
    TavroEqualizerBandShapeGroupController group(&p.shape, &p.surgical, &p.eqMode, 0);
    const char* const names[3] = {"At Once", "Later", "Drawn"};
    UI::Window* parents[3];
    TavroEQBandShapeView* views[3];
    for (int i = 0; i < 3; ++i) {
      parents[i] = new UI::Window(frame, root, String(names[i]));
      parents[i]->setBounds(0, 0, 200, 60);
      views[i] = new TavroEQBandShapeView(frame, parents[i], String("Band 0 Band Shape View"), &group);
      views[i]->setProperty<String>("UndoPrefix", String("EQ Band 1 Shape: "));
    }
    TavroEQBandShapeView* const atOnce = views[0];
    TavroEQBandShapeView* const later = views[1];
    TavroEQBandShapeView* const drawn = views[2];
    ASSERT_EQ(5u, atOnce->getGroupButtons().size());
    for (int i = 0; i < 3; ++i) {
      if (views[i] != drawn) views[i]->hide();  // as a panel keeps the views of the bands not selected
      ASSERT_TRUE(UI::LayoutFile::loadLayoutFromFile(String(layout.c_str()), frame, parents[i]));
    }
    for (TavroEQBandShapeView* v : {later, drawn}) {
      EXPECT_FALSE(v->hasMadeWindows());
      EXPECT_EQ(v->getChildCount(), 0u);
    }
    if (row.disable)
      for (TavroEQBandShapeView* v : views) v->setEnabled(false);
    if (row.surgical) p.surgical.set(true);
    if (row.shape != 99) p.shape.setInOneGesture(row.shape);
    for (TavroEQBandShapeView* v : {atOnce, later}) v->show();
    ASSERT_TRUE(later->hasMadeWindows());
    EXPECT_FALSE(drawn->hasMadeWindows());
    const golden::Pixels first = render(drawn);
    ASSERT_TRUE(drawn->hasMadeWindows());
    EXPECT_TRUE(first.argb == render(atOnce).argb) << "the first drawing already shows the windows";
    for (TavroEQBandShapeView* v : {later, drawn}) EXPECT_EQ(v->keptElementCount(), 0u);

    const auto expectSame = [&]() {
      const golden::Pixels a = render(atOnce);
      for (TavroEQBandShapeView* v : {later, drawn}) {
        SCOPED_TRACE(v->getParent()->getName().StdString());
        ASSERT_EQ(atOnce->getChildCount(), v->getChildCount());
        for (unsigned i = 0; i < atOnce->getChildCount(); ++i)
          EXPECT_EQ(stateOf(atOnce->getChild(i)), stateOf(v->getChild(i)));
        const golden::Pixels b = render(v);
        EXPECT_TRUE(a.width == b.width && a.height == b.height && a.argb == b.argb) << "the views draw differently";
      }
    };
    expectSame();
    // And after the first shape back in its group.
    p.shape.setInOneGesture(12);
    expectSame();

    if (!row.disable && !row.surgical) {
      // Each view alone on top: the current group's last shape, clicked.
      std::vector<std::string> steps[3];
      for (int i = 0; i < 3; ++i) {
        views[i]->getUndoStepSignal().connect([&steps, i](String n) { steps[i].push_back(n.StdString()); });
        for (UI::Window* parent : parents) parent->setVisible(parent == parents[i]);
        p.shape.setInOneGesture(11);
        SaffronProperRadioButton* button = views[i]->getShapeButtons()[1].back();
        const UI::Rect r = button->getFrameRect();
        mouse(UI::MouseLeftDown, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        mouse(UI::MouseLeftUp, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_EQ(13u, p.shape.get()) << i;
      }
      EXPECT_EQ(steps[0], (std::vector<std::string>{"EQ Band 1 Shape: Resonant Low Shelf"}));
      EXPECT_EQ(steps[1], steps[0]);
      EXPECT_EQ(steps[2], steps[0]);
    }
    for (UI::Window* parent : parents) delete parent;
  }
}

// The lit rows of a picture's area and its brightest pixel's contrast
// against the black page.
struct Ink {
  int rows = 0;
  double contrast = 1.0;
};

double luminance(uint32_t argb) {
  double l = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    const double v = ((argb >> (16 - 8 * c)) & 0xFFu) / 255.0;
    l += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return l;
}

Ink inkIn(const golden::Pixels& p, const UI::Rect& r) {
  Ink ink;
  int top = -1, bottom = -1;
  for (int y = std::max(r.top, 0); y <= std::min(r.bottom, p.height - 1); ++y)
    for (int x = std::max(r.left, 0); x <= std::min(r.right, p.width - 1); ++x) {
      const double l = luminance(p.at(x, y));
      // A pixel counts when it stands out from black as dimmed text still would.
      if (l < 0.02) continue;
      if (top < 0) top = y;
      bottom = y;
      ink.contrast = std::max(ink.contrast, (l + 0.05) / 0.05);
    }
  ink.rows = top < 0 ? 0 : bottom - top + 1;
  return ink;
}

// The group labels and the shape names read as the page's captions do: as
// tall as the capitals of its small caption font (font 1) and at least 4.5:1
// against the black page, the current ones in the band's colour and the
// others alike; with the band off, dimmed as its captions are (2.8:1), to no
// less than 2.5:1. They were 5 rows of dark grey (2.9:1, 1.3:1 dimmed).
TEST_F(EQBandShapeViewTest, LabelsAndShapeNamesReadAsThePagesCaptions) {
  useTestFonts();
  UI::MemoryDrawContext dc("Capitals");
  dc.setSize(UI::Size(40, 30), 1.0f);
  dc.setOrigin(UI::Point(0, 0));
  dc.setClip(UI::Rect(0, 39, 0, 29));
  dc.fillRect(UI::Rect(0, 39, 0, 29), 1, 0xFF000000u, 255);
  dc.drawText(canvas->getFont(checked_value<unsigned int>(1u), false), UI::Point(4, 4), String("HEL"), 0xFFFFFFFFu,
              255);
  const std::shared_ptr<UI::Native::DIBSection> buffer = dc.getDIBSection();
  const golden::Pixels capitals = golden::copyPixels(buffer->getPixels(), buffer->getWidth(), buffer->getHeight(),
                                                     static_cast<int>(buffer->getStride()));
  const int capitalRows = inkIn(capitals, UI::Rect(0, 39, 0, 29)).rows;
  ASSERT_GE(capitalRows, 5);

  build(2);
  for (const bool enabled : {true, false}) {
    view->setEnabled(enabled);
    for (unsigned int shape : {0u, 11u, 7u}) {
      SCOPED_TRACE(std::to_string(shape) + (enabled ? "" : ", band off"));
      params.shape.setInOneGesture(shape);
      const golden::Pixels p = render(view, 0xFF000000u);
      std::vector<UI::Window*> texts(view->getGroupLabels().begin(), view->getGroupLabels().end());
      for (SaffronProperRadioButton* b : view->getShapeButtons()[controller->getGroup()]) texts.push_back(b);
      for (UI::Window* w : texts) {
        SCOPED_TRACE(w->getName().StdString());
        ASSERT_TRUE(w->isVisible());
        const Ink ink = inkIn(p, w->getRect());
        EXPECT_GE(ink.rows, capitalRows);
        EXPECT_GE(ink.contrast, enabled ? 4.5 : 2.5);
      }
    }
  }
}

// At every interface scale the shape names under a group stay apart as
// words: cut the row's device columns where at least a few clear columns
// stand (more at larger scales, where the letters' own gaps widen), and the
// pieces are the captions' words, one for one. Stretched down as pictures,
// the names of a row ran together below scale 1.
TEST_F(EQBandShapeViewTest, ShapeNamesStayApartAsWordsAtEveryScale) {
  const std::vector<std::vector<int>> kWordsPerGroup = {{1, 1, 1}, {1, 1, 1, 1}, {1, 2, 1}, {1, 1, 1, 1}, {1, 1, 1}};
  const unsigned int kFirstShape[5] = {6, 1, 0, 2, 5};
  build(2);
  for (const float scale : {0.5f, 0.81f, 1.0f, 2.0f}) {
    for (unsigned int g = 0; g < 5; ++g) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", group " << g);
      params.shape.setInOneGesture(kFirstShape[g]);
      const golden::Pixels p = widget_test::renderAlone(view, 0xFF000000u, scale);
      const std::vector<SaffronProperRadioButton*>& row = view->getShapeButtons()[g];
      ASSERT_FALSE(row.empty());
      const UI::Rect first = row.front()->getRect(), last = row.back()->getRect();
      const int top = static_cast<int>(std::floor(first.top * scale));
      const int bottom = std::min(p.height - 1, static_cast<int>(std::ceil((first.bottom + 1) * scale)));
      // A device column is inked where any of its pixels stands out from the black page.
      std::vector<bool> inked(static_cast<size_t>(p.width), false);
      for (int x = 0; x < p.width; ++x)
        for (int y = std::max(top, 0); y <= bottom; ++y) {
          const unsigned int c = p.at(x, y);
          if (std::max({(c >> 16) & 0xFFu, (c >> 8) & 0xFFu, c & 0xFFu}) > 40u) inked[static_cast<size_t>(x)] = true;
        }
      const int wordGap = std::max(2, static_cast<int>(std::lround(2.5f * scale)));
      std::vector<std::pair<int, int>> pieces;
      int clear = wordGap;
      for (int x = 0; x < p.width; ++x) {
        if (!inked[static_cast<size_t>(x)]) {
          ++clear;
          continue;
        }
        if (clear >= wordGap) pieces.push_back({x, x});
        pieces.back().second = x;
        clear = 0;
      }
      int words = 0;
      for (int n : kWordsPerGroup[g]) words += n;
      EXPECT_EQ(static_cast<int>(pieces.size()), words) << "the row's names run together";
      // Nothing of the row spills out of the row's own span.
      if (!pieces.empty()) {
        EXPECT_GE(pieces.front().first, static_cast<int>(std::floor(first.left * scale)) - 1);
        EXPECT_LE(pieces.back().second, static_cast<int>(std::ceil((last.right + 1) * scale)));
      }
    }
  }
}

TEST_F(EQBandShapeViewTest, LooksLikeItsReferences) {
  params.shape.set(11);
  build(2);
  EXPECT_TRUE(matchesGolden(render(view), "band_shape_view_low_shelf"));
  params.surgical.set(true);
  view->setEnabled(false);
  EXPECT_TRUE(matchesGolden(render(view), "band_shape_view_surgical_disabled"));
}

}  // namespace
