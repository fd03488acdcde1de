#pragma once

#include "ui/widgets/product/ThresholdGroup.h"

namespace UI {

class Text;

// The least form of the product's threshold group: its caption text and
// style properties over the least threshold group, which it asks for no
// slider groups. The product slider groups around the meter come with the
// full threshold widgets.
class TavroThresholdGroup : public ThresholdGroup {
 public:
  TavroThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config);
  ~TavroThresholdGroup() override;

  // The layout file places the children.
  void layoutChildren() override;
  // The caption takes "SliderLabelColor".
  void onPaletteChanged() override;

  Text* getLabelText() const { return m_pLabelText; }
  int getBottomMargin() const { return m_nBottomMargin; }
  unsigned int getTopMargin() const { return m_uTopMargin; }

 private:
  Text* m_pLabelText = nullptr;
  int m_nBottomMargin = 3;
  unsigned int m_uTopMargin = 0;
};

}  // namespace UI
