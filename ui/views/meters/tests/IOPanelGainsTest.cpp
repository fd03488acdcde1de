/*
 * Checks how the gain sliders, readouts and lock buttons of an IO panel write their parameters.
 * Each side has four gains, a locked gain, an offset and the left and right channel gains, and
 * gain(i) lists the input side as 0 to 3 and the output side as 4 to 7. The edits come from direct
 * calls, mouse events, the wheel or typed text. The tests then compare the values, the number of
 * writes and gestures, and the texts posted. The parameters outlive the panel, so a test can
 * replace the panel and must then reset what it relies on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/views/meters/tests/IOPanelTestSupport.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace {

using UI::IOPanel;
using io_panel_test::GainParam;

class IOPanelGains : public io_panel_test::PanelFixture {};

const unsigned kShift = 0x10;

TEST_F(IOPanelGains, SliderWritesFollowTheLockArithmetic) {
  struct Step {
    IOPanel::SliderId slider;
    float gain;
  };
  struct Case {
    const char* what;
    int channelConfig;
    bool inputLock;
    std::vector<Step> steps;
    bool lockAfter;  // the lock parameter set before the last step
    Step last;
    float locked, offset, left, right;
    float shownLeft, shownRight;
  };
  // The offset is right minus left. After L = -2 and R = 1 it is 3, so under the lock L = -4 gives
  // R = -4 + 3 = -1, and R = 2 gives a locked gain of 2 - 3 = -1. With offset 10, L = 6 asks for R
  // = 16: the channel parameter stops at 10 while the slider still shows 16. With L = -40 and R =
  // 5 the offset of 45 stops at 30, but the unlocked right gain keeps its 5.
  const Case cases[] = {
      {"stereo unlocked: the locked gain follows the left, the offset right minus left",
       DSP::kChannelConfigStereo, false, {{IOPanel::InputLeft, -2.0f}}, false, {IOPanel::InputRight, 1.0f},
       -2.0f, 3.0f, -2.0f, 1.0f, -2.0f, 1.0f},
      {"locking again keeps both channels; L -4 moves R to -1", DSP::kChannelConfigStereo, false,
       {{IOPanel::InputLeft, -2.0f}, {IOPanel::InputRight, 1.0f}}, true, {IOPanel::InputLeft, -4.0f}, -4.0f, 3.0f,
       -4.0f, -1.0f, -4.0f, -1.0f},
      {"locked right slider moves the locked gain by the offset", DSP::kChannelConfigStereo, false,
       {{IOPanel::InputLeft, -2.0f}, {IOPanel::InputRight, 1.0f}}, true, {IOPanel::InputRight, 2.0f}, -1.0f, 3.0f,
       -1.0f, 2.0f, -1.0f, 2.0f},
      {"mono acts as locked whatever the lock parameter holds", DSP::kChannelConfigMono, false, {}, false,
       {IOPanel::InputLeft, -4.0f}, -4.0f, 0.0f, -4.0f, -4.0f, -4.0f, -4.0f},
      {"six channels act as locked too", 6, false, {}, false, {IOPanel::InputRight, 5.0f}, 5.0f, 0.0f, 5.0f, 5.0f,
       5.0f, 5.0f},
      {"a locked right channel beyond +10 dB is clamped", DSP::kChannelConfigStereo, false,
       {{IOPanel::InputLeft, -2.0f}, {IOPanel::InputRight, 8.0f}}, true, {IOPanel::InputLeft, 6.0f}, 6.0f, 10.0f,
       6.0f, 10.0f, 6.0f, 16.0f},
      {"an offset beyond 30 dB is clamped", DSP::kChannelConfigStereo, false, {{IOPanel::InputLeft, -40.0f}}, false,
       {IOPanel::InputRight, 5.0f}, -40.0f, 30.0f, -40.0f, 5.0f, -40.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    delete panel;
    panel = nullptr;
    // The parameters belong to the fixture and keep the previous case's values, so they are zeroed
    // while no panel is there to react.
    for (unsigned int i = 0; i < 8; ++i) gains.gain(i)->set(0.0f);
    gains.inputLock.set(c.inputLock);
    Options o;
    o.channelConfig = c.channelConfig;
    make(o);
    for (const Step& s : c.steps) panel->setSliderGain(s.slider, s.gain);
    // The lock goes on before the counts are cleared, so the counts cover the last step alone.
    if (c.lockAfter) gains.inputLock.set(true);
    gains.clearCounts();
    panel->setSliderGain(c.last.slider, c.last.gain);
    EXPECT_EQ(gains.inputLocked.get(), c.locked);
    EXPECT_EQ(gains.inputOffset.get(), c.offset);
    EXPECT_EQ(gains.inputLeft.get(), c.left);
    EXPECT_EQ(gains.inputRight.get(), c.right);
    EXPECT_EQ(panel->getSliderGain(IOPanel::InputLeft), c.shownLeft);
    EXPECT_EQ(panel->getSliderGain(IOPanel::InputRight), c.shownRight);
    for (unsigned int i = 0; i < 4; ++i) {
      GainParam* p = gains.gain(i);
      // A gesture that spans several writes would leave fewer begins than sets, so equal counts
      // mean one gesture for each write.
      EXPECT_EQ(p->begins, p->sets) << "each write outside a slider gesture is a gesture of its own, " << i;
      EXPECT_EQ(p->ends, p->sets) << i;
    }
    for (unsigned int i = 4; i < 8; ++i) EXPECT_EQ(gains.gain(i)->sets, 0) << "the output side stays, " << i;
  }
}

TEST_F(IOPanelGains, TheGainAlreadyShownWritesNothing) {
  make();
  // The first write makes -3 the shown gain. Clearing the counts afterwards leaves just the
  // repeated call to be measured.
  panel->setSliderGain(IOPanel::OutputRight, -3.0f);
  gains.clearCounts();
  panel->setSliderGain(IOPanel::OutputRight, -3.0f);
  for (unsigned int i = 0; i < 8; ++i) {
    EXPECT_EQ(gains.gain(i)->sets, 0) << i;
    EXPECT_EQ(gains.gain(i)->begins, 0) << i;
  }
}

TEST_F(IOPanelGains, TheSliderLawSpansMinus20To10Decibels) {
  struct Case {
    unsigned int position, range;
    float gain;
  };
  // The gain is -20 + 30 * position / range, rounded to a tenth: 176 of 264 gives 0, and 1 of 264
  // gives -19.886, so -19.9. Positions past the range stop at 10 dB, and a range of 0 gives -20
  // instead of a division by zero.
  const Case toGain[] = {{0, 264, -20.0f},   {264, 264, 10.0f}, {400, 264, 10.0f}, {176, 264, 0.0f},
                         {88, 264, -10.0f},  {1, 264, -19.9f},  {37, 100, -8.9f},  {0, 0, -20.0f},
                         {50, 0, -20.0f}};
  for (const Case& c : toGain)
    EXPECT_FLOAT_EQ(IOPanel::positionToGain(c.position, c.range), c.gain) << c.position << " of " << c.range;
  // The way back rounds to the nearest position: -19.9 dB is 0.1 / 30 * 264 = 0.88, so 1, where
  // cutting off would give 0. Gains outside -20 to 10 stop at the ends. The full round trip below
  // works because rounding to a tenth is off by at most 0.05 dB, which is 0.44 of a position.
  const Case toPosition[] = {{176, 264, 0.0f},   {0, 264, -60.0f}, {264, 264, 12.0f},
                             {263, 264, 9.9f},   {0, 264, -20.0f}, {1, 264, -19.9f}};
  for (const Case& c : toPosition)
    EXPECT_EQ(IOPanel::gainToPosition(c.gain, c.range), c.position) << c.gain;
  // Every position survives the trip through the rounded gain.
  for (unsigned int p = 0; p <= 264; ++p)
    ASSERT_EQ(IOPanel::gainToPosition(IOPanel::positionToGain(p, 264), 264), p);
}

TEST_F(IOPanelGains, ChangeDescriptionsNameTheGainAndItsValue) {
  make();
  gains.outputLock.set(false);
  panel->setSliderGain(IOPanel::OutputLeft, -2.5f);
  panel->postChangeDescription(IOPanel::OutputLeft, false);
  panel->setSliderGain(IOPanel::InputLeft, 1.0f);
  // The input side is locked at 1 dB, so an offset of 2 puts the right channel at 3 and the text
  // names both gains. With the offset back at 0 one number is enough. The output side is unlocked,
  // so its texts name the channel.
  gains.inputOffset.set(2.0f);
  panel->postChangeDescription(IOPanel::InputRight, false);
  gains.inputOffset.set(0.0f);
  panel->postChangeDescription(IOPanel::InputLeft, false);
  panel->postChangeDescription(IOPanel::InputRight, true);
  panel->postChangeDescription(IOPanel::OutputRight, true);
  EXPECT_EQ(descriptions, (std::vector<std::string>{"Left Output Gain: -2.5 dB", "Input Gain: 1.0 dB / 3.0 dB",
                                                    "Input Gain: 1.0 dB", "Input Gain Reset",
                                                    "Right Output Gain Reset"}));
}

TEST_F(IOPanelGains, ReadoutsAndThumbsFollowTheParameters) {
  make();
  EXPECT_EQ(readout(IOPanel::InputLeft), "0.0") << "the first refresh draws";
  EXPECT_EQ(panel->getSlider(IOPanel::InputLeft)->getPosition(), 176u);
  gains.outputLock.set(false);
  gains.outputLeft.set(2.5f);
  gains.outputRight.set(-3.5f);
  EXPECT_EQ(readout(IOPanel::OutputLeft), "+2.5");
  EXPECT_EQ(readout(IOPanel::OutputRight), "-3.5");
  // -60 dB lies below the slider's -20 dB end, so readout and thumb part ways: the text shows the
  // true gain while the thumb rests at 0. Had moving the thumb written its own position back, the
  // parameter would have become -20.
  gains.inputLocked.set(-60.0f);
  EXPECT_EQ(readout(IOPanel::InputLeft), "-60.0");
  EXPECT_EQ(readout(IOPanel::InputRight), "-60.0") << "the locked gain moves both sliders";
  EXPECT_EQ(panel->getSlider(IOPanel::InputLeft)->getPosition(), 0u) << "the thumb stops at the end";
  EXPECT_EQ(gains.inputLocked.get(), -60.0f) << "moving the thumb there writes nothing back";
}

TEST_F(IOPanelGains, APressDragReleaseIsOneGesturePerParameter) {
  make();
  gains.inputLock.set(false);
  gains.clearCounts();
  // The press lands on the centre of the thumb, which stands at 0 dB; moving up, towards smaller
  // y, raises the gain.
  const UI::Point start = thumbCentre(IOPanel::InputLeft);
  mouse(UI::MouseLeftDown, start.x, start.y);
  EXPECT_TRUE(panel->inGesture());
  for (int dy = 5; dy <= 40; dy += 5) mouse(UI::MouseMove, start.x, start.y - dy);
  mouse(UI::MouseLeftUp, start.x, start.y - 40);
  EXPECT_FALSE(panel->inGesture());
  EXPECT_GT(gains.inputLeft.sets, 1) << "the drag wrote several steps";
  for (unsigned int i = 0; i < 4; ++i) {
    // The press grabs the four gains of the side, including the right gain that an unlocked left
    // slider never writes. A gesture therefore exists for a parameter with no sets.
    EXPECT_EQ(gains.gain(i)->begins, 1) << i;
    EXPECT_EQ(gains.gain(i)->ends, 1) << i;
    EXPECT_FALSE(gains.gain(i)->grabbed) << i;
  }
  EXPECT_EQ(gains.inputRight.sets, 0) << "unlocked, the left slider leaves the right gain";
  const float g = gains.inputLeft.get();
  EXPECT_GT(g, 0.0f);
  EXPECT_EQ(gains.inputLocked.get(), g);
  // The right gain stays at 0, so right minus left is -g.
  EXPECT_EQ(gains.inputOffset.get(), -g);
  // The readout form of a positive gain starts with a plus sign, which the posted text leaves out;
  // substr(1) removes it. That needs g above 0, as checked before.
  EXPECT_EQ(descriptions, std::vector<std::string>{"Left Input Gain: " + IOPanel::gainText(g).StdString().substr(1) +
                                                   " dB"})
      << "one text at the release";
  ASSERT_TRUE(panel->getRememberedGain(IOPanel::InputLeft).valid());
  EXPECT_EQ(panel->getRememberedGain(IOPanel::InputLeft).get(), 0.0f) << "the gain before the press";
}

TEST_F(IOPanelGains, APanelClosedDuringADragEndsTheGrabsAndPostsNothing) {
  make();
  const UI::Point start = thumbCentre(IOPanel::OutputLeft);
  mouse(UI::MouseLeftDown, start.x, start.y);
  mouse(UI::MouseMove, start.x, start.y - 20);
  ASSERT_TRUE(panel->inGesture());
  // The locked gain must really be held at this point, or the checks after the delete would pass
  // without testing anything.
  ASSERT_TRUE(gains.outputLocked.grabbed);
  descriptions.clear();
  // The held slider lets go of its press as the window tree deletes it,
  // after the panel's own part is gone.
  delete panel;
  panel = nullptr;
  for (unsigned int i = 0; i < 8; ++i) {
    EXPECT_FALSE(gains.gain(i)->grabbed) << i;
    EXPECT_EQ(gains.gain(i)->begins, gains.gain(i)->ends) << i;
  }
  EXPECT_TRUE(descriptions.empty());
  // The button comes up after the panel is gone, so the frame must no longer pass the event to the
  // deleted slider.
  mouse(UI::MouseLeftUp, start.x, start.y - 20);
}

TEST_F(IOPanelGains, AWheelStepIsOneEditOfItsOwn) {
  make();
  // Through the frame, at the thumb of each slider: the right output slider's
  // lies under the output meter, which leaves the wheel to it.
  struct Case {
    IOPanel::SliderId slider;
    GainParam* channel;
    const char* text;
  };
  const Case cases[] = {{IOPanel::OutputRight, &gains.outputRight, "Output Gain: 0.1 dB"},
                        {IOPanel::InputLeft, &gains.inputLeft, "Input Gain: 0.1 dB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gains.clearCounts();
    descriptions.clear();
    const UI::Point at = thumbCentre(c.slider);
    EXPECT_TRUE(frame->handleMouseEvent(UI::MouseWheel, at, 0, 120));
    // One notch moves one position, from 176 to 177, and 177 / 264 * 30 - 20 = 0.114 rounds to the
    // 0.1 dB checked next.
    EXPECT_EQ(panel->getSlider(c.slider)->getPosition(), 177u);
    EXPECT_FLOAT_EQ(c.channel->get(), 0.1f);
    // Slider ids below 2 are the input side, the others the output side.
    EXPECT_FLOAT_EQ((c.slider < 2 ? gains.inputLocked : gains.outputLocked).get(), 0.1f)
        << "locked: the locked gain follows";
    for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(gains.gain(i)->begins, gains.gain(i)->sets) << i;
    EXPECT_EQ(descriptions, std::vector<std::string>{c.text});
  }
}

TEST_F(IOPanelGains, ResetsWriteAllFourAndToggleSwapsBack) {
  make();
  gains.inputLock.set(false);
  panel->setSliderGain(IOPanel::InputLeft, -6.0f);
  panel->setSliderGain(IOPanel::InputRight, 4.0f);
  gains.clearCounts();
  descriptions.clear();
  panel->resetSlider(IOPanel::InputRight);
  // Before the reset L = -6 and R = 4 make the offset 10. Setting R to 0 leaves the locked gain at
  // -6 and makes the offset 0 - (-6) = 6.
  EXPECT_EQ(gains.inputLocked.get(), -6.0f);
  EXPECT_EQ(gains.inputOffset.get(), 6.0f);
  EXPECT_EQ(gains.inputLeft.get(), -6.0f);
  EXPECT_EQ(gains.inputRight.get(), 0.0f);
  // A reset differs from setSliderGain() here, which skips a gain that is already shown.
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(gains.gain(i)->sets, 1) << "unchanged values are written too, " << i;
  EXPECT_EQ(descriptions, std::vector<std::string>{"Right Input Gain Reset"});

  // Shift-clicks swap between the gain before the reset and 0 dB.
  const UI::Point thumb = thumbCentre(IOPanel::InputRight);
  mouse(UI::MouseLeftDown, thumb.x, thumb.y, kShift);
  mouse(UI::MouseLeftUp, thumb.x, thumb.y, kShift);
  EXPECT_EQ(gains.inputRight.get(), 4.0f);
  // The first swap put the gain back to 4 dB and moved the thumb, so its centre is looked up again
  // before the second click.
  const UI::Point back = thumbCentre(IOPanel::InputRight);
  mouse(UI::MouseLeftDown, back.x, back.y, kShift);
  mouse(UI::MouseLeftUp, back.x, back.y, kShift);
  EXPECT_EQ(gains.inputRight.get(), 0.0f);
  EXPECT_EQ(descriptions.back(), "Right Input Gain: 0.0 dB");

  gains.inputLock.set(true);
  panel->resetSlider(IOPanel::InputLeft);
  for (unsigned int i = 0; i < 4; ++i) EXPECT_EQ(gains.gain(i)->get(), 0.0f) << "locked, all four are 0, " << i;
  EXPECT_EQ(descriptions.back(), "Input Gain Reset");
}

TEST_F(IOPanelGains, AToggleBeforeAnyPressOnlyRepaints) {
  make();
  gains.clearCounts();
  descriptions.clear();
  // No press or reset has happened yet, so there is no remembered gain to swap to and no parameter
  // may be written.
  panel->toggleSlider(IOPanel::OutputLeft);
  for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(gains.gain(i)->sets, 0) << i;
  EXPECT_TRUE(descriptions.empty());
}

TEST_F(IOPanelGains, TypedGainsAreWrittenAsTyped) {
  make();
  std::vector<UI::InlineEdit> seen;
  const char* answer = "9.9";
  bool commit = true;
  UI::setInlineEditor([&](UI::InlineEdit& e) {
    // The edit is recorded before its text is replaced, so `seen` keeps what the panel offered.
    // `answer` and `commit` are captured by reference, and changing them below changes how the
    // next edit ends.
    seen.push_back(e);
    e.text = String(answer);
    return commit;
  });
  panel->getGainReadout(IOPanel::InputRight)->onMouseLeftDoubleClick(UI::Point(1, 0), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text.StdString(), "0.0");
  EXPECT_EQ(seen[0].alignment, 1);
  EXPECT_TRUE(seen[0].rejected.empty());
  // Locked: the field spans both readouts of the side, (2 .. 58) in the panel.
  const UI::Rect r = panel->getGainReadout(IOPanel::InputRight)->getRect();
  const int y = (r.top + r.bottom + 1) / 2;
  EXPECT_EQ(seen[0].centre, panel->localToFrame(UI::Point(30, y)));
  ASSERT_TRUE(seen[0].width.valid());
  EXPECT_EQ(seen[0].width.get(), 52);
  // Typing into the right readout of a locked side sets the locked gain to the typed value less
  // the offset, which is 0 here.
  EXPECT_EQ(gains.inputLocked.get(), 9.9f - 0.0f);
  EXPECT_EQ(gains.inputRight.get(), 9.9f);
  EXPECT_EQ(descriptions.back(), "Input Gain: 9.9 dB");

  answer = "-60";
  gains.outputLock.set(false);
  panel->editGainReadout(IOPanel::OutputLeft);
  EXPECT_EQ(seen.back().centre, panel->localToFrame(UI::Point(92, y)));
  EXPECT_EQ(seen.back().width.get(), 45);
  // A typed gain is not held to the slider's -20 to 10 dB: -60 is stored in full and the thumb
  // stops at 0.
  EXPECT_EQ(gains.outputLeft.get(), -60.0f);
  EXPECT_EQ(panel->getSlider(IOPanel::OutputLeft)->getPosition(), 0u);
  EXPECT_EQ(readout(IOPanel::OutputLeft), "-60.0");

  const size_t count = descriptions.size();
  gains.clearCounts();
  // No number, empty text, and a number with text after it are each refused; the last shows that
  // the whole text has to be numeric.
  for (const char* rejected : {"abc", "", "1.5 dB"}) {
    answer = rejected;
    panel->editGainReadout(IOPanel::OutputRight);
  }
  answer = "3";
  commit = false;
  panel->editGainReadout(IOPanel::OutputRight);
  for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(gains.gain(i)->sets, 0) << i;
  EXPECT_EQ(descriptions.size(), count) << "a cancelled or unreadable edit posts nothing";
}

TEST_F(IOPanelGains, AnUnboundSideIsNeitherWrittenNorGrabbed) {
  // No gain property bound: pressing, dragging and resetting a slider do nothing.
  Options o;
  o.bindGains = false;
  make(o);
  const UI::Point thumb = thumbCentre(IOPanel::OutputLeft);
  mouse(UI::MouseLeftDown, thumb.x, thumb.y);
  mouse(UI::MouseMove, thumb.x, thumb.y - 30);
  mouse(UI::MouseLeftUp, thumb.x, thumb.y - 30);
  panel->resetSlider(IOPanel::OutputLeft);
  panel->toggleSlider(IOPanel::OutputLeft);
  // Without a readable gain the press has nothing to remember, so a later toggle has nothing to
  // restore.
  EXPECT_FALSE(panel->getRememberedGain(IOPanel::OutputLeft).valid());
  for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(gains.gain(i)->sets, 0) << i;

  // One path that names no float parameter: the other three are written.
  delete panel;
  panel = nullptr;
  make();
  panel->setProperty<String>(String("Gain Input Locked Offset Controller"), String("Gain.Not A Parameter"));
  panel->setProperty<String>(String("Gain Input Right Controller"), String("Gain.Missing"));
  // Both replaced paths lead nowhere, but the offset and right parameters still exist in `gains`.
  // Their zero counts below show that the panel let go of the old bindings.
  EXPECT_EQ(panel->findFloatController(IOPanel::kGainInputLockedOffset), nullptr);
  gains.inputLock.set(false);
  gains.clearCounts();
  const UI::Point left = thumbCentre(IOPanel::InputLeft);
  mouse(UI::MouseLeftDown, left.x, left.y);
  mouse(UI::MouseMove, left.x, left.y - 30);
  mouse(UI::MouseLeftUp, left.x, left.y - 30);
  EXPECT_EQ(gains.inputOffset.begins, 0);
  EXPECT_EQ(gains.inputOffset.sets, 0);
  EXPECT_EQ(gains.inputRight.begins, 0);
  // A parameter that cannot be found is skipped by itself: the locked and left gains are still
  // grabbed and written.
  EXPECT_EQ(gains.inputLeft.begins, 1);
  EXPECT_GT(gains.inputLeft.get(), 0.0f);
  EXPECT_EQ(gains.inputLocked.get(), gains.inputLeft.get());
}

TEST_F(IOPanelGains, LockButtonsPostTheirNewState) {
  make();
  panel->getLockButton(false)->click();
  EXPECT_FALSE(gains.inputLock.get());
  panel->getLockButton(true)->click();
  // Input is clicked twice with output in between, so the texts show that each button keeps its
  // own state.
  panel->getLockButton(false)->click();
  EXPECT_EQ(descriptions, (std::vector<std::string>{"Input Gain Unlock", "Output Gain Unlock", "Input Gain Lock"}));

  // Unbound, the text and the lock follow the button's own value.
  delete panel;
  panel = nullptr;
  descriptions.clear();
  Options o;
  o.bindGains = false;
  make(o);
  UI::OnOffButton* lock = panel->getLockButton(false);
  // The starting state is read from the button, so the expected text and lock hold whichever way
  // an unbound button begins.
  const bool before = lock->isOn();
  lock->click();
  EXPECT_EQ(descriptions, std::vector<std::string>{before ? "Input Gain Unlock" : "Input Gain Lock"});
  EXPECT_EQ(panel->isLocked(IOPanel::InputLeft), !before);
}

TEST_F(IOPanelGains, MonoSwitchesTheLocksOnAndDisablesThem) {
  gains.inputLock.set(false);
  Options o;
  o.channelConfig = DSP::kChannelConfigMono;
  make(o);
  for (bool output : {false, true}) {
    EXPECT_FALSE(panel->getLockButton(output)->isEnabled()) << output;
  }
  // The lock parameter was set to false before the panel was made, so the locked state comes from
  // the mono layout.
  EXPECT_TRUE(panel->isLocked(IOPanel::InputRight));
  delete panel;
  panel = nullptr;
  o.channelConfig = 6;  // six channels: the locks stay usable but the sides act as locked
  make(o);
  // Two separate rules: a disabled button belongs to mono, while a side acts as locked for six
  // channels too, even with its button usable.
  EXPECT_TRUE(panel->getLockButton(false)->isEnabled());
  EXPECT_TRUE(panel->isLocked(IOPanel::InputRight));
}

}  // namespace
