#pragma once

// "Spectrum State": four display settings of the spectrum views, kept as
// parameters so that they are saved with the state and presets. No audio
// processing; a new layout or rate reconfigures it in place, so the values
// survive a rebuild of the set.

#include "dsp/element/ElementDispatcher.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace SpectrumState {

class SpectrumState : public ::DSP::ElementDispatcher {
 public:
  enum Params : unsigned { kMusicalUnits = 0, kReadout = 1, kEnableEQSpectrum = 2, kEnableMiniSpectrum = 3 };

  // UI.
  SpectrumState(::DSP::ElementHost* host, ::DSP::ChannelConfig config, float sampleRate)
      : ElementDispatcher(host, String("SpectrumState"), config, 0, 0, sampleRate, 1) {
    registerBoolParam(kMusicalUnits, String("Musical Units"), false, &musicalUnits_);
    registerBoolParam(kReadout, String("Readout"), true, &readout_);
    registerBoolParam(kEnableEQSpectrum, String("Enable EQ Spectrum"), true, &eqSpectrum_);
    registerBoolParam(kEnableMiniSpectrum, String("Enable Mini Spectrum"), true, &miniSpectrum_);
    finishParamRegistration();
  }

  bool SupportsAudioConfigurationChange() const override { return true; }
  bool ProducesOutput() const override { return false; }

 private:
  bool musicalUnits_ = false, readout_ = true, eqSpectrum_ = true, miniSpectrum_ = true;
};

}  // namespace SpectrumState
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
