/*
 * Checks when the inactive overlay is visible and what it paints. The overlay takes two switches,
 * show and chain bypass, from the Global element of the DSP set it is given, and the module's
 * bypass as a separate parameter. It is visible while show is on and at least one of the bypasses
 * is on. The fixture therefore puts the Global element into the set before a test makes an
 * overlay, and the tests then flip the parameters and read the overlay's state or its rendered
 * pixels.
 */
#include <memory>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/GlobalElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Palette.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::PanelInactiveOverlay;

class PanelInactiveOverlayTest : public widget_test::WidgetFixture {
 protected:
  PanelInactiveOverlayTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
    // The overlay looks its switches up in this set, so the entry must exist before make() is
    // called. Without it the overlay stays hidden, as the "no Global" case shows.
    set.GetElements()[String("Global")] = global;
    panel = new UI::Window(frame, root, "Panel Test");
    panel->setBounds(0, 0, 300, 200);
  }

  PanelInactiveOverlay* make(DSP::AutoDSPSet* dspSet, Controller::BoolParam* bypass) {
    return new PanelInactiveOverlay(frame, panel, "Test Inactive Overlay", dspSet, bypass);
  }

  Controller::BoolParam* globalSwitch(const char* name) { return global->GetBoolController(String(name)); }

  // The host is declared first because the element and the set below are constructed with its
  // address. Members are built in this order and destroyed in reverse.
  TestSupport::TestElementHost host{String("Overlay Host"), 64};
  std::shared_ptr<DSP::GlobalBase::GlobalBase> global =
      std::make_shared<DSP::GlobalBase::GlobalBase>(&host, DSP::kChannelConfigStereo, 0u, true, 48000.0f);
  DSP::AutoDSPSet set{&host, nullptr, {}, 0};
  Controller::BoolParamMemory moduleBypass{false};
  UI::Window* panel = nullptr;
};

// Walks all eight combinations of the three switches. For example, 5 is show on and module
// bypassed, so the overlay is visible; 6 has both bypasses on but show off, so it is hidden.
TEST_F(PanelInactiveOverlayTest, ShownOverTheOtherWindowsOnlyWhileSwitchedOnAndSomethingIsBypassed) {
  Controller::BoolParam* show = globalSwitch("Global Show Panel Inactive Overlay");
  Controller::BoolParam* chain = globalSwitch("Global Bypass");
  ASSERT_TRUE(show && chain);
  PanelInactiveOverlay* overlay = make(&set, &moduleBypass);
  EXPECT_EQ(overlay->getShowParam(), show);
  EXPECT_EQ(overlay->getGlobalBypassParam(), chain);
  // Made after the overlay, this window would lie above it. The overlay has to move itself to the
  // end of the child list, which is the top, whenever it appears.
  auto* later = new UI::Window(frame, panel, "Made Later");

  for (int bits = 0; bits < 8; ++bits) {
    const bool on = bits & 1, chainBypassed = bits & 2, moduleBypassed = bits & 4;
    SCOPED_TRACE(bits);
    // Reach each state from the opposite one, so that every switch changes.
    show->set(!on);
    chain->set(!chainBypassed);
    moduleBypass.set(!moduleBypassed);
    show->set(on);
    chain->set(chainBypassed);
    moduleBypass.set(moduleBypassed);
    const bool expected = on && (chainBypassed || moduleBypassed);
    EXPECT_EQ(overlay->isVisible(), expected);
    if (expected) {
      EXPECT_EQ(panel->getChildren().back(), overlay) << "raised above " << later->getName().CStr();
    }
  }
}

TEST_F(PanelInactiveOverlayTest, AMissingGlobalElementOrBypassCountsAsOff) {
  DSP::AutoDSPSet empty(&host, nullptr, {}, 0);
  struct Case {
    const char* what;
    DSP::AutoDSPSet* set;
    bool withBypass;
    bool visible;
  };
  // The show switch is left at its default, which the last case proves to be on. The third case is
  // hidden because the chain is not bypassed and a null module bypass counts as off.
  const Case cases[] = {{"no set", nullptr, true, false},
                        {"no Global", &empty, true, false},
                        {"no module bypass", &set, false, false},
                        {"all there", &set, true, true}};
  moduleBypass.set(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelInactiveOverlay* overlay = make(c.set, c.withBypass ? &moduleBypass : nullptr);
    EXPECT_EQ(overlay->isVisible(), c.visible);
    delete overlay;
  }
}

