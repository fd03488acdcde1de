#pragma once

#include <memory>

#include "TsBase/Util/String.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

namespace UI {

class DIBits;

// The product check box: a round box image, 25 x 15, with a check mark in it
// while it looks checked, in place of the styled square.
class TavroCheckBox : public SaffronProperCheckBox {
 public:
  // Colour 0 is the coloured ring, any other the gray one.
  enum TavroCheckBoxColor : unsigned int { TavroCheckBoxColorDefault = 0, TavroCheckBoxColorGray = 1 };

  TavroCheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
                const Traits& traits, TavroCheckBoxColor color);
  TavroCheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath,
                const Traits& traits, TavroCheckBoxColor color);
  ~TavroCheckBox() override;

  TavroCheckBoxColor getCheckBoxColor() const { return m_color; }
  const std::shared_ptr<DIBits>& getBoxImage() const { return m_boxImage; }

  void draw(DrawContext& dc) override;
  // Only the label's vertical offset follows the palette.
  void onPaletteChanged() override;
  // Sizes the label to its text and places it; the box keeps its 25 x 15.
  void fitToLabel() override;

 private:
  void init(TavroCheckBoxColor color);

  TavroCheckBoxColor m_color = TavroCheckBoxColorDefault;
  std::shared_ptr<DIBits> m_boxImage;
};

}  // namespace UI
