#include "ui/panels/equalizer/EqualizerPanel.h"

#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/modules/AltSoloController.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerControllers.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/equalizer/ShapeMenuDelegates.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"

namespace UI {
namespace Panel {

namespace eq_parts {
Controller::BoolParam* boolParam(DSP::Element* e, const String& n) { return e ? e->GetBoolController(n) : nullptr; }
Controller::FloatParam* floatParam(DSP::Element* e, const String& n) { return e ? e->GetFloatController(n) : nullptr; }
Controller::EnumParam* enumParam(DSP::Element* e, const String& n) { return e ? e->GetEnumController(n) : nullptr; }
}  // namespace eq_parts

DSP::ElementDispatcher* Equalizer::element() const { return eqController ? eqController->element : nullptr; }
DSP::Element* Equalizer::dspElement(const String& name) const {
  return dspSet ? dspSet->GetElementPointer(name) : nullptr;
}
String Equalizer::channelPrefix(unsigned int channel) { return channel == 1 ? String("Aux: ") : String(); }
Window* Equalizer::processingContainer(unsigned int channel) const {
  return channel == 1 ? auxProcessingContainer : mainProcessingContainer;
}
Window* Equalizer::bandControlsContainer(unsigned int) const { return nullptr; }
DSP::Meter::SpectrumMeter::Spectrum* Equalizer::spectrumMeter() const { return nullptr; }
DSP::Element* Equalizer::snapshotMeter() const { return nullptr; }

Equalizer::Equalizer(Frame* frame, Window* parent, DSP::AutoDSPSet* set, EqualizerController* controller,
                     HistoryWindow* historyWindow, PulseOverlayTimer* pulseTimer, Util::ConfigFile* config,
                     unsigned int panelIndex, Controller::MatchingEQController* matching)
    : Base(frame, parent, controller ? controller->elementName : String(), panelIndex, historyWindow, pulseTimer,
           config),
      dspSet(set),
      configFile(config),
      eqController(controller),
      matchingController(matching) {}

Equalizer::~Equalizer() = default;

void Equalizer::onInit() {}

}  // namespace Panel
}  // namespace UI
