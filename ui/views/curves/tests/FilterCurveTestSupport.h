/*
 * Stands in for a real curve in tests by overriding the hooks of UI::FilterControlCurve with
 * values taken from public fields. A test sets the fields, lets the base class call the hooks,
 * then reads the two counters to see how often an edit was committed or the palette changed. The
 * palette hook also forwards to the base class, so its own handling still runs.
 */
#pragma once

// A filter control curve with flat responses for the tests.
#include <vector>

#include "ui/views/curves/FilterControlCurve.h"

namespace curve_test {

// Flat responses: bandDb[i] for band i, compositeDb for the whole curve,
// extraDb[j] for extra curve j.
class TestFilterCurve : public UI::FilterControlCurve {
 public:
  TestFilterCurve(UI::Frame* frame, UI::Window* parent, UI::FreqScale* freq, UI::MagScale* mag)
      : UI::FilterControlCurve(frame, parent, "Filter Curve", freq, mag, nullptr, false, nullptr) {}

  void commitEdit() override { ++commits; }
  void onPaletteChanged() override {
    ++paletteRefreshes;
    FilterControlCurve::onPaletteChanged();
  }
  void computeBandResponse(unsigned index, std::vector<float>& dB) override {
    // Adds to what dB already holds, and a band beyond bandDb adds 0 dB.
    for (float& v : dB) v += index < bandDb.size() ? bandDb[index] : 0.0f;
  }
  void computeCurveResponse(std::vector<float>& dB) override {
    for (float& v : dB) v += compositeDb;
  }
  String getFrequencyReadoutText(unsigned) override { return String("F"); }
  String getGainReadoutText(unsigned) override { return String("G"); }
  int getCurveStyle() override { return style; }
  bool hasAltSolo() override { return altSolo; }
  unsigned getExtraCurveCount() override { return static_cast<unsigned>(extraDb.size()); }
  bool computeExtraCurve(unsigned j, std::vector<float>& values) override {
    // Overwrites the values, unlike the two hooks above, and needs j below getExtraCurveCount().
    for (float& v : values) v = extraDb[j];
    return true;
  }
  unsigned int getExtraCurveColor(unsigned) override { return 0xFFFFFF00u; }
  bool isExtraCurveInFront(unsigned) override { return extraInFront; }

  int commits = 0;
  int paletteRefreshes = 0;
  std::vector<float> bandDb;
  float compositeDb = 0.0f;
  std::vector<float> extraDb;
  bool extraInFront = false;
  int style = 0;
  bool altSolo = false;
};

}  // namespace curve_test
