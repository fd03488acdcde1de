// The spectrogram's colour maps.

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/SpectrogramColors.h"

namespace {

namespace C = UI::SpectrogramColors;

TEST(SpectrogramColors, SchemesInterpolateTheirStops) {
  struct Case {
    unsigned scheme;
    double dB;
    uint32_t color;
  };
  const Case cases[] = {
      {0, -130.0, 0xFF070C00u},  // below the first stop: the first colour
      {0, -120.0, 0xFF070C00u},
      {0, -76.0, 0xFF495A38u},   // halfway between -85 and -67
      {0, 0.0, 0xFFC3D9ADu},
      {0, 6.0, 0xFFC3D9ADu},     // above the last stop: the last colour
      {1, -112.0, 0xFF010D25u},  // fractional stops rounded: 0.5, 13.3, 36.5
      {3, -60.0, 0xFF808080u},   // 127.5 rounds up
      {6, -48.0, 0xFF63B0B8u},
      {7, -48.0, 0u},            // no such scheme
  };
  for (const Case& c : cases)
    EXPECT_EQ(C::schemeColor(c.scheme, c.dB), c.color) << "scheme " << c.scheme << " at " << c.dB;
  const std::vector<uint32_t> map = C::schemeColorMap(0);
  ASSERT_EQ(map.size(), 256u);
  EXPECT_EQ(map[0], C::schemeColor(0, -120.0));
  EXPECT_EQ(map[128], C::schemeColor(0, -60.0));
  EXPECT_EQ(map[255], C::schemeColor(0, 255.0 / 256.0 * 120.0 - 120.0));
}

TEST(SpectrogramColors, PlaneGradientsRunFromBlackThroughTheHueToAlmostWhite) {
  const std::vector<uint32_t> green = C::buildPlaneGradient(120.0, 1.0);
  ASSERT_EQ(green.size(), 256u);
  EXPECT_EQ(green[0], 0xFF000000u);
  EXPECT_EQ(green[128], 0xFF00FF00u);  // full chroma at lightness 1/2
  EXPECT_EQ(green[255], 0xFFFEFFFEu);  // lightness 255/256
  // Without saturation the map is grey.
  for (uint32_t c : C::buildPlaneGradient(200.0, 0.0)) {
    EXPECT_EQ(c >> 16 & 0xFF, c & 0xFF);
    EXPECT_EQ(c >> 8 & 0xFF, c & 0xFF);
  }
  // A hue past a full turn is the same hue.
  EXPECT_EQ(C::buildPlaneGradient(480.0, 0.5), C::buildPlaneGradient(120.0, 0.5));
}

TEST(SpectrogramColors, DefaultPlaneColoursAndTheirHues) {
  EXPECT_EQ(C::defaultPlaneColor(0), 0xFF40BF3Fu);  // hue 0.333: 119.9 degrees, channels truncated
  EXPECT_EQ(C::defaultPlaneColor(8), 0u);
  for (unsigned plane = 0; plane < 8; ++plane) {
    const C::Hsl hsl = C::toHsl(C::defaultPlaneColor(plane));
    EXPECT_NEAR(hsl.hue, C::defaultPlaneHue(plane) * 360.0, 1.0) << "plane " << plane;
    EXPECT_NEAR(hsl.saturation, 0.5, 0.01) << "plane " << plane;
  }
}

}  // namespace
