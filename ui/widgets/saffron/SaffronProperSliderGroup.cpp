/*
 * Builds the labels and slider of a group and keeps their text, colours and low end in step with
 * properties, palette and parameter. Both constructors end in init, which makes the labels first,
 * then the slider, then applies text, colours and value. Label text travels through the label
 * property: a setter writes it and the change handler refreshes the labels. Presses on the caption
 * or the slider's readout are passed on as the group's own signals.
 */
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/saffron/SaffronProperSlider.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
}  // namespace

SaffronProperSliderGroup::SaffronProperSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                                   Orientation orientation, Controller::FloatParam* param,
                                                   bool withoutSlider)
    : SliderGroup(frame, parent, std::move(name), orientation, param) {
  // The base constructor has finished by now, so makeText can use the frame, parent and name; the
  // name argument itself was moved away, hence getName().
  init(label, withoutSlider);
}

SaffronProperSliderGroup::SaffronProperSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                                   Orientation orientation, const String& keyPath,
                                                   bool withoutSlider)
    : SliderGroup(frame, parent, std::move(name), orientation, keyPath) {
  init(label, withoutSlider);
}

SaffronProperSliderGroup::~SaffronProperSliderGroup() = default;

// The suffix brings its own leading space, so a group named "Gain" gets "Gain Label" and "Gain
// Unit Label". The label's parent is the group's parent, which makes it a sibling of the group:
// enabled and visible state are copied here because it is not a child.
SaffronLabel* SaffronProperSliderGroup::makeText(const char* suffix) {
  auto* text = new SaffronLabel(m_pFrame, m_pParent, getName() + String(suffix), String(""),
                                checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                checked_value<unsigned int>(), checked_value<String>());
  // The parent must not delete the label, since the group holds a raw pointer to it and deletes it
  // itself when init replaces it.
  text->setDeleteWithParent(false);
  text->setToolTipOwner(this);
  text->setEnabled(isEnabled());
  text->setVisible(isVisible());
  applyLabelColor(text, m_uLabelColor);
  return text;
}

void SaffronProperSliderGroup::init(const String& label, bool withoutSlider) {
  addStyleClass("SaffronProperSliderGroup");
  // Read back from the property the base holds; when that is unset the group counts as horizontal.
  const Orientation orientation = getProperty<Orientation>("Orientation").value_or(OrientationHorizontal);
  delete m_pLabel;
  m_pLabel = makeText(" Label");
  delete m_pSecondLabel;
  m_pSecondLabel = nullptr;
  addStyledProperty<String>(kLabel, Util::PropertyTypeName::StringType(), label);
  getPropertyChangedSignal(kLabel).connect(this, [this]() { updateLabelText(); });
  delete m_pUnitLabel;
  m_pUnitLabel = makeText(" Unit Label");

  // makeText copied the group's enabled state; the caption is enabled regardless, so that its
  // press can reach the handler below.
  m_pLabel->setEnabled(true);
  m_pLabel->pressed.connect(this, [this]() {
    focusSlider();
    labelPressed();
  });

  if (!withoutSlider) {
    // Unlike the labels, the slider is a child of the group. Its signals are connected before the
    // value is synchronised.
    m_pSlider = new SaffronProperSlider(m_pFrame, this, getName() + String(" Slider"), orientation);
    connectSliderSignals();
    const bool horizontal = orientation == OrientationHorizontal;
    // Starting size: 100 by 21 when horizontal, 41 by 100 when vertical, at the current left and
    // top.
    setBounds(m_rect.left, m_rect.top, horizontal ? 100 : 41, horizontal ? 21 : 100);
    updateReadoutText();
    syncSliderToValue();
  }
  updateLabelText();
  // Lifts the caption above the group by its own height plus a gap of 2: a label 14 high gives an
  // offset of -16. It follows updateLabelText so that the height is read with the text in place.
  if (orientation == OrientationHorizontal) setLabelYOffset(-(m_pLabel->getHeight() + 2));
  // The labels were made while m_uLabelColor was still 0; this reads the palette and colours them
  // again.
  onPaletteChanged();
  // The base bound the parameter before this class existed.
  updateSpecialValueText();
  updateFromParam();
}

void SaffronProperSliderGroup::connectSliderSignals() {
  SliderGroup::connectSliderSignals();
  // A subclass may supply another kind of slider, or none yet; the cast then gives null and no
  // readout press is forwarded.
  if (auto* slider = dynamic_cast<SaffronProperSlider*>(m_pSlider))
    m_sliderConnections.emplace_back(slider->readoutPressed.connect(this, [this]() { sliderReadoutPressed(); }));
}

// ---- Labels ---------------------------------------------------------------------------------

String SaffronProperSliderGroup::getLabelText() { return getProperty<String>(kLabel).value_or(String("")); }
String SaffronProperSliderGroup::getAccessibilityText() { return getLabelText(); }
void SaffronProperSliderGroup::setLabel(const String& label) { setProperty<String>(kLabel, label); }

void SaffronProperSliderGroup::updateLabelText() {
  // The second label is handed over as a maker, not a ready label, so m_pSecondLabel can stay null
  // while one line is enough.
  showLabelText([this]() -> Text* { return makeText(" Second Label"); });
}

void SaffronProperSliderGroup::layoutChildren() { layoutSliderAndLabels(LabelPlacement::Centred); }

// ---- Colours ----------------------------------------------------------------------------------

void SaffronProperSliderGroup::applyLabelColor(Text* text, unsigned int color) {
  // The second label may not exist, and callers pass the pointers unchecked.
  if (!text) return;
  // Also the label's enabled colour, which it takes back after being disabled.
  text->setProperty<unsigned int>("Text Color", color);
  if (text->isEnabled()) text->setProperty<unsigned int>("Color", color);
}

void SaffronProperSliderGroup::onPaletteChanged() {
  m_uLabelColor = getPaletteColor("LabelTextColor").value_or(0u);
  m_bAutoLabelColor = getPaletteBool("SliderAutoLabelColorBool").value_or(false);
  for (Text* t : {m_pLabel, m_pSecondLabel, m_pUnitLabel}) applyLabelColor(t, m_uLabelColor);
}

void SaffronProperSliderGroup::onColorChanged() {
  const unsigned int color = getColor();
  // The unit label is left out: it keeps the palette's colour even when the caption follows the
  // group.
  if (m_bAutoLabelColor)
    for (Text* t : {m_pLabel, m_pSecondLabel}) applyLabelColor(t, color);
  if (m_pSlider) m_pSlider->setProperty<unsigned int>("Color", color);
}

// ---- Values -----------------------------------------------------------------------------------

void SaffronProperSliderGroup::setValue(float value) { setValueFromText(String("%1").Arg(value, 6)); }

void SaffronProperSliderGroup::onParamBound() {
  SliderGroup::onParamBound();
  updateSpecialValueText();
}

void SaffronProperSliderGroup::updateSpecialValueText() {
  // With no parameter bound, the low end is cleared just as for one with an ordinary minimum.
  Controller::FloatParam* param = getParam();
  if (param && param->isMinimumMinusInfinity())
    setLowEnd(getValueRange().min, String("-Inf"));
  else
    setLowEnd(checked_value<float>(), String(""));
}

}  // namespace UI
