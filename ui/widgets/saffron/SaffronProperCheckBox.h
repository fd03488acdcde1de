#pragma once

#include <memory>
#include <utility>

#include "TsBase/Util/String.h"
#include "ui/widgets/CheckBox.h"

namespace UI {

class DIBits;

// The styled check box: a square outlined and filled in palette colours,
// with an optional link overlay and fill image in it, the label coloured
// and offset by style properties and the palette, and the label dimmed
// with the box while disabled.
class SaffronProperCheckBox : public CheckBox {
 public:
  struct Traits {
    bool inverted = false;     // checked look while the parameter is false
    bool linkOverlay = false;  // the link image over the square in both looks
    bool filledImage = false;  // the fill image in place of the drawn fill when checked
  };

  SaffronProperCheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
                        const Traits& traits);
  SaffronProperCheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath,
                        const Traits& traits);
  ~SaffronProperCheckBox() override;

  // The label's own opacity: its group alpha while enabled, the box's group
  // alpha while disabled (the label is a sibling, out of the box's reach).
  void updateLabelAlpha();
  // Whether the box shows its checked look.
  bool looksChecked();
  bool isInverted() const { return m_bInverted; }
  const std::shared_ptr<DIBits>& getLinkOverlayImage() const { return m_linkOverlay; }
  const std::shared_ptr<DIBits>& getFillImage() const { return m_fillImage; }
  Point getImageOffset() const { return m_imageOffset; }

  // ---- Window and button operations ---------------------------------------------------
  void draw(DrawContext& dc) override;
  // The "Label" text.
  String getAccessibilityText() override;
  void onEnabledChanged(bool enabled) override;
  void onPaletteChanged() override;
  // Metric 0 is "Label X Offset", 1 "Label Y Offset"; others are ignored.
  void onMetricChanged(unsigned index, int value) override;
  unsigned char getDisabledAlpha() override;

 protected:
  // For looks that draw their own mark in place of the fill image.
  void setFillImage(std::shared_ptr<DIBits> image) { m_fillImage = std::move(image); }

 private:
  void init(const Traits& traits);
  // A tinted copy of a cached image, so that other users keep their colours.
  std::shared_ptr<DIBits> loadTinted(const char* path, const char* paletteColor);

  bool m_bInverted = false;
  std::shared_ptr<DIBits> m_linkOverlay;
  std::shared_ptr<DIBits> m_fillImage;
  Point m_imageOffset;
};

}  // namespace UI
