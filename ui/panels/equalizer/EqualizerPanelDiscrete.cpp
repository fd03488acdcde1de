// The panel-side parameters of the Equalizer panel: a discrete slope (12,
// 24 or 48 dB per octave) per band for the flat pass shapes, stored in the
// band's Q as 0, 6 or 12, and the band phase as a percentage. Each is kept
// in step with its module parameter.
#include <cmath>
#include <memory>

#include "controller/ParamMemory.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {
namespace Panel {

using eq_parts::floatParam;
using eq_parts::writeInOneGesture;

namespace eq_parts {

unsigned int slopeIndexForQ(float q) {
  if (q < 4.0f) return 0;
  if (q < 8.0f) return 1;
  return 2;  // 8 or more, and NaN
}

float qForSlopeIndex(unsigned int index) {
  if (index == 0) return 0.0f;
  if (index == 1) return 6.0f;
  return 12.0f;
}

float uiPhaseForBandPhase(float phase) { return std::fabs(phase * 100.0f); }

float bandPhaseForUIPhase(float percent) { return percent / -100.0f; }

}  // namespace eq_parts

namespace {

const char* const kSlopeLabels[3] = {"12", "24", "48"};

// Holds the flag set while one side of a parameter pair writes the other.
struct PassGuard {
  explicit PassGuard(bool& flag) : flag(flag) { flag = true; }
  ~PassGuard() { flag = false; }
  PassGuard(const PassGuard&) = delete;
  PassGuard& operator=(const PassGuard&) = delete;
  bool& flag;
};

}  // namespace

void Equalizer::createDiscreteQControllers(unsigned int channel) {
  const unsigned c = channelIndex(channel);
  if (!discreteQParams[c].empty()) return;
  DSP::ElementDispatcher* eq = element();
  const String prefix = channelPrefix(c);
  const unsigned bands = bandCount(c);
  Window* container = processingContainer(c);
  Window* allBands = container ? findChildWindow(container, String("All Bands View Container")) : nullptr;

  for (unsigned n = 1; n <= bands; ++n) {
    Controller::FloatParam* q = floatParam(eq, String("%1Band %2 Q").Arg(prefix).Arg(n));
    auto* discrete = new Controller::EnumParamMemory(
        1u, std::vector<String>{String(kSlopeLabels[0]), String(kSlopeLabels[1]), String(kSlopeLabels[2])});
    discreteQParams[c].emplace_back(discrete);
    if (q) {
      q->valueChanged.connect(this, [discrete](const float& value) {
        writeInOneGesture<unsigned>(discrete, eq_parts::slopeIndexForQ(value));
      });
      writeInOneGesture<unsigned>(discrete, eq_parts::slopeIndexForQ(q->get()));
    }
    if (!allBands) continue;
    const checked_value<unsigned int> bandColor = getPaletteColor(String("Band%1EQColor").Arg(n));
    const checked_value<unsigned int> disabledColor = getPaletteColor(String("DisabledButtonColor"));
    for (unsigned i = 0; i < 3; ++i) {
      auto* button = new SaffronProperRadioButton(
          getFrame(), allBands, String("Band %1 Discrete Q %2 Button").Arg(n).Arg(String(kSlopeLabels[i])),
          String(kSlopeLabels[i]), discrete, i, checked_value<unsigned int>());
      button->fitToText();
      if (bandColor.valid()) button->setLabelColor(bandColor.get());
      button->setDisabledColorOverlay(disabledColor);
      if (q)
        button->userSelected.connect(this, [discrete, q]() {
          writeInOneGesture<float>(q, eq_parts::qForSlopeIndex(discrete->get()));
        });
    }
  }

  if (Window* controls = bandControlsContainer(c)) {
    for (unsigned i = 0; i < 3; ++i)
      bandInfoSlopeButtons[c].push_back(new SaffronProperRadioButton(
          getFrame(), controls, String("Discrete Q %1 Button").Arg(String(kSlopeLabels[i])), String(kSlopeLabels[i]),
          nullptr, i, checked_value<unsigned int>()));
  }
  slopeButtonConnections[c].resize(bandInfoSlopeButtons[c].size());
}

void Equalizer::createUIPhaseControllers(unsigned int channel) {
  const unsigned c = channelIndex(channel);
  const unsigned bands = bandCount(c);
  for (unsigned n = 1; n <= bands; ++n) {
    Controller::FloatParam* phase = resolveKeyPath<Controller::FloatParam>(this, bandKeyPath(c, n - 1, "Phase"));
    const float initialDefault = phase ? eq_parts::uiPhaseForBandPhase(phase->getDefault()) : 0.0f;
    auto* ui = new Controller::FloatParamMemory(String("%"), initialDefault, value_range<float>(0.0f, 100.0f));
    ui->setDefault(initialDefault);
    uiPhaseParams[c].emplace_back(ui);
    if (!phase) continue;
    // A write that comes back through the other side's handler is dropped:
    // the shown value has no sign, so its return would turn a positive band
    // phase (from a preset, an undo or the session) negative.
    auto passing = std::make_shared<bool>(false);
    ui->valueChanged.connect(this, [phase, passing](const float& percent) {
      if (*passing) return;
      PassGuard guard(*passing);
      writeInOneGesture<float>(phase, eq_parts::bandPhaseForUIPhase(percent));
    });
    phase->valueChanged.connect(this, [ui, passing](const float& value) {
      if (*passing) return;
      PassGuard guard(*passing);
      writeInOneGesture<float>(ui, eq_parts::uiPhaseForBandPhase(value));
    });
    {
      PassGuard guard(*passing);
      writeInOneGesture<float>(ui, eq_parts::uiPhaseForBandPhase(phase->get()));
    }
  }
}

}  // namespace Panel
}  // namespace UI
