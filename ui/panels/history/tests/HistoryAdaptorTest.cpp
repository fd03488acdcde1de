/*
 * Tests the two history adaptors, HistoryAdaptorImpl and TavroHistoryAdaptor, which supply a
 * history window with its depth limit, buttons, list box and dialog colours. The fixture builds a
 * product set and hands its "Global" element to the adaptors, so depth changes go through the real
 * parameter. The last test joins adaptor, delegate and HistoryWindow, and follows a parameter
 * through undo, redo and trimming.
 */
#include "ui/panels/history/HistoryAdaptor.h"

#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/core/ScrollView.h"
#include "ui/panels/equalizer/tests/FakeProductSet.h"
#include "ui/panels/history/HistoryWindow.h"
#include "ui/panels/history/tests/HistoryTestSupport.h"
#include "ui/widgets/product/TavroCreationHooks.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperListBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"
#include "ui/widgets/saffron/SaffronProperScrollBar.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// The suite's real set; its "Global" element is what the main windows hand
// to their adaptor.
class HistoryAdaptorTest : public widget_test::WidgetFixture {
 protected:
  HistoryAdaptorTest() {
    eq_panel_test::FakeProductOptions options;
    options.modules = {String("*")};
    options.suite = true;
    product.reset(new eq_panel_test::FakeProductSet(canvas.get(), options));
    // The cast gives null if the element is missing or of another type, so a test that goes
    // through depthParam() depends on this lookup having worked.
    global = dynamic_cast<DSP::ElementDispatcher*>(product->element("Global"));
  }
  // This body runs before the base fixture's destructor, so the canvas the set was built with
  // still exists. The windows under root go before the elements they may refer to, and clearing
  // root leaves no dangling pointer for the base.
  ~HistoryAdaptorTest() override {
    delete root;
    root = nullptr;
    product.reset();
  }

  Controller::EnumParam* depthParam() { return global->GetEnumController(String("Global History Depth")); }

  // The fill colours a window draws.
  static std::set<unsigned int> fillColors(UI::Window* window) {
    // Drawing into a recorder gives the colours really used, from plain and rounded fills alike.
    // The set drops repeats and order, so tests compare which colours occur, not how often.
    widget_test::RecordingDrawContext dc;
    window->draw(dc);
    std::set<unsigned int> colors;
    for (const auto& f : dc.fills) colors.insert(f.color);
    for (const auto& f : dc.roundRects) colors.insert(f.color);
    return colors;
  }
  // Null when the list's bar is of another class, which depends on the scroll bar creator
  // installed when the list was made.
  static UI::SaffronProperScrollBar* verticalBar(UI::ListBox* list) {
    return dynamic_cast<UI::SaffronProperScrollBar*>(list->getScrollView()->getVerticalScrollBar());
  }

  std::unique_ptr<eq_panel_test::FakeProductSet> product;
  DSP::ElementDispatcher* global = nullptr;
};

TEST_F(HistoryAdaptorTest, TheDepthFollowsTheGlobalParameterAtEveryRead) {
  ASSERT_TRUE(global);
  ASSERT_TRUE(depthParam());
  // One adaptor serves all the rows below, so an index cached at construction would fail as soon
  // as the parameter moves.
  UI::TavroHistoryAdaptor adaptor(global);
  EXPECT_EQ(1u, adaptor.getHistoryDepthIndex());  // the parameter's initial "100"
  EXPECT_EQ(4u, adaptor.getHistoryDepthCount());

  struct Row {
    unsigned int index;
    const char* label;
    unsigned int limit;
  };
  // The index picks the limit: 2 is "500" and gives 500. A limit of 0 means that nothing is
  // trimmed.
  const Row rows[] = {{0, "50", 50}, {1, "100", 100}, {2, "500", 500}, {3, "Unlimited", 0}};
  for (const Row& r : rows) {
    depthParam()->set(r.index);
    EXPECT_EQ(r.index, adaptor.getHistoryDepthIndex());
    EXPECT_EQ(String(r.label), depthParam()->getItemName(r.index));
    EXPECT_EQ(r.limit, adaptor.getHistoryDepth(adaptor.getHistoryDepthIndex()));
  }
  // Index 4 is one past the last of the four choices and yields 0, the same value as "Unlimited".
  EXPECT_EQ(0u, adaptor.getHistoryDepth(4));
  EXPECT_EQ(0u, adaptor.getMissingDepthReads());
}

