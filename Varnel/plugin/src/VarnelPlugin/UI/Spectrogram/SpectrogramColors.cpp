/*
 * Turns levels and plane numbers into opaque ARGB colours. Levels go through tables of colour
 * stops, which schemeColor() interpolates linearly in dB and schemeColorMap() samples into a
 * lookup table. Plane colours are computed from hue, saturation and lightness instead, either as a
 * black-to-white ramp of one hue or as a single mid-lightness colour. toHsl() goes the other way,
 * from a packed colour to hue in degrees, saturation and lightness.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramColors.h"

#include <algorithm>
#include <cmath>

namespace UI {
inline namespace Varnel {
namespace SpectrogramColors {

namespace {

// Channels are on a 0..255 scale and may be fractional. Stops within a table must rise strictly in
// dB, because schemeColor() divides by the gap between neighbours.
struct Stop {
  double dB, r, g, b;
};
struct Scheme {
  const Stop* stops;
  unsigned count;
};

const Stop kTavro[] = {{-120, 7, 12, 0}, {-85, 50, 51, 48}, {-67, 96, 128, 64}, {0, 195, 217, 173}};
const Stop kPellam[] = {{-120, 0, 0, 0},          {-112, 0.5, 13.3, 36.5}, {-103, 5.3, 22.7, 52.7},
                       {-94, 13.5, 30, 64.7},    {-85, 31.5, 42.5, 70.5}, {-76, 57.7, 55.7, 55.7},
                       {-67, 100.7, 66, 45.5},   {-57, 152, 76, 32},      {-47, 199, 92, 32},
                       {-36, 237, 124, 39},      {-25, 248, 201, 72},     {-13, 251, 255, 138},
                       {0, 255, 255, 249}};
const Stop kBlueToPink[] = {{-120, 0, 0, 0},     {-110, 1, 3, 30},     {-100, 1, 3, 53},    {-90, 28, 2, 78},
                            {-80, 80, 2, 110},   {-70, 144, 3, 133},   {-60, 182, 3, 102},  {-50, 229, 3, 46},
                            {-40, 252, 73, 31},  {-30, 253, 174, 81},  {-20, 254, 245, 140}, {-10, 239, 254, 203},
                            {0, 242, 255, 236}};
const Stop kBlackWhite[] = {{-120, 0, 0, 0}, {0, 255, 255, 255}};
const Stop kMulti1[] = {{-120, 0, 0, 0},   {-89, 129, 0, 0},   {-87, 201, 0, 0},    {-85, 255, 1, 0},
                        {-83, 255, 46, 0}, {-80, 255, 147, 0}, {-75, 220, 255, 0},  {-70, 73, 255, 0},
                        {-65, 0, 255, 72}, {-60, 0, 255, 216}, {-55, 0, 160, 255},  {-50, 0, 16, 255},
                        {-45, 124, 0, 255}, {-40, 255, 16, 255}, {-35, 255, 160, 255}, {-30, 255, 250, 255},
                        {0, 255, 255, 255}};
const Stop kMulti2[] = {{-120, 0, 0, 0},   {-89, 0, 0, 129},   {-87, 0, 0, 201},    {-85, 0, 1, 255},
                        {-83, 0, 46, 255}, {-80, 0, 147, 255}, {-75, 0, 255, 220},  {-70, 0, 255, 73},
                        {-65, 72, 255, 0}, {-60, 216, 255, 0}, {-55, 255, 160, 0},  {-50, 255, 16, 0},
                        {-45, 255, 0, 124}, {-40, 255, 16, 255}, {-35, 255, 160, 255}, {-30, 255, 250, 255},
                        {0, 255, 255, 255}};
const Stop kOrvin[] = {{-120, 22, 33, 35}, {-48, 99, 176, 184}, {0, 255, 255, 255}};

// Takes the stop count from the array type, so a table can gain or lose stops without a separate
// count to update.
template <unsigned N>
Scheme scheme(const Stop (&s)[N]) {
  return Scheme{s, N};
}

// The position here is the index schemeColor() takes, so reordering changes which colours an index
// selects.
const Scheme kSchemes[kSchemeCount] = {scheme(kTavro),   scheme(kPellam),   scheme(kBlueToPink), scheme(kBlackWhite),
                                       scheme(kMulti1), scheme(kMulti2), scheme(kOrvin)};

const double kHues[8] = {0.333, 0.166, 0.099, 0.01, 0.64, 0.57, 0.5, 0.43};

uint32_t pack(double r, double g, double b) {
  // Rounds to the nearest integer, then clamps, so a channel cannot spill into its neighbour's
  // bits.
  const auto channel = [](double v) { return uint32_t(std::min(255.0, std::max(0.0, std::round(v)))); };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

uint32_t schemeColor(unsigned index, double dB) {
  // An unknown scheme gives 0, which is fully transparent, unlike the opaque colours returned
  // below.
  if (index >= kSchemeCount) return 0;
  const Scheme& s = kSchemes[index];
  // The negated test sends NaN to the first stop along with levels at or below it.
  if (!(dB > s.stops[0].dB)) return pack(s.stops[0].r, s.stops[0].g, s.stops[0].b);
  for (unsigned i = 1; i < s.count; ++i) {
    const Stop& a = s.stops[i - 1];
    const Stop& b = s.stops[i];
    if (dB <= b.dB) {
      // For the black and white table at -60 dB, t = 60 / 120 = 0.5 and each channel is 127.5,
      // rounded to 128.
      const double t = (dB - a.dB) / (b.dB - a.dB);
      return pack(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
    }
  }
  const Stop& last = s.stops[s.count - 1];
  return pack(last.r, last.g, last.b);
}

std::vector<uint32_t> schemeColorMap(unsigned index) {
  std::vector<uint32_t> map(kMapSize);
  // Entry 0 is -120 dB and entry 128 is -60 dB; 0 dB itself would be entry 256, so entry 255 lies
  // at about -0.47 dB.
  for (unsigned j = 0; j < kMapSize; ++j) map[j] = schemeColor(index, double(j) / 256.0 * 120.0 - 120.0);
  return map;
}

std::vector<uint32_t> buildPlaneGradient(double hueDegrees, double saturation) {
  std::vector<uint32_t> map(kMapSize);
  // The second fmod brings negative hues into range: -30 becomes 330, then 5.5, which is sector 5.
  const double h = std::fmod(std::fmod(hueDegrees, 360.0) + 360.0, 360.0) / 60.0;
  const int sector = std::min(5, int(std::floor(h)));
  for (unsigned i = 0; i < kMapSize; ++i) {
    // Lightness rises with i, from black at 0 through the strongest colour at 128 towards white.
    // For hue 120 at full saturation, i = 64 gives l = 0.25, c = 0.5 and m = 0, so green is 128
    // and the others 0.
    const double l = double(i) / 256.0;
    const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * saturation;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (sector) {
      case 0: r = c, g = x; break;
      case 1: r = x, g = c; break;
      case 2: g = c, b = x; break;
      case 3: g = x, b = c; break;
      case 4: r = x, b = c; break;
      default: r = c, b = x; break;
    }
    const double m = l - c / 2.0;
    const auto channel = [m](double v) {
      const double scaled = std::trunc((v + m) * 256.0);
      // The clamp is needed because a full channel scales to 256.
      return uint32_t(std::min(255.0, std::max(0.0, scaled)));
    };
    map[i] = 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
  }
  return map;
}

// The result is a fraction of a turn, whereas buildPlaneGradient() expects degrees. Planes from 8
// on give 0.
double defaultPlaneHue(unsigned plane) { return plane < 8 ? kHues[plane] : 0.0; }

uint32_t defaultPlaneColor(unsigned plane) {
  if (plane >= 8) return 0;
  const double h = kHues[plane] * 360.0 / 60.0;
  const double c = 0.5;  // (1 - |2 × 0.5 - 1|) × 0.5
  const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (std::min(5, int(std::floor(h)))) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  const double m = 0.5 - c / 2.0;
  // Scales by 255, not by 256 as the gradient does. Plane 0 has h = 1.998, so x = 0.001 and the
  // channels come to 64, 191 and 63.
  const auto channel = [m](double v) { return uint32_t(std::min(255.0, std::trunc((v + m) * 255.0))); };
  return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

Hsl toHsl(uint32_t argb) {
  const double r = double(argb >> 16 & 0xFF) / 255.0, g = double(argb >> 8 & 0xFF) / 255.0,
               b = double(argb & 0xFF) / 255.0;
  const double hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
  Hsl out;
  out.lightness = (hi + lo) / 2.0;
  const double d = hi - lo;
  // Greys have no hue, so hue and saturation keep their defaults. Past this point lightness lies
  // strictly between 0 and 1, and the division below cannot be by zero.
  if (d <= 0.0) return out;
  out.saturation = d / (1.0 - std::fabs(2.0 * out.lightness - 1.0));
  double h;
  if (hi == r)
    h = std::fmod((g - b) / d, 6.0);
  else if (hi == g)
    h = (b - r) / d + 2.0;
  else
    h = (r - g) / d + 4.0;
  h *= 60.0;
  // fmod keeps the sign, so reds leaning towards blue come out negative: (255, 0, 128) gives about
  // -30 and becomes 330.
  if (h < 0.0) h += 360.0;
  out.hue = h;
  return out;
}

}  // namespace SpectrogramColors
}  // namespace Varnel
}  // namespace UI