// The switches may go before the panel; a later change must not reach them.
TEST_F(PanelInactiveOverlayTest, ABypassDestroyedFirstIsForgotten) {
  auto bypass = std::make_unique<Controller::BoolParamMemory>(true);
  PanelInactiveOverlay* overlay = make(&set, bypass.get());
  EXPECT_TRUE(overlay->isVisible());
  bypass.reset();
  EXPECT_EQ(overlay->getModuleBypassParam(), nullptr);
  // Turning the chain bypass on and off makes the overlay work out its visibility again. With the
  // module's bypass gone it must treat that one as off and hide, and not read the destroyed
  // parameter.
  globalSwitch("Global Bypass")->set(true);
  globalSwitch("Global Bypass")->set(false);
  EXPECT_FALSE(overlay->isVisible());
}

TEST_F(PanelInactiveOverlayTest, ConstructionAndPaletteGiveSizeLayoutModeColourAndAlpha) {
  PanelInactiveOverlay* overlay = make(&set, &moduleBypass);
  EXPECT_EQ(overlay->getWidth(), 100);
  EXPECT_EQ(overlay->getHeight(), 100);
  EXPECT_EQ(overlay->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  EXPECT_EQ(overlay->getColor(), 0xFF6D6D6Du);
  EXPECT_EQ(overlay->getOwnAlpha(), 0x86);

  auto* palette = new UI::Palette();
  // The palette colour is split in two: 0x80123456 gives the opaque colour 0xFF123456 and the
  // window alpha 0x80. Keeping the alpha in both places would apply it twice.
  palette->setColor(String("InactiveOverlayColor"), 0x80123456u);
  canvas->setPalette(palette);
  overlay->notifyPaletteChanged(false);
  EXPECT_EQ(overlay->getColor(), 0xFF123456u);
  EXPECT_EQ(overlay->getOwnAlpha(), 0x80);
}

TEST_F(PanelInactiveOverlayTest, DrawsAFramedFillOrItsImage) {
  moduleBypass.set(true);
  PanelInactiveOverlay* overlay = make(&set, &moduleBypass);
  overlay->setBounds(0, 0, 24, 18);
  const golden::Pixels plain = render(overlay, 0xFF204060u);
  // 0x6D6D6D at alpha 0x86 over 0x204060, per channel (d * 121 + c * 134) / 255,
  // on the frame and the inside alike.
  for (unsigned px : plain.argb) ASSERT_EQ(px, 0xFF485766u);

  const char* imageName = "UI/png/CheckBox_Fill.png";
  const std::shared_ptr<UI::DIBits> image = UI::loadEmbeddedImage(String(imageName));
  ASSERT_TRUE(image);
  overlay->setProperty<String>("Overlay Image", String(imageName));
  // The pointers themselves are compared: loading the same name again yields the same shared
  // image, not a second copy.
  EXPECT_EQ(overlay->getOverlayImage(), image);
  EXPECT_NE(render(overlay, 0xFF204060u).argb, plain.argb);
  // A name that cannot be loaded must also drop the image set before it, or the old picture would
  // go on being drawn.
  overlay->setProperty<String>("Overlay Image", String("UI/png/No Such Image.png"));
  EXPECT_EQ(overlay->getOverlayImage(), nullptr);
  EXPECT_EQ(render(overlay, 0xFF204060u).argb, plain.argb) << "a missing image draws the colour";
  // The image is put back first so that the next assignment has something to clear.
  overlay->setProperty<String>("Overlay Image", String(imageName));
  overlay->setProperty<String>("Overlay Image", String(""));
  EXPECT_EQ(render(overlay, 0xFF204060u).argb, plain.argb);

  overlay->setEnabled(false);
  const golden::Pixels disabled = render(overlay, 0xFF204060u);
  for (unsigned px : disabled.argb) ASSERT_EQ(px, 0xFF204060u) << "nothing drawn while disabled";
}

}  // namespace
