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
  delete m_pSecondLabel;
  m_pSecondLabel = nullptr;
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
  onPaletteChanged();
  updateFromParam();
}

// ---- Labels ------------------------------------------------------------------------------------

String SimpleSliderGroup::getLabelText() { return getProperty<String>(kLabel).value_or(String("")); }
String SimpleSliderGroup::getAccessibilityText() { return getLabelText(); }
void SimpleSliderGroup::setLabel(const String& label) { setProperty<String>(kLabel, label); }
int SimpleSliderGroup::getLabelWidth() const { return m_pLabel ? m_pLabel->getWidth() : 0; }

void SimpleSliderGroup::updateLabel() {
  const String text = getLabelText();
  const checked_value<unsigned> lineBreak = text.Find('\n', 0, true);
  if (lineBreak.valid()) {
    if (m_pLabel) m_pLabel->setText(text.Left(lineBreak.get()));
    if (!m_pSecondLabel) {
      m_pSecondLabel = makeText(String(" Second Label"));
      m_pSecondLabel->setProperty<unsigned int>("Color", m_uTextColor);
    }
    m_pSecondLabel->setText(text.Mid(lineBreak.get() + 1));
  } else {
    if (m_pLabel) m_pLabel->setText(text);
    delete m_pSecondLabel;
    m_pSecondLabel = nullptr;
  }
  layoutChildren();
}

void SimpleSliderGroup::layoutChildren() {
  if (!m_pSlider) return;
  const int gx = m_rect.left, gy = m_rect.top, gw = getWidth(), gh = getHeight();
  const int lx = m_labelOffset.x, ly = m_labelOffset.y, ux = m_unitLabelOffset.x, uy = m_unitLabelOffset.y;
  m_pSlider->setBounds(0, 0, gw, gh);
  m_pSlider->placeReadout();
  const auto place = [](Text* t, int x, int y) {
    if (t) t->setBounds(x, y, t->getWidth(), t->getHeight());
  };
  Text* label = m_pLabel;
  Text* second = m_pSecondLabel;
  Text* unit = m_pUnitLabel;
  const int lw = label ? label->getWidth() : 0, lh = label ? label->getHeight() : 0;
  if (getOrientation() == OrientationHorizontal) {
    const int k = second ? lh / 2 - 2 : 0;
    place(label, gx + lx, gy + gh / 2 - k + ly - lh / 2);
    if (second && label)
      place(second, label->getRect().left + lw / 2 - second->getWidth() / 2, gy + gh / 2 + ly);
    if (unit) place(unit, gx + gw + ux, gy + gh / 2 + uy - unit->getHeight() / 2);
  } else {
    place(label, gx + gw / 2 + lx - lw / 2, gy + ly);
    if (second && label) place(second, gx + gw / 2 + lx - second->getWidth() / 2, label->getRect().bottom - 2);
    if (unit) place(unit, gx + gw / 2 + ux - unit->getWidth() / 2, gy + gh + uy);
  }
  syncSliderToValue();
  updateMarker();
}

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

void SimpleSliderGroup::updateMinusInfinityLowEnd() {
  Controller::FloatParam* param = getParam();
  if (param && param->isMinimumMinusInfinity())
    setLowEnd(getValueRange().min, String("-Inf"));
  else
    setLowEnd(checked_value<float>(), String(""));
}

value_range<float> SimpleSliderGroup::getValueRange() {
  if (m_valueRange.max >= m_valueRange.min) return m_valueRange;
  return SliderGroup::getValueRange();
}

float SimpleSliderGroup::positionToValue(unsigned int position) {
  const unsigned int n = trackLength();
  const unsigned int q = m_bInverted ? n - position : position;
  if (m_lowEndValue.valid() && q == 0) return m_lowEndValue.get();
  if (m_highEndValue.valid() && q >= n) return m_highEndValue.get();
  return SliderGroup::positionToValue(position);
}

unsigned int SimpleSliderGroup::valueToPosition(float value) {
  const unsigned int n = trackLength();
  if (m_lowEndValue.valid() && m_lowEndValue.get() == value) return m_bInverted ? n : 0u;
  if (m_highEndValue.valid() && m_highEndValue.get() == value) return m_bInverted ? 0u : n;
  return SliderGroup::valueToPosition(value);
}

void SimpleSliderGroup::setReadoutOverride(const String& text) {
  if (text == m_readoutOverride) return;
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
