// The IO panel's gain model: how the four sliders read and write each side's
// locked gain, offset, left and right gain parameters, the slider law, the
// gestures, resets, toggles, typed values and the edits' descriptions.
#include <algorithm>

#include "controller/Param.h"
#include "dsp/element/ChannelConfig.h"
#include "ui/core/Frame.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/views/meters/IOSlider.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/GlyphText.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace UI {

namespace {

// These values index each four-element array below, and they follow the order of the four
// consecutive parameter ids that start at kGainInputLocked or kGainOutputLocked. Reordering either
// one breaks sideParams.
enum Role { kLocked = 0, kOffset = 1, kLeft = 2, kRight = 3 };

// Relies on both output sliders coming after both input sliders in SliderId.
bool isOutput(IOPanel::SliderId s) { return s >= IOPanel::OutputLeft; }
bool isLeft(IOPanel::SliderId s) { return s == IOPanel::InputLeft || s == IOPanel::OutputLeft; }
IOPanel::SliderId leftOf(IOPanel::SliderId s) { return isOutput(s) ? IOPanel::OutputLeft : IOPanel::InputLeft; }
IOPanel::SliderId rightOf(IOPanel::SliderId s) { return isOutput(s) ? IOPanel::OutputRight : IOPanel::InputRight; }

// A missing parameter reads as 0, so a side without an offset parameter behaves as if its channels
// were equal.
float valueOf(Controller::FloatParam* p) { return p ? p->get() : 0.0f; }

const char* const kLockedNames[2] = {"Input Gain", "Output Gain"};
const char* const kChannelNames[IOPanel::kSliderCount] = {"Left Input Gain", "Right Input Gain", "Left Output Gain",
                                                          "Right Output Gain"};

}  // namespace

unsigned int IOPanel::getChannelCount() const {
  return DSP::GetChannelCount(static_cast<DSP::ChannelConfig>(channelConfig));
}

// Anything but a two-channel layout with a config number up to 38 counts as locked, whatever the
// lock parameter or button says.
bool IOPanel::isLocked(SliderId s) {
  if (getChannelCount() != 2 || channelConfig > 38) return true;
  if (Controller::BoolParam* lock = findBoolController(isOutput(s) ? kOutputLock : kInputLock)) return lock->get();
  // Without a lock parameter the button's own value holds the lock.
  OnOffButton* button = isOutput(s) ? outputLockButton : inputLockButton;
  return button ? button->isOn() : true;
}

// While a gesture runs on this side, the parameters captured at its start are returned instead of
// a new lookup, so the whole drag reads and writes the same four. Entries can be null.
void IOPanel::sideParams(SliderId s, Controller::FloatParam* (&params)[4]) {
  const bool output = isOutput(s);
  if (gestureSide.valid() && gestureSide.get() == output) {
    for (unsigned int i = 0; i < 4; ++i) params[i] = gestureParams[i];
    return;
  }
  const unsigned int first = output ? kGainOutputLocked : kGainInputLocked;
  for (unsigned int i = 0; i < 4; ++i) params[i] = findFloatController(first + i);
}

// When locked, the right gain is derived and not read from its own parameter: a locked gain of -3
// with an offset of 2 gives left -3 and right -1.
float IOPanel::getSliderGain(SliderId s) {
  Controller::FloatParam* p[4];
  sideParams(s, p);
  if (isLocked(s)) return isLeft(s) ? valueOf(p[kLocked]) : valueOf(p[kLocked]) + valueOf(p[kOffset]);
  return valueOf(p[isLeft(s) ? kLeft : kRight]);
}

// An invalid entry means "leave this parameter alone". The offset has its own limits, separate
// from those of the three gains.
void IOPanel::writeSide(Controller::FloatParam* const (&params)[4], const checked_value<float> (&values)[4]) {
  for (unsigned int i = 0; i < 4; ++i) {
    // A path that does not resolve is neither written nor grabbed.
    if (!values[i].valid() || !params[i]) continue;
    const float v = i == kOffset ? std::max(kMinOffset, std::min(values[i].get(), kMaxOffset))
                                 : std::max(kMinGain, std::min(values[i].get(), kMaxGain));
    params[i]->setInOneGesture(v);
  }
}

