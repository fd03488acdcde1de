/*
 * Builds one row of controls for the spectrogram: the 2D/3D switch, then the 2D view box or the 3D
 * camera buttons, then Freeze, with two mouseover readouts at the right edge. The "Spectrogram Is
 * 2D" parameter drives the row: a change reaches updateModeControls(), which swaps the visible
 * controls and lays them out again. Freeze and camera clicks go directly to the spectrogram, and
 * its readoutChanged signal brings the readout values back. Spectrogram and state may both be
 * null; the row is still built, without camera buttons when there is no state.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SpectrogramHeaderControls.h"

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "controller/Param.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronButtonGroup.h"
#include "ui/widgets/saffron/SaffronDialogButton.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"

namespace UI {
inline namespace Varnel {

namespace {

constexpr int kButtonHeight = 20;
constexpr int kViewButtonWidth = 65;
constexpr int kDimensionButtonWidth = 25;
constexpr int kDisplayTypeWidth = 80;
// Counted from the last pixel column of the control before, so 11 leaves 10 free columns. The
// labels use kGap - 1 because they are measured from a left edge, which gives the same 10.
constexpr int kGap = 11;
// Wider than kGap because the "View" label stands in this space.
constexpr int kGroupGap = 71;
constexpr int kFreezeGap = 31;
constexpr int kRowTop = 9;
constexpr int kLabelTop = 11;
constexpr int kReadoutInset = 10;
constexpr int kReadoutTop = 2;
constexpr int kReadoutGap = 2;

// Right edge: the last pixel column.
int rightOf(const Window* w) { return w->getRect().left + w->getWidth() - 1; }

void tip(Window* w, const char* text) { w->setProperty<String>("ToolTip", String(text)); }

std::shared_ptr<Text> makeText(Frame* frame, Window* parent, const char* name, const char* text, const char* color) {
  auto t = std::make_shared<Text>(frame, parent, String(name), String(text), checked_value<unsigned int>(),
                                  Window::LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                  checked_value<unsigned int>(), checked_value<String>(String(color)), true);
  return t;
}

}  // namespace

SpectrogramHeaderControls::SpectrogramHeaderControls(Frame* frame, Window* parent, String name,
                                                     ScrollingSpectrogram* spectrogram,
                                                     ::DSP::HudState::HudState* state)
    : Window(frame, parent, std::move(name)), m_pSpectrogram(spectrogram), m_pState(state) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  Controller::ControllerSet* cs = state ? state->GetControllerSet() : nullptr;

  m_spFreeze = std::make_shared<SaffronDialogButton>(frame, this, String("Freeze"), String("Freeze"));
  m_spFreeze->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spFreeze->setFixedSize(kViewButtonWidth, kButtonHeight);
  // A press toggles the button, and onFreezeClicked() reads the resulting state from it.
  m_spFreeze->setMode(Button::MODE_TOGGLEONMOUSEPRESS);
  tip(m_spFreeze.get(), "Pauses the current position of the spectrogram");
  m_spFreeze->clicked.connect(this, [this]() { onFreezeClicked(); });

  Controller::BoolParam* is2D = cs ? cs->getBoolController(String("Spectrogram Is 2D")) : nullptr;
  // The group is given the parameter itself, so no click handler is needed here. Button 0 is 3D
  // and button 1 is 2D, matching false and true.
  m_spDimension = std::make_shared<SaffronButtonGroup>(frame, this, String("Dimension Button Group"),
                                                       SaffronButtonGroup::Dialog, is2D, String("3D"), String("2D"));
  m_spDimension->setDynamicLayout(LayoutCodeMadeNoGeometry);
  const char* const dimensionTips[] = {"Displays a 3D Spectrogram", "Displays a 2D Spectrogram"};
  for (unsigned i = 0; i < 2; ++i) {
    if (Window* b = getDimensionButton(i)) {
      b->setDynamicLayout(LayoutCodeMadeNoGeometry);
      tip(b, dimensionTips[i]);
      b->setFixedSize(kDimensionButtonWidth, kButtonHeight);
    }
  }

  Controller::EnumParam* view = cs ? cs->getEnumController(String("Spectrogram 2D View")) : nullptr;
  m_spDisplayType = std::make_shared<SaffronProperComboBox>(frame, this, String("2d display type"), String(), view);
  m_spDisplayType->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spDisplayType->setFixedWidth(kDisplayTypeWidth);
  tip(m_spDisplayType.get(), "Sets how multiple spectrograms are shown");

  m_spModeLabel = makeText(frame, this, "Mode Label", "Mode", "LabelTextColor");
  m_spViewLabel = makeText(frame, this, "View Label", "View", "LabelTextColor");
  // Sized by their widest texts, then kept at that width.
  m_spFrequency = makeText(frame, this, "Mouseover Hz", "96000.00 HzXXX", "TextColor");
  m_spLevel = makeText(frame, this, "Mouseover dB", "-000.00 dBXXX", "TextColor");
  m_spFrequency->setAutoSize(false);
  m_spLevel->setAutoSize(false);
  // Hidden at once, since the sample texts serve only for measuring; a valid value shows them
  // later.
  m_spFrequency->hide();
  m_spLevel->hide();

  if (spectrogram)
    spectrogram->readoutChanged.connect(
        this, [this](const checked_value<float>& f, const checked_value<float>& p, const checked_value<float>& m) {
          updateReadouts(f, p, m);
        });

  // The number of presets is read once, so the set of buttons is fixed for the life of the row.
  // Each handler captures its own index by value.
  const unsigned presets = state ? state->GetCameraPresetCount() : 0u;
  for (unsigned i = 0; i < presets; ++i) {
    auto b = std::make_shared<SaffronDialogButton>(frame, this, String("View %1 Button").Arg(int(i)),
                                                   state->GetCameraPresetName(i));
    b->setDynamicLayout(LayoutCodeMadeNoGeometry);
    b->setFixedSize(kViewButtonWidth, kButtonHeight);
    tip(b.get(), "Sets the 3D camera position");
    b->clicked.connect(this, [this, i]() { onViewButtonClicked(i); });
    m_viewButtons.push_back(std::move(b));
  }

  // Set only now because layoutChildren() uses the controls without null tests, so they must exist
  // before a resize can lead there.
  const Rect& r = getRect();
  setBounds(r.left, r.top, kWidth, kHeight);
  setFixedHeight(kHeight);

  // Covers later changes only; the direct call that follows sets up the present mode.
  if (is2D) is2D->valueChanged.connect(this, [this](const bool&) { updateModeControls(); });
  updateModeControls();
}

SpectrogramHeaderControls::~SpectrogramHeaderControls() = default;

Window* SpectrogramHeaderControls::getDimensionButton(unsigned index) const {
  return m_spDimension ? m_spDimension->getButton(index) : nullptr;
}

bool SpectrogramHeaderControls::is2D() const {
  Controller::ControllerSet* cs = m_pState ? m_pState->GetControllerSet() : nullptr;
  Controller::BoolParam* p = cs ? cs->getBoolController(String("Spectrogram Is 2D")) : nullptr;
  return p && p->get();
}

// Copies the button's state and does not flip the spectrogram's, so a repeated call gives the same
// result.
void SpectrogramHeaderControls::onFreezeClicked() {
  if (m_pSpectrogram) m_pSpectrogram->setFrozen(m_spFreeze->isPressed());
}

void SpectrogramHeaderControls::onViewButtonClicked(unsigned index) {
  if (m_pSpectrogram) m_pSpectrogram->goToCameraPreset(index);
}

// The box and the camera buttons share the same place in the row, so exactly one group is shown.
// Freeze moves too, as it follows whichever group is placed last.
void SpectrogramHeaderControls::updateModeControls() {
  const bool flat = is2D();
  m_spDisplayType->setVisible(flat);
  for (const auto& b : m_viewButtons) b->setVisible(!flat);
  layoutChildren();
}

void SpectrogramHeaderControls::layoutChildren() {
  // 2D is button 1 but stands on the left. If either button is missing the row has no starting
  // point, and only the readouts are placed.
  Window* two = getDimensionButton(1);
  Window* three = getDimensionButton(0);
  if (!two || !three) {
    layoutReadouts();
    return;
  }
  // The row is built outwards from this fixed edge. With buttons 25 wide, 2D covers columns 125 to
  // 149, 3D covers 160 to 184, and the next group starts at x0 = 184 + 71 = 255.
  two->setBounds(125, kRowTop, two->getWidth(), two->getHeight());
  three->setBounds(rightOf(two) + kGap, kRowTop, three->getWidth(), three->getHeight());
  m_spModeLabel->setBounds(two->getRect().left - (kGap - 1) - m_spModeLabel->getWidth(), kLabelTop,
                           m_spModeLabel->getWidth(), m_spModeLabel->getHeight());
  // The last control placed so far, which Freeze is set against. Starting with the 3D button
  // covers the 3D mode without camera presets.
  Window* anchor = three;
  const int x0 = rightOf(three) + kGroupGap;
  if (is2D()) {
    Window* box = m_spDisplayType.get();
    // Centred vertically on the 3D button: with its top at 9 and height 20, a box 24 high gets the
    // top 9 + 10 - 12 = 7.
    box->setBounds(x0, three->getRect().top + three->getHeight() / 2 - box->getHeight() / 2, box->getWidth(),
                   box->getHeight());
    m_spViewLabel->setBounds(x0 - (kGap - 1) - m_spViewLabel->getWidth(), kLabelTop, m_spViewLabel->getWidth(),
                             m_spViewLabel->getHeight());
    anchor = box;
  } else {
    int x = x0;
    // With buttons 65 wide, the first covers columns 255 to 319 and the second starts at 330.
    for (const auto& b : m_viewButtons) {
      b->setBounds(x, three->getRect().top, b->getWidth(), b->getHeight());
      x = rightOf(b.get()) + kGap;
      anchor = b.get();
    }
    if (!m_viewButtons.empty())
      m_spViewLabel->setBounds(x0 - (kGap - 1) - m_spViewLabel->getWidth(), kLabelTop, m_spViewLabel->getWidth(),
                               m_spViewLabel->getHeight());
  }
  // Keeps the same distance from either group: after a 2D box 80 wide at 255, which ends at column
  // 334, Freeze starts at 365. Vertically it is centred on the anchor.
  m_spFreeze->setBounds(rightOf(anchor) + kFreezeGap,
                        anchor->getRect().top + anchor->getHeight() / 2 - kButtonHeight / 2, m_spFreeze->getWidth(),
                        m_spFreeze->getHeight());
  layoutReadouts();
}

void SpectrogramHeaderControls::layoutReadouts() {
  const int W = getWidth();
  const int w = m_spLevel->getWidth(), h = m_spLevel->getHeight();
  // Both readouts take the level's size and share one left edge, with the frequency below the
  // level. With W 900, w 90 and h 14, x is 800 and the frequency's top is 2 + 14 + 2 = 18.
  const int x = W - kReadoutInset - w;
  m_spLevel->setBounds(x, kReadoutTop, w, h);
  m_spFrequency->setBounds(x, kReadoutTop + h + kReadoutGap, w, h);
  // A narrow row hides the readouts. The last values are kept, so widening it brings them back
  // without a new mouse movement.
  const bool wide = W >= kReadoutMinimumWidth;
  m_spLevel->setVisible(wide && m_level.valid());
  m_spFrequency->setVisible(wide && m_frequency.valid());
}

void SpectrogramHeaderControls::updateReadouts(checked_value<float> frequency, checked_value<float> position,
                                               checked_value<float> level) {
  // Kept for layoutReadouts(), which decides on visibility again after a resize. The position is
  // stored but not displayed here.
  m_frequency = frequency;
  m_position = position;
  m_level = level;
  const bool wide = getWidth() >= kReadoutMinimumWidth;
  // An invalid value leaves the old text in place and only hides the readout, so the text is
  // always rewritten before it is shown again.
  if (frequency.valid()) m_spFrequency->setText(String("%1 Hz").Arg(frequency.get(), 1, checked_value<char>('f')));
  m_spFrequency->setVisible(wide && frequency.valid());
  if (level.valid()) m_spLevel->setText(String("%1 dB").Arg(level.get(), 1, checked_value<char>('f')));
  m_spLevel->setVisible(wide && level.valid());
}

}  // namespace Varnel
}  // namespace UI
