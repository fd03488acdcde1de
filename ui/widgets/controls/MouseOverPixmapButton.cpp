#include "ui/widgets/controls/MouseOverPixmapButton.h"

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

namespace {

enum Look { Pressed = 0, PressedHover = 1, NotPressed = 2, NotPressedHover = 3 };

const char* const kImageProperty[4] = {
    "Image Button Pressed Without Mouse Over", "Image Button Pressed With Mouse Over",
    "Image Button Not Pressed Without Mouse Over", "Image Button Not Pressed With Mouse Over"};
const char* const kOverlayProperty[4] = {
    "Color Overlay For Button Pressed Without Mouse Over", "Color Overlay For Button Pressed With Mouse Over",
    "Color Overlay For Button Not Pressed Without Mouse Over", "Color Overlay For Button Not Pressed With Mouse Over"};
const char* const kButtonMode = "Button Mode";
const char* const kUseOverlays = "Use Color Overlays For Button States";
const char* const kDisabledAlpha = "Disabled Alpha Value (0->255)";
const char* const kInvert = "Invert UI State (off when controller is on, on when controller is off)";
const char* const kAutoResize = "Auto-resize when \"Not Pressed Without Mouse Over\" image is changed.";

}  // namespace

// ---- Internal pixmap --------------------------------------------------------------------

MouseOverPixmapButton::InternalPixmap::InternalPixmap(Frame* frame, MouseOverPixmapButton* button)
    : Window(frame, button, button->getName() + String(" Internal Pixmap")) {
  // Disabled for good: clicks, moves and the mouse-over go to the button.
  setEnabled(false);
}

MouseOverPixmapButton::InternalPixmap::~InternalPixmap() = default;

void MouseOverPixmapButton::InternalPixmap::draw(DrawContext& dc) {
  if (m_image) dc.drawBitmap(m_image.get(), Point(0, 0), getEffectiveAlpha());
  Window::draw(dc);
}

// ---- Button -------------------------------------------------------------------------------

MouseOverPixmapButton::MouseOverPixmapButton(Frame* frame, Window* parent, String name)
    : Button(frame, parent, std::move(name), MODE_DEFAULT), ParamView<bool>(this, static_cast<Controller::BoolParam*>(nullptr)) {
  m_pInternalPixmap = new InternalPixmap(frame, this);
  m_pInternalPixmap->setBounds(0, 0, getWidth(), getHeight());
  addStyleClass("MouseOverPixmapButton");
  setTracksMouseEnterLeave(true);
  emitMouseDownUp = true;
  m_bConstructed = true;
  updateFromParam();

  if (Canvas* canvas = getCanvas()) EnsureNamedEnumType<Button::Mode>(canvas->getPropertySerializer(), String(kButtonMode));
  namespace Types = Util::PropertyTypeName;
  for (int i : {Pressed, PressedHover, NotPressed, NotPressedHover}) {
    addStyledProperty<String>(kImageProperty[i], Types::Image(), String(""));
    getPropertyChangedSignal(kImageProperty[i]).connect(this, [this, i]() {
      rebuildLooks();
      if (i == NotPressed) autoResize();
    });
  }
  addStyledProperty<Button::Mode>(kButtonMode, String(kButtonMode), MODE_DEFAULT);
  getPropertyChangedSignal(kButtonMode).connect(this, [this]() {
    setMode(getProperty<Button::Mode>(kButtonMode).value_or(MODE_DEFAULT));
    if (isLatching()) setPressed(isOn());
  });
  addStyledProperty<bool>(kUseOverlays, Types::Bool(), false);
  getPropertyChangedSignal(kUseOverlays).connect(this, [this]() { rebuildLooks(); });
  for (const char* overlay : kOverlayProperty) {
    addStyledProperty<checked_value<unsigned>>(overlay, Types::CheckedColor(), checked_value<unsigned>());
    getPropertyChangedSignal(overlay).connect(this, [this]() { rebuildLooks(); });
  }
  addStyledProperty<unsigned>(kDisabledAlpha, Types::UInt(), 135u);
  getPropertyChangedSignal(kDisabledAlpha).connect(this, [this]() { applyEnabledAlpha(); });
  addStyledProperty<bool>(kInvert, Types::Bool(), false);
  getPropertyChangedSignal(kInvert).connect(this, [this]() {
    if (isLatching()) setPressed(isOn());
    emitState();
  });
  addStyledProperty<bool>(kAutoResize, Types::Bool(), true);

  rebuildLooks();
  autoResize();
  clicked.connect(this, [this]() { onClicked(); });
  stateChanged.connect(this, [this](State) { refreshInternalPixmap(); });
}

