// The spectrogram's header controls (layout, modes, readouts, freeze, view
// buttons) and its panel (header life across suspends, the Sondrels toggle,
// placement).

#include <string>

#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SondrelList.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramHeaderControls.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramPanel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/tests/AreaTestSupport.h"
#include "ui/core/Frame.h"
#include "ui/core/UIClock.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronDialogOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace {

using namespace area_test;
using UI::Rect;

std::string str(const String& s) { return s.StdString(); }

// Tests use either a lone header, made with or without a spectrogram, or a full panel whose area
// gets its spectrograms from stubFactory. The fixture owns both widgets, which are built on the
// frame, root and state of its base.
class SpectrogramPanels : public AreaFixture {
 protected:
  // The widgets are released here, while the base's frame and state still exist. The decimal
  // separator is static, so a value set by one test would otherwise carry over to the next.
  void TearDown() override {
    header.reset();
    panel.reset();
    String::SetDecimalSeparatorForTesting('.');
  }
  // draws is read on each call, so a test must set it before the panel makes its spectrogram. The
  // lambda holds this and the stub gets a pointer to rows, so the fixture has to outlive both.
  UI::SpectrogramArea::Factory stubFactory() {
    return [this](UI::SpectrogramArea* area) {
      return std::unique_ptr<UI::ScrollingSpectrogram>(
          new StubSpectrogram(frame, area, &global(), &meter(), &state(), &rows, draws));
    };
  }
  UI::SpectrogramHeaderControls& makeHeader(UI::ScrollingSpectrogram* s) {
    header.reset(new UI::SpectrogramHeaderControls(frame, root, String("Spectrogram Header Controls"), s, &state()));
    return *header;
  }
  // The panel is sized and drawn once before it is returned, so tests start from a laid-out panel
  // rather than an empty one.
  UI::SpectrogramPanel& makePanel() {
    panel.reset(new UI::SpectrogramPanel(frame, root, String("Spectrogram Hud Panel"), &global(), &meter(), &state(),
                                         stubFactory()));
    panel->setBounds(0, 0, 1000, 500);
    drawAll();
    return *panel;
  }
  void clickAt(UI::Window* w, UI::Point local) {
    const UI::Point p = w->getAbsolutePosition() + local;
    frame->handleMouseEvent(UI::MouseLeftDown, p, UI::EventFlagButton, 0);
    frame->handleMouseEvent(UI::MouseLeftUp, p, UI::EventFlagButton, 0);
  }
  // The right edge is inclusive: a window at 15 with a width of 100 ends at 114.
  static int rightOf(const UI::Window* w) { return w->getRect().left + w->getWidth() - 1; }

  std::unique_ptr<UI::SpectrogramHeaderControls> header;
  std::unique_ptr<UI::SpectrogramPanel> panel;
};