// Keeps the related parameters in step with the edited one. Locked, moving either slider moves
// both by keeping the offset: with offset 2, right set to 1 writes locked -1, left -1, right 1.
// Unlocked, only the edited channel and the offset change: left 0, right 2, left set to -1 writes
// offset 3.
void IOPanel::setSliderGain(SliderId s, float v) {
  if (v == getSliderGain(s)) return;
  Controller::FloatParam* p[4];
  sideParams(s, p);
  // Read everything before the first write, because writeSide changes these same parameters.
  const float O = valueOf(p[kOffset]);
  const float left = valueOf(p[kLeft]), right = valueOf(p[kRight]);
  typedef checked_value<float> V;
  const V none;
  const bool locked = isLocked(s);
  if (isLeft(s)) {
    const V values[4] = {V(v), locked ? none : V(right - v), V(v), locked ? V(v + O) : none};
    writeSide(p, values);
  } else {
    const V values[4] = {locked ? V(v - O) : none, locked ? none : V(v - left), locked ? V(v - O) : none, V(v)};
    writeSide(p, values);
  }
}

// Maps 0..range linearly to -20..+10 dB and rounds to a tenth. The cast truncates toward zero, so
// the half added takes the sign of the gain: position 50 of 140 gives -9.286, then -93.36, then
// -9.3.
float IOPanel::positionToGain(unsigned int position, unsigned int range) {
  if (range == 0) return -20.0f;
  const unsigned int p = std::min(position, range);
  const float g = -20.0f + 30.0f * static_cast<float>(p) / static_cast<float>(range);
  const float scaled = g * 10.0f + (g < 0.0f ? -0.5f : 0.5f);
  return static_cast<float>(static_cast<int>(scaled)) * 0.1f;
}

// Nearest position for a gain, held to the track. The round trip is not exact: 0 dB on a track of
// 140 lands on 93, which positionToGain reads as -0.1.
unsigned int IOPanel::gainToPosition(float v, unsigned int range) {
  const float x = (v + 20.0f) / 30.0f * static_cast<float>(range);
  if (!(x > 0.0f)) return 0;  // also NaN
  if (x >= static_cast<float>(range)) return range;
  return static_cast<unsigned int>(x + 0.5f);
}

String IOPanel::gainText(float v) {
  const String number = String("%1").Arg(v, 1);
  return v > 0.0f ? String("+") + number : number;
}

// Does nothing while the gain equals the one last shown, so it can be called often.
void IOPanel::refreshSlider(SliderId s) {
  const float v = getSliderGain(s);
  if (v == shownGains[s]) return;
  shownGains[s] = v;
  if (IOSlider* slider = sliders[s]) {
    // The flag is up only during setPosition, so code run from that call can tell a refresh from a
    // user's move. This matters because the rounded position may stand for a slightly different
    // gain.
    settingPosition = true;
    slider->setPosition(gainToPosition(v, slider->getTrackLength()));
    settingPosition = false;
  }
  if (GlyphText* readout = gainReadouts[s]) readout->setText(gainText(v));
}

// Ends any gesture still running, then captures the side's parameters and grabs those that exist.
void IOPanel::beginSliderGesture(SliderId s) {
  endSliderGesture(s);
  gestureSide = checked_value<bool>();
  Controller::FloatParam* p[4];
  sideParams(s, p);
  for (unsigned int i = 0; i < 4; ++i) {
    gestureParams[i] = p[i];
    // An unbound parameter is not grabbed.
    if (p[i]) gestureHandles[i] = Controller::GrabbedParamHandle<float>::create(p[i]);
  }
  // Set only after gestureParams is filled, since sideParams trusts that array as soon as the side
  // is valid.
  gestureSide = checked_value<bool>(isOutput(s));
  rememberChannelGain(s);
}

// The panel holds a single gesture, so the slider argument is not needed and the handles of all
// four parameters are dropped.
void IOPanel::endSliderGesture(SliderId) {
  for (unsigned int i = 0; i < 4; ++i) {
    gestureParams[i] = nullptr;
    gestureHandles[i].reset();
  }
  gestureSide = checked_value<bool>();
}

