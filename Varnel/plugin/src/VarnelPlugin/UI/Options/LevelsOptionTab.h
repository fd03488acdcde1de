#pragma once

// The "Levels" page of the metering options: the level meter type, peak
// hold display, scales, hold and RMS times and readout of the level meters,
// and the loudness gate, range, target type and automation output. Every
// row is bound to a parameter of the "Global" or the "Input/Output Level"
// element, so that a change made anywhere shows at once; of the two scale
// boxes only the one of the current meter type shows.
#include <vector>

#include "ui/panels/dialogs/OptionTabBase.h"

class Plugin;

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class BracketSet;
class SaffronButtonGroup;

namespace Dialog {
namespace OptionTab {

class Levels : public Base {
 public:
  // Slots of the base's lists.
  enum ButtonSlot : unsigned int { kPeakHoldTimeButton = 0, kRMSTimeButton = 1, kReadoutTypeButton = 2 };
  enum CheckBoxSlot : unsigned int { kShowPeakHoldBox = 0, kAutomationOutputBox = 1 };
  enum ComboSlot : unsigned int { kScaleCombo = 0, kKSystemScaleCombo = 1, kLoudnessRangeCombo = 2, kTargetCombo = 3 };
  enum GroupSlot : unsigned int { kMeterTypeGroup = 0, kGateGroup = 1 };

  static constexpr unsigned int kHelpTopic = 4;

  Levels(Frame* frame, Window* parent);
  ~Levels() override;

  // Row 1's buttons by id, rows 2 to 7, row 8's False then True button,
  // rows 9 to 11; both scale boxes, shown or not.
  void appendFocusChain(std::vector<Window*>& chain) override;
  // The eleven parameters, looked up afresh on each call.
  ParamList getParams() override;
  // Shows the scale box of the current "Level Type" and hides the other.
  void updateScaleBoxes();

  SaffronButtonGroup* getButtonGroup(GroupSlot slot) const;
  BracketSet* getLevelBracket() const { return levelBracket_; }
  BracketSet* getLoudnessBracket() const { return loudnessBracket_; }

 private:
  Plugin* plugin_;
  DSP::ElementDispatcher* global_;
  DSP::ElementDispatcher* level_;
  BracketSet* levelBracket_ = nullptr;
  BracketSet* loudnessBracket_ = nullptr;
};

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
