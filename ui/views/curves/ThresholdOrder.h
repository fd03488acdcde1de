#pragma once

#include <memory>

namespace Controller {
class FloatParam;
class OrderingConstraint;
}  // namespace Controller

namespace UI {

// The order of a dynamics band's thresholds, lowest first. The limiter only
// catches the peaks that the compressor lets through, so the compressor's
// threshold never lies above the limiter's: a drag of either pushes the
// other along and never past it. A further threshold below both comes first.
enum ThresholdRole : unsigned { ThresholdBelow = 0, ThresholdCompressor = 1, ThresholdLimiter = 2, ThresholdRoles = 3 };

struct OrderedThresholds {
  // Null when fewer than two thresholds were given.
  std::unique_ptr<Controller::OrderingConstraint> constraint;
  // The proxy that stands for each role's threshold; null for a role
  // without one. Read and write the thresholds through these.
  Controller::FloatParam* proxies[ThresholdRoles] = {nullptr, nullptr, nullptr};
};

// Keeps the given thresholds (a null one is left out) in the order above.
// The parameters must outlive the constraint.
OrderedThresholds orderThresholds(Controller::FloatParam* below, Controller::FloatParam* compressor,
                                  Controller::FloatParam* limiter);

}  // namespace UI
