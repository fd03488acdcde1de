#pragma once

#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {

// A horizontal slider over one channel of a colour (0 red, 1 green, 2 blue,
// 3 alpha): each pixel column is one position, the track shows the base
// colour with the channel running from 0 to 255 (alpha over a checkerboard),
// and the thumb is a white triangle hanging from the top edge.
class RGBASlider : public Slider {
 public:
  RGBASlider(Frame* frame, Window* parent, String name, int channel);

  int getChannel() const { return m_nChannel; }
  // The colour being edited; its owner writes it and repaints.
  unsigned int baseColor = 0xFF000000u;
  // A double click at the centre of the readout area.
  void editAtReadout();

  void draw(DrawContext& dc) override;
  void updateTrackLength() override;
  std::pair<int, int> getThumbMargins() override;
  std::pair<int, Point> getInlineEditorPlacement() override;
  int positionFromPoint(const Point& pt, bool clamp) override;

 private:
  int m_nChannel;
};

// The colour picker's channel group: an RGBA slider filling the group and
// the channel's letter 15 pixels left of it; whole-number readouts.
class RGBASliderGroup : public SliderGroup {
 public:
  RGBASliderGroup(Frame* frame, Window* parent, String name, int channel, Controller::FloatParam* param);

  RGBASlider* getRGBASlider() const { return m_pRGBASlider; }
  String getLabelText() override;
  void layoutChildren() override;

 private:
  RGBASlider* m_pRGBASlider;
};

}  // namespace UI
