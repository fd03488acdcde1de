#pragma once

#include "ui/views/curves/ThresholdGroup.h"

namespace UI {

class Text;
class TavroThresholdSliderGroup;

// The product's threshold group: a left and a right product threshold slider
// group around the meter, a caption, and style properties. The layout file
// places the children; the slider group pressed last is drawn on top.
class TavroThresholdGroup : public ThresholdGroup {
 public:
  TavroThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config);
  ~TavroThresholdGroup() override;

  // The layout file places the children.
  void layoutChildren() override;
  // The caption takes "SliderLabelColor".
  void onPaletteChanged() override;

  Text* getLabelText() const { return m_pLabelText; }
  TavroThresholdSliderGroup* getTavroLeftGroup() const;
  TavroThresholdSliderGroup* getTavroRightGroup() const;
  int getBottomMargin() const { return m_nBottomMargin; }
  unsigned int getTopMargin() const { return m_uTopMargin; }

 private:
  Text* m_pLabelText = nullptr;
  int m_nBottomMargin = 3;
  unsigned int m_uTopMargin = 0;
};

}  // namespace UI