// Stores the channel's own parameter, even when locked. If it is missing, the earlier remembered
// value stays.
void IOPanel::rememberChannelGain(SliderId s) {
  Controller::FloatParam* p[4];
  sideParams(s, p);
  if (Controller::FloatParam* channel = p[isLeft(s) ? kLeft : kRight])
    rememberedGains[s] = checked_value<float>(channel->get());
}

// Remembers the old gain first so that toggleSlider can bring it back. Unlocked, the offset is
// rebuilt as right minus left: with left -3 and right 2, resetting the right slider writes offset
// 3 and right 0.
void IOPanel::resetSlider(SliderId s) {
  Controller::FloatParam* p[4];
  sideParams(s, p);
  rememberChannelGain(s);
  const float L = valueOf(p[kLocked]), left = valueOf(p[kLeft]), right = valueOf(p[kRight]);
  typedef checked_value<float> V;
  if (isLocked(s)) {
    const V values[4] = {V(0.0f), V(0.0f), V(0.0f), V(0.0f)};
    writeSide(p, values);
  } else if (isLeft(s)) {
    const V values[4] = {V(0.0f), V(right), V(0.0f), V(right)};
    writeSide(p, values);
  } else {
    const V values[4] = {V(L), V(-left), V(left), V(0.0f)};
    writeSide(p, values);
  }
  postChangeDescription(s, true);
}

void IOPanel::toggleSlider(SliderId s) {
  if (rememberedGains[s].valid()) {
    // Taken out before rememberChannelGain overwrites it, which makes this a swap: remembered -6
    // and current 0 become current -6 and remembered 0, and the next toggle goes back.
    const float v = rememberedGains[s].get();
    rememberChannelGain(s);
    setSliderGain(s, v);
    postChangeDescription(s, false);
  }
  invalidate();
}

void IOPanel::editGainReadout(SliderId s) {
  GlyphText* readout = gainReadouts[s];
  GlyphText* leftReadout = gainReadouts[leftOf(s)];
  GlyphText* rightReadout = gainReadouts[rightOf(s)];
  if (!readout || !leftReadout || !rightReadout || !m_pFrame) return;
  const Rect& r = readout->getRect();
  InlineEdit edit;
  edit.frame = m_pFrame;
  Point centre((r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2);
  // Locked, one field spans both readouts and is centred between them; unlocked, it sits on the
  // clicked readout and is 20 wider. A cancelled edit or text that is not a number changes
  // nothing.
  if (isLocked(s)) {
    const Rect& a = leftReadout->getRect();
    const Rect& b = rightReadout->getRect();
    centre.x = (a.left + b.right + 1) / 2;
    edit.width = checked_value<int>((b.right - a.left) - 4);
  } else {
    edit.width = checked_value<int>(r.width() + 20);
  }
  edit.centre = localToFrame(centre);
  edit.text = readout->getText();
  edit.alignment = 1;
  if (!editTextInline(edit)) return;
  const checked_value<float> value = edit.text.ToFloat();
  if (!value.valid()) return;
  setSliderGain(s, value.get());
  postChangeDescription(s, false);
}

// Call it after the write, since it reads the gains back. A locked side with unequal channels
// names both, as in "Input Gain: -3.0 dB / -1.0 dB".
void IOPanel::postChangeDescription(SliderId s, bool reset) {
  const bool locked = isLocked(s);
  const String name(locked ? kLockedNames[isOutput(s) ? 1 : 0] : kChannelNames[s]);
  if (reset) {
    changeDescription(String("%1 Reset").Arg(name));
    return;
  }
  String value;
  if (locked) {
    const float left = getSliderGain(leftOf(s)), right = getSliderGain(rightOf(s));
    value = left != right ? String("%1 dB / %2 dB").Arg(left, 1).Arg(right, 1) : String("%1 dB").Arg(left, 1);
  } else {
    value = String("%1 dB").Arg(getSliderGain(s), 1);
  }
  changeDescription(String("%1: %2").Arg(name).Arg(value));
}

}  // namespace UI
