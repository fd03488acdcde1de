/*
 * Builds a threshold slider group around a TavroThresholdSlider and passes the group's own style
 * properties on to it. Both constructors end in init, which adopts the slider, refreshes the
 * readout and the position, then adds each property and connects its change signal through
 * forward. From then on a change travels from the group's property to the slider's property of the
 * target name. The slider is looked up at the time of each change, not when the connection is
 * made.
 */
#include "ui/widgets/product/TavroThresholdSliderGroup.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/product/TavroThresholdSlider.h"

namespace UI {

TavroThresholdSliderGroup::TavroThresholdSliderGroup(Frame* frame, Window* parent, String name,
                                                     Controller::FloatParam* param, bool handleOnLeft,
                                                     bool ticksOnBothSides, checked_value<int> handleWidth)
    : ThresholdSliderGroup(frame, parent, std::move(name), param, handleOnLeft, ticksOnBothSides, handleWidth, false) {
  init(handleOnLeft);
}

TavroThresholdSliderGroup::TavroThresholdSliderGroup(Frame* frame, Window* parent, String name,
                                                     const String& keyPath, bool handleOnLeft, bool ticksOnBothSides,
                                                     checked_value<int> handleWidth)
    : ThresholdSliderGroup(frame, parent, std::move(name), keyPath, handleOnLeft, ticksOnBothSides, handleWidth,
                           false) {
  init(handleOnLeft);
}

TavroThresholdSliderGroup::~TavroThresholdSliderGroup() = default;

TavroThresholdSlider* TavroThresholdSliderGroup::getTavroSlider() const {
  // Null when there is no slider or it is of another kind, so callers check the result.
  return dynamic_cast<TavroThresholdSlider*>(m_pSlider);
}

template <typename T>
void TavroThresholdSliderGroup::forward(const char* own, const char* toSlider, bool repaint) {
  const String target(toSlider);
  // The lambda copies the target name but keeps own as a bare pointer, so own must outlive the
  // connection, as the string literals in init do.
  getPropertyChangedSignal(own).connect(this, [this, own, target, repaint]() {
    const checked_value<T> value = getProperty<T>(own);
    // An unset value, or a slider without the target property, is skipped; the repaint below still
    // happens.
    if (m_pSlider && value.valid() && m_pSlider->findProperty(target)) m_pSlider->setProperty<T>(target, value.get());
    if (repaint) invalidate();
  });
}

void TavroThresholdSliderGroup::init(bool handleOnLeft) {
  addStyleClass("TavroThresholdSliderGroup");
  adoptSlider(new TavroThresholdSlider(m_pFrame, this, getName() + String(" Slider"), handleOnLeft));
  setDecimalsDropDigits(3);
  updateReadoutText();
  syncSliderToValue();
  namespace T = Util::PropertyTypeName;
  // The font enum type is registered before the property that uses it; without a canvas this step
  // is left out.
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String("Readout Unit Label Font"));
  addStyledProperty<DefaultFont>("Readout Unit Label Font", String("Readout Unit Label Font"), DEFAULTFONT_NORMAL);
  forward<DefaultFont>("Readout Unit Label Font", "Readout Unit Label Font", false);
  addStyledProperty<int>("Slider Handle X Offset", T::Int(), 0);
  forward<int>("Slider Handle X Offset", "Handle X Offset", false);
  addStyledProperty<String>("Readout Unit Label Text", T::StringType(), String(""));
  forward<String>("Readout Unit Label Text", "Readout Unit Label Text", true);
  addStyledProperty<String>("Label Text", T::StringType(), String(""));
  forward<String>("Label Text", "Label Text", true);
}

}  // namespace UI
