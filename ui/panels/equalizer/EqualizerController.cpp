#include "ui/panels/equalizer/EqualizerController.h"

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/EqualizerElement.h"

namespace UI {
namespace Panel {

namespace {

const char* const kAuxPrefix = "Aux: ";

String ChannelName(unsigned channel, const char* name) {
  return channel == 0 ? String(name) : String(kAuxPrefix) + String(name);
}

}  // namespace

EqualizerController::EqualizerController(DSP::AutoDSPSet* dspSet, const String& name, const String& shortName_)
    : elementName(name), shortName(shortName_) {
  if (dspSet) element = dynamic_cast<DSP::ElementDispatcher*>(dspSet->GetElementPointer(elementName));
  if (!element) return;
  watch("Matching");
  watch("EQ: Matching Amount");
  watch("EQ: Smoothing Amount");
  watch("Aux: EQ: Matching Amount");
  watch("Aux: EQ: Smoothing Amount");
  watchSurgical(0);
  watchSurgical(1);
}

EqualizerController::~EqualizerController() = default;

void EqualizerController::watch(const char* name) {
  const String n(name);
  if (Controller::BoolParam* b = element->GetBoolController(n)) {
    b->valueChanged.connect(this, [this](const bool&) { settingsChanged(); });
  } else if (Controller::FloatParam* f = element->GetFloatController(n)) {
    f->valueChanged.connect(this, [this](const float&) { settingsChanged(); });
  }
}

void EqualizerController::watchSurgical(unsigned channel) {
  Controller::BoolParam* surgical = element->GetBoolController(ChannelName(channel, "Surgical Enable"));
  if (!surgical) return;
  surgical->valueChanged.connect(this, [this, channel](const bool& on) {
    if (on) convertBandsForSurgicalMode(channel);
    settingsChanged();
  });
}

void EqualizerController::convertBandsForSurgicalMode(unsigned channel) {
  if (!element) return;
  using DSP::EqualizerCanopy;
  const String prefix = channel == 0 ? String() : String(kAuxPrefix);
  for (unsigned b = 1; b <= 8; ++b) {
    Controller::EnumParam* shape = element->GetEnumController(prefix + String("Band %1 Shape").Arg(b));
    if (!shape) continue;
    // The values follow the shape the band had before it was folded.
    const unsigned old = shape->get();
    shape->setInOneGesture(EqualizerCanopy::toSurgicalShape(old));
    if (Controller::FloatParam* f = element->GetFloatController(prefix + String("Band %1 Frequency").Arg(b)))
      f->setInOneGesture(EqualizerCanopy::toSurgicalFrequency(old, f->get()));
    if (Controller::FloatParam* g = element->GetFloatController(prefix + String("Band %1 Gain").Arg(b)))
      g->setInOneGesture(EqualizerCanopy::toSurgicalGain(old, g->get()));
    if (Controller::FloatParam* q = element->GetFloatController(prefix + String("Band %1 Q").Arg(b)))
      q->setInOneGesture(EqualizerCanopy::toSurgicalQ(old, q->get()));
  }
}

}  // namespace Panel
}  // namespace UI