// A null spectrogram is enough for layout, which follows the 2D parameter. The dimension buttons
// are indexed by that parameter's value, 1 for 2D and 0 for 3D, though 2D stands to the left.
TEST_F(SpectrogramPanels, TheHeaderRowIsLaidOutForEachMode) {
  auto& h = makeHeader(nullptr);
  EXPECT_EQ(h.getWidth(), 900);
  EXPECT_EQ(h.getHeight(), 30);
  UI::Window* two = h.getDimensionButton(1);
  UI::Window* three = h.getDimensionButton(0);
  ASSERT_TRUE(two && three);
  EXPECT_EQ(str(two->getName()), "Dimension Button Group True Button");
  EXPECT_EQ(str(three->getName()), "Dimension Button Group False Button");
  EXPECT_EQ(str(two->getProperty<String>("ToolTip").get()), "Displays a 2D Spectrogram");

  // 3D (the default) with the five presets.
  ASSERT_EQ(h.getViewButtons().size(), 5u);
  EXPECT_EQ(rightOf(h.getModeLabel()), 114);
  EXPECT_EQ(two->getRect().left, 125);
  EXPECT_EQ(three->getRect().left, 160);
  EXPECT_EQ(rightOf(h.getViewLabel()), 244);
  // The presets are 75 px apart, from 255 to 555. The freeze button follows at 555 + 75 + 20 =
  // 650.
  const int xs[] = {255, 330, 405, 480, 555};
  const char* names[] = {"Front High", "Front Low", "Diagonal", "Side High", "Side Low"};
  for (unsigned i = 0; i < 5; ++i) {
    UI::SaffronDialogButton* b = h.getViewButtons()[i].get();
    EXPECT_EQ(b->getRect().left, xs[i]) << i;
    EXPECT_EQ(b->getRect().top, 9) << i;
    EXPECT_TRUE(b->isVisible()) << i;
    EXPECT_EQ(str(b->getName()), "View " + std::to_string(i) + " Button");
    EXPECT_EQ(str(b->getCaptionText()), names[i]);
  }
  EXPECT_EQ(h.getFreezeButton()->getRect().left, 650);
  for (const UI::Window* w : {two, three, static_cast<UI::Window*>(h.getFreezeButton())})
    EXPECT_EQ(w->getRect().top, 9);
  EXPECT_FALSE(h.getDisplayTypeBox()->isVisible());

  boolParam("Spectrogram Is 2D").set(true);
  EXPECT_TRUE(h.getDisplayTypeBox()->isVisible());
  for (const auto& b : h.getViewButtons()) EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(h.getDisplayTypeBox()->getRect().left, 255);
  EXPECT_EQ(h.getDisplayTypeBox()->getWidth(), 80);
  // In 2D the display type box takes the place of the presets and the freeze button moves up to
  // it: 255 + 80 + 30 = 365.
  EXPECT_EQ(h.getFreezeButton()->getRect().left, 365);
  EXPECT_EQ(rightOf(h.getViewLabel()), 244);
}

TEST_F(SpectrogramPanels, ReadoutsShowValidValuesOnAWideHeader) {
  auto& h = makeHeader(nullptr);
  UI::Text* hz = h.getFrequencyReadout();
  UI::Text* db = h.getLevelReadout();
  // Taken before any value is shown, to prove later that the readout does not resize with its text
  // and so does not jitter as values change.
  const int width = db->getWidth();
  EXPECT_FALSE(hz->isVisible());
  EXPECT_FALSE(db->isVisible());

  struct Case {
    checked_value<float> f, m;
    char separator;
    const char *hz, *db;
  };
  // The second case pins three details: the separator is taken from String at formatting time,
  // 1000.25 is shown with one decimal as 1000,2, and -0.04 keeps its sign when it rounds to zero.
  const Case cases[] = {
      {checked_value<float>(440.0f), checked_value<float>(-12.5f), '.', "440.0 Hz", "-12.5 dB"},
      {checked_value<float>(1000.25f), checked_value<float>(-0.04f), ',', "1000,2 Hz", "-0,0 dB"},
  };
  for (const Case& c : cases) {
    String::SetDecimalSeparatorForTesting(c.separator);
    h.updateReadouts(c.f, checked_value<float>(10.0f), c.m);
    EXPECT_EQ(str(hz->getText()), c.hz);
    EXPECT_EQ(str(db->getText()), c.db);
    EXPECT_TRUE(hz->isVisible());
    EXPECT_TRUE(db->isVisible());
  }
  EXPECT_EQ(db->getWidth(), width) << "kept at the width of its widest text";
  // The level ends 10 px before the right edge of the 900 px header. The frequency shares its left
  // edge and sits one text height plus 2 px lower.
  EXPECT_EQ(db->getRect().left, 900 - 10 - width);
  EXPECT_EQ(db->getRect().top, 2);
  EXPECT_EQ(hz->getRect().left, db->getRect().left);
  EXPECT_EQ(hz->getRect().top, 2 + db->getHeight() + 2);

  // Off every plane: both hidden.
  h.updateReadouts(checked_value<float>(), checked_value<float>(), checked_value<float>());
  EXPECT_FALSE(hz->isVisible());
  EXPECT_FALSE(db->isVisible());

  // Narrow: never shown; widened, at the next layout.
  h.setBounds(0, 0, 799, 30);
  // The header keeps these values although it is too narrow to show them: at 799 px both texts
  // stay hidden, and at 800 the next layout shows them without a new update. The middle value is
  // invalid here, so it does not decide whether the other two appear.
  h.updateReadouts(checked_value<float>(440.0f), checked_value<float>(), checked_value<float>(-3.0f));
  EXPECT_FALSE(hz->isVisible());
  h.layoutReadouts();
  EXPECT_FALSE(db->isVisible());
  h.setBounds(0, 0, 800, 30);
  h.layoutReadouts();
  EXPECT_TRUE(hz->isVisible());
  EXPECT_TRUE(db->isVisible());
}