MouseOverPixmapButton::~MouseOverPixmapButton() = default;

bool MouseOverPixmapButton::isLatching() const { return getMode() != MODE_DEFAULT && getMode() != MODE_EMITONMOUSEPRESS; }

bool MouseOverPixmapButton::isInverted() const { return getProperty<bool>(kInvert).value_or(false); }

bool MouseOverPixmapButton::isOn() { return getParam()->get() != isInverted(); }

MouseOverPixmapButton::State MouseOverPixmapButton::getState() {
  State s;
  s.enabled = isEnabled();
  s.pressed = isPressed();
  s.mouseOver = m_bMouseOver;
  s.on = isOn();
  return s;
}

void MouseOverPixmapButton::emitState() { stateChanged(getState()); }

void MouseOverPixmapButton::setParamAsOneGesture(bool value) { getParam()->setInOneGesture(value); }

void MouseOverPixmapButton::onClicked() {
  if (isLatching()) setParamAsOneGesture(isPressed() != isInverted());
}

void MouseOverPixmapButton::setOn(bool on) {
  if (isLatching()) setPressed(on);
  if (isOn() != on) {
    setParamAsOneGesture(on != isInverted());
    emitState();
  }
}

void MouseOverPixmapButton::onParamChanged(bool value) {
  // The view reports the value while the base is still being made.
  if (!m_bConstructed) return;
  setOn(value != isInverted());
  emitState();
}

// ---- Looks -------------------------------------------------------------------------------

std::shared_ptr<Image> MouseOverPixmapButton::getStateImage() {
  const bool hover = m_bMouseOver && isEnabled();
  const std::shared_ptr<Image>& chosen = m_looks[isOn() ? (hover ? PressedHover : Pressed) : (hover ? NotPressedHover : NotPressed)];
  return chosen ? chosen : m_looks[NotPressed];
}

void MouseOverPixmapButton::rebuildLooks() {
  const bool overlays = getProperty<bool>(kUseOverlays).value_or(false);
  const String fallback = getProperty<String>(kImageProperty[NotPressed]).value_or(String(""));
  for (int i : {NotPressed, NotPressedHover, Pressed, PressedHover}) {
    String name = getProperty<String>(kImageProperty[i]).value_or(String(""));
    if (name.IsEmpty()) name = fallback;
    if (name.IsEmpty()) continue;
    auto image = std::make_shared<Image>(name);
    const checked_value<unsigned> color =
        getProperty<checked_value<unsigned>>(kOverlayProperty[i]).value_or(checked_value<unsigned>());
    // The image tints its own copies; the shared embedded bitmap stays as it is.
    if (overlays && color.valid()) image->setTint(color.get());
    m_looks[i] = image;
  }
  refreshInternalPixmap();
  invalidate();
}

void MouseOverPixmapButton::refreshInternalPixmap() {
  if (!m_pInternalPixmap) return;
  m_pInternalPixmap->setImage(getStateImage());
  m_pInternalPixmap->invalidate();
}

void MouseOverPixmapButton::autoResize() {
  const std::shared_ptr<Image>& image = m_looks[NotPressed];
  if (!image) return;
  const Rect& r = m_pInternalPixmap->getRect();
  m_pInternalPixmap->setBounds(r.left, r.top, image->getWidth(), image->getHeight());
  if (getProperty<bool>(kAutoResize).value_or(true))
    setBounds(m_rect.left, m_rect.top, image->getWidth(), image->getHeight());
}

void MouseOverPixmapButton::applyEnabledAlpha() {
  setGroupAlpha(isEnabled() ? 255 : static_cast<unsigned char>(getProperty<unsigned>(kDisabledAlpha).value_or(135u) & 0xFFu));
}

// ---- Window operations ------------------------------------------------------------------------

void MouseOverPixmapButton::draw(DrawContext& dc) { Window::draw(dc); }

void MouseOverPixmapButton::onEnabledChanged(bool) {
  applyEnabledAlpha();
  emitState();
}

void MouseOverPixmapButton::onMouseEnter() {
  m_bMouseOver = true;
  emitState();
}

void MouseOverPixmapButton::onMouseLeave() {
  m_bMouseOver = false;
  emitState();
}

void MouseOverPixmapButton::onPressedChanged() { emitState(); }

}  // namespace UI
