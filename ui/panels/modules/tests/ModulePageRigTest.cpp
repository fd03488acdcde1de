// The module page rig: a page built, laid out, drawn and listed; a bound
// control's change reaches the processing side after one block.
#include <gtest/gtest.h>

#include "ui/panels/modules/tests/ModulePageRig.h"
#include "ui/core/ParamView.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"

namespace {

using module_page_test::ModulePageRig;

// A page that only counts its layout notifications.
class ProbePage : public UI::Window {
 public:
  ProbePage(UI::Frame* frame, UI::Window* parent, const char* name) : UI::Window(frame, parent, name) {}
  // The base class handles the notification first, and the count goes up afterwards, so a page
  // built and loaded once must show exactly 1.
  void OnLayoutLoaded() override {
    UI::Window::OnLayoutLoaded();
    ++layoutsLoaded;
  }
  int layoutsLoaded = 0;
};

// The button's own name contains a slash, which is also what joins the levels of a window path.
// Its path is therefore "Box/Bypass/Solo Button", although it lies only one level below "Box". The
// button and the slider each carry a key path; the box carries none.
const char* const kProbeLayout = R"xml(<?xml version="1.0" standalone="yes" ?>
<TsCanvasLayout-1 X="0" Y="0" Width="500" Height="200">
  <Property Name="UndoPrefix" Type="String" Value="MAX"/>
  <NewChild Name="Box" Type="SimpleBannerBG" X="10" Y="10" Width="200" Height="100">
    <NewChild Name="Bypass/Solo Button" Type="On Off Button" X="4" Y="4" Width="40" Height="18">
      <Property Name="Controller Key Path" Type="KeyPath" Value="dsp.Maximizer.Bypass"/>
    </NewChild>
  </NewChild>
  <NewChild Name="Threshold" Type="Slider (Horizontal)" X="10" Y="120" Width="200" Height="20">
    <Property Name="Controller Key Path" Type="KeyPath" Value="dsp.Maximizer.Threshold"/>
  </NewChild>
</TsCanvasLayout-1>
)xml";

class ModulePageRigTest : public ModulePageRig {};

TEST_F(ModulePageRigTest, BuildsLaysOutListsAndDrawsAPage) {
  ProbePage* page = makePage<ProbePage>("Panel Probe");
  ASSERT_TRUE(loadLayoutText(kProbeLayout));
  EXPECT_EQ(1, page->layoutsLoaded);
  EXPECT_EQ(page, this->page());

  // Paths and types, parents before their children; the slider group adds
  // its labels beside itself.
  const auto windows = pageWindows();
  // The slider group's labels make the exact count depend on the widget, so only a minimum is
  // asked. It has to be an ASSERT because the lines below index up to windows[2].
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ("Box", windows[0].first);
  EXPECT_EQ("UI::SimpleBannerBG", windows[0].second);
  EXPECT_EQ("Box/Bypass/Solo Button", windows[1].first);
  EXPECT_EQ("UI::SaffronProperOnOffButton", windows[1].second);
  EXPECT_EQ("Threshold", windows[2].first);
  EXPECT_NE(nullptr, windowAs<UI::SaffronProperSliderGroup>("Threshold"));
  // A window that exists but has another class also gives null, so this checks the type and not
  // the presence of "Threshold".
  EXPECT_EQ(nullptr, windowAs<UI::SaffronProperOnOffButton>("Threshold"));
  EXPECT_NE(nullptr, window("Box/Bypass/Solo Button"));
  // "Box/Bypass" is only the front part of a name and not a window, so the lookup must not stop at
  // the slash.
  EXPECT_EQ(nullptr, window("Box/Bypass"));

  // The bindings are read from the layout text and not from the built page. The box has no key
  // path, so three named windows give two bindings, in document order.
  const auto bindings = module_page_test::layoutBindings(kProbeLayout);
  ASSERT_EQ(2u, bindings.size());
  EXPECT_EQ("Box/Bypass/Solo Button", bindings[0].window);
  EXPECT_EQ("dsp.Maximizer.Bypass", bindings[0].keyPath);

  const golden::Pixels pixels = draw();
  EXPECT_EQ(500, pixels.width);  // the layout's size
  EXPECT_EQ(200, pixels.height);

  // The variant without the box holds only the slider.
  page = makePage<ProbePage>("Panel Probe");
  // Taking out "Box" takes its child button with it, while its sibling "Threshold" stays.
  ASSERT_TRUE(loadLayoutText(module_page_test::layoutWithout(kProbeLayout, "Box")));
  EXPECT_EQ(nullptr, window("Box"));
  EXPECT_NE(nullptr, window("Threshold"));
}

