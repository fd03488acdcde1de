#pragma once

// The handlers that keep the Equalizer panel's band info view and all-bands
// view in step with a band: what each link captures, and the rules it runs.
// Window pointers are null for windows the layout lacks, and every rule skips
// them; nothing here is owned. Only the panel's own sources include this.
#include <array>
#include <vector>

#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
class EnumParam;
class FloatParam;
}  // namespace Controller

namespace UI {

class SaffronProperRadioButton;
class SaffronScrubText;
class ScrubText;
class SliderGroup;
class TavroEQBandShapeView;
class Text;

namespace Panel {

class Equalizer;

namespace band_rules {

// Captured by the discrete Q link.
struct SlopeButtonColorContext {
  std::vector<SaffronProperRadioButton*> slopeButtons;
  unsigned int band = 0;
  // Its palette gives the colours.
  Equalizer* panel = nullptr;
};

// Captured by the enable link.
struct BandEnableContext {
  Equalizer* panel = nullptr;
  SliderGroup* qSlider = nullptr;
  SaffronScrubText* freqScrubText = nullptr;
  SaffronScrubText* gainScrubText = nullptr;
  SliderGroup* phaseSlider = nullptr;
  TavroEQBandShapeView* bandShapeView = nullptr;
  Controller::EnumParam* shapeParam = nullptr;
  Controller::EnumParam* eqMode = nullptr;
  Window* surgicalModeButton = nullptr;
  std::vector<SaffronProperRadioButton*> slopeButtons;
  Window* discreteQBackground = nullptr;
  Window* discreteQBackgroundLabel = nullptr;
};

// Captured by the shape link and the surgical link.
struct BandShapeContext {
  // Its controller's element gives "EQ Mode".
  Equalizer* panel = nullptr;
  std::vector<SaffronProperRadioButton*> slopeButtons;
  SliderGroup* qSlider = nullptr;
  SaffronScrubText* gainScrubText = nullptr;
  Controller::BoolParam* enableParam = nullptr;
  // The element's "%1Band %2 Q", which the slope buttons set.
  Controller::FloatParam* elementQ = nullptr;
  Controller::EnumParam* discreteQ = nullptr;
  Window* bandControlsContainer = nullptr;
  Controller::BoolParam* surgicalEnable = nullptr;
};

// Captured by an all-bands enable link.
struct AllBandsEnableContext {
  Equalizer* panel = nullptr;
  ScrubText* freqScrubText = nullptr;
  ScrubText* gainScrubText = nullptr;
  ScrubText* qScrubText = nullptr;
  Text* qDisabledText = nullptr;
  Text* gainDisabledText = nullptr;
  Controller::EnumParam* shapeParam = nullptr;
  // "12", "24", "48".
  std::array<Window*, 3> slopeButtons{};
  unsigned int band = 0;
};

// Captured by an all-bands shape link.
struct AllBandsShapeContext {
  ScrubText* freqScrubText = nullptr;
  ScrubText* gainScrubText = nullptr;
  ScrubText* qScrubText = nullptr;
  Text* qDisabledText = nullptr;
  Text* gainDisabledText = nullptr;
  std::array<Window*, 3> slopeButtons{};
  Controller::BoolParam* enableParam = nullptr;
};

// The alpha of a disabled band's texts and discrete Q background.
constexpr unsigned char kDisabledAlpha = 120;

// Both skip a window the layout lacks.
inline void setEnabled(Window* window, bool enabled) {
  if (window) window->setEnabled(enabled);
}
inline void setShown(Window* window, bool shown) {
  if (!window) return;
  if (shown)
    window->show();
  else
    window->hide();
}

// The equalizer's shape tests; a value past the last shape counts as a bell.
bool shapeHasGain(unsigned int shape);
bool shapeHasQ(unsigned int shape);

// The selected slope button in the band's colour, the others in
// "DisabledButtonColor"; a colour the palette lacks leaves the button's own.
void updateSlopeButtonColors(const SlopeButtonColorContext& context);
// The band's Q from its discrete slope, as one gesture; nothing without both.
void setQFromDiscreteSlope(Controller::FloatParam* elementQ, Controller::EnumParam* discreteQ);
void applyBandEnabledState(const BandEnableContext& context, bool enabled);
void applyBandShapeState(const BandShapeContext& context, unsigned int shape);
void applyAllBandsEnabledState(const AllBandsEnableContext& context, bool enabled);
void applyAllBandsShapeState(const AllBandsShapeContext& context, unsigned int shape);

}  // namespace band_rules
}  // namespace Panel
}  // namespace UI
