#pragma once

#include <memory>
#include <utility>

#include "TsBase/Util/Signal.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

class DIBits;

// The IO panel's gain slider: one thumb image over an invisible track that
// fills the slider. A Shift-click asks for a toggle, a double click for a
// reset; the wheel moves the thumb one pixel a notch, ten with Shift and a
// tenth (accumulated) with Command. It knows no gains: the owner maps the
// thumb positions it reports.
class IOSlider : public Slider {
 public:
  IOSlider(Frame* frame, Window* parent, String name, Orientation orientation);
  ~IOSlider() override;

  // Loads the embedded image as the thumb and widens (vertical) or heightens
  // (horizontal) the slider to it. A name the program has no image for is
  // refused: false, and the slider keeps its thumb.
  bool setThumbImage(const String& name);

  const Rect& getThumbRect() const { return thumbRect; }
  const Rect& getImageRect() const { return imageRect; }
  const std::shared_ptr<DIBits>& getThumbImage() const { return thumbImage; }
  const String& getThumbImageName() const { return thumbImageName; }
  float getWheelRemainder() const { return wheelRemainder; }

  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;
  void updateTrackLength() override;
  Rect getTrackHitRect() override;
  std::pair<int, int> getThumbMargins() override;
  int positionFromPoint(const Point& pt, bool clamp) override;
  void placeReadoutVertical() override;
  void placeReadoutHorizontal() override;

  Signal<> resetRequested;
  Signal<> toggleRequested;

 private:
  int imageWidth() const { return imageRect.right - imageRect.left + 1; }
  int imageHeight() const { return imageRect.bottom - imageRect.top + 1; }

  Rect thumbRect{0, -1, 0, -1};
  Rect imageRect{0, -1, 0, -1};
  std::shared_ptr<DIBits> thumbImage;
  String thumbImageName;
  float wheelRemainder = 0.0f;
};

}  // namespace UI
