#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "TsBase/Util/Signal.h"

namespace Controller {
class FilterCurveController;
}

namespace UI {

// The dynamic mode of each band of a curve controller (0 normal,
// 1 compression, 2 expansion), kept up to date from the bands' dynamics-off
// and dynamic-mode parameters. Connecting again replaces the earlier
// subscriptions; the bands' parameters must outlive the watch or its next
// connect.
class DynamicModeWatch {
 public:
  DynamicModeWatch() = default;
  DynamicModeWatch(const DynamicModeWatch&) = delete;
  DynamicModeWatch& operator=(const DynamicModeWatch&) = delete;

  // One mode per band, 0 at first; stops at the first band without a mode
  // parameter. `changed` runs after every mode update, the first included.
  void connect(Controller::FilterCurveController& controller, std::function<void()> changed);
  void disconnect();

  const std::vector<int32_t>& getModes() const { return m_modes; }
  // 0 for a band beyond the list.
  int32_t getMode(unsigned band) const { return band < m_modes.size() ? m_modes[band] : 0; }

 private:
  void update(Controller::FilterCurveController& controller, unsigned band);

  std::vector<int32_t> m_modes;
  std::vector<ScopedConnection> m_connections;
  std::function<void()> m_changed;
};

}  // namespace UI
