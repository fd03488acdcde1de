// A sample stream from outside (NaN, infinities, absurd magnitudes,
// denormals, changes of rate) through every meter element and the views
// that draw what they measure: the level, simple level, phase, spectrum,
// stream, min-max and bit meters, the IO level meter, the spectrum view and
// the vectorscope in each mode, all drawn headless.
//
// The input is a list of commands, each a byte and its operands:
//   0  a rate: 4 bytes, a float. One from 1 Hz to 768 kHz remakes the meters
//      and views at it; any rate is also offered to the views' setters,
//      which refuse those outside.
//   1  a block of raw floats: 2 bytes of frames (1-4096), then 8 bytes a
//      frame (left, right), taken in turn from the rest of the input.
//   2  a block of chosen samples: 2 bytes of frames, then 1 byte a frame
//      choosing from a table of faults and ordinary samples, both channels.
//   3  a UI pass: the meters publish, the views take what they measure (the
//      level view also the levels given as raw floats) and draw.
//   4  settings: 1 byte (spectrum type, level display, scope mode and
//      detection).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedMath.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/BitMeter.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/meters/SpectrumMeter.h"
#include "tests/support/FakeMeterDelegates.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/analysis/Vectorscope.h"
#include "ui/views/meters/IOLevelMeter.h"

