#include "ui/widgets/PushButton.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kCaption = "Caption Text";
const char* const kLabel = "Label Text";
}  // namespace

PushButton::PushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
                       const checked_value<String>& label, const checked_value<unsigned int>& captionColor,
                       const checked_value<unsigned int>& fillColor)
    : Button(frame, parent, std::move(name), MODE_DEFAULT),
      m_uCaptionColor(captionColor.value_or(0xFFFFFFFFu)),
      m_uFillColor(fillColor.value_or(0xFF000000u)) {
  addStyleClass("PushButton");
  emitMouseDownUp = true;
  addStyledProperty<String>(kCaption, Util::PropertyTypeName::StringType(), caption.value_or(String("")));
  addStyledProperty<String>(kLabel, Util::PropertyTypeName::StringType(), label.value_or(String("")));
  getPropertyChangedSignal(kCaption).connect(this, [this]() { invalidate(); });
  if (label.valid() && !label.get().IsEmpty()) {
    m_pLabel = new Text(frame, parent, String("%1 Label Text").Arg(getName()), label.get(),
                        checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                        checked_value<unsigned int>(m_uCaptionColor), checked_value<String>(), true);
    getPropertyChangedSignal(kLabel).connect(this, [this]() {
      m_pLabel->setText(getProperty<String>(kLabel).value_or(String("")));
      layoutChildren();
    });
  }
  setBounds(m_rect.left, m_rect.top, 70, 20);
}

PushButton::~PushButton() = default;

String PushButton::getCaptionText() const { return getProperty<String>(kCaption).value_or(String("")); }

void PushButton::setCaptionText(const String& caption) { setProperty<String>(kCaption, caption); }

String PushButton::getUndoValueText() { return String(""); }

void PushButton::emitUndoDescription() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.IsEmpty()) return;
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(getUndoValueText()).Arg(units));
}

void PushButton::draw(DrawContext& dc) {
  const Rect r = getLocalRect();
  const unsigned char alpha = getEffectiveAlpha();
  dc.fillRect(r, 1, isPressed() ? m_uCaptionColor : m_uFillColor, isPressed() ? alpha / 3 : alpha);
  dc.fillRect(r, 0, m_uCaptionColor, alpha);
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  const String caption = getCaptionText();
  if (font && !caption.IsEmpty()) {
    const int w = font->getTextWidth(caption);
    dc.drawText(font, Point((getWidth() - w) / 2, (getHeight() - font->getLineHeight()) / 2), caption, m_uCaptionColor,
                alpha);
  }
  Window::draw(dc);
}

String PushButton::getTypeName() { return String("PushButton"); }

String PushButton::getAccessibilityText() {
  return m_pLabel ? getProperty<String>(kLabel).value_or(String("")) : String("");
}

void PushButton::onPaletteChanged() {
  if (m_pLabel) m_pLabel->setProperty<unsigned int>("Color", m_uCaptionColor);
}

void PushButton::layoutChildren() {
  if (!m_pLabel) return;
  m_pLabel->setBounds(m_rect.left - 4 - m_pLabel->getWidth(),
                      m_rect.top + (getHeight() - m_pLabel->getHeight()) / 2, m_pLabel->getWidth(),
                      m_pLabel->getHeight());
}

SimplePushButton::SimplePushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
                                   const checked_value<String>& label)
    : PushButton(frame, parent, std::move(name), caption, label) {
  addStyleClass("SimplePushButton");
}

}  // namespace UI
