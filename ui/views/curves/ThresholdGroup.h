#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace Controller {
class FloatParam;
class OrderingConstraint;
}  // namespace Controller

namespace DSP {
namespace Meter {
template <typename R>
class MeterResultDelegate;
class SingleValueResult;
}  // namespace Meter
}  // namespace DSP

namespace UI {

class ThresholdMeter;
class ThresholdSliderGroup;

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

// A threshold meter between a left and a right threshold slider group (plus
// an optional second left one), whose threshold lines run across the meter.
// An ordering constraint keeps the bound thresholds from crossing.
class ThresholdGroup : public Window {
 public:
  ThresholdGroup(Frame* frame, Window* parent, String name, ThresholdGroupConfig config);
  ~ThresholdGroup() override;

  // Appends the left, right and second left slider groups that exist.
  virtual void appendSliderGroups(std::vector<Window*>& groups);

  // Orders the parameters bound to the slider groups as a dynamics band's
  // thresholds (ThresholdOrder.h: the left group is the compressor's, the
  // right the limiter's, the second left one below both) and rebinds the
  // groups to the constraint's proxies. A repeated call
  // orders the parameters bound before the first one, not the proxies. Groups
  // without a parameter of their own are left out.
  void constrainSliders();
  void resetMeter();

  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  const ThresholdGroupConfig& getConfig() const { return m_config; }
  bool isCompact() const { return m_bCompact; }
  ThresholdSliderGroup* getLeftGroup() const { return m_pLeftGroup; }
  ThresholdSliderGroup* getRightGroup() const { return m_pRightGroup; }
  ThresholdSliderGroup* getSecondLeftGroup() const { return m_pSecondLeftGroup; }
  ThresholdMeter* getMeter() const { return m_pMeter; }
  Controller::OrderingConstraint* getConstraint() const { return m_constraint.get(); }

 protected:
  // Clears the pointer when its window ends, wherever it is deleted.
  template <typename W>
  void forgetWhenGone(W** slot) {
    if (*slot) m_childGone.emplace_back((*slot)->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
  }

  ThresholdSliderGroup* m_pLeftGroup = nullptr;
  ThresholdSliderGroup* m_pRightGroup = nullptr;
  ThresholdSliderGroup* m_pSecondLeftGroup = nullptr;
  bool m_bCompact;
  ThresholdMeter* m_pMeter = nullptr;

 private:
  ThresholdGroupConfig m_config;
  std::unique_ptr<Controller::OrderingConstraint> m_constraint;
  // Each constrained group with the parameter it held before and its proxy.
  std::vector<std::pair<ThresholdSliderGroup*, std::pair<Controller::FloatParam*, Controller::FloatParam*>>>
      m_constrained;
  std::vector<ScopedConnection> m_childGone;
};

}  // namespace UI
