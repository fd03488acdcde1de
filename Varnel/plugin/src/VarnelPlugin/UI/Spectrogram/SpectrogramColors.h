#pragma once

// Colour maps of the spectrogram: the single-source schemes (stops in dB,
// interpolated per channel) and the per-plane gradients, black to almost
// white through one hue. Colours are 0xAARRGGBB.

#include <cstdint>
#include <vector>

namespace UI {
inline namespace Varnel {
namespace SpectrogramColors {

constexpr unsigned kSchemeCount = 7;
constexpr unsigned kMapSize = 256;

// The colour of a level in a scheme (0 when the scheme is unknown).
uint32_t schemeColor(unsigned scheme, double dB);
// Entry j: the level j / 256 × 120 - 120 dB.
std::vector<uint32_t> schemeColorMap(unsigned scheme);
// Colour i: HSL(hue, saturation, i / 256), opaque.
std::vector<uint32_t> buildPlaneGradient(double hueDegrees, double saturation);
// Default hues of planes 0 to 7, as fractions of a turn.
double defaultPlaneHue(unsigned plane);
// HSL(default hue, 0.5, 0.5), channels truncated, opaque; 0 above 7.
uint32_t defaultPlaneColor(unsigned plane);

struct Hsl {
  double hue = 0;  // degrees, 0 to 360
  double saturation = 0;
  double lightness = 0;
};
Hsl toHsl(uint32_t argb);

}  // namespace SpectrogramColors
}  // namespace Varnel
}  // namespace UI
