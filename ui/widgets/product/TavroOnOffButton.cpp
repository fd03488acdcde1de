#include "ui/widgets/product/TavroOnOffButton.h"

#include "TsBase/Util/PropertyTypes.h"

namespace UI {

namespace {
const char* const kDrawColorOverlay = "Draw Color Overlay";
}  // namespace

TavroOnOffButton::TavroOnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param,
                                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay)
    : OnOffButton(frame, parent, std::move(name), param) {
  init(option, drawColorOverlay);
}

TavroOnOffButton::TavroOnOffButton(Frame* frame, Window* parent, String name, const String& keyPath,
                                   ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay)
    : OnOffButton(frame, parent, std::move(name), keyPath) {
  init(option, drawColorOverlay);
}

TavroOnOffButton::~TavroOnOffButton() = default;

void TavroOnOffButton::init(ONOFF_BUTTON::ButtonOption option, bool drawColorOverlay) {
  addStyleClass("TavroOnOffButton");
  if (static_cast<unsigned>(option) <= ONOFF_BUTTON::BUTTON_OPTION_SOLO) m_option = option;
  addStyledProperty<bool>(kDrawColorOverlay, Util::PropertyTypeName::Bool(), drawColorOverlay);
}

bool TavroOnOffButton::drawsColorOverlay() const { return getProperty<bool>(kDrawColorOverlay).value_or(false); }

void TavroOnOffButton::setColors(unsigned on, unsigned off) {
  m_onColor = on;
  m_offColor = off;
  invalidate();
}

}  // namespace UI
