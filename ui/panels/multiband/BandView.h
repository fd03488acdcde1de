#pragma once

// The bypass and solo buttons of one band of the crossover editor, centred
// over the band's extent and tinted with the band colour, each over a mask
// image while both are shown.
#include <memory>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
}

namespace UI {

class DIBits;
class TavroOnOffButton;

class BandView : public Window {
 public:
  // The parameters are not owned and must outlive the view; null leaves a
  // button unbound.
  BandView(Frame* frame, Window* parent, const String& name, Controller::BoolParam* bypass,
           Controller::BoolParam* solo);
  ~BandView() override;

  // On colour of both buttons; their off colour is "BandViewInactiveButtonColor".
  void setBandColor(unsigned int color);
  // Visible and not solo hidden: both; visible and solo hidden: bypass only;
  // not visible: neither.
  void setButtonsVisible(bool visible, bool soloHidden);
  // Band edges in the view's coordinates, then a relayout.
  void setBandExtent(int left, int right);

  TavroOnOffButton* getBypassButton() const { return bypassButton; }
  TavroOnOffButton* getSoloButton() const { return soloButton; }
  int getBandLeft() const { return bandLeft; }
  int getBandRight() const { return bandRight; }
  const std::shared_ptr<DIBits>& getMaskImage() const { return maskImage; }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

 private:
  TavroOnOffButton* bypassButton = nullptr;
  TavroOnOffButton* soloButton = nullptr;
  std::shared_ptr<DIBits> maskImage;
  int bandRight = 0;
  int bandLeft = 0;
};

}  // namespace UI
