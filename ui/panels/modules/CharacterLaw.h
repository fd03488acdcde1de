#pragma once

// The law of the limiters' "Character" sliders, over normalised thumb
// position and value: value = (e^p - 1) / (e - 1), so that small values get
// more travel. Both ends map onto themselves.
#include <cmath>

namespace UI {
namespace Panel {

inline float characterPositionToValue(float position) {
  constexpr double kEMinusOne = 1.718281828459045;
  return static_cast<float>(std::expm1(static_cast<double>(position)) / kEMinusOne);
}

inline float characterValueToPosition(float value) {
  constexpr double kEMinusOne = 1.718281828459045;
  return static_cast<float>(std::log1p(kEMinusOne * static_cast<double>(value)));
}

}  // namespace Panel
}  // namespace UI
