#pragma once

// Dims a module panel or view while its module does not process: shown
// while "Global Show Panel Inactive Overlay" is on and either the whole
// chain ("Global Bypass") or the module itself is bypassed. Drawn as a
// framed fill in the palette's "InactiveOverlayColor", or as the image named
// by "Overlay Image".
#include <memory>

#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
}

namespace DSP {
class AutoDSPSet;
}

namespace UI {

class DIBits;

class PanelInactiveOverlay : public Window {
 public:
  // The two global switches come from the set's element "Global"; a missing
  // element or switch counts as off.
  PanelInactiveOverlay(Frame* frame, Window* parent, const String& name, DSP::AutoDSPSet* dspSet,
                       Controller::BoolParam* moduleBypass);
  ~PanelInactiveOverlay() override;

  // Shows (on top of its siblings) or hides the overlay from the three
  // switches; runs on every change of any of them.
  void updateVisibility();

  void draw(DrawContext& dc) override;
  void onPaletteChanged() override;

  Controller::BoolParam* getShowParam() const { return showParam; }
  Controller::BoolParam* getGlobalBypassParam() const { return globalBypassParam; }
  Controller::BoolParam* getModuleBypassParam() const { return moduleBypassParam; }
  const std::shared_ptr<DIBits>& getOverlayImage() const { return overlayImage; }

 private:
  void loadOverlayImage();
  void watch(Controller::BoolParam*& param);

  Controller::BoolParam* showParam = nullptr;
  Controller::BoolParam* globalBypassParam = nullptr;
  Controller::BoolParam* moduleBypassParam = nullptr;
  std::shared_ptr<DIBits> overlayImage;
};

}  // namespace UI