TEST_F(HistoryAdaptorTest, WithoutTheElementNoChoiceIsMadeAndTheReadIsCounted) {
  UI::HistoryAdaptorImpl adaptor(nullptr);
  // With no element the index equals the count, one past the last choice, so a caller can tell it
  // from a real selection.
  EXPECT_EQ(adaptor.getHistoryDepthCount(), adaptor.getHistoryDepthIndex());
  // Each getter ran once above, so the 1 shows that reading the index is counted and reading the
  // count is not.
  EXPECT_EQ(1u, adaptor.getMissingDepthReads());
}

TEST_F(HistoryAdaptorTest, EachAdaptorMakesItsOwnButtonsAndListBox) {
  UI::HistoryAdaptorImpl framework(global);
  UI::TavroHistoryAdaptor productAdaptor(global);

  UI::Window* plain = framework.createButton(frame, root, String("Plain"), String("Clear"));
  auto* plainButton = dynamic_cast<UI::SaffronProperPushButton*>(plain);
  ASSERT_TRUE(plainButton);
  EXPECT_EQ(root, plain->getParent());
  EXPECT_EQ(String("Plain"), plain->getName());
  EXPECT_EQ(String("Clear"), plainButton->getCaptionText());

  UI::Window* styled = productAdaptor.createButton(frame, root, String("Styled"), String("Set"));
  auto* styledButton = dynamic_cast<UI::TavroPushButton*>(styled);
  ASSERT_TRUE(styledButton);
  EXPECT_EQ(root, styled->getParent());
  EXPECT_EQ(String("Set"), styledButton->getCaptionText());

  UI::ListBox* frameworkList = framework.createListBox(frame, root);
  UI::ListBox* productList = productAdaptor.createListBox(frame, root);
  EXPECT_TRUE(dynamic_cast<UI::SaffronProperListBox*>(frameworkList));
  // The cast above would also accept a class derived from SaffronProperListBox, so this line rules
  // out the product's list.
  EXPECT_FALSE(dynamic_cast<UI::TavroListBox*>(frameworkList));
  EXPECT_TRUE(dynamic_cast<UI::TavroListBox*>(productList));
  EXPECT_EQ(String("History ListBox"), frameworkList->getName());
  EXPECT_EQ(String("History ListBox"), productList->getName());

}

// The framework list's bar (the framework's styled bar) draws the three
// fixed colours; the product's bar keeps its palette's.
TEST_F(HistoryAdaptorTest, OnlyTheFrameworkListFixesItsScrollBarColours) {
  canvas->setPalette(new UI::TavroPalette());
  // The creator has to be in place before createListBox, since verticalBar only accepts a
  // SaffronProperScrollBar.
  canvas->getCreationHooks()->setScrollBarCreator(
      [](UI::Frame* f, UI::Window* parent, String name, UI::Orientation o) -> UI::ScrollBar* {
        return new UI::SaffronProperScrollBar(f, parent, std::move(name), o);
      });
  UI::HistoryAdaptorImpl framework(global);
  UI::SaffronProperScrollBar* fixedBar = verticalBar(framework.createListBox(frame, root));
  ASSERT_TRUE(fixedBar);
  // The bar is sized directly because its list is never laid out here; it needs an area to draw
  // in.
  fixedBar->setBounds(0, 0, 15, 200);
  EXPECT_EQ((std::set<unsigned int>{0xFF595959u, 0xFFCCCCCCu}), fillColors(fixedBar));

  // Replaces the creator set above, so it must come after the framework list is made and before
  // the product list.
  UI::installTavroPluginCreationHooks(*canvas->getCreationHooks());
  UI::TavroHistoryAdaptor productAdaptor(global);
  UI::ListBox* productList = productAdaptor.createListBox(frame, root);
  // Forty rows in a height of 100 would leave 2.5 units each, so the content overflows and the bar
  // has something to scroll.
  for (int i = 0; i < 40; ++i) productList->addItem(String("Row %1").Arg(i));
  productList->setBounds(0, 0, 120, 100);
  UI::SaffronProperScrollBar* productBar = verticalBar(productList);
  ASSERT_TRUE(productBar);
  const std::set<unsigned int> drawn = fillColors(productBar);
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ((std::set<unsigned int>{productBar->getPaletteTrackColor(), productBar->getPaletteFillColor()}), drawn);
  // The comparison above would still pass if the palette happened to hold the fixed colour; this
  // excludes that.
  EXPECT_EQ(0u, drawn.count(0xFF595959u));
}

