#pragma once

#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/Window.h"

namespace Controller {
class FloatParam;
}

namespace DSP {
namespace Meter {
template <typename R>
class MeterResultDelegate;
class SingleValueResult;
}  // namespace Meter
}  // namespace DSP

namespace UI {

// How a threshold group is built: the parameters of its slider groups, the
// meter's result streams, the narrow layout, whether it makes its slider
// groups, and their handle width (unset: the groups' own).
struct ThresholdGroupConfig {
  using ValueStream = DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>;

  Controller::FloatParam* leftParam = nullptr;
  Controller::FloatParam* rightParam = nullptr;
  Controller::FloatParam* secondLeftParam = nullptr;
  ValueStream* levelDelegate = nullptr;
  ValueStream* gainReductionDelegate = nullptr;
  ValueStream* readoutDelegate = nullptr;
  bool compact = false;
  bool createSliders = true;
  checked_value<int> handleWidth;
};

// The least form of the threshold group: it keeps its configuration and
// offers its slider groups, but builds neither the meter nor the slider
// groups yet; a later stage of the dynamics widgets replaces it.
class ThresholdGroup : public Window {
 public:
  ThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config);
  ~ThresholdGroup() override;

  // Appends the left, right and second left slider groups that exist.
  virtual void appendSliderGroups(std::vector<Window*>& groups);

  const ThresholdGroupConfig& getConfig() const { return m_config; }
  bool isCompact() const { return m_bCompact; }

 protected:
  Window* m_pLeftGroup = nullptr;
  Window* m_pRightGroup = nullptr;
  Window* m_pSecondLeftGroup = nullptr;

 private:
  ThresholdGroupConfig m_config;
  bool m_bCompact;
};

}  // namespace UI
