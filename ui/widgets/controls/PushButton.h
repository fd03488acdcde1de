#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/Button.h"

namespace UI {

class DIBits;
class MultiText;

// The toolkit's text button: a filled rectangle with a one-pixel border, a
// centred caption, optional released and pressed images, and an optional
// multi-line label just above it (a sibling window that the button owns).
// Pressed while held, clicked on release over it; every release of a press
// it took sends its undo description.
class PushButton : public Button {
 public:
  // Unset texts are empty; the border defaults to 0xFFFFFFFF, the fill to
  // 0xFF000000.
  PushButton(Frame* frame, Window* parent, String name, const checked_value<String>& caption,
             const checked_value<String>& label,
             const checked_value<unsigned int>& borderColor = checked_value<unsigned int>(),
             const checked_value<unsigned int>& fillColor = checked_value<unsigned int>());
  ~PushButton() override;

  String getCaptionText() const;
  void setCaptionText(const String& caption);
  String getLabelText() const;
  Point getCaptionOffset() const;
  Point getLabelOffset() const;
  bool isPrerenderedCaptionEnabled() const;
  unsigned getCaptionWidth() const;
  unsigned getCaptionFont() const { return m_uCaptionFont; }
  void setCaptionFont(unsigned index);
  void setLabelFont(unsigned index);
  void setLabelJustification(int justification);
  int getLabelWidth() const;
  MultiText* getLabelWindow() const { return m_pLabel; }
  void setImage(const std::shared_ptr<DIBits>& image);
  void setImages(const std::shared_ptr<DIBits>& image, const std::shared_ptr<DIBits>& pressedImage,
                 const Point& imageOffset, const Point& pressedImageOffset);
  void setImageOffset(const Point& offset);
  const std::shared_ptr<DIBits>& getImage() const { return m_image; }
  const std::shared_ptr<DIBits>& getPressedImage() const { return m_pressedImage; }
  Point getImageOffset() const { return m_imageOffset; }
  Point getPressedImageOffset() const { return m_pressedImageOffset; }
  // Whether a caption wider than the button is to be shortened with "...";
  // off by default. The plain drawing does not shorten.
  bool isEllipsisEnabled() const { return m_bEllipsis; }
  void setEllipsisEnabled(bool enabled) {
    m_bEllipsis = enabled;
    invalidate();
  }
  void updatePrerenderedCaption();
  // Forgets the cached caption mask; the next paint makes it again.
  void dropPrerenderedCaption() { m_prerenderedCaption.reset(); }
  const std::shared_ptr<DIBits>& getPrerenderedCaption() const { return m_prerenderedCaption; }
  // "%1: %2%3" with the "UndoPrefix", the undo value text and the
  // "UndoUnits"; nothing without a prefix.
  void emitUndoDescription();

  // ---- Window operations -------------------------------------------------------
  void draw(DrawContext& dc) override;
  String getTypeName() override;
  bool isAccessibilityIgnored() override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  void onScaleFactorChanged() override;

  // ---- Push button operations, in slot order ------------------------------------
  virtual void applyFillColor();
  virtual void applyCaptionColor();
  virtual void applyLabelColor();
  virtual void applyBorderColor();
  virtual void drawCaption(DrawContext& dc);
  virtual void drawImage(DrawContext& dc);
  virtual unsigned char getImageAlpha();
  virtual unsigned getCaptionColor();
  virtual unsigned getFillColor();
  virtual unsigned getBorderColor();
  virtual unsigned getLabelColor();
  // The text between the prefix and the units of the undo description.
  virtual String getUndoValueText();

 protected:
  // For a subclass that describes its own edits after they are made: the
  // release no longer sends the description.
  void stopUndoOnRelease() { m_releaseUndo.disconnect(); }
  // Colours that a subclass takes from elsewhere (a palette) without
  // setting the "Caption Color" and "Label Color" properties.
  void storeCaptionColor(unsigned color) {
    m_uCaptionColor = color;
    m_prerenderedCaption.reset();
    invalidate();
  }
  void storeLabelColor(unsigned color) { m_uLabelColor = color; }

 private:
  void onPropertyChanged(const char* name);
  void createLabel(const String& text);
  // Reads a colour property into a field; true when it changed.
  bool readColor(const char* property, unsigned& field);

  unsigned m_uCaptionColor = 0xFFFFFFFFu;
  unsigned m_uLabelColor = 0xFFFFFFFFu;
  std::shared_ptr<DIBits> m_prerenderedCaption;
  std::shared_ptr<DIBits> m_image;
  std::shared_ptr<DIBits> m_pressedImage;
  unsigned m_uCaptionFont = 0;
  Point m_imageOffset;
  Point m_pressedImageOffset;
  MultiText* m_pLabel = nullptr;
  int m_nLabelJustification = 0;
  bool m_bEllipsis = false;
  unsigned m_uBorderColor;
  unsigned m_uFillColor;
  SignalConnection m_releaseUndo;
};

}  // namespace UI
