/*
 * Turns absolute valuator readings into wheel deltas by remembering the last value of each scroll
 * axis per device. setDevice fills the table, take compares each reading with the stored one and
 * then replaces it, and forgetBaselines makes the next reading a starting point only.
 */
#include "ui/cocoa/x11/X11Scroll.h"

namespace UI {
namespace Native {

void ScrollValuators::setDevice(int device, const std::vector<Axis>& axes, const std::map<int, double>& values) {
  std::vector<State> states;
  for (const Axis& a : axes) {
    // take divides by the increment, so an axis with 0 must not enter the table.
    if (!(a.increment != 0.0)) continue;
    State s;
    s.axis = a;
    auto it = values.find(a.number);
    if (it != values.end()) {
      s.last = it->second;
      s.valid = true;
    }
    states.push_back(s);
  }
  // A device without scroll axes gets no entry, so hasDevice answers false for it.
  if (states.empty())
    m_devices.erase(device);
  else
    m_devices[device] = states;
}

void ScrollValuators::removeDevice(int device) { m_devices.erase(device); }

bool ScrollValuators::isScrollAxis(int device, int number) const {
  auto it = m_devices.find(device);
  if (it == m_devices.end()) return false;
  for (const State& s : it->second)
    if (s.axis.number == number) return true;
  return false;
}

void ScrollValuators::forgetBaselines() {
  for (auto& device : m_devices)
    for (State& s : device.second) s.valid = false;
}

bool ScrollValuators::take(int device, const std::vector<std::pair<int, double>>& valuators, double& deltaX,
                           double& deltaY) {
  deltaX = deltaY = 0;
  auto it = m_devices.find(device);
  if (it == m_devices.end()) return false;
  bool moved = false;
  for (const auto& v : valuators) {
    for (State& s : it->second) {
      if (s.axis.number != v.first) continue;
      if (s.valid && v.second != s.last) {
        // Notches of 120, with the toolkit's signs: up and left positive.
        const double d = -(v.second - s.last) / s.axis.increment * 120.0;
        (s.axis.horizontal ? deltaX : deltaY) += d;
        moved = true;
      }
      s.last = v.second;
      s.valid = true;
    }
  }
  return moved;
}

}  // namespace Native
}  // namespace UI
