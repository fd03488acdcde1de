#pragma once

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ChainTestSupport.h"
#include "TsBase/Util/String.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/element/Element.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "tests/support/ProcessingThread.h"

// The table of the real-time tests: the rates and block sizes they run, the
// values they give each parameter, and the record of heap calls.
namespace ChainTest {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};

constexpr unsigned kMaxBlockSize = 4096;  // the test host's largest block
const unsigned kBlockSizes[] = {32, 64, 512, kMaxBlockSize};

// The exciter models of these rates, built by the TsDspChain.ExciterModels
// fixture.
inline String ExciterTestFolder() { return String(TAVRO_EXCITER_TEST_MODELS); }

// The registry with its inputs, kept alive as long as its constructors.
struct RegistryOwner {
  TestHost host{kMaxBlockSize};
  DSP::IIRDesignSet iir;
  DSP::FirSet fir;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> spectrum;
  std::shared_ptr<DSP::DSPRegistry> registry = std::make_shared<DSP::DSPRegistry>();
  RegistryOwner() {
    DSP::registerDSPConstructors(registry, &host, &iir, &fir, spectrum, ExciterTestFolder(),
                                 std::make_shared<DSP::Shared::Exciter::ExciterMemoryCache>(),
                                 Util::FolderPath("/tmp"), true);
  }
};

// One parameter value to set.
struct Setting {
  String name;
  DSP::ElementParamHandle handle;
  DSP::ParamValue value;

  // Sets the value on one side: the processing side as the plug-in host's
  // automation does, the UI side as a control does.
  void Apply(DSP::ElementThreadID thread) const {
    const DSP::ParamValueSource source(thread == DSP::kDSPThread ? DSP::kSourceHost : DSP::kSourceOrdinary, thread);
    switch (handle.which()) {
      case DSP::kParamFloat:
        boost::get<DSP::ElementParam<float>>(handle).SetValue(thread, boost::get<float>(value), source);
        break;
      case DSP::kParamBool:
        boost::get<DSP::ElementParam<bool>>(handle).SetValue(thread, boost::get<bool>(value), source);
        break;
      case DSP::kParamEnum:
        boost::get<DSP::ElementParamEnum>(handle).SetValue(thread, boost::get<unsigned>(value), source);
        break;
    }
  }
  std::string Describe() const {
    std::ostringstream text;
    text << name.StdString() << " = ";
    switch (value.which()) {
      case DSP::kParamFloat: text << boost::get<float>(value); break;
      case DSP::kParamBool: text << (boost::get<bool>(value) ? "on" : "off"); break;
      default: text << "#" << boost::get<unsigned>(value); break;
    }
    return text.str();
  }
};

// The settings of one run of an element. Each parameter first gets its
// working value: its default, except that bypass switches are off and enable
// switches on, so that the element processes. The values to try are every
// value of each enum, the other state of each bool, and both ends and a
// random value of each float; an element's runs (parts 0 to parts - 1) share
// them out, so that every value is set in one of them. A bool or enum tried
// goes back to its working value next, so that a switch or mode does not
// stay for the rest of the run; floats stay where they were set.
struct SettingPlan {
  std::vector<Setting> working;
  std::vector<Setting> settings;
};

inline SettingPlan PlanSettings(const DSP::Element& e, unsigned part, unsigned parts, std::mt19937& rng) {
  struct Visitor : DSP::Element::ParamVisitor {
    SettingPlan plan;
    unsigned part = 0, parts = 1, param = 0;
    std::mt19937* rng = nullptr;
    void Add(const String& name, const DSP::ElementParamHandle& handle, const DSP::ParamValue& working,
             const std::vector<DSP::ParamValue>& values, bool restore) {
      plan.working.push_back({name, handle, working});
      bool any = false;
      for (size_t j = 0; j < values.size(); ++j) {
        if ((param + j) % parts != part) continue;
        plan.settings.push_back({name, handle, values[j]});
        any = true;
      }
      if (any && restore) plan.settings.push_back({name, handle, working});
      ++param;
    }
    void VisitFloat(const String& name, const DSP::ElementParam<float>& p) override {
      const value_range<float> r = p.GetRange();
      std::uniform_real_distribution<float> d(r.min, r.max);
      Add(name, p, p.GetDefault(), {r.min, r.max, d(*rng)}, false);
    }
    void VisitBool(const String& name, const DSP::ElementParam<bool>& p) override {
      const std::string n = name.StdString();
      bool working = p.GetDefault();
      if (n.find("Bypass") != std::string::npos) working = false;
      if (n.find("Enable") != std::string::npos) working = true;
      Add(name, p, working, {!working}, true);
    }
    void VisitEnum(const String& name, const DSP::ElementParamEnum& p) override {
      const value_range<unsigned> r = p.GetRange();
      std::vector<DSP::ParamValue> values;
      for (unsigned v = r.min; v <= r.max && v >= r.min; ++v)
        if (v != p.GetDefault()) values.push_back(v);
      Add(name, p, p.GetDefault(), values, true);
    }
  } visitor;
  visitor.part = part;
  visitor.parts = parts;
  visitor.rng = &rng;
  e.VisitParams(visitor);
  return visitor.plan;
}

// Noise in deinterleaved channels, refilled before each block so that no
// element's output feeds back into the next block's input.
class Signal {
 public:
  Signal(unsigned channels, unsigned frames) : source_(channels), data_(channels), table_(channels) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    for (unsigned c = 0; c < channels; ++c) {
      source_[c].resize(frames);
      for (float& x : source_[c]) x = d(rng);
      data_[c].resize(frames);
      table_[c] = data_[c].data();
    }
  }
  void Refill(unsigned frames) {
    for (size_t c = 0; c < data_.size(); ++c) std::copy(source_[c].begin(), source_[c].begin() + frames, data_[c].begin());
  }
  float** Channels() { return table_.data(); }

 private:
  std::vector<std::vector<float>> source_, data_;
  std::vector<float*> table_;
};

// The heap calls of one run, with the settings after which they happened.
struct RealTimeReport {
  unsigned total = 0;
  std::vector<std::string> lines;
  void Add(unsigned calls, const std::string& what) {
    if (!calls) return;
    total += calls;
    if (lines.size() < 12) lines.push_back(std::to_string(calls) + " heap calls, " + what);
  }
  std::string Text() const {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
  }
};

}  // namespace ChainTest
