#pragma once

// What the multiband module panels (dynamics, exciter) build alike: the band
// controller on the module's crossover wrapper with its crossover constraints
// and learner, the mid/side label and its place beside the meter view, and
// the spectrum channel of the processor being edited. Misses are logged
// through the panel binding log; nothing throws. UI thread only.
#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/modules/ElementChildren.h"

namespace DSP {
class CrossoverElementWrapper;
class Element;
}  // namespace DSP

namespace UIControllers {
class MultibandElementViewController;
}

namespace UI {

class DynamicMidSideLabel;
class Frame;
class MultiMeterView;
class Window;

namespace Panel {
namespace multiband_panel {

using Panel::namedChild;

// Aims the shared learner (the learning element, or its child "Crossover
// Learn") at the wrapper's crossover; false without either. Never throws:
// a page calls it when built and whenever it is shown, since every
// multiband page shares the one learner.
bool targetLearner(DSP::Element* learningElement, DSP::CrossoverElementWrapper* wrapper);

// The band controller of the module's crossover wrapper (null without the
// module, the wrapper or its multiband element). The crossover constraints
// are read through the panel's canvas by constraintPath, "%1" = 0 up to the
// band capacity minus two; only a full list constrains the cutoffs. The
// learner (the learning element, or its child of the same name) is aimed at
// the crossover and handed to the controller.
std::shared_ptr<UIControllers::MultibandElementViewController> makeBandController(
    Window* panel, DSP::Element* module, DSP::CrossoverElementWrapper* wrapper, DSP::Element* learningElement,
    Signal<>& bandLayoutChanged, const String& constraintPath, unsigned int bandOffset);

// The mid/side label for the processing mode, on the aux image when a mode
// other than Stereo has the aux processor selected, lowered under the
// panel's other children.
DynamicMidSideLabel* makeMidSideLabel(Frame* frame, Window* panel, const String& name, unsigned int mode,
                                      unsigned int selection);

// The label in the meter view's top right corner: its right edge 6 pixels
// left of the view's right edge, its top 22 pixels below the view's top.
void placeMidSideLabel(DynamicMidSideLabel* label, const MultiMeterView* meterView);

// Channel 1 only in Mid/Side (mode 1) with the side selected; else 0.
unsigned int spectrumChannel(unsigned int mode, unsigned int selection);
// Every spectrum of the meter view's pages on that channel.
void applySpectrumChannel(MultiMeterView* meterView, unsigned int mode, unsigned int selection);

}  // namespace multiband_panel
}  // namespace Panel
}  // namespace UI
