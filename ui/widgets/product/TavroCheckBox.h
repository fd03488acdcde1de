#pragma once

// The least form of the product check box: the styled check box with the
// product's constructor and its colour choice kept. Its own look comes later.
#include "TsBase/Util/String.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

namespace UI {

class TavroCheckBox : public SaffronProperCheckBox {
 public:
  enum TavroCheckBoxColor : unsigned int { TavroCheckBoxColorDefault = 0, TavroCheckBoxColorGray = 1 };

  TavroCheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
                const Traits& traits, TavroCheckBoxColor color);
  TavroCheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath,
                const Traits& traits, TavroCheckBoxColor color);
  ~TavroCheckBox() override;

  void init(TavroCheckBoxColor color);
  TavroCheckBoxColor getCheckBoxColor() const { return m_color; }

 private:
  TavroCheckBoxColor m_color = TavroCheckBoxColorDefault;
};

}  // namespace UI
