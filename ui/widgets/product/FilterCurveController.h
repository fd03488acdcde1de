#pragma once

// The least form of the multiband view's band response source: a buffer of
// one value per plot column, a function that fills it, and a signal that
// hands out a copy whenever the source changes.
#include <cstddef>
#include <vector>

#include <boost/function.hpp>

#include "TsBase/Util/Signal.h"

namespace UIControllers {

class FilterCurveController {
 public:
  using ResponseFunction = boost::function<void(std::vector<float>&)>;

  FilterCurveController() = default;
  explicit FilterCurveController(ResponseFunction function) : m_function(std::move(function)) {}

  void setResponseFunction(ResponseFunction function) { m_function = std::move(function); }
  bool hasResponseFunction() const { return !m_function.empty(); }
  // New entries are 0.
  void setNumPoints(size_t count) { m_buffer.resize(count, 0.0f); }
  size_t getNumPoints() const { return m_buffer.size(); }
  // Runs the function into the buffer and copies it out; without a function
  // it throws boost::bad_function_call.
  void getResponse(std::vector<float>& out) {
    m_function(m_buffer);
    out = m_buffer;
  }
  // The source changed: runs the function and emits a copy of the buffer.
  // Without a function nothing happens.
  void update() {
    if (m_function.empty()) return;
    m_function(m_buffer);
    responseChanged(std::vector<float>(m_buffer));
  }

  Signal<std::vector<float>> responseChanged;

 private:
  std::vector<float> m_buffer;
  ResponseFunction m_function;
};

}  // namespace UIControllers
