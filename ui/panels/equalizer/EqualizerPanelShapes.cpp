// The Equalizer panel's band shape views with their group controllers, and
// the small handlers of the spectrum, the meters switch and the matching
// panel switch.
#include "ui/panels/equalizer/EqualizerPanel.h"

#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/views/analysis/SnapshotSpectrum.h"
#include "ui/views/curves/EQCurve.h"
#include "dsp/modules/CurveControllers.h"

namespace UI {
namespace Panel {

using eq_parts::boolParam;
using eq_parts::enumParam;
using eq_parts::valueOr;

// Builds one group controller and one view for each band of each channel. The EQ mode parameter is
// shared by all of them, the surgical flag by a channel's bands, and the band count of channel 0
// serves for both channels.
void Equalizer::createBandShapeViews() {
  DSP::ElementDispatcher* eq = element();
  Controller::EnumParam* eqMode = enumParam(eq, String("EQ Mode"));
  const unsigned bands = bandCount(0);
  for (unsigned c = 0; c < kChannels; ++c) {
    Window* controls = bandControlsContainer(c);
    // A channel without its container is skipped whole, so its controller and view lists gain
    // nothing here.
    if (!controls) continue;
    Controller::BoolParam* surgical = boolParam(eq, channelPrefix(c) + String("Surgical Enable"));
    for (unsigned i = 0; i < bands; ++i) {
      // An unresolved shape is logged and passed on as null. The group and view are still made, so
      // that list position i stays band i.
      Controller::EnumParam* shape = resolveKeyPath<Controller::EnumParam>(this, bandKeyPath(c, i, "Shape"));
      auto* group = new Controller::TavroEqualizerBandShapeGroupController(shape, surgical, eqMode, i);
      bandShapeGroupControllers[c].emplace_back(group);
      auto* view = new TavroEQBandShapeView(getFrame(), controls, String("Band %1 Band Shape View").Arg(i), group);
      // A band's view makes its buttons when first shown: the focus chain takes them then.
      view->windowsMade.connect(this, [this]() { focusChainChanged(); });
      bandShapeViews[c].push_back(view);
    }
  }
}

void Equalizer::updateMetersVisibility() {
  if (!spectrum) return;
  Controller::BoolParam* meters = boolParam(dspElement(String("Global")), String("Global Enable Meters"));
  // Without the switch the meters are taken as on.
  spectrum->setVisible(valueOr<bool>(meters, true));
}

// Picks the channel from the processing mode: 0 shows mid, 1 follows the mid/side selection, and
// any other value follows the left/right selection. Missing parameters count as 0, which leads to
// mid.
void Equalizer::updateSpectrumChannel() {
  if (!spectrum) return;
  DSP::ElementDispatcher* eq = element();
  const unsigned mode = valueOr<unsigned>(enumParam(eq, String("Processing Mode")), 0u);
  // One capture flag that is set is enough to force the mid channel, whatever the mode: mode 2
  // with the right side selected shows right, but mid during a capture. A null flag counts as not
  // set.
  bool capturing = false;
  if (matchingController)
    for (const auto& flag : matchingController->captureFlags)
      if (flag && flag->get()) {
        capturing = true;
        break;
      }
  uint32_t channel = SpectrumUI::ChannelMid;
  if (mode == 0 || capturing)
    channel = SpectrumUI::ChannelMid;
  else if (mode == 1)
    channel = valueOr<unsigned>(enumParam(eq, String("Mid/Side Selection")), 0u) != 0 ? SpectrumUI::ChannelSide
                                                                                       : SpectrumUI::ChannelMid;
  else
    channel = valueOr<unsigned>(enumParam(eq, String("Left/Right Selection")), 0u) != 0 ? SpectrumUI::ChannelRight
                                                                                         : SpectrumUI::ChannelLeft;
  spectrum->setChannel(channel);
}

// Reaches the command through the canvas, so a panel that has no canvas yet logs the failure and
// leaves the flag as it was.
void Equalizer::updateGlobalDirtyFlag() {
  Canvas* canvas = getCanvas();
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (!commands) {
    logBindingFailure(String("No command manager for \"Session.Update Global Dirty Flag\""));
    return;
  }
  commands->invokeCommand(String("Session.Update Global Dirty Flag"), nullptr);
}

// A press on the curve's empty background restarts the spectrum display.
void Equalizer::onCurveBackgroundPressed() {
  if (spectrum) spectrum->resetSpectrum();
}

}  // namespace Panel
}  // namespace UI
