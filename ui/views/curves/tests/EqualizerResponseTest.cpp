/*
 * Checks the curve computed for a full eight-band equalizer against a direct evaluation of its
 * transfer function. The module is set up band by band, the curve controller turns it into IIR
 * sections, and the same coefficients then go to FilterResponse and to a double-precision
 * reference. The test therefore judges how the sections are evaluated, not how the filters are
 * designed.
 */
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/blocks/IIRDesign.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/kernels/Fir.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerElement.h"
#include "tests/support/TestElementHost.h"
#include "ui/views/curves/FilterResponse.h"
#include "ui/views/curves/tests/EqualizerTestSupport.h"

using DSP::EqualizerCanopy;
using DSP::kUIThread;

namespace {

using curve_test::Equalizer;

// Multiplies the complex gains of all sections at one frequency. A section is six numbers,
// numerator then denominator, in rising powers of z1. A magnitude under 1e-20 returns -400 dB, the
// value the formula reaches at that point, so zero never gets to the logarithm.
double exactDb(const std::vector<double>& c, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs), z2 = z1 * z1;
  std::complex<double> h(1.0);
  for (std::size_t i = 0; i + 6 <= c.size(); i += 6)
    h *= (c[i] + c[i + 1] * z1 + c[i + 2] * z2) / (c[i + 3] + c[i + 4] * z1 + c[i + 5] * z2);
  const double m = std::abs(h);
  return m < 1e-20 ? -400.0 : 20.0 * std::log10(m);
}

TEST(EqualizerResponses, TheEightBandCurveOfTheEqualizerMatchesItsExactResponse) {
  Equalizer eq;
  struct Band {
    unsigned shape;
    float hz, dB, q;
  };
  const Band bands[8] = {{4, 25.0f, 0.0f, 0.7f},   {1, 90.0f, 5.0f, 0.8f},     {0, 300.0f, -7.5f, 3.0f},
                         {0, 1200.0f, 9.0f, 12.0f}, {15, 3000.0f, -4.0f, 1.5f}, {2, 7000.0f, -3.0f, 0.7f},
                         {16, 11000.0f, 2.0f, 1.0f}, {3, 19000.0f, 0.0f, 0.9f}};
  for (unsigned b = 0; b < 8; ++b) eq.setBand(b, bands[b].shape, bands[b].hz, bands[b].dB, bands[b].q);
  Controller::EqualizerFilterCurveController curve(&eq.module, nullptr, &eq.root, 0);
  const Controller::FilterCurveDescription d = curve.getCurveDescription();
  ASSERT_EQ(d.mode, Controller::FilterCurveDescription::IIR);
  const std::vector<double>& c = d.iir.coefficients;
  ASSERT_GE(c.size(), 48u);
  ASSERT_EQ(c.size() % 6, 0u);

  Fir fir;
  UI::FilterResponse response;
  response.sampleRate = 48000.0f;
  response.fir = &fir;
  std::vector<float> columns(1000);
  // Log-spaced from 10 Hz at i = 0 to 23900 Hz at i = 999, just under half the 48000 Hz rate.
  for (unsigned i = 0; i < columns.size(); ++i) columns[i] = float(10.0 * std::pow(2390.0, i / 999.0));
  response.setColumns(columns);
  std::vector<float> out(columns.size(), 0.0f);
  response.addSectionsResponse(c, out);
  double worst = 0.0, swing = 0.0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const double exact = exactDb(c, columns[k], 48000.0);
    worst = std::max(worst, std::fabs(out[k] - exact));
    swing = std::max(swing, std::fabs(exact));
  }
  EXPECT_LE(worst, 0.001);
  // A flat curve could meet the error limit trivially.
  EXPECT_GT(swing, 6.0) << "the bands shape the curve";
}

}  // namespace
