#include "ui/widgets/controls/PixmapButton.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/StretchableBits.h"

namespace UI {

namespace {
const char* const kNormalImage = "NormalImage";
const char* const kPressedImage = "PressedImage";
const char* const kCaption = "Caption";

std::shared_ptr<Image> wrap(const std::shared_ptr<DIBits>& bits) {
  return bits ? std::make_shared<Image>(bits) : nullptr;
}

// The centred position of a w x h picture in the button, moved by the offset.
Point centred(const Window& w, int width, int height, const Point& offset) {
  return Point(w.getWidth() / 2 + offset.x - width / 2, w.getHeight() / 2 + offset.y - height / 2);
}
}  // namespace

// ---- Pixmap button ----------------------------------------------------------------------

PixmapButton::PixmapButton(Frame* frame, Window* parent, String name)
    : Button(frame, parent, std::move(name), MODE_DEFAULT) {
  addStyleClass("PixmapButton");
  setDynamicLayout(LayoutFactoryMade);
  addStyledProperty<String>(kNormalImage, Util::PropertyTypeName::Image(), String(""));
  addStyledProperty<String>(kPressedImage, Util::PropertyTypeName::Image(), String(""));
  getPropertyChangedSignal(kNormalImage).connect(this, [this]() { onImageProperty(false); });
  getPropertyChangedSignal(kPressedImage).connect(this, [this]() { onImageProperty(true); });
}

PixmapButton::~PixmapButton() = default;

void PixmapButton::onImageProperty(bool pressed) {
  const String name = getProperty<String>(pressed ? kPressedImage : kNormalImage).value_or(String(""));
  std::shared_ptr<Image> image = std::make_shared<Image>(name);
  (pressed ? m_pressedImage : m_image) = image;
  // An image without pixels reports (-1, -1); the size stays as it is then.
  if (m_bAutoSize && image->getWidth() >= 0 && image->getHeight() >= 0)
    setFixedSize(image->getWidth(), image->getHeight());
  invalidate();
}

void PixmapButton::setImages(const std::shared_ptr<DIBits>& image, const std::shared_ptr<DIBits>& pressedImage) {
  m_image = wrap(image);
  m_pressedImage = wrap(pressedImage);
  if (m_bAutoSize && image) setFixedSize(image->getWidth(), image->getHeight());
  invalidate();
}

void PixmapButton::setImagesFromPath(const String& prefix) {
  setProperty<String>(kNormalImage, prefix + String("Normal.png"));
  setProperty<String>(kPressedImage, prefix + String("Pressed.png"));
}

void PixmapButton::setOverlayImages(const std::shared_ptr<Image>& image, const std::shared_ptr<Image>& pressedImage,
                                    const Point& offset, const Point& pressedOffset) {
  m_overlayImage = image;
  m_pressedOverlayImage = pressedImage;
  m_overlayOffset = offset;
  m_pressedOverlayOffset = pressedOffset;
  invalidate();
}

void PixmapButton::setOverlayBitmaps(const std::shared_ptr<DIBits>& image, const std::shared_ptr<DIBits>& pressedImage,
                                     const Point& offset, const Point& pressedOffset) {
  setOverlayImages(wrap(image), wrap(pressedImage), offset, pressedOffset);
}

std::shared_ptr<Image> PixmapButton::getFaceImage() { return isPressed() ? m_pressedImage : m_image; }

std::shared_ptr<Image> PixmapButton::getOverlayImage(Point& position) {
  const bool pressed = isPressed();
  const std::shared_ptr<Image>& image = pressed ? m_pressedOverlayImage : m_overlayImage;
  if (!image) return nullptr;
  position = centred(*this, image->getWidth(), image->getHeight(), pressed ? m_pressedOverlayOffset : m_overlayOffset);
  if (pressed) ++position.y;
  return image;
}

unsigned char PixmapButton::getFaceAlpha() { return getEffectiveAlpha(); }

unsigned char PixmapButton::getOverlayAlpha() { return getEffectiveAlpha(); }

void PixmapButton::draw(DrawContext& dc) {
  if (std::shared_ptr<Image> face = getFaceImage()) dc.drawBitmap(face.get(), Point(0, 0), getFaceAlpha());
  Point at;
  if (std::shared_ptr<Image> overlay = getOverlayImage(at)) dc.drawBitmap(overlay.get(), at, getOverlayAlpha());
  Window::draw(dc);
}

// ---- On/off button ----------------------------------------------------------------------

OnOffButton::OnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param)
    : PixmapButton(frame, parent, std::move(name)), ParamView<bool>(this, param) {
  init();
}

