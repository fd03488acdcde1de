#include "ui/widgets/Tab.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kXOffset = "Caption X Offset";
const char* const kYOffset = "Caption Y Offset";
const char* const kCaption = "Caption";
}  // namespace

Tab::Tab(Frame* frame, Window* parent, String name, const String& caption, const checked_value<unsigned int>& font)
    : Window(frame, parent, std::move(name)), m_caption(caption) {
  addStyleClass("Tab");
  addStyledProperty<int>(kXOffset, Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal(kXOffset).connect(this, [this]() {
    m_nCaptionXOffset = getProperty<int>(kXOffset).value_or(0);
    const Rect& r = m_pCaptionText->getRect();
    m_pCaptionText->setBounds(m_nCaptionXOffset, r.top, r.width(), r.height());
  });
  addStyledProperty<int>(kYOffset, Util::PropertyTypeName::Int(), 0);
  getPropertyChangedSignal(kYOffset).connect(this, [this]() {
    m_nCaptionYOffset = getProperty<int>(kYOffset).value_or(0);
    const Rect& r = m_pCaptionText->getRect();
    m_pCaptionText->setBounds(r.left, m_nCaptionYOffset, r.width(), r.height());
  });
  addStyledProperty<String>(kCaption, Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal(kCaption).connect(this, [this]() {
    m_caption = getProperty<String>(kCaption).value_or(String(""));
    m_pCaptionText->setText(m_caption);
    onCaptionChanged();
  });
  m_pCaptionText = new Text(frame, this, "Tab Text", String(""), font, LayoutCodeMadeNoGeometry,
                            checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  setProperty<String>(kCaption, caption);
  setDynamicLayout(LayoutFactoryMade);
  updateCaptionColor();
}

Tab::~Tab() = default;

void Tab::setCaption(const String& caption) { setProperty<String>(kCaption, caption); }

void Tab::setDimmed(bool dimmed) {
  if (dimmed == m_bDimmed) return;
  m_bDimmed = dimmed;
  updateCaptionColor();
  invalidate();
}

void Tab::setSelected(bool selected) {
  if (selected == m_bSelected) return;
  m_bSelected = selected;
  updateCaptionColor();
  invalidate();
}

void Tab::click() {
  const Point centre(getWidth() / 2, getHeight() / 2);
  onMouseLeftPress(centre, 0);
  onMouseLeftRelease(centre, 0);
}

void Tab::onCaptionChanged() {}

void Tab::updateCaptionColor() {
  const bool active = m_bSelected && isEnabled() && !m_bDimmed;
  const unsigned int color = active ? kActiveCaptionColor : kInactiveCaptionColor;
  m_pCaptionText->setProperty<unsigned int>("Color", color);
  m_pCaptionText->setAlpha(static_cast<unsigned char>(color >> 24));
}

void Tab::onEnabledChanged(bool) { updateCaptionColor(); }
void Tab::onAlphaChanged(unsigned char) { updateCaptionColor(); }

bool Tab::onMouseLeftPress(const Point&, unsigned) {
  clicked();
  return true;
}

bool Tab::onKeyDown(unsigned key, unsigned, bool) {
  if (key != KEY_NUMPAD_ENTER) return false;
  clicked();
  return true;
}

}  // namespace UI
