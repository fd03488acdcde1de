#pragma once

// One band's response curve for the multiband editor: the values in dB, one
// per display column, recomputed whenever the trigger fires and handed out
// as a copy.
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"

namespace UIControllers {

class FilterCurveController : public Trackable {
 public:
  using ComputeFunction = boost::function<void(std::vector<float>&)>;

  // The trigger runs Update until the controller is destroyed. The points
  // start at 0.
  FilterCurveController(Signal<>& trigger, ComputeFunction computeFunction, unsigned int numPoints)
      : computeFunction(std::move(computeFunction)), points(numPoints, 0.0f) {
    trigger.connect(this, [this]() { Update(); });
  }

  // Runs the function on the points and emits a copy of them. Without a
  // function nothing happens (the trigger's emitter is not the one to fail).
  void Update() {
    if (computeFunction.empty()) return;
    computeFunction(points);
    curveChanged(std::vector<float>(points));
  }
  // Runs the function on the points and copies them into out, which takes
  // their size. Without a function it throws boost::bad_function_call.
  void GetCurve(std::vector<float>& out) {
    computeFunction(points);
    out.assign(points.begin(), points.end());
  }
  // New entries are 0; entries beyond n are dropped.
  void SetNumPoints(unsigned int n) { points.resize(n, 0.0f); }
  unsigned int GetNumPoints() const { return static_cast<unsigned int>(points.size()); }
  bool HasComputeFunction() const { return !computeFunction.empty(); }

  Signal<std::vector<float>> curveChanged;
  ComputeFunction computeFunction;
  std::vector<float> points;
};

}  // namespace UIControllers
