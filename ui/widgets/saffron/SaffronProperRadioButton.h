#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/widgets/controls/RadioButton.h"

namespace UI {

class DIBits;

// The styled radio button: a pair of tinted state images or a drawn circle
// with a ring, and a label coloured by state and dimmed while another button
// of the set is selected. With "Draw Label Only" the label alone is the
// button. Each button tints private copies of its images, so buttons sharing
// an image path keep their own colours.
class SaffronProperRadioButton : public RadioButton {
 public:
  // A fixed underlying type: a layout may hold a value outside the names.
  enum ButtonStyle : int { FromImage = 0, ProgrammaticCircle = 1 };

  SaffronProperRadioButton(Frame* frame, Window* parent, const String& name, const String& label,
                           Controller::EnumParam* param, unsigned int number,
                           const checked_value<unsigned int>& colour);
  ~SaffronProperRadioButton() override;

  void setColorOverlay(const checked_value<unsigned int>& colour);
  void setDisabledColorOverlay(const checked_value<unsigned int>& colour);
  // 0 to 255; applied at once while another value is selected.
  void setUnselectedLabelAlpha(int alpha);
  // Private copies of both (null allowed) are tinted and drawn from now on.
  void setImages(const std::shared_ptr<DIBits>& on, const std::shared_ptr<DIBits>& off);
  // The caller repaints.
  void setExternalHover(bool hover) { m_bExternalHover = hover; }
  void refreshColors() { onPaletteChanged(); }
  void setDrawLabelOnly(bool labelOnly);
  void setLabelColor(unsigned int colour);

  const std::shared_ptr<DIBits>& getOnImage() const { return m_spOnImage; }
  const std::shared_ptr<DIBits>& getOffImage() const { return m_spOffImage; }
  const checked_value<unsigned int>& getColorOverlay() const { return m_colorOverlay; }
  int getUnselectedLabelAlpha() const { return m_nUnselectedLabelAlpha; }
  bool isHovered() const { return m_bHovered; }
  bool hasExternalHover() const { return m_bExternalHover; }
  bool isDrawLabelOnly() const { return m_bDrawLabelOnly; }

  // ---- Window and radio button operations -------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  void fitToText() override;

  // The images changed; a radio button view lays its buttons out again.
  Signal<void> layoutChanged;
  // True when the pointer enters the button, false when it leaves.
  Signal<bool> hoverChanged;

 private:
  void createProperties(const checked_value<unsigned int>& colour);
  // A private copy of the image of the path; null for a missing one. The
  // shared bitmap is kept in source, so that the buttons share one decoded
  // picture instead of each decoding its own.
  std::shared_ptr<DIBits> loadImage(const String& path, std::shared_ptr<DIBits>& source);
  unsigned int labelAlphaFor(unsigned int value) const;
  // Both images in the overlay of the present state, unless they are drawn untinted.
  void tintImages();
  void drawCircles(DrawContext& dc, unsigned int& offColour);

  std::shared_ptr<DIBits> m_spOffImage;
  std::shared_ptr<DIBits> m_spOnImage;
  std::shared_ptr<DIBits> m_spOffSource;
  std::shared_ptr<DIBits> m_spOnSource;
  checked_value<unsigned int> m_colorOverlay;
  checked_value<unsigned int> m_disabledColorOverlay;
  checked_value<unsigned int> m_labelColor;
  int m_nUnselectedLabelAlpha = 120;
  bool m_bExternalHover = false;
  bool m_bHovered = false;
  bool m_bOverlayPixmap = false;
  bool m_bDrawLabelOnly = false;
};

}  // namespace UI
