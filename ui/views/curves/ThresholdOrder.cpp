/*
 * Packs the thresholds that are given into one ordering constraint, lowest role first, and hands
 * its proxies back by role.
 */
#include "ui/views/curves/ThresholdOrder.h"

#include <vector>

#include "controller/OrderingConstraint.h"
#include "controller/Param.h"

namespace UI {

OrderedThresholds orderThresholds(Controller::FloatParam* below, Controller::FloatParam* compressor,
                                  Controller::FloatParam* limiter) {
  Controller::FloatParam* const byRole[ThresholdRoles] = {below, compressor, limiter};
  std::vector<Controller::FloatParam*> lowestFirst;
  for (Controller::FloatParam* p : byRole)
    if (p) lowestFirst.push_back(p);
  OrderedThresholds ordered;
  if (lowestFirst.size() < 2) return ordered;
  ordered.constraint.reset(
      new Controller::OrderingConstraint(lowestFirst.data(), static_cast<unsigned int>(lowestFirst.size())));
  unsigned int index = 0;
  // The index advances only for a role that has a threshold, matching the packed list: without a
  // below threshold, the compressor takes controller 0 and the limiter 1.
  for (unsigned role = 0; role < ThresholdRoles; ++role)
    if (byRole[role]) ordered.proxies[role] = ordered.constraint->getController(index++);
  return ordered;
}

}  // namespace UI
