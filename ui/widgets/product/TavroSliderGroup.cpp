#include "ui/widgets/product/TavroSliderGroup.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroSlider.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
const char* const kUnits = "Units";
}  // namespace

TavroSliderGroup::TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                   Orientation orientation, Controller::FloatParam* param)
    : SliderGroup(frame, parent, std::move(name), orientation, param) {
  init(label, orientation);
}

TavroSliderGroup::TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                   Orientation orientation, const String& keyPath)
    : SliderGroup(frame, parent, std::move(name), orientation, keyPath) {
  init(label, orientation);
}

TavroSliderGroup::~TavroSliderGroup() = default;

Text* TavroSliderGroup::makeText(const char* suffix) {
  auto* text = new Text(m_pFrame, m_pParent, getName() + String(suffix), String(""), checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  text->setDeleteWithParent(false);
  text->setToolTipOwner(this);
  text->setVisible(isVisible());
  return text;
}

void TavroSliderGroup::init(const String& label, Orientation orientation) {
  addStyleClass("TavroSliderGroup");
  setProperty<unsigned int>("Inline Edit Decimal Precision", 5u);
  delete m_pLabel;
  m_pLabel = makeText(" Label");
  delete m_pSecondLabel;
  m_pSecondLabel = nullptr;
  namespace T = Util::PropertyTypeName;
  addStyledProperty<String>(kLabel, T::StringType(), label);
  getPropertyChangedSignal(kLabel).connect(this, [this]() { updateLabelText(); });
  addStyledProperty<String>(kUnits, T::StringType(), String(""));
  getPropertyChangedSignal(kUnits).connect(this, [this]() {
    if (m_pUnitLabel) m_pUnitLabel->setText(getProperty<String>(kUnits).value_or(String("")));
    layoutChildren();
  });
  delete m_pUnitLabel;
  m_pUnitLabel = makeText(" Unit Label");
  m_pUnitLabel->setEnabled(true);

  setDynamicLayout(LayoutFactoryMade);
  m_pLabel->setEnabled(true);
  m_pLabel->pressed.connect(this, [this]() {
    focusSlider();
    labelPressed();
  });

  auto* slider = new TavroSlider(m_pFrame, this, getName() + String("Slider"), orientation);
  m_pSlider = slider;
  connectSliderSignals();
  // The units label acts as the slider's readout: a press drags the thumb,
  // a double click edits the value.
  m_pUnitLabel->pressed.connect(this, [this]() {
    if (TavroSlider* s = getTavroSlider()) s->onReadoutPressed();
  });
  m_pUnitLabel->doubleClicked.connect(this, [this]() {
    if (TavroSlider* s = getTavroSlider()) s->onReadoutDoubleClicked();
  });
  const bool horizontal = orientation == OrientationHorizontal;
  setBounds(m_rect.left, m_rect.top, horizontal ? 100 : 18, horizontal ? 18 : 100);
  setDecimalPlaces(0);
  updateReadoutText();
  syncSliderToValue();
  updateLabelText();
  onPaletteChanged();
  updateFromParam();
}

TavroSlider* TavroSliderGroup::getTavroSlider() const { return dynamic_cast<TavroSlider*>(m_pSlider); }
int TavroSliderGroup::getLabelWidth() const { return m_pLabel ? m_pLabel->getWidth() : 0; }
String TavroSliderGroup::getLabelText() { return getProperty<String>(kLabel).value_or(String("")); }
String TavroSliderGroup::getAccessibilityText() { return getLabelText(); }

void TavroSliderGroup::updateLabelText() {
  showLabelText([this]() {
    Text* second = makeText(" Second Label");
    if (m_pLabel) second->setFont(m_pLabel->getFont());
    return second;
  });
  onPaletteChanged();
}

void TavroSliderGroup::layoutChildren() { layoutSliderAndLabels(LabelPlacement::AfterReadout); }

void TavroSliderGroup::onPaletteChanged() {
  const unsigned int color = getPaletteColor("SliderLabelColor").value_or(0u);
  m_uTextColor = color;
  for (Text* t : {m_pLabel, m_pSecondLabel, m_pUnitLabel})
    if (t) t->setProperty<unsigned int>("Color", color);
}

void TavroSliderGroup::onColorChanged() {
  if (m_pSlider) m_pSlider->setProperty<unsigned int>("Color", getColor());
}

}  // namespace UI
