#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/Signal.h"
#include "ui/core/ParamView.h"
#include "ui/widgets/Button.h"

namespace UI {

class Image;

// An image button with four looks, on or off crossed with the mouse over it
// or not, bound to a bool parameter: a toggle, latch or momentary button by
// its "Button Mode", optionally showing the inverse of the parameter. One
// image recoloured per look can stand for four drawings. A child window,
// the internal pixmap, draws the current look.
class MouseOverPixmapButton : public Button, public ParamView<bool> {
 public:
  struct State {
    bool enabled = false;
    bool pressed = false;
    bool mouseOver = false;
    bool on = false;
    // Enabled in the lowest byte, on in the highest.
    uint32_t packed() const {
      return uint32_t(enabled) | uint32_t(pressed) << 8 | uint32_t(mouseOver) << 16 | uint32_t(on) << 24;
    }
  };

  class InternalPixmap : public Window {
   public:
    InternalPixmap(Frame* frame, MouseOverPixmapButton* button);
    ~InternalPixmap() override;
    void setImage(const std::shared_ptr<Image>& image) { m_image = image; }
    const std::shared_ptr<Image>& getImage() const { return m_image; }
    void draw(DrawContext& dc) override;

   private:
    std::shared_ptr<Image> m_image;
  };

  MouseOverPixmapButton(Frame* frame, Window* parent, String name);
  ~MouseOverPixmapButton() override;

  State getState();
  // The parameter, inverted when the invert property is on.
  bool isOn();
  void setOn(bool on);
  InternalPixmap* getInternalPixmap() const { return m_pInternalPixmap; }
  // The look for the current state.
  std::shared_ptr<Image> getStateImage();

  void draw(DrawContext& dc) override;
  void onEnabledChanged(bool enabled) override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  void onPressedChanged() override;

  virtual void onClicked();
  void onParamChanged(bool value) override;

  Signal<State> stateChanged;

 private:
  bool isLatching() const;
  bool isInverted() const;
  void setParamAsOneGesture(bool value);
  void rebuildLooks();
  void autoResize();
  void applyEnabledAlpha();
  void refreshInternalPixmap();
  void emitState();

  bool m_bMouseOver = false;
  InternalPixmap* m_pInternalPixmap = nullptr;
  // Pressed, pressed with mouse over, not pressed, not pressed with mouse over.
  std::shared_ptr<Image> m_looks[4];
  bool m_bConstructed = false;
};

}  // namespace UI
