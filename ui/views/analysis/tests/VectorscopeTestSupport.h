#pragma once

// A vectorscope on a fake raw-audio delegate, with its four parameters and
// an active flag of the test's own, blocks made from sample functions, and
// the view drawn into a memory context at a backing scale.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "tests/support/FakeMeterDelegates.h"
#include "ui/views/analysis/Vectorscope.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace scope_test {

using AudioResult = DSP::Meter::AudioStreamer::AudioResult;
using SampleFn = std::function<float(unsigned)>;

constexpr unsigned kFrameColor = 0xFF40A0FFu;  // "TouchscreenPrimaryColor"
constexpr double kTwoPi = 6.283185307179586;

inline SampleFn sine(double amplitude, double cyclesPerFrame, double phase = 0.0) {
  return [=](unsigned i) { return static_cast<float>(amplitude * std::sin(kTwoPi * cyclesPerFrame * i + phase)); };
}
inline SampleFn constant(float v) {
  return [v](unsigned) { return v; };
}

// One block; `start` is the frame number of its first frame.
inline AudioResult block(const SampleFn& left, const SampleFn& right, unsigned frames = 256, unsigned start = 0) {
  AudioResult r;
  r.frameCount = static_cast<int32_t>(frames);
  r.channels.assign(2, std::vector<float>(frames));
  for (unsigned i = 0; i < frames; ++i) {
    r.channels[0][i] = left(start + i);
    r.channels[1][i] = right(start + i);
  }
  return r;
}

// The view drawn alone over an opaque background at the given scale.
inline golden::Pixels renderScaled(UI::Window* window, float scale, unsigned background = 0xFF000000u) {
  return widget_test::renderAlone(window, background, scale);
}

class ScopeFixture : public widget_test::WidgetFixture {
 protected:
  ScopeFixture() { canvas->setPaletteColor(String("TouchscreenPrimaryColor"), kFrameColor); }
  ~ScopeFixture() override {
    delete root;
    root = nullptr;
  }

  // The parameters as the imager panel hands them over; auto-normalise off
  // so that the geometry follows the samples.
  UI::VectorscopeConfig config() {
    return UI::VectorscopeConfig(&mode, &detection, &history, &autoNormalize, nullptr, nullptr, UI::VectorscopeConfig::StateCallback(),
                                 [this]() { return active; }, 0);
  }

  // A view on the fake delegate, drawn once so that its grid exists.
  UI::Vectorscope* makeScope(const UI::VectorscopeConfig& c, float scale = 1.0f) {
    auto* v = new UI::Vectorscope(frame, root, String("Vectorscope"), c);
    v->setResultDelegate(audio.get());
    renderScaled(v, scale);
    return v;
  }
  UI::Vectorscope* makeScope(unsigned modeValue, float scale = 1.0f) {
    mode.set(modeValue);
    return makeScope(config(), scale);
  }

  void deliver(std::vector<AudioResult> blocks) { audio.deliver(blocks); }
  void deliver(AudioResult b) { deliver(std::vector<AudioResult>{std::move(b)}); }

  // Lit cells, clip marks.
  static unsigned countCells(const UI::Vectorscope& v, bool clipMarks) {
    const DSP::MultichannelBuffer& g = v.getPhosphor();
    unsigned n = 0;
    for (unsigned r = 0; r < g.getNumChannels(); ++r)
      for (unsigned c = 0; c < g.getNumFrames(); ++c) n += clipMarks ? g.channel(r)[c] < 0.0f : g.channel(r)[c] > 0.0f;
    return n;
  }
  static float cell(const UI::Vectorscope& v, unsigned row, unsigned column) {
    return v.getPhosphor().channel(row)[column];
  }

  static ::testing::AssertionResult matchesScopeGolden(const golden::Pixels& p, const char* name) {
    return golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/" + name + ".png",
                                 TAVRO_GOLDEN_OUTPUT_DIR, p, 2);
  }

  Controller::EnumParamMemory mode{1u, value_range<unsigned int>(0, 3)};
  Controller::EnumParamMemory detection{0u, value_range<unsigned int>(0, 3)};
  Controller::BoolParamMemory history{false};
  Controller::BoolParamMemory autoNormalize{false};
  bool active = true;
  TestSupport::FakeMeterDelegate<AudioResult> audio{"Audio Stream", 44100.0f};
};

}  // namespace scope_test