TEST_F(HistoryAdaptorTest, DialogColoursComeFromThePaletteOrAreZero) {
  UI::TavroHistoryAdaptor adaptor(global);
  // A null canvas gives 0 instead of a failure.
  EXPECT_EQ(0u, adaptor.getForegroundColor(nullptr));
  auto* palette = new UI::TavroPalette();
  palette->setColor("DialogForegroundColor", 0xFF112233u);
  palette->setColor("DialogBackgroundColor", 0x80445566u);
  canvas->setPalette(palette);
  EXPECT_EQ(0xFF112233u, adaptor.getForegroundColor(canvas.get()));
  // The alpha of 0x80 comes back unchanged, so the adaptor does not force colours opaque.
  EXPECT_EQ(0x80445566u, adaptor.getBackgroundColor(canvas.get()));
}

// The whole road on the suite: the product adaptor, the real element and the
// application's delegate, whose snapshots hold the set's state.
TEST_F(HistoryAdaptorTest, OnTheSuitesSetUndoRestoresAParameterAndTheDepthActsAtTheNextStep) {
  // Declared first and therefore destroyed last, so the folder outlives the delegate that is given
  // its path.
  history_test::TempFolder folder;
  Util::AppHistoryDelegate delegate(&product->set(), Util::FolderPath(String((folder.path() + "/").c_str())));
  UI::TavroHistoryAdaptor adaptor(global);
  auto* window = new UI::HistoryWindow(frame, root, &delegate, &adaptor);
  Controller::BoolParam* bypass = global->GetBoolController(String("Global Bypass"));
  ASSERT_TRUE(bypass);

  // The parameter changes before addState, because the snapshot taken there holds the state after
  // the step. Undo from "Bypass Off" thus returns to the "Bypass On" snapshot, where the value is
  // true.
  bypass->set(true);
  window->addState(String("Bypass On"));
  bypass->set(false);
  window->addState(String("Bypass Off"));
  window->undo();
  EXPECT_TRUE(bypass->get());
  window->redo();
  EXPECT_FALSE(bypass->get());
  EXPECT_EQ(0u, window->getFailedRestores());

  for (int i = 0; i < 60; ++i) window->addState(String("Step"));
  // 60 steps, the 2 bypass entries and 1 entry present before them make 63, below the initial
  // depth of 100. Steps with equal names and unchanged state still count separately.
  EXPECT_EQ(63u, window->getHistoryState()->entries.size());
  depthParam()->set(0);  // "50"
  // Lowering the depth trims nothing by itself; the limit is applied when the next state is added.
  EXPECT_EQ(63u, window->getHistoryState()->entries.size());
  window->addState(String("Last"));
  // The new entry would make 64, so 14 are dropped to reach the limit of 50.
  EXPECT_EQ(50u, window->getHistoryState()->entries.size());
  // The window uses the delegate and adaptor, which are locals of this test, while root lives
  // until the fixture is destroyed. Leaving the window to root would let it outlive both.
  delete window;
}

}  // namespace
