#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"

namespace UI {

class DIBits;
class Image;
class StretchableBits;

// A button drawn from bitmaps: a released and a pressed face at its origin,
// and an optional overlay per look centred on the face. It can size itself
// to its face; layouts name the faces by "NormalImage" and "PressedImage".
class PixmapButton : public Button {
 public:
  PixmapButton(Frame* frame, Window* parent, String name);
  ~PixmapButton() override;

  void setImages(const std::shared_ptr<DIBits>& image, const std::shared_ptr<DIBits>& pressedImage);
  // "<prefix>Normal.png" and "<prefix>Pressed.png".
  void setImagesFromPath(const String& prefix);
  // The faces that setImages or the image properties gave; null when none.
  const std::shared_ptr<Image>& getNormalImage() const { return m_image; }
  const std::shared_ptr<Image>& getPressedImage() const { return m_pressedImage; }
  bool isAutoSize() const { return m_bAutoSize; }
  void setAutoSize(bool autoSize) { m_bAutoSize = autoSize; }

  void draw(DrawContext& dc) override;

  // ---- Pixmap button operations, in slot order --------------------------------------
  virtual void setOverlayImages(const std::shared_ptr<Image>& image, const std::shared_ptr<Image>& pressedImage,
                                const Point& offset, const Point& pressedOffset);
  virtual void setOverlayBitmaps(const std::shared_ptr<DIBits>& image, const std::shared_ptr<DIBits>& pressedImage,
                                 const Point& offset, const Point& pressedOffset);
  virtual std::shared_ptr<Image> getFaceImage();
  // Null, and the position untouched, without an overlay.
  virtual std::shared_ptr<Image> getOverlayImage(Point& position);
  virtual unsigned char getFaceAlpha();
  virtual unsigned char getOverlayAlpha();

 private:
  void onImageProperty(bool pressed);

  std::shared_ptr<Image> m_image;
  std::shared_ptr<Image> m_pressedImage;
  std::shared_ptr<Image> m_overlayImage;
  std::shared_ptr<Image> m_pressedOverlayImage;
  Point m_overlayOffset;
  Point m_pressedOverlayOffset;
  bool m_bAutoSize = true;
};

// The toggle bound to a bool parameter: a click inverts it as one gesture
// and names the edit "<UndoPrefix>: On" or "Off"; Option-click restores the
// default. Four faces (or stretched skins), an overlay per value, a caption
// in four colours, and while on an optional pulse image following a shared
// pulse timer.
class OnOffButton : public PixmapButton, public ParamView<bool>, public PulseOverlayTimerClient {
 public:
  OnOffButton(Frame* frame, Window* parent, String name, Controller::BoolParam* param);
  OnOffButton(Frame* frame, Window* parent, String name, const String& keyPath);
  ~OnOffButton() override;

  bool isOn();
  // Sets the parameter as one gesture and emits toggled; no undo description.
  void setOn(bool on);
  // Set by an exclusive button group: a click while on then changes nothing, as the group keeps its
  // selected member on.
  void setKeptOnWhenClicked(bool kept) { m_bKeptOnWhenClicked = kept; }
  void setImages(const std::shared_ptr<DIBits>& on, const std::shared_ptr<DIBits>& onPressed,
                 const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& offPressed);
  void setSkins(const String& on, const String& onPressed, const String& off, const String& offPressed,
                unsigned left, unsigned right, unsigned top, unsigned bottom);
  void setOverlays(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on, const Point& offPosition,
                   const Point& onPosition);
  void setOverlaysCentred(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on,
                          const Point& offOffset, const Point& onOffset);
  void setOverlay(const std::shared_ptr<DIBits>& overlay, const Point& offset);
  void setCaptionWithColors(const String& caption, unsigned on, unsigned onPressed, unsigned off,
                            unsigned offPressed, int offsetX, int offsetY);
  void setCaptionColors4(unsigned on, unsigned onPressed, unsigned off, unsigned offPressed);
  String getCaption() const;
  void setPulseOverlay(PulseOverlayTimer* timer, const std::shared_ptr<DIBits>& pulse,
                       const std::shared_ptr<DIBits>& pressedPulse, const Point& position,
                       const Point& pressedPosition);
  void updatePulseRegistration();
  bool isPulseRegistered() const { return m_bPulseRegistered; }
  void emitUndoDescription();

  // ---- Window, button and pixmap button operations ------------------------------------
  void draw(DrawContext& dc) override;
  String getAccessibilityText() override;
  void layoutChildren() override;
  void onPressedChanged() override;
  void setOverlayImages(const std::shared_ptr<Image>& image, const std::shared_ptr<Image>& pressedImage,
                        const Point& offset, const Point& pressedOffset) override;
  std::shared_ptr<Image> getFaceImage() override;
  std::shared_ptr<Image> getOverlayImage(Point& position) override;

  // ---- On/off button operations, in slot order ------------------------------------------
  virtual void refresh();
  virtual void setCaption(const String& caption);
  virtual void setCaptionColors(unsigned on, unsigned off);
  virtual void setDrawBorder(bool draw);
  virtual void setDrawFill(bool draw);
  virtual void setDrawCircle(bool draw);
  virtual void onClicked();
  virtual void onCaptionChanged();
  virtual void onUserToggled();
  void onParamChanged(bool value) override;

  void onPulseStep(unsigned phase, unsigned char level) override;

  // Emitted when a click or setOn changed the parameter.
  Signal<> toggled;

 protected:
  void onPulseTimerGone() override;

 private:
  void init();
  void onAltClicked();
  void setAsOneGesture(bool value);
  // The alpha of the pulse image at the timer's level for this button.
  unsigned char pulseAlpha(unsigned char level) const;

  std::shared_ptr<DIBits> m_bitmaps[4];                  // on, on pressed, off, off pressed
  std::shared_ptr<StretchableBits> m_skins[4];           // the same states
  std::shared_ptr<DIBits> m_onOverlay, m_offOverlay;
  Point m_onOverlayPosition, m_offOverlayPosition;
  bool m_bOverlayPositionsAbsolute = false;
  std::shared_ptr<DIBits> m_pulseImage, m_pressedPulseImage;
  Point m_pulsePosition, m_pressedPulsePosition;
  bool m_bPulseRegistered = false;
  bool m_bKeptOnWhenClicked = false;
  unsigned m_captionColors[4] = {0, 0, 0, 0};  // on, on pressed, off, off pressed
  Point m_captionOffset;
};

}  // namespace UI
