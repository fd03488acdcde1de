#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/core/Window.h"

namespace UI {

class Text;

// A slider: a position from 0 to its maximum position along its track,
// moved by dragging.
class Slider : public Window {
 public:
  Slider(Frame* frame, Window* parent, String name, unsigned int maxPosition = 255, bool vertical = false);
  ~Slider() override;

  unsigned int getPosition() const { return m_uPosition; }
  unsigned int getMaxPosition() const { return m_uMaxPosition; }
  bool isVertical() const { return m_bVertical; }
  // Clamped to the maximum; repaints and reports when it changed.
  virtual void setPosition(unsigned int position);

  void draw(DrawContext& dc) override;
  bool isAccessibilityIgnored() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;

  Signal<unsigned int> positionChanged;
  // After a move by the user, with the new position.
  Signal<unsigned int> positionChangedByUser;

 protected:
  unsigned int positionAt(const Point& pt) const;
  void drawThumb(DrawContext& dc);

 private:
  unsigned int m_uPosition = 0;
  unsigned int m_uMaxPosition;
  bool m_bVertical;
};

// A slider whose track shows one channel of a colour from 0 to 255 with the
// other channels of its colour field (over a checkerboard for alpha).
class RGBASlider : public Slider {
 public:
  RGBASlider(Frame* frame, Window* parent, String name, int channel);
  void draw(DrawContext& dc) override;
  int getChannel() const { return m_nChannel; }

  // The colour the track is drawn with; the owner writes it and repaints.
  unsigned int color = 0xFF000000u;

 private:
  int m_nChannel;
};

// The base of slider groups: a window bound to a float parameter.
class SliderGroupBase : public Window, public ParamView<float> {
 public:
  SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* param);
  ~SliderGroupBase() override;

  virtual String getLabelText();
  // Sets the parameter as one user gesture (or only sets it inside one).
  virtual void setValueFromUser(float value);
  bool isAccessibilityIgnored() override;
};

// A slider with a readout of the bound parameter's value; the slider's
// position maps linearly onto the parameter's range.
class SliderGroup : public SliderGroupBase {
 public:
  SliderGroup(Frame* frame, Window* parent, String name, Controller::FloatParam* param, Slider* slider);
  ~SliderGroup() override;

  Slider* getSlider() const { return m_pSlider; }
  Text* getReadout() const { return m_pReadout; }
  void setReadoutVisible(bool visible);
  bool isReadoutVisible() const;

  void onParamChanged(float value) override;
  void layoutChildren() override;

 private:
  Slider* m_pSlider;
  Text* m_pReadout;
};

// The colour picker's channel slider group: "R", "G", "B" or "A" 15 pixels
// left of the group and an RGBA slider of that channel.
class RGBASliderGroup : public SliderGroup {
 public:
  RGBASliderGroup(Frame* frame, Window* parent, String name, int channel, Controller::FloatParam* param);
  ~RGBASliderGroup() override;

  RGBASlider* getRGBASlider() const { return m_pRGBASlider; }
  String getLabelText() override;
  Text* getLabel() const { return m_pLabel; }
  void layoutChildren() override;
  void onShow() override;
  void onHide() override;

 private:
  RGBASlider* m_pRGBASlider;
  Text* m_pLabel;
};

}  // namespace UI
