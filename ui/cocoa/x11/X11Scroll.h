#pragma once

#include <map>
#include <utility>
#include <vector>

namespace UI {
namespace Native {

// The scroll axes of the X input devices. XInput2 reports a scroll axis as
// a valuator whose value grows by its increment for every wheel notch (down
// and right are positive); a movement is the difference to the value last
// seen, so a value seen while the pointer was elsewhere must not count: the
// baselines are taken again whenever the pointer comes back.
class ScrollValuators {
 public:
  struct Axis {
    int number = 0;
    bool horizontal = false;
    double increment = 1.0;
  };

  // Replaces the axes of a device; a value given for an axis becomes its
  // baseline.
  void setDevice(int device, const std::vector<Axis>& axes, const std::map<int, double>& values = {});
  void removeDevice(int device);
  void clear() { m_devices.clear(); }
  bool hasDevice(int device) const { return m_devices.count(device) != 0; }
  bool isScrollAxis(int device, int number) const;
  // Forgets every baseline: the next value of each axis only becomes one.
  void forgetBaselines();

  // The movement of a device's valuators (number, value) as wheel deltas of
  // 120 per notch, positive up and left. Answers false when no scroll axis
  // moved (values without a baseline only become one).
  bool take(int device, const std::vector<std::pair<int, double>>& valuators, double& deltaX, double& deltaY);

 private:
  struct State {
    Axis axis;
    double last = 0;
    bool valid = false;
  };
  std::map<int, std::vector<State>> m_devices;
};

}  // namespace Native
}  // namespace UI
