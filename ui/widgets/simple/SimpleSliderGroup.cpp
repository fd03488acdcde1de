/*
 * Builds a parameter-driven slider with its caption and unit label, and adapts the base group's
 * value mapping and readout text. Both constructors go through init, which makes the windows first
 * and then fills them from the property, the palette and the parameter. Values at a marked low or
 * high end are mapped exactly, and the rest is left to the base class. A readout override, while
 * set, takes the place of the value's text.
 */
#include "ui/widgets/simple/SimpleSliderGroup.h"

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SkinParts.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
const unsigned int kBlack = 0xFF000000u;
}  // namespace

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                     Orientation orientation, Controller::FloatParam* param, bool withoutSlider)
    : SliderGroup(frame, parent, std::move(name), orientation, param) {
  init(label, orientation, withoutSlider);
}

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                     Orientation orientation, const String& keyPath, bool withoutSlider)
    : SliderGroup(frame, parent, std::move(name), orientation, keyPath) {
  init(label, orientation, withoutSlider);
}

SimpleSliderGroup::~SimpleSliderGroup() = default;

Text* SimpleSliderGroup::makeText(const String& suffix) {
  return skin::makeControlText(m_pFrame, m_pParent, getName() + suffix, String(""));
}

// Runs inside the constructor, so the virtual calls made from here reach this class's versions and
// not those of a class derived from it.
void SimpleSliderGroup::init(const String& label, Orientation orientation, bool withoutSlider) {
  addStyleClass("SimpleSliderGroup");
  m_fRememberedValue = 0.0f;
  automaticDecimals = false;
  showPlusSign = false;
  clipboardEnabled = true;
  editEnabled = true;
  wheelInPositions = false;
  roundToInteger = false;

  delete m_pLabel;
  m_pLabel = makeText(String(" Label"));
  // The labels belong to the group: they show its tool tip.
  m_pLabel->setToolTipOwner(this);
  delete m_pSecondLabel;
  m_pSecondLabel = nullptr;
  // The start text is stored before the signal is connected, so init calls updateLabel itself
  // further down.
  addStyledProperty<String>(kLabel, Util::PropertyTypeName::StringType(), label);
  getPropertyChangedSignal(kLabel).connect(this, [this]() { updateLabel(); });
  delete m_pUnitLabel;
  m_pUnitLabel = makeText(String(" Unit Label"));
  setDynamicLayout(LayoutFactoryMade);

  m_pLabel->setEnabled(true);
  m_pLabel->pressed.connect(this, [this]() {
    focusSlider();
    labelClicked();
  });

  if (!withoutSlider) {
    m_pSlider = new Slider(m_pFrame, this, getName() + String(" Slider"), orientation);
    connectSliderSignals();
    const bool horizontal = orientation == OrientationHorizontal;
    setBounds(m_rect.left, m_rect.top, horizontal ? 100 : 41, horizontal ? 21 : 100);
    updateReadoutText();
    syncSliderToValue();
    if (Text* readout = m_pSlider->getReadout()) {
      readout->setEnabled(true);
      readout->pressed.connect(this, [this]() {
        if (m_pSlider) m_pSlider->editInline();
      });
    }
  }
  updateLabel();
  if (orientation == OrientationHorizontal) setLabelYOffset(-(m_pLabel->getHeight() + 2));
  // Has to follow updateLabel, which may just have made a second label with m_uTextColor as it was
  // before this call sets it.
  onPaletteChanged();
  updateFromParam();
}

// ---- Labels ------------------------------------------------------------------------------------

String SimpleSliderGroup::getLabelText() { return getProperty<String>(kLabel).value_or(String("")); }
String SimpleSliderGroup::getAccessibilityText() { return getLabelText(); }
void SimpleSliderGroup::setLabel(const String& label) { setProperty<String>(kLabel, label); }
int SimpleSliderGroup::getLabelWidth() const { return m_pLabel ? m_pLabel->getWidth() : 0; }

void SimpleSliderGroup::updateLabel() {
  // The lambda makes the second label when the base class asks for it. That can be long after the
  // last onPaletteChanged, so it sets the colour itself.
  showLabelText([this]() {
    Text* second = makeText(String(" Second Label"));
    second->setToolTipOwner(this);
    second->setProperty<unsigned int>("Color", m_uTextColor);
    return second;
  });
}

void SimpleSliderGroup::layoutChildren() { layoutSliderAndLabels(LabelPlacement::Centred); }

// ---- Colours --------------------------------------------------------------------------------

void SimpleSliderGroup::onPaletteChanged() {
  m_uTextColor = kBlack;
  if (m_pLabel) m_pLabel->setProperty<unsigned int>("Color", kBlack);
  if (m_pSecondLabel) m_pSecondLabel->setProperty<unsigned int>("Color", m_uTextColor);
  if (m_pUnitLabel) m_pUnitLabel->setProperty<unsigned int>("Color", m_uTextColor);
}

void SimpleSliderGroup::onColorChanged() {
  if (m_pSlider) m_pSlider->setProperty<unsigned int>("Color", getColor());
}

// ---- Values ----------------------------------------------------------------------------------

void SimpleSliderGroup::onParamBound() {
  SliderGroup::onParamBound();
  updateMinusInfinityLowEnd();
}

// The else branch clears the low end, so "-Inf" does not stay behind when a parameter without that
// meaning is bound.
void SimpleSliderGroup::updateMinusInfinityLowEnd() {
  Controller::FloatParam* param = getParam();
  if (param && param->isMinimumMinusInfinity())
    setLowEnd(getValueRange().min, String("-Inf"));
  else
    setLowEnd(checked_value<float>(), String(""));
}

value_range<float> SimpleSliderGroup::getValueRange() {
  // The initial range of 1 to 0 fails this test, which is how an unset range is told apart; 0 to 0
  // passes and is used.
  if (m_valueRange.max >= m_valueRange.min) return m_valueRange;
  return SliderGroup::getValueRange();
}

float SimpleSliderGroup::positionToValue(unsigned int position) {
  const unsigned int n = trackLength();
  // q counts from the low end whichever way the slider runs: with n = 100 and m_bInverted,
  // position 100 is q = 0. Marked ends return their stored value exactly, and with n = 0 the low
  // end is tested first.
  const unsigned int q = m_bInverted ? n - position : position;
  if (m_lowEndValue.valid() && q == 0) return m_lowEndValue.get();
  if (m_highEndValue.valid() && q >= n) return m_highEndValue.get();
  return SliderGroup::positionToValue(position);
}

// The reverse of positionToValue's end cases, by exact comparison, so a marked end value lands on
// its own end of the track without rounding.
unsigned int SimpleSliderGroup::valueToPosition(float value) {
  const unsigned int n = trackLength();
  if (m_lowEndValue.valid() && m_lowEndValue.get() == value) return m_bInverted ? n : 0u;
  if (m_highEndValue.valid() && m_highEndValue.get() == value) return m_bInverted ? 0u : n;
  return SliderGroup::valueToPosition(value);
}

void SimpleSliderGroup::setReadoutOverride(const String& text) {
  if (text == m_readoutOverride) return;
  // An empty text ends the override, and updateReadoutText then shows the value again.
  m_readoutOverride = text;
  updateReadoutText();
}

void SimpleSliderGroup::updateReadoutText() {
  if (!m_readoutOverride.IsEmpty()) {
    if (m_pSlider) m_pSlider->setReadoutText(m_readoutOverride);
    return;
  }
  SliderGroup::updateReadoutText();
}

void SimpleSliderGroup::setValueByText(float value) { setValueFromText(String("%1").Arg(value)); }

}  // namespace UI