OnOffButton::OnOffButton(Frame* frame, Window* parent, String name, const String& keyPath)
    : PixmapButton(frame, parent, std::move(name)), ParamView<bool>(this, keyPath) {
  init();
}

void OnOffButton::init() {
  addStyleClass("OnOffButton");
  addStyledProperty<String>(kCaption, Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal(kCaption).connect(this, [this]() { onCaptionChanged(); });
  clicked.connect(this, [this]() {
    if (m_bKeptOnWhenClicked && isOn()) {
      invalidate();
      return;
    }
    onClicked();
  });
  optionClicked.connect(this, [this]() { onAltClicked(); });
  updateFromParam();
}

OnOffButton::~OnOffButton() {
  if (m_bPulseRegistered && getPulseTimer()) getPulseTimer()->removeClient(this);
  m_bPulseRegistered = false;
}

bool OnOffButton::isOn() { return getParam()->get(); }

void OnOffButton::setAsOneGesture(bool value) { getParam()->setInOneGesture(value); }

void OnOffButton::setOn(bool on) {
  if (on == isOn()) return;
  setAsOneGesture(on);
  toggled();
}

void OnOffButton::onClicked() {
  setAsOneGesture(!isOn());
  toggled();
  invalidate();
  onUserToggled();
}

void OnOffButton::onAltClicked() {
  const bool old = isOn();
  if (getParam()->getDefault() != old) setAsOneGesture(getParam()->getDefault());
  if (isOn() != old) emitUndoDescription();
}

void OnOffButton::onUserToggled() { emitUndoDescription(); }

void OnOffButton::emitUndoDescription() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.IsEmpty()) return;
  getUndoStepSignal()(String("%1: %2").Arg(prefix).Arg(isOn() ? "On" : "Off"));
}

void OnOffButton::onParamChanged(bool) {
  updatePulseRegistration();
  invalidate();
}

// ---- Looks ----------------------------------------------------------------------------

void OnOffButton::setImages(const std::shared_ptr<DIBits>& on, const std::shared_ptr<DIBits>& onPressed,
                            const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& offPressed) {
  m_bitmaps[0] = on;
  m_bitmaps[1] = onPressed;
  m_bitmaps[2] = off;
  m_bitmaps[3] = offPressed;
  if (off) setFixedSize(off->getWidth(), off->getHeight());
  invalidate();
}

void OnOffButton::setSkins(const String& on, const String& onPressed, const String& off, const String& offPressed,
                           unsigned left, unsigned right, unsigned top, unsigned bottom) {
  const String names[4] = {on, onPressed, off, offPressed};
  for (int i = 0; i < 4; ++i) {
    m_skins[i] = std::make_shared<StretchableBits>(names[i], static_cast<int>(left), static_cast<int>(right),
                                                   static_cast<int>(top), static_cast<int>(bottom));
    m_skins[i]->stretch(getWidth(), getHeight());
  }
  setAutoSize(false);
  invalidate();
}

void OnOffButton::layoutChildren() {
  for (const auto& skin : m_skins)
    if (skin) skin->stretch(getWidth(), getHeight());
}

void OnOffButton::setOverlays(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on,
                              const Point& offPosition, const Point& onPosition) {
  m_offOverlay = off;
  m_onOverlay = on;
  m_offOverlayPosition = offPosition;
  m_onOverlayPosition = onPosition;
  m_bOverlayPositionsAbsolute = true;
  invalidate();
}

void OnOffButton::setOverlaysCentred(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on,
                                     const Point& offOffset, const Point& onOffset) {
  setOverlays(off, on, offOffset, onOffset);
  m_bOverlayPositionsAbsolute = false;
}

void OnOffButton::setOverlay(const std::shared_ptr<DIBits>& overlay, const Point& offset) {
  setOverlaysCentred(overlay, overlay, offset, offset);
}

void OnOffButton::setOverlayImages(const std::shared_ptr<Image>&, const std::shared_ptr<Image>&, const Point&,
                                   const Point&) {}

std::shared_ptr<Image> OnOffButton::getFaceImage() {
  const int state = (isOn() ? 0 : 2) + (isPressed() ? 1 : 0);
  if (m_skins[state] && m_skins[state]->getImage()) return std::make_shared<Image>(m_skins[state]->getImage());
  return wrap(m_bitmaps[state]);
}

std::shared_ptr<Image> OnOffButton::getOverlayImage(Point& position) {
  const bool on = isOn();
  const std::shared_ptr<DIBits>& overlay = on ? m_onOverlay : m_offOverlay;
  if (!overlay) return nullptr;
  const Point& p = on ? m_onOverlayPosition : m_offOverlayPosition;
  position = m_bOverlayPositionsAbsolute ? p : centred(*this, overlay->getWidth(), overlay->getHeight(), p);
  if (isPressed()) ++position.y;
  return std::make_shared<Image>(overlay);
}