namespace {

using namespace DSP::Meter;

constexpr unsigned kMaxBlock = 4096;
// Enough for a few seconds at the usual rates: each input stays quick.
constexpr size_t kMaxFrames = 1 << 17;
constexpr unsigned kMaxRates = 3;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() {
    const uint16_t lo = byte();
    return uint16_t(lo | uint16_t(byte()) << 8);
  }
  float f32() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t(byte()) << (8 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

float Chosen(uint8_t b, size_t frame) {
  static const float table[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e30f,
                                -1e30f,
                                3e38f,
                                1e20f,
                                1e10f,
                                std::numeric_limits<float>::denorm_min(),
                                -1e-40f,
                                std::numeric_limits<float>::min(),
                                1.0f,
                                -1.0f,
                                0.0f};
  constexpr unsigned n = sizeof table / sizeof table[0];
  if (b < n) return table[b];
  // Otherwise an ordinary programme: a sine scaled by the byte.
  return float(b - n) / 64.0f * std::sin(0.05f * float(frame));
}

// The level meter's controllers, published as the IO panel's layout binds
// them.
struct LevelParams {
  Controller::BoolParamMemory enable{true}, showPeakHold{true}, enableLUFS{true};
  Controller::EnumParamMemory readoutType{0, value_range<unsigned int>(0, 1)};
  Controller::EnumParamMemory peakRMSScale{1, value_range<unsigned int>(0, 1)};
  Controller::EnumParamMemory kSystemScale{1, value_range<unsigned int>(0, 2)};
  Controller::EnumParamMemory lufsScale{1, value_range<unsigned int>(0, 4)};
  Controller::EnumParamMemory displayType{2, value_range<unsigned int>(0, 6)};
  Controller::KeyValueCodingMap map;
  LevelParams() {
    map[String("Enable")] = static_cast<Controller::BoolParam*>(&enable);
    map[String("Show Peak Hold")] = static_cast<Controller::BoolParam*>(&showPeakHold);
    map[String("Enable LUFS")] = static_cast<Controller::BoolParam*>(&enableLUFS);
    map[String("Readout Type")] = static_cast<Controller::EnumParam*>(&readoutType);
    map[String("Peak/RMS Scale Type")] = static_cast<Controller::EnumParam*>(&peakRMSScale);
    map[String("K-System Scale Type")] = static_cast<Controller::EnumParam*>(&kSystemScale);
    map[String("LUFS Scale Type")] = static_cast<Controller::EnumParam*>(&lufsScale);
    map[String("Display Type")] = static_cast<Controller::EnumParam*>(&displayType);
  }
};

struct Ui {
  Ui() : canvas("SampleStreamFuzz", 1, 1, String(""), String("UI/Layout")),
         frame(&canvas, UI::Point(0, 0), UI::Rect(0, 399, 0, 299)) {
    canvas.setKeyWindowTracking(false);
    canvas.registerKeyValueObject("Meter", static_cast<Controller::KeyValueCoding*>(&levelParams.map));
  }
  UI::Canvas canvas;
  UI::Frame frame;
  LevelParams levelParams;
  Controller::EnumParamMemory scopeMode{2u, value_range<unsigned int>(0, 3)};
  Controller::EnumParamMemory detection{0u, value_range<unsigned int>(0, 3)};
  Controller::BoolParamMemory history{true};
  Controller::BoolParamMemory autoNormalize{true};
};

Ui& TheUi() {
  static Ui* ui = new Ui;
  return *ui;
}

Level::Settings MeasureAll() {
  Level::Settings s;
  s.streamCount = 2;
  s.countClips = true;
  s.longTermStatistics = true;
  s.enableLUFSDefault = checked_value<bool>(true);
  s.detectIntersamplePeaksDefault = checked_value<bool>(true);
  return s;
}

// Every meter and view at one rate.
struct Rig {
  explicit Rig(float rate)
      : host(String("Sample Stream Fuzz"), kMaxBlock),
        level(&host, DSP::kChannelConfigStereo, String("OutputLevel"), MeasureAll(), rate),
        simplePeak(&host, rate, DSP::kChannelConfigStereo, String("Level Meter Pre"), 0),
        simpleRMS(&host, rate, DSP::kChannelConfigStereo, String("Level Meter Post"), 0),
        phase(&host, rate, DSP::kChannelConfigStereo, String("Phase")),
        spectrum(&host, DSP::kChannelConfigStereo, 0, SpectrumMeter::Spectrum::StreamName(), rate),
        streamer(&host, String("AudioStreamer"), DSP::kChannelConfigStereo, rate),
        minMax(&host, rate, DSP::kChannelConfigStereo),
        bit(&host, DSP::kChannelConfigStereo, rate),
        scopeFeed("Audio Stream", rate) {
    host.forceProcessing = true;
    simpleRMS.SetEnumParam(DSP::kUIThread, DSP::SimpleLevelMeter::kDetectionMode, 1);
    level.SetBoolParam(DSP::kUIThread, Level::Level::kEnableLeq, true);
    spectrum.enable();
    for (unsigned analyzer = 0; analyzer < 4; ++analyzer) spectrum.subscribe(analyzer);
    bit.enable();
    records.resize(level.GetNumChannels());

    Ui& ui = TheUi();
    root.reset(new UI::Window(&ui.frame, nullptr, "Root"));
    root->setBounds(0, 0, 400, 300);
    spectrumView = new UI::SpectrumUI(&ui.frame, root.get(), "Spectrum", rate, &spectrum, nullptr, nullptr);
    spectrumView->setBounds(0, 0, 200, 80);
    levelView = new UI::IOLevelMeter(&ui.frame, root.get(), "Input IOLevelMeter", DSP::kChannelConfigStereo, nullptr,
                                     2, &level, nullptr, std::make_pair(-96.0f, 0.0f), 0, false, true);
    levelView->setBounds(200, 0, 24, 200);
    const char* bindings[][2] = {{"Enable Controller", "Enable"},
                                 {"Show Peak Hold Controller", "Show Peak Hold"},
                                 {"Enable LUFS Controller", "Enable LUFS"},
                                 {"Readout Type Controller", "Readout Type"},
                                 {"Peak/RMS Scale Type Controller", "Peak/RMS Scale Type"},
                                 {"K-System Scale Type Controller", "K-System Scale Type"},
                                 {"LUFS Scale Type Controller", "LUFS Scale Type"},
                                 {"Display Type", "Display Type"}};
    for (const auto& b : bindings)
      levelView->setProperty<String>(String(b[0]), String("Meter.") + String(b[1]));
    levelView->OnLayoutLoaded();
    scope = new UI::Vectorscope(&ui.frame, root.get(), String("Vectorscope"),
                                UI::VectorscopeConfig(&ui.scopeMode, &ui.detection, &ui.history, &ui.autoNormalize,
                                                      nullptr, &phase));
    scope->setResultDelegate(scopeFeed.get());
    scope->setBounds(230, 0, 160, 120);
  }
  ~Rig() { root.reset(); }

  void Process(float** channels, unsigned frames) {
    for (DSP::Element* e : std::initializer_list<DSP::Element*>{&level, &simplePeak, &simpleRMS, &phase, &spectrum,
                                                                 &streamer, &minMax, &bit}) {
      // Each meter reads its own copy: an element may change its block.
      for (unsigned c = 0; c < 2; ++c) std::copy(channels[c], channels[c] + frames, scratch[c]);
      float* copy[2] = {scratch[0], scratch[1]};
      host.ProcessBlock(*e, frames, copy);
    }
    // The scope is given the samples as they came.
    DSP::Meter::AudioStreamer::AudioResult r;
    r.frameCount = int32_t(frames);
    r.channels.assign(2, std::vector<float>());
    for (unsigned c = 0; c < 2; ++c) r.channels[c].assign(channels[c], channels[c] + frames);
    pending.push_back(std::move(r));
    if (pending.size() > 16) pending.erase(pending.begin());
  }

  void Draw(const float* rawLevels, size_t rawCount) {
    for (DSP::Element* e : std::initializer_list<DSP::Element*>{&level, &simplePeak, &simpleRMS, &phase, &spectrum,
                                                                 &streamer, &minMax, &bit})
      e->UpdateUI();
    level.FillLevelResult(0, records, 0, true);
    float levels[2];
    simplePeak.ReadLevels(levels);
    simpleRMS.ReadLevels(levels);
    std::vector<uint8_t> left, right;
    bit.getBits(left, right);
    if (!pending.empty()) {
      scopeFeed.deliver(pending);
      pending.clear();
    }
    // The levels as given, every field.
    Level::LevelResult given;
    given.channelCount = 2;
    size_t k = 0;
    for (unsigned c = 0; c < 2 && rawCount; ++c) {
      Level::ChannelLevels& r = given.channels[c];
      for (float* v : {&r.peak, &r.heldPeak, &r.maxPeak, &r.rms, &r.heldRMS, &r.maxRMS, &r.momentary, &r.shortTerm,
                       &r.integrated, &r.heldMomentary, &r.maxMomentary, &r.maxShortTerm, &r.maxIntegrated,
                       &r.loudnessRangeLow, &r.loudnessRangeHigh})
        *v = rawLevels[k++ % rawCount];
    }
    if (rawCount) levelView->onResults(std::vector<Level::LevelResult*>{&given}, checked_value<unsigned int>());
    levelView->refresh();
    UI::MemoryDrawContext dc("Sample Stream Fuzz");
    dc.setSize(UI::Size(400, 300), 1.0f);
    dc.setOrigin(UI::Point(0, 0));
    dc.setClip(UI::Rect(0, 399, 0, 299));
    for (UI::Window* w : std::initializer_list<UI::Window*>{spectrumView, levelView, scope}) w->draw(dc);
  }

  TestSupport::TestElementHost host;
  Level::Level level;
  DSP::SimpleLevelMeter simplePeak, simpleRMS;
  Phase::Phase phase;
  SpectrumMeter::Spectrum spectrum;
  AudioStreamer::AudioStreamer streamer;
  MinMax minMax;
  Bit::Bit bit;
  std::vector<Level::ChannelLevels> records;
  TestSupport::FakeMeterDelegate<AudioStreamer::AudioResult> scopeFeed;
  std::vector<AudioStreamer::AudioResult> pending;
  std::unique_ptr<UI::Window> root;
  UI::SpectrumUI* spectrumView = nullptr;
  UI::IOLevelMeter* levelView = nullptr;
  UI::Vectorscope* scope = nullptr;
  float scratch[2][kMaxBlock];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  Ui& ui = TheUi();
  std::unique_ptr<Rig> rig(new Rig(48000.0f));
  std::vector<float> channels[2] = {std::vector<float>(kMaxBlock), std::vector<float>(kMaxBlock)};
  std::vector<float> rawLevels;
  size_t frames = 0;
  unsigned rates = 0;
  while (!in.done() && frames < kMaxFrames) {
    const uint8_t command = in.byte() % 5;
    switch (command) {
      case 0: {
        const float rate = in.f32();
        rig->spectrumView->setSampleRate(rate);
        rig->scope->configure(2, rate);
        if (Util::isValidSampleRate(rate) && rates < kMaxRates) {
          ++rates;
          rig.reset();
          rig.reset(new Rig(rate));
        }
        break;
      }
      case 1:
      case 2: {
        const unsigned n = 1 + in.u16() % kMaxBlock;
        for (unsigned i = 0; i < n; ++i) {
          if (command == 2) {
            channels[0][i] = channels[1][i] = Chosen(in.byte(), frames + i);
          } else {
            channels[0][i] = in.f32();
            channels[1][i] = in.f32();
            if (rawLevels.size() < 64) rawLevels.push_back(channels[0][i]);
          }
        }
        float* p[2] = {channels[0].data(), channels[1].data()};
        rig->Process(p, n);
        frames += n;
        break;
      }
      case 3:
        rig->Draw(rawLevels.data(), rawLevels.size());
        break;
      case 4: {
        const uint8_t b = in.byte();
        rig->spectrum.SetEnumParam(DSP::kUIThread, SpectrumMeter::Spectrum::kType, b & 3u);
        ui.levelParams.displayType.set((b >> 2) % 7u);
        ui.scopeMode.set((b >> 5) % 3u);
        ui.detection.set((b >> 3) % 3u);
        ui.autoNormalize.set(b & 0x80u);
        break;
      }
    }
  }
  rig->Draw(rawLevels.data(), rawLevels.size());
  return 0;
}
