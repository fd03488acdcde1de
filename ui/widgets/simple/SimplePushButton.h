#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Borders.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

// The plain skin's push button: a grey rounded box with a black rounded
// frame and a shadow at the bottom right that it loses while pressed, and
// the caption centred in the canvas's first font. It draws neither images
// nor the pre-rendered caption.
class SimplePushButton : public PushButton {
 public:
  SimplePushButton(Frame* frame, Window* parent, String name, checked_value<String> caption,
                   checked_value<String> label);
  ~SimplePushButton() override;

  void setColorFillOn(unsigned int color);
  void setColorFillOff(unsigned int color);
  void setBorderColor(unsigned int color);
  void setCaptionColor(unsigned int color);
  const Borders& getBorders() const { return *m_borders; }
  bool looksPressed() const;

  void draw(DrawContext& dc) override;

 private:
  std::unique_ptr<Borders> m_borders;
  checked_value<unsigned int> m_colorFillOn;
  checked_value<unsigned int> m_colorFillOff;
};

}  // namespace UI
