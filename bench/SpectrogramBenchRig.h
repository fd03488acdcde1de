// A metering scrolling spectrogram on the off-screen OpenGL implementation,
// fed by hand with a noisy falling spectrum, for the spectrogram benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "tests/support/TestElementHost.h"
#include "ui/cocoa/NativeView.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace BenchSupport {

// The rig owns widget and frame through raw pointers and deletes both in its destructor; the other
// parts are members. batch holds the address of the result member, so a copied rig would feed the
// original's column, hence the deleted copies.
struct SpectrogramRig {
  using Meter = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram;
  using Result = Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogramMeterResult;
  using HudState = DSP::HudState::HudState;

  struct Options {
    bool is2D = true;
    // Sizes only the columns and the hop; the meter's own FFT size changes only through
    // fftSizeParam.
    unsigned fftSize = 4096;  // of the columns fed in; a hop of a quarter of it
    checked_value<unsigned> fftSizeParam;  // the meter's "FFT Size" choice, when set
    checked_value<unsigned> renderQuality;
    unsigned scrollSpeed = 5;
  };

  SpectrogramRig(int width, int height, const Options& o)
      : canvas(new UI::Canvas("Bench", 1, 1, "", "UI/Layout")),
        frame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, width - 1, 0, height - 1))),
        host(String("Bench Host"), 8192),
        global(&host, ::DSP::kChannelConfigStereo, 48000.0f),
        state(&host, ::DSP::kChannelConfigStereo, 48000.0f),
        meter(&host, ::DSP::kChannelConfigStereo, nullptr, 48000.0f),
        hop(o.fftSize / 4) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    frame->attachNativeView(&view, nullptr);
    // The parameters are set before the widget is built, so it starts out with the chosen mode,
    // quality and speed.
    state.SetBoolParam(::DSP::kUIThread, HudState::kSpectrogramIs2D, o.is2D);
    if (o.renderQuality) state.SetEnumParam(::DSP::kUIThread, HudState::kRenderQuality, *o.renderQuality);
    state.SetEnumParam(::DSP::kUIThread, HudState::kScrollSpeed, o.scrollSpeed);
    if (o.fftSizeParam) meter.SetEnumParam(::DSP::kUIThread, Meter::kFFTSize, *o.fftSizeParam);
    widget = new UI::ScrollingSpectrogram(frame, nullptr, &global, &meter, &state);
    widget->setBounds(0, 0, width, height);
    widget->createView();
    if (widget->getView()) widget->getView()->addToSuperview(&view);
    // One value per bin from DC to Nyquist: 4096 gives 2049 values and a hop of 1024.
    result.column.resize(o.fftSize / 2 + 1);
    result.positionValid = true;
    result.samplesPerColumn = hop;
    batch.push_back(&result);
  }
  // The widget goes before the frame it was built on, and the frame before the canvas, which is a
  // member and so outlives this body.
  ~SpectrogramRig() {
    delete widget;
    frame->attachNativeView(nullptr, nullptr);
    delete frame;
  }
  SpectrogramRig(const SpectrogramRig&) = delete;
  SpectrogramRig& operator=(const SpectrogramRig&) = delete;

  // A noisy falling spectrum.
  void fillColumn(std::vector<float>& column) {
    for (size_t i = 0; i < column.size(); ++i) {
      // Unsigned wrap-around is the generator's modulus; the seed carries over, so columns differ
      // while each new rig repeats the same series.
      seed = seed * 1664525u + 1013904223u;
      // The shift leaves 24 bits, which a float holds exactly, so the noise fraction stays below
      // 1. From seed 1 the first bin gets about -34.7.
      column[i] = -30.0f - 60.0f * float(i) / float(column.size()) - 20.0f * float(seed >> 8) / float(1u << 24);
    }
  }
  // The next column, through the widget's result intake.
  void next() {
    fillColumn(result.column);
    // Stamped before the advance, so the first column sits at 0 and the next at one hop.
    result.position = position;
    position += hop;
    widget->onResults(&meter, batch);
  }

  std::unique_ptr<UI::Canvas> canvas;
  UI::Frame* frame;
  UI::Native::NativeView view{nullptr};
  // Declared ahead of global, state and meter, which take its address and are therefore destroyed
  // first.
  TestSupport::TestElementHost host;
  DSP::Varnel::Varnel global;
  HudState state;
  Meter meter;
  UI::ScrollingSpectrogram* widget = nullptr;
  const unsigned hop;
  Result result;
  std::vector<Result*> batch;
  int64_t position = 0;
  uint32_t seed = 1;
};

}  // namespace BenchSupport
