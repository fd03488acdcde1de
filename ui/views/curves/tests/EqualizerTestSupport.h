/*
 * Builds a small element tree and the nested key-value maps that lead to its controllers, so that
 * a curve controller can be tested without a panel. Holders nest around the equalizer element, and
 * the maps expose that element's controllers by name, starting at root. A test creates one
 * Equalizer, calls setBand for the bands it wants and hands module and root to the controller.
 */
#pragma once

// An 8-band equalizer module with its main path and the panel's key-value
// tree, as the equalizer's curve controller finds its bands.
#include "dsp/blocks/IIRDesign.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerElement.h"
#include "tests/support/TestElementHost.h"

namespace curve_test {

using DSP::EqualizerCanopy;
using DSP::kUIThread;

// Makes AttachElement callable from outside and registers the two bypass switches on request.
// finishParamRegistration runs in either case, after any registration.
class Holder : public DSP::ElementDispatcher {
 public:
  Holder(DSP::ElementHost* host, const char* name, bool switches)
      : ElementDispatcher(host, String(name), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    if (switches) {
      registerBoolParam(0, String("Bypass Main"), false, &main_);
      registerBoolParam(1, String("Bypass Aux"), false, &aux_);
    }
    finishParamRegistration();
  }
  void attach(DSP::ElementImpl* e) { AttachElement(e); }

 private:
  bool main_ = false, aux_ = false;
};

struct Equalizer {
  Equalizer()
      : host(String("Curves Host"), 8192),
        module(&host, "Equalizer", true),
        first(&host, "First", false),
        paths(&host, "Paths", false),
        main(&host, 48000.0f, DSP::kChannelConfigStereo, 8, &designs, nullptr) {
    // The paths are the module's second element.
    module.attach(&first);
    module.attach(&paths);
    paths.attach(&main);
    for (unsigned b = 0; b < 8; ++b) {
      for (const char* kind : {"Frequency", "Gain", "Q", "Phase"}) {
        // Names count bands from 1 while b counts from 0: b = 0 gives "Band 1 Gain", found from
        // root through "controller" and "Equalizer-Linked".
        const String name = String("Band %1 %2").Arg(b + 1).Arg(String(kind));
        linked[name] = main.GetFloatController(name);
      }
      linked[String("Band %1 Shape").Arg(b + 1)] = main.GetEnumController(String("Band %1 Shape").Arg(b + 1));
      linked[String("Band %1 Enable").Arg(b + 1)] = main.GetBoolController(String("Band %1 Enable").Arg(b + 1));
    }
    equalizerDsp[String("EQ Mode")] = main.GetEnumController(String("EQ Mode"));
    controller[String("Equalizer-Linked")] = static_cast<Controller::KeyValueCoding*>(&linked);
    dsp[String("Equalizer")] = static_cast<Controller::KeyValueCoding*>(&equalizerDsp);
    root[String("controller")] = static_cast<Controller::KeyValueCoding*>(&controller);
    root[String("dsp")] = static_cast<Controller::KeyValueCoding*>(&dsp);
  }
  void setBand(unsigned b, unsigned shape, float hz, float dB, float q) {
    main.SetBoolParam(kUIThread, main.paramIndex(b, EqualizerCanopy::kEnable), true);
    main.SetEnumParam(kUIThread, main.paramIndex(b, EqualizerCanopy::kShape), shape);
    main.SetFloatParam(kUIThread, main.paramIndex(b, EqualizerCanopy::kFrequency), hz);
    main.SetFloatParam(kUIThread, main.paramIndex(b, EqualizerCanopy::kGain), dB);
    main.SetFloatParam(kUIThread, main.paramIndex(b, EqualizerCanopy::kQ), q);
  }

  // host and designs come first because the elements' constructors take their addresses: members
  // are built in this order and destroyed in reverse, so both outlive the elements. The maps are
  // linked by address too, so an Equalizer has to stay where it was built.
  TestSupport::TestElementHost host;
  DSP::IIRDesignSet designs;
  Holder module, first, paths;
  EqualizerCanopy main;
  Controller::KeyValueCodingMap linked, controller, equalizerDsp, dsp, root;
};

}  // namespace curve_test
