// The codec preview view on the suite set with its layout.
#include <stdexcept>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "ui/panels/modules/CodecPreviewView.h"
#include "ui/panels/modules/tests/VintageViewTestSupport.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace {

using module_page_test::suiteOptions;

// Each test opens the view against the rig's DSP set and looks windows up by their layout names,
// so renaming a window in the layout breaks these tests.
class CodecPreviewViewTest : public vintage_view_test::VintageViewRig {
 protected:
  // Builds a new page on each call, so window pointers taken before a second open() must be
  // fetched again. The load is checked with EXPECT because gtest's ASSERT macros cannot be used in
  // a function that returns a value.
  UI::View::CodecPreviewView* open() {
    auto* view = makePage<UI::View::CodecPreviewView>(String("CodecPreview"), static_cast<DSP::DSPSetBase*>(set()));
    EXPECT_TRUE(loadLayout("Codec Preview View"));
    return view;
  }
};

// Pairs each window's name with its expected class. One test compares the layout with this table
// and another removes its rows one at a time, so a new window added here is covered by both.
std::vector<std::pair<std::string, std::string>> windowTable() {
  std::vector<std::pair<std::string, std::string>> t = {
      {"Reset PushButton", "UI::TavroPushButton"},
      {"CodecPreview Inactive Overlay", "UI::PanelInactiveOverlay"},
      {"Codec Format Button Group 0 Button", "UI::SaffronProperRadioButton"},
      {"Codec Format Button Group 1 Button", "UI::SaffronProperRadioButton"},
      {"SoloArtifactsButton", "UI::SaffronProperOnOffButton"},
      {"Separator 7", "UI::SaffronDivider"},
  };
  for (int i = 0; i < 8; ++i)
    t.emplace_back("Bit Rate Button Group " + std::to_string(i) + " Button", "UI::SaffronProperRadioButton");
  return t;
}

TEST_F(CodecPreviewViewTest, TheLayoutHoldsEveryWindowAndEveryBindingReachesTheElement) {
  open();
  expectWindows(windowTable());
  EXPECT_FALSE(window("Reset PushButton")->isVisible()) << "this view offers no reset";
  expectBindingsReachProcessing("Codec Preview View", "Codec Preview");
  EXPECT_EQ(UI::Panel::bindingFailureCount(), 0u);
}

// The format buttons are visited against their index order, 1 before 0. The captions checked at
// the end tie the indexes to their meaning, so swapping captions in the layout fails here even if
// the order is kept.
TEST_F(CodecPreviewViewTest, FocusVisitsMp3BeforeAacThenTheArtifactsAndTheBitRatesUpwards) {
  UI::View::CodecPreviewView* view = open();
  std::vector<UI::Window*> chain;
  view->appendFocusChain(chain);
  std::vector<std::string> expected{"Codec Format Button Group 1 Button", "Codec Format Button Group 0 Button",
                                    "SoloArtifactsButton"};
  for (int i = 0; i < 8; ++i) expected.push_back("Bit Rate Button Group " + std::to_string(i) + " Button");
  EXPECT_EQ(names(chain), expected);
  // The layout's captions confirm which value each button stands for.
  EXPECT_EQ(window("Codec Format Button Group 1 Button")->getProperty<String>("ButtonText").value_or(String()),
            String("MP3"));
  EXPECT_EQ(window("Bit Rate Button Group 7 Button")->getProperty<String>("ButtonText").value_or(String()),
            String("320 kbps"));
}

TEST_F(CodecPreviewViewTest, EachArtifactsChangeRaisesTheDirtyFlagOnce) {
  open();
  auto* artifacts = windowAs<UI::ParamView<bool>>("SoloArtifactsButton");
  ASSERT_NE(artifacts, nullptr);
  // Opening the page may already have written the flag, so the test compares differences from this
  // count.
  const int before = product().dirtyFlagWrites();
  click(window("SoloArtifactsButton"));
  EXPECT_EQ(product().dirtyFlagWrites(), before + 1);
  // Changing the parameter directly counts just like the click above, so the reaction hangs on the
  // parameter and not on the mouse event.
  artifacts->getParamBase()->set(!artifacts->getParamBase()->get());
  EXPECT_EQ(product().dirtyFlagWrites(), before + 2);
  // Another control's change does not count.
  click(window("Bit Rate Button Group 3 Button"));
  EXPECT_EQ(product().dirtyFlagWrites(), before + 2);
}

