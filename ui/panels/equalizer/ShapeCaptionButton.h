#pragma once

#include <memory>

#include "ui/graphics/DIBits.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

// A band shape button whose picture is a caption of pixel capitals. Below
// interface scale 1 the caption is laid out in device pixels: each letter's
// ink averaged down on its own, at least a clear column between letters and
// two between words, centred in the button. Stretched as a whole, the narrow
// gaps filled in and the captions of a row ran together.
class ShapeCaptionButton : public SaffronProperRadioButton {
 public:
  using SaffronProperRadioButton::SaffronProperRadioButton;

  void draw(DrawContext& dc) override;

  // The caption's alpha laid out for `scale` in a bitmap of `deviceWidth` x
  // `deviceHeight`, white, its scale factor `scale`; null for an empty
  // caption or size.
  static std::shared_ptr<DIBits> layOutCaption(const DIBits& caption, float scale, int deviceWidth, int deviceHeight);

 private:
  // The last layout, kept while the picture, the scale and the size stay.
  std::shared_ptr<DIBits> laidOut_;
  const DIBits* laidOutFrom_ = nullptr;
  float laidOutScale_ = 0.0f;
  Size laidOutSize_;
};

}  // namespace UI
