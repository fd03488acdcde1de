/*
 * Checks elliptic filter design from the elliptic integral up to finished low-pass and high-pass
 * cascades. The ripple figures give k1, k1 and the order give k, and k places the stop-band edge;
 * the last test derives that edge the same way and measures the designed sections with CascadeDb.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "dsp/blocks/Elliptic.h"

namespace {

const double kPi = 3.14159265358979323846;

// A section is six doubles, b0 b1 b2 a0 a1 a2, and the responses of the sections multiply.
// s.size() must be a multiple of 6, or the last step reads past the end.
double CascadeDb(const std::vector<double>& s, double fs, double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs);
  std::complex<double> h = 1;
  for (size_t i = 0; i < s.size(); i += 6)
    h *= (s[i] + s[i + 1] * z1 + s[i + 2] * z1 * z1) / (s[i + 3] + s[i + 4] * z1 + s[i + 5] * z1 * z1);
  return 20 * std::log10(std::abs(h));
}

TEST(Elliptic, IntegralsAndRipples) {
  EXPECT_DOUBLE_EQ(kPi / 2, DSP::EllipticK(0));
  const double nearOne = DSP::EllipticK(0.99999999999999);
  EXPECT_TRUE(std::isfinite(nearOne));
  EXPECT_GT(nearOne, 10);
  EXPECT_NEAR(1.8540746773013719, DSP::EllipticK(std::sqrt(0.5)), 1e-12);
  // sqrt(10^0.0025 - 1) is about 0.0760; divided by the matching figure for 90 dB, about 31623, it
  // gives the k1 of 2.4e-6 below.
  EXPECT_NEAR(0.0760, DSP::EllipticEpsilon(-0.025), 1e-4);
  EXPECT_NEAR(2.4e-6, DSP::EllipticRipples(-0.025, -90).k1, 0.05e-6);
  // sne at u = 1 is sn(K) = 1; cde at 0 is cd(0) = 1.
  EXPECT_NEAR(1.0, std::abs(DSP::EllipticSne(1.0, 0.8)), 1e-12);
  EXPECT_NEAR(1.0, std::abs(DSP::EllipticCde(0.0, 0.8)), 1e-12);
}

TEST(Elliptic, OrderTwelveStopEdge) {
  const double k1 = DSP::EllipticRipples(-0.025, -90).k1;
  const double k = DSP::EllipticDegree(12, k1).k;
  // 1 / k is the ratio of stop edge to pass edge, so a pass edge of 1000 Hz puts the stop edge at
  // 1136.8 Hz, and 1137 Hz is enough for order 12 in the next test.
  EXPECT_NEAR(1.1368, 1 / k, 5e-4);
}

TEST(Elliptic, OrderEstimate) {
  DSP::EllipticOrderResult tight = DSP::EllipticOrder(1000, -0.025, 1150, -90);
  DSP::EllipticOrderResult loose = DSP::EllipticOrder(1000, -0.5, 2000, -60);
  EXPECT_LT(loose.order, tight.order);
  EXPECT_LE(loose.stopEdge, 2000);
  EXPECT_LE(tight.stopEdge, 1150);
  EXPECT_EQ(12u, DSP::EllipticOrder(1000, -0.025, 1137, -90).order);
}

// The designed cascade meets its specification: pass band within the ripple,
// stop band below the attenuation from the edge on.
TEST(Elliptic, DesignsMeetSpecification) {
  struct Case {
    int type;
    unsigned N;
    double fp;
  } cases[] = {{0, 12, 1000}, {0, 5, 2000}, {1, 12, 1000}, {1, 5, 3000}, {0, 7, 500}};
  const double fs = 48000, pass = -0.025, stop = -90;
  for (const Case& c : cases) {
    std::vector<double> s;
    DSP::EllipticDesign(c.type, s, c.N, fs, c.fp, pass, 0, stop);
    // An odd order rounds up to a further section: order 5 gives 3 sections, 18 values.
    ASSERT_EQ(6u * ((c.N + 1) / 2), s.size());
    const double k = DSP::EllipticDegree(c.N, DSP::EllipticRipples(pass, stop).k1).k;
    const double edge = c.type == 1 ? c.fp * k : c.fp / k;  // the high-pass mirrors the low-pass
    for (int i = 0; i < 400; ++i) {
      const double ratio = std::pow(10.0, -3 + 3.0 * i / 400);  // 0.001 .. 1 of the pass band
      // A high-pass passes above fp, so a ratio of 0.001 would ask for 1000 times fp; the
      // frequency is held just under Nyquist.
      const double f = c.type == 1 ? std::min(fs / 2 * 0.999, c.fp / ratio) : c.fp * ratio;
      const double db = CascadeDb(s, fs, f);
      ASSERT_LE(std::fabs(db), 0.025 + 1e-6) << c.type << " N=" << c.N << " f=" << f;
    }
    // Warped digital edge: check the stop band a little past the analog edge.
    for (int i = 0; i < 200; ++i) {
      // For order 12 at 1000 Hz the low-pass scan starts near 1171 Hz and climbs towards Nyquist;
      // the high-pass scan starts near 854 Hz and falls to about 5 Hz.
      const double f = c.type == 1 ? edge * 0.97 * (1 - i / 200.0) + 1 : edge * 1.03 + i * (fs / 2 - edge * 1.03) / 200;
      if (f <= 0 || f >= fs / 2) continue;
      ASSERT_LE(CascadeDb(s, fs, f), stop + 0.5) << c.type << " N=" << c.N << " f=" << f;
    }
    const double ref = c.type == 1 ? fs / 2 : 0;
    EXPECT_NEAR(0, CascadeDb(s, fs, ref), 0.0251);
    for (size_t i = 0; i < s.size(); i += 6) EXPECT_LT(std::fabs(s[i + 5]), 1.0);  // stable sections
  }
}

}  // namespace