TEST_F(ModulePageRigTest, AControlsChangeReachesTheProcessingSideAfterOneBlock) {
  makePage<ProbePage>("Panel Probe");
  ASSERT_TRUE(loadLayoutText(kProbeLayout));
  // The cast succeeds only if the control is a view of that value type, so it also checks that the
  // button carries a bool and the slider a float.
  auto* button = dynamic_cast<UI::ParamView<bool>*>(window("Box/Bypass/Solo Button"));
  auto* slider = dynamic_cast<UI::ParamView<float>*>(window("Threshold"));
  ASSERT_NE(nullptr, button);
  ASSERT_NE(nullptr, slider);
  ASSERT_NE(nullptr, button->getParam());
  ASSERT_NE(nullptr, slider->getParam());
  runBlock("Maximizer");
  // The lookup may come back empty, so it is tested before it is dereferenced.
  ASSERT_TRUE(processingValueForKeyPath("dsp.Maximizer.Bypass"));
  EXPECT_EQ(DSP::ParamValue(false), *processingValueForKeyPath("dsp.Maximizer.Bypass"));
  // The slider's parameter is read here through the child element "Maximizer/Maximizer", below
  // through its key path; both ways must show the same value.
  EXPECT_EQ(DSP::ParamValue(0.0f), *processingValue("Maximizer/Maximizer", "Threshold"));

  button->getParam()->setInOneGesture(true);
  slider->getParam()->setInOneGesture(-6.0f);
  // The gesture has changed only the control's side so far. The processing side keeps false until
  // the next block carries the change over.
  EXPECT_EQ(DSP::ParamValue(false), *processingValueForKeyPath("dsp.Maximizer.Bypass"));
  runBlock("Maximizer");
  EXPECT_EQ(DSP::ParamValue(true), *processingValueForKeyPath("dsp.Maximizer.Bypass"));
  EXPECT_EQ(DSP::ParamValue(-6.0f), *processingValueForKeyPath("dsp.Maximizer.Threshold"));
  EXPECT_EQ(DSP::ParamValue(-6.0f), *processingValue("Maximizer/Maximizer", "Threshold"));
  // An unknown parameter or element gives an empty result instead of a default value.
  EXPECT_FALSE(processingValue("Maximizer", "No Such Parameter"));
  EXPECT_FALSE(processingValueForKeyPath("dsp.No Such Element.Bypass"));
}

TEST_F(ModulePageRigTest, OptionsLeaveOutElementsAndChildren) {
  // Checked before the options change, so that the nulls below can only come from the options.
  EXPECT_NE(nullptr, element("Maximizer/Maximizer"));
  // Leaving out a child keeps its parent: "Maximizer" is still found, "Maximizer/Maximizer" is
  // not.
  useOptions(module_page_test::suiteOptions().withoutChild("Maximizer", "Maximizer").withoutElement("Exciter"));
  EXPECT_NE(nullptr, element("Maximizer"));
  EXPECT_EQ(nullptr, element("Maximizer/Maximizer"));
  EXPECT_EQ(nullptr, element("Exciter"));
}

}  // namespace
