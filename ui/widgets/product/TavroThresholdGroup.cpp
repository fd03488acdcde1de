/*
 * Sets up a threshold group with two product slider groups and a caption in place of the base's
 * own sliders. The constructor makes the children, then the style properties and their handlers,
 * and finally colours the caption. After that the class mostly reacts: property changes update the
 * caption, the right slider's visibility or the stored margins, and a press on either slider group
 * raises it above the other. The margins are only stored here and handed out by the getters.
 */
#include "ui/widgets/product/TavroThresholdGroup.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroThresholdSliderGroup.h"

namespace UI {

namespace {
// Works on a copy, so the caller's configuration stays unchanged. With createSliders off, the base
// leaves both slider pointers for the constructor below to fill.
ThresholdGroupConfig withoutSliders(ThresholdGroupConfig config) {
  config.createSliders = false;
  return config;
}
}  // namespace

TavroThresholdGroup::TavroThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config)
    : ThresholdGroup(frame, parent, name, withoutSliders(config)) {
  addStyleClass("TavroThresholdGroup");
  m_pLeftGroup = new TavroThresholdSliderGroup(frame, this, String("%1 Left Slider").Arg(name), config.leftParam,
                                               true, true, config.handleWidth);
  m_pRightGroup = new TavroThresholdSliderGroup(frame, this, String("%1 Right Slider").Arg(name), config.rightParam,
                                                config.compact, true, config.handleWidth);
  // Either slider group may end before this window, so the handlers below test these pointers
  // before using them.
  forgetWhenGone(&m_pLeftGroup);
  forgetWhenGone(&m_pRightGroup);
  // The casts give the list one element type, so both groups can share the loop.
  for (Window* group : {static_cast<Window*>(m_pLeftGroup), static_cast<Window*>(m_pRightGroup)})
    group->setProperty<unsigned int>("Inline Edit Decimal Precision", 5u);
  m_pLabelText = createText(frame, this, String("%1 Text Label").Arg(name));
  namespace T = Util::PropertyTypeName;
  // Layouts name the font by value under the type "Label Font".
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String("Label Font"));
  addStyledProperty<DefaultFont>("Label Font", String("Label Font"), DEFAULTFONT_NORMAL);
  addStyledProperty<String>("Label Text", T::StringType(), String(""));
  addStyledProperty<bool>("Show Right Slider", T::Bool(), true);
  addStyledProperty<int>("Bottom Margin", T::Int(), 3);
  addStyledProperty<unsigned int>("Top Margin", T::UInt(), 0u);
  getPropertyChangedSignal("Label Font").connect(this, [this]() {
    const checked_value<DefaultFont> f = getProperty<DefaultFont>("Label Font");
    m_pLabelText->setFont(f.valid() ? checked_value<unsigned int>(static_cast<unsigned int>(f.get()))
                                    : checked_value<unsigned int>());
  });
  getPropertyChangedSignal("Label Text").connect(this, [this]() {
    m_pLabelText->setText(getProperty<String>("Label Text").value_or(String("")));
  });
  getPropertyChangedSignal("Show Right Slider").connect(this, [this]() {
    if (m_pRightGroup) m_pRightGroup->setVisible(getProperty<bool>("Show Right Slider").value_or(true));
  });
  getPropertyChangedSignal("Bottom Margin").connect(
      this, [this]() { m_nBottomMargin = getProperty<int>("Bottom Margin").value_or(0); });
  getPropertyChangedSignal("Top Margin").connect(
      this, [this]() { m_uTopMargin = getProperty<unsigned int>("Top Margin").value_or(0u); });
  // Read once directly: a handler hears only changes made after it was connected, so a value set
  // before that would be missed.
  m_nBottomMargin = getProperty<int>("Bottom Margin").value_or(3);
  m_uTopMargin = getProperty<unsigned int>("Top Margin").value_or(0u);
  // The two groups overlap: the one pressed last is drawn over the other.
  m_pLeftGroup->sliderPressed.connect(this, [this]() {
    // Both must still exist, since one is raised relative to the other.
    if (m_pLeftGroup && m_pRightGroup) m_pLeftGroup->raise(m_pRightGroup);
  });
  m_pRightGroup->sliderPressed.connect(this, [this]() {
    if (m_pLeftGroup && m_pRightGroup) m_pRightGroup->raise(m_pLeftGroup);
  });
  // Virtual calls in a constructor do not reach a derived class; the qualified name makes plain
  // that this version runs.
  TavroThresholdGroup::onPaletteChanged();
}

// Deletes nothing itself: the slider groups and the caption were created with this window as their
// parent.
TavroThresholdGroup::~TavroThresholdGroup() = default;

// The base's pointer is cast down to the product type; the result is null once the group is gone.
TavroThresholdSliderGroup* TavroThresholdGroup::getTavroLeftGroup() const {
  return dynamic_cast<TavroThresholdSliderGroup*>(m_pLeftGroup);
}

TavroThresholdSliderGroup* TavroThresholdGroup::getTavroRightGroup() const {
  return dynamic_cast<TavroThresholdSliderGroup*>(m_pRightGroup);
}

// Without this empty override the base's layout would run and could move children that were
// already placed.
void TavroThresholdGroup::layoutChildren() {}

void TavroThresholdGroup::onPaletteChanged() {
  // The caption is null until the constructor has made it, so an earlier call does nothing. A
  // missing palette entry gives colour 0.
  if (m_pLabelText)
    m_pLabelText->setProperty<unsigned int>("Color", getPaletteColor(String("SliderLabelColor")).value_or(0u));
}

}  // namespace UI