// A dirty-flag command that throws: the change goes through, the failure
// is logged, and nothing leaves the reaction.
TEST_F(CodecPreviewViewTest, AThrowingDirtyFlagCommandIsLoggedAndStaysInTheReaction) {
  open();
  auto* artifacts = windowAs<UI::ParamView<bool>>("SoloArtifactsButton");
  ASSERT_NE(artifacts, nullptr);
  // One pass throws a std::exception and the other a plain int, which only a catch-all handler
  // stops.
  for (bool standard : {true, false}) {
    SCOPED_TRACE(standard ? "std::exception" : "other");
    Command::CommandManager* commands = canvas->getCommandManager();
    ASSERT_NE(commands, nullptr);
    commands->connectCommand(String(eq_panel_test::FakeProductSet::kDirtyFlagCommand), String("Update Global Dirty Flag"), page(),
                             [standard]() -> bool {
                               if (standard) throw std::runtime_error("disk full");
                               throw 7;
                             });
    // Clearing the count here means that a failure found below comes from this change and not from
    // opening the page.
    UI::Panel::clearBindingFailures();
    const bool before = artifacts->getParamBase()->get();
    EXPECT_NO_THROW(artifacts->getParamBase()->set(!before));
    EXPECT_EQ(artifacts->getParamBase()->get(), !before);
    EXPECT_GE(UI::Panel::bindingFailureCount(), 1u);
    // Opens a new page for the next pass. The button belongs to the old page, so it has to be
    // looked up again.
    open();
    artifacts = windowAs<UI::ParamView<bool>>("SoloArtifactsButton");
    ASSERT_NE(artifacts, nullptr);
  }
}

TEST_F(CodecPreviewViewTest, AMonoSetHidesSeparatorSevenAndAStereoSetKeepsIt) {
  open();
  EXPECT_TRUE(window("Separator 7")->isVisible());
  set()->SetAudioConfiguration(44100.0f, DSP::kChannelConfigMono);
  product().publish();
  // The view is built again after the set turns mono, and it is this new view whose separator is
  // checked.
  open();
  EXPECT_FALSE(window("Separator 7")->isVisible());
}

// Mostly a survival test: for each missing window the view must still load, draw and build its
// focus chain without touching a null pointer.
TEST_F(CodecPreviewViewTest, ItBuildsAndDrawsWithAnyOneWindowOrElementMissing) {
  for (const auto& row : windowTable()) {
    SCOPED_TRACE(row.first);
    auto* view = makePage<UI::View::CodecPreviewView>(String("CodecPreview"), static_cast<DSP::DSPSetBase*>(set()));
    loadLayoutWithout("Codec Preview View", row.first);
    draw();
    std::vector<UI::Window*> chain;
    view->appendFocusChain(chain);
  }
  // The set without its codec preview element (kept alive aside until the end).
  auto& elements = set()->GetElements();
  // The copied pointer keeps the element alive after the erase, so parts of the rig that still
  // refer to it stay valid while the set no longer lists it.
  auto kept = elements[String("Codec Preview")];
  ASSERT_TRUE(kept);
  elements.erase(String("Codec Preview"));
  ASSERT_EQ(set()->GetElementPointer(String("Codec Preview")), nullptr);
  open();
  // Without the element the view makes no overlay at all, rather than a hidden one.
  EXPECT_EQ(window("CodecPreview Inactive Overlay"), nullptr);
  draw();
  auto* bare = makePage<UI::View::CodecPreviewView>(String("CodecPreview"), static_cast<DSP::DSPSetBase*>(nullptr));
  // No layout is loaded for this page, so the hook is called by hand. It must cope with a null set
  // and with every layout window absent.
  bare->OnLayoutLoaded();
  draw();
  // The page is closed before the element goes back, so no view built without it remains when the
  // set is whole again.
  closePage();
  elements[String("Codec Preview")] = kept;
}

}  // namespace