TEST_F(SpectrogramPanels, FreezeTogglesAndViewButtonsMoveTheCamera) {
  auto& p = makePanel();
  UI::ScrollingSpectrogram* s = p.getArea()->getSpectrogram();
  ASSERT_NE(s, nullptr);
  UI::SpectrogramHeaderControls* h = p.getHeaderControls();
  ASSERT_NE(h, nullptr);
  h->getFreezeButton()->click();
  EXPECT_TRUE(s->isFrozen());
  h->getFreezeButton()->click();
  EXPECT_FALSE(s->isFrozen());

  // The readout signal reaches the header.
  h->setBounds(0, 0, 900, 30);
  // The signal is emitted by hand, so this checks the connection from spectrogram to header, not
  // how a readout is measured.
  s->readoutChanged(checked_value<float>(440.0f), checked_value<float>(1.0f), checked_value<float>(-12.5f));
  EXPECT_EQ(str(h->getFrequencyReadout()->getText()), "440.0 Hz");

  // The clock is in place before the click, so the camera move starts at its time. Advancing by
  // 5000 takes the move past its end, and the tick then writes the final position to the state.
  UI::ManualUIClock clock(5000);
  h->onViewButtonClicked(99);  // past the presets: nothing
  h->getViewButtons()[2]->click();
  clock.advance(5000);
  p.getArea()->onTick();
  // View button i belongs to camera preset i, so button 2 must end at the translation of preset 2.
  const DSP::HudState::CameraPreset diagonal = state().GetCameraPreset(2);
  EXPECT_FLOAT_EQ(state().GetFloatParam(DSP::kUIThread, Hud::kXTranslation), diagonal.xTranslation);
  EXPECT_FLOAT_EQ(state().GetFloatParam(DSP::kUIThread, Hud::kYTranslation), diagonal.yTranslation);

  // Without a spectrogram the freeze button changes nothing.
  auto& lone = makeHeader(nullptr);
  lone.getFreezeButton()->click();
  EXPECT_TRUE(lone.getFreezeButton()->isPressed());
}

TEST_F(SpectrogramPanels, HeaderExistsExactlyWhileTheAreaHasASpectrogram) {
  auto& p = makePanel();
  ASSERT_NE(p.getHeaderControls(), nullptr);
  EXPECT_EQ(p.getHeader(), p.getHeaderControls());
  // Frozen on purpose before the suspend: only then do the later checks show that neither the
  // button nor the new spectrogram inherits the old state.
  p.getHeaderControls()->getFreezeButton()->click();
  ASSERT_TRUE(p.getArea()->getSpectrogram()->isFrozen());

  ASSERT_NE(p.getSondrelList(), nullptr);
  EXPECT_EQ(str(p.getSondrelList()->getName()), "Sondrel List");
  EXPECT_EQ(p.getFooter(), p.getSondrelList()) << "the list is the panel's side";

  // Header and list go before the spectrogram they point to.
  bool headerAtDestruction = true, listAtDestruction = true;
  // The handler samples the panel at the moment the spectrogram is being destroyed. Both flags
  // start as true, so the test also fails if the signal is not emitted at all.
  p.getArea()->getSpectrogram()->getDestroyingSignal().connect([&]() {
    headerAtDestruction = p.getHeaderControls() != nullptr;
    listAtDestruction = p.getSondrelList() != nullptr;
  });
  p.setSpectrogramSuspended(true);
  EXPECT_FALSE(headerAtDestruction);
  EXPECT_FALSE(listAtDestruction);
  EXPECT_EQ(p.getSondrelList(), nullptr);
  EXPECT_EQ(p.getArea()->getSpectrogram(), nullptr);
  EXPECT_EQ(p.getHeaderControls(), nullptr);
  EXPECT_EQ(p.getHeader(), nullptr);
  EXPECT_TRUE(p.isSuspended());

  p.setSpectrogramSuspended(false);
  ASSERT_NE(p.getHeaderControls(), nullptr);
  EXPECT_NE(p.getSondrelList(), nullptr);
  EXPECT_FALSE(p.getHeaderControls()->getFreezeButton()->isPressed()) << "a new header starts unpressed";
  EXPECT_FALSE(p.getArea()->getSpectrogram()->isFrozen());
  // The early calls in this test amount to one suspend and one resume, and making the panel counts
  // as neither.
  EXPECT_EQ(p.getSuspendCount(), 1u);
  EXPECT_EQ(p.getResumeCount(), 1u);

  // Taken out of the overview and placed back.
  p.setShown(false);
  // Hiding through setShown ends in the same suspended state as the direct call, and showing the
  // panel brings back a fresh header.
  EXPECT_TRUE(p.isSuspended());
  EXPECT_EQ(p.getHeaderControls(), nullptr);
  p.setShown(true);
  EXPECT_FALSE(p.isSuspended());
  EXPECT_NE(p.getHeaderControls(), nullptr);
}

