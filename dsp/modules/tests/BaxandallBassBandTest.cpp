#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "dsp/blocks/BaxandallBass.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/modules/DynEqBandFilters.h"
#include "dsp/modules/DynEqFIRMode.h"
#include "dsp/modules/IIREqualizer.h"

using cd = std::complex<double>;

namespace {

const double kPi = 3.14159265358979323846;

double Db(double x) { return 20 * std::log10(x); }

double AnalogDb(const DSP::AnalogBiquadCoeffs& c, double f) {
  const cd s(0, 2 * kPi * f);
  return Db(std::abs((c.n0 + c.n1 * s + c.n2 * s * s) / (c.d0 + c.d1 * s + c.d2 * s * s)));
}

double SectionDb(const double* v, double f, double fs) {
  const cd z = std::polar(1.0, -2 * kPi * f / fs);
  return Db(std::abs((v[0] + v[1] * z + v[2] * z * z) / (v[3] + v[4] * z + v[5] * z * z)));
}

std::vector<double> AudioBand() {
  std::vector<double> f(240);
  for (size_t i = 0; i < f.size(); ++i) f[i] = 20 * std::pow(1000.0, double(i) / double(f.size() - 1));
  return f;
}

const double kRates[] = {44100, 48000, 96000};
const double kCorners[] = {20, 50, 100, 200, 300};
const double kPositions[] = {0, 0.5, 1};  // full cut, middle, full boost

}  // namespace

// The equalizer's "Baxandall Bass" band: the circuit's section fitted at 48
// times the corner, against the circuit's own response.
TEST(BaxandallBassBand, EqualizerSectionFollowsTheCircuit) {
  using namespace DSP::Shared::EqualizerIIR;
  const Ranges ranges;
  double worst = 0;
  for (double fs : kRates) {
    DSP::IIRDesign design{float(fs)};
    for (double corner : kCorners) {
      const DSP::BaxandallBassCircuit circuit =
          DSP::BaxandallBassCircuit::FromDecibels(corner, ranges.gainMin, ranges.gainMax);
      for (double p : kPositions) {
        BandState band;
        band.enabled = true;
        band.shape = kBaxandallBass;
        band.frequency = float(corner);
        band.gain = float(Db(circuit.BassGain(p)));
        band.q = 0.75f;
        std::vector<double> out;
        EqualizerIIR::designBand(out, band, Percentages(), design, ranges);
        ASSERT_EQ(out.size(), 6u);
        const DSP::AnalogBiquadCoeffs analog =
            DSP::BaxandallBassSection(band.frequency, band.gain, ranges.gainMin, ranges.gainMax);
        for (double f : AudioBand()) {
          const double d = std::fabs(SectionDb(out.data(), f, fs) - AnalogDb(analog, f));
          worst = std::max(worst, d);
          ASSERT_LT(d, 0.1) << "fs " << fs << " corner " << corner << " pot " << p << " at " << f;
        }
      }
    }
  }
  RecordProperty("worst_deviation_db", std::to_string(worst));
}

// The dynamic EQ's band: the per-sample filter of its IIR mode and the
// section of its FIR mode are the same circuit, within 0.1 dB of it.
TEST(BaxandallBassBand, DynamicEqBandIsTheCircuitInBothModes) {
  using namespace DSP::Shared::DynamicEQ;
  for (double fs : kRates) {
    for (double corner : kCorners) {
      const DSP::BaxandallBassCircuit circuit(corner, kBaxandallMinGain, kBaxandallMaxGain);
      for (double p : kPositions) {
        const double gain = circuit.BassGain(p);
        BandSections s;
        designBandSections(kBaxandallBass, fs, corner, Db(gain), 1.0f, s);
        ASSERT_EQ(s.count, 6u);
        const DSP::AnalogBiquadCoeffs analog = circuit.Section(p);
        for (double f : AudioBand())
          ASSERT_LT(std::fabs(SectionDb(s.values, f, fs) - AnalogDb(analog, f)), 0.1)
              << "fs " << fs << " corner " << corner << " pot " << p << " at " << f;

        // The per-sample filter at that gain: its impulse response is the
        // section's (run in direct form).
        BandFilterStates states(1, fs);
        const unsigned n = 2048;
        std::vector<float> x(n, 0.0f), amps(n, float(std::sqrt(gain)));
        x[0] = 1.0f;
        std::vector<float> values(n, BandFilterStates::shapeValue(kBaxandallBass, 1.0f, amps[0]));
        states.process(kBaxandallBass, x.data(), n, amps.data(), values.data(), corner);
        const double* v = s.values;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (unsigned i = 0; i < n; ++i) {
          const double in = i == 0 ? 1.0 : 0.0;
          const double y = v[0] * in + v[1] * x1 + v[2] * x2 - v[4] * y1 - v[5] * y2;
          x2 = x1, x1 = in, y2 = y1, y1 = y;
          ASSERT_NEAR(x[i], y, 2e-6 * std::max(1.0, std::fabs(y))) << fs << " " << corner << " " << p << " " << i;
        }
      }
    }
  }
}