void OnOffButton::refresh() { invalidate(); }

void OnOffButton::setCaption(const String& caption) { setProperty<String>(kCaption, caption); }

String OnOffButton::getCaption() const { return getProperty<String>(kCaption).value_or(String("")); }

void OnOffButton::setCaptionColors(unsigned on, unsigned off) {
  m_captionColors[0] = m_captionColors[1] = on;
  m_captionColors[2] = m_captionColors[3] = off;
  invalidate();
}

void OnOffButton::setCaptionColors4(unsigned on, unsigned onPressed, unsigned off, unsigned offPressed) {
  m_captionColors[0] = on;
  m_captionColors[1] = onPressed;
  m_captionColors[2] = off;
  m_captionColors[3] = offPressed;
  invalidate();
}

void OnOffButton::setCaptionWithColors(const String& caption, unsigned on, unsigned onPressed, unsigned off,
                                       unsigned offPressed, int offsetX, int offsetY) {
  setCaption(caption);
  m_captionOffset = Point(offsetX, offsetY);
  setCaptionColors4(on, onPressed, off, offPressed);
}

void OnOffButton::setDrawBorder(bool) {}
void OnOffButton::setDrawFill(bool) {}
void OnOffButton::setDrawCircle(bool) {}
void OnOffButton::onCaptionChanged() { invalidate(); }

String OnOffButton::getAccessibilityText() {
  const String caption = getCaption();
  return caption.IsEmpty() ? getName() : caption;
}

void OnOffButton::onPressedChanged() {
  if (m_pulseImage) invalidate();
}

// ---- Pulse ----------------------------------------------------------------------------

void OnOffButton::setPulseOverlay(PulseOverlayTimer* timer, const std::shared_ptr<DIBits>& pulse,
                                  const std::shared_ptr<DIBits>& pressedPulse, const Point& position,
                                  const Point& pressedPosition) {
  m_pulsePosition = position;
  m_pressedPulsePosition = pressedPosition;
  if (getPulseTimer() && m_bPulseRegistered) getPulseTimer()->removeClient(this);
  m_bPulseRegistered = false;
  watchPulseTimer(timer);
  m_pulseImage = pulse;
  m_pressedPulseImage = pressedPulse;
  if (timer) updatePulseRegistration();
  invalidate();
}

void OnOffButton::updatePulseRegistration() {
  PulseOverlayTimer* timer = getPulseTimer();
  if (!timer) return;
  if (isOn() && !m_bPulseRegistered) {
    timer->addClient(this, false);
    m_bPulseRegistered = true;
  } else if (!isOn() && m_bPulseRegistered) {
    timer->removeClient(this);
    m_bPulseRegistered = false;
  }
  invalidate();
}

void OnOffButton::onPulseTimerGone() {
  m_bPulseRegistered = false;
  invalidate();
}

void OnOffButton::onPulseStep(unsigned, unsigned char) { invalidate(); }

unsigned char OnOffButton::pulseAlpha(unsigned char level) const {
  const int s = (!m_pressedPulseImage && level < 95) ? 160 : 255 - level;
  return static_cast<unsigned char>(std::clamp(static_cast<int>(getEffectiveAlpha()) - s, 0, 255));
}

void OnOffButton::draw(DrawContext& dc) {
  PixmapButton::draw(dc);
  const bool on = isOn(), pressed = isPressed();
  const String caption = getCaption();
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  if (!caption.IsEmpty() && font) {
    const unsigned color = m_captionColors[(on ? 0 : 2) + (pressed ? 1 : 0)];
    const Point at((getWidth() - font->getTextWidth(caption)) / 2 + m_captionOffset.x,
                   (getHeight() - font->getLineHeight()) / 2 + m_captionOffset.y);
    dc.drawText(font, at, caption, color, getEffectiveAlpha());
  }
  PulseOverlayTimer* timer = getPulseTimer();
  if (on && m_pulseImage && timer && timer->getClientState(this) != 0) {
    const unsigned char level = timer->getClientLevel(this);
    const bool usePressed = pressed && m_pressedPulseImage;
    DIBits* image = usePressed ? m_pressedPulseImage.get() : m_pulseImage.get();
    dc.drawDIBits(image, image->getRect(), pressed ? m_pressedPulsePosition : m_pulsePosition, pulseAlpha(level));
  }
}

}  // namespace UI