TEST_F(SpectrogramPanels, AFailedContextReleasesTheHeaderWithTheSpectrogram) {
  // Must come before makePanel, whose area makes its spectrogram through the factory that reads
  // draws.
  draws = false;
  std::vector<bool> seen;
  auto& p = makePanel();
  EXPECT_TRUE(p.getArea()->hasFailed());
  EXPECT_EQ(p.getHeaderControls(), nullptr);
  EXPECT_EQ(p.getHeader(), nullptr);
  EXPECT_EQ(p.getSondrelList(), nullptr);
}

TEST_F(SpectrogramPanels, MaximisedThePanelShowsHeaderAndToggleAndTheToggleShowsTheSide) {
  auto& p = makePanel();
  UI::SaffronDialogOnOffButton* sondrels = p.getSondrelsButton();
  ASSERT_NE(sondrels, nullptr);
  EXPECT_EQ(str(sondrels->getName()), "Sondrels Button");
  EXPECT_FALSE(sondrels->isVisible());
  EXPECT_FALSE(p.getHeaderControls()->isVisible());
  // The area is inset by 6 px on the left, right and bottom and by 17 at the top: in 1000 by 500,
  // 999 - 6 = 993 and 499 - 6 = 493.
  EXPECT_EQ(p.getArea()->getRect(), Rect(6, 993, 17, 493));

  p.setMaximized(true);
  EXPECT_TRUE(sondrels->isVisible());
  EXPECT_TRUE(p.getHeaderControls()->isVisible());
  EXPECT_EQ(sondrels->getRect().left, 13);
  EXPECT_EQ(sondrels->getRect().top, 25);
  EXPECT_FALSE(p.showsFooterWhenMaximized());
  // The parameter is set directly, not through the button: the panel reads it to decide whether
  // the side is shown when maximised.
  boolParam("Spectrogram Showing Sondrels").set(true);
  EXPECT_TRUE(p.showsFooterWhenMaximized());
  boolParam("Spectrogram Showing Sondrels").set(false);

  p.setMaximized(false);
  EXPECT_FALSE(sondrels->isVisible());
  EXPECT_FALSE(p.getHeaderControls()->isVisible());
}

// The ruler repaint count tells whether onIdle reached the area's tick. The renderer signal comes
// just before the panel is hidden, so a repaint is pending; the hidden panel must leave it
// pending, and the first idle call after show carries it out.
TEST_F(SpectrogramPanels, TheIdleHookTicksOnlyAPlacedShownPanel) {
  auto& p = makePanel();
  boolParam("Spectrogram Is 2D").set(true);
  UI::SpectrogramArea* area = p.getArea();
  ASSERT_NE(area->getTimeRuler(), nullptr);
  p.onIdle();
  EXPECT_EQ(area->getRulerRepaints(), 1u);
  area->getSpectrogram()->rendererCreated();
  p.hide();
  p.onIdle();
  EXPECT_EQ(area->getRulerRepaints(), 1u);
  p.show();
  p.onIdle();
  EXPECT_EQ(area->getRulerRepaints(), 2u);
}

}  // namespace
