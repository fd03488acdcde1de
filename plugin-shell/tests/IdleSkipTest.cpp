// Blocks that change nothing take a short way through the elements: the same
// seeded session of settings, resets, rate changes, pumps, a meter's reader,
// odd block sizes and insane samples gives the same bits, block counters and
// saved states with the short way allowed and with it forbidden; it is taken
// in idle stretches and not by an element that has work to do.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/SpectrumMeter.h"
#include <zlib.h>

using namespace ShellTest;

namespace {

class IdleSkipSwitch {
 public:
  explicit IdleSkipSwitch(bool allowed) { DSP::ElementImpl::SetIdleSkipAllowed(allowed); }
  ~IdleSkipSwitch() { DSP::ElementImpl::SetIdleSkipAllowed(true); }
};

uint64_t SkipsBelow(DSP::ElementImpl* e) {
  uint64_t n = e->GetIdleSkipCount();
  for (DSP::ElementImpl* child : e->GetAttachedElements()) n += SkipsBelow(child);
  return n;
}

// The counters a full block advances, of every element, in a fixed order.
void FoldCounters(DSP::ElementImpl* e, uint64_t& h) {
  const uint64_t counts[] = {e->GetInputScanCount(),        e->GetSettledBypassBlockCount(),
                             e->GetDeferredBypassSwitchCount(), e->GetRestedBlocks(),
                             e->GetQuietCommandPassCount(), e->GetPooledDryBlockCount(),
                             e->GetPassedThroughBlockCount(), e->LeftBlockScanned(),
                             e->IsInputScanned(),           e->IsResting()};
  for (uint64_t c : counts) h = (h ^ c) * 1099511628211ull;
  for (DSP::ElementImpl* child : e->GetAttachedElements()) FoldCounters(child, h);
  // The chain's modules, which it runs without owning them.
  if (auto* chain = dynamic_cast<DSP::ElementChainManager*>(e)) {
    const DSP::ElementChain::Graph& g = chain->GetGraph(DSP::kDSPThread);
    for (auto node : boost::make_iterator_range(boost::vertices(g)))
      for (const auto& module : g[node].elements)
        if (auto* impl = module ? module->AsElementImpl() : nullptr) FoldCounters(impl, h);
  }
}

uint64_t Counters(Instance& i) {
  uint64_t h = 1469598103934665603ull;
  for (auto& entry : i.set().GetElements())
    if (auto* impl = entry.second ? entry.second->AsElementImpl() : nullptr) FoldCounters(impl, h);
  return h;
}

// Every element's short ways.
uint64_t Skips(Instance& i) {
  uint64_t n = 0;
  for (auto& entry : i.set().GetElements())
    if (auto* impl = entry.second ? entry.second->AsElementImpl() : nullptr) n += SkipsBelow(impl);
  return n;
}

// A count of each element the transform runs, its own only: its short ways,
// or those of them that repeated the last one without asking it again.
std::map<std::string, uint64_t> TopCounts(Instance& i, uint64_t (DSP::ElementImpl::*count)() const noexcept) {
  std::map<std::string, uint64_t> n;
  for (const String& name : i.transform().getProcessingOrder()) {
    DSP::Element* e = i.set().GetElementPointer(name);
    DSP::ElementImpl* impl = e ? e->AsElementImpl() : nullptr;
    n[name.CStr()] = impl ? (impl->*count)() : 0;
  }
  return n;
}

std::map<std::string, uint64_t> TopSkips(Instance& i) { return TopCounts(i, &DSP::ElementImpl::GetIdleSkipCount); }

std::map<std::string, uint64_t> TopRepeats(Instance& i) {
  return TopCounts(i, &DSP::ElementImpl::GetIdleRepeatCount);
}

// A poller of the output level meter while it lives.
class LevelPoller {
 public:
  explicit LevelPoller(Instance& i) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Level Meter Output")));
    if (!composite) return;
    for (const auto& child : composite->GetChildren())
      if (auto level = std::dynamic_pointer_cast<DSP::Meter::Level::Level>(child.second.element)) level_ = level;
    if (level_) level_->AddPoller();
  }
  ~LevelPoller() {
    if (level_) level_->RemovePoller();
  }
  bool Reads() const { return level_ != nullptr; }

 private:
  std::shared_ptr<DSP::Meter::Level::Level> level_;
};

// A reader of the spectrum after the chain while it lives.
class SpectrumReader {
 public:
  explicit SpectrumReader(Instance& i) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Spectrum")));
    if (!composite) return;
    auto child = composite->GetChildren().find(String("Spectrum"));
    if (child == composite->GetChildren().end()) return;
    spectrum_ = std::dynamic_pointer_cast<DSP::Meter::SpectrumMeter::Spectrum>(child->second.element);
    if (!spectrum_) return;
    spectrum_->enable();
    sentry_.reset(new DSP::Meter::MeterSubscriberSentry(spectrum_->GetDelegate()));
    spectrum_->subscribe(0);
  }
  ~SpectrumReader() {
    if (spectrum_) spectrum_->unsubscribe(0);
  }
  bool Reads() const { return spectrum_ != nullptr; }

 private:
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> spectrum_;
  std::unique_ptr<DSP::Meter::MeterSubscriberSentry> sentry_;
};

// The host parameters the session sets, with the values it picks from.
struct Knob {
  std::string name;
  std::vector<float> values;
};

std::vector<Knob> Knobs(Instance& i) {
  const std::vector<Knob> wanted = {
      {"Global Bypass", {0, 1}},
      {"EQ Bypass", {0, 1, 1}},
      {"EQ Band 1 Enable", {0, 1}},
      {"EQ Band 1 Gain", {0, 4, -3}},
      {"EQ Band 3 Enable", {0, 1}},
      {"EQ Band 3 Frequency", {300, 2000}},
      {"EQ Auto Gain Enable", {0, 1}},
      {"Gain Input Locked", {0, 0, 0, 2.5f, -6}},
      {"Gain Output Locked", {0, 0, 0, -1.5f, 3}},
  };
  const std::map<std::string, uint32_t> all = i.Parameters();
  std::vector<Knob> found;
  for (const Knob& k : wanted)
    if (all.count(k.name)) found.push_back(k);
  return found;
}

TestSupport::PluginAudio Input(std::mt19937& random, unsigned frames) {
  TestSupport::PluginAudio audio = Noise(2, frames, random(), 0.4f);
  switch (random() % 8) {
    case 0:
      for (auto& c : audio) std::fill(c.begin(), c.end(), 0.0f);
      break;
    case 1: {
      const float insane[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
      for (unsigned k = 0; k < 6; ++k) audio[random() % 2][random() % frames] = insane[random() % 5];
      break;
    }
    default:
      break;
  }
  return audio;
}

// The dictionary text of a saved state (its 4-byte length, then the text
// compressed).
std::string Text(const std::vector<uint8_t>& state) {
  if (state.size() < 4) return std::string();
  uint32_t length = 0;
  std::memcpy(&length, state.data(), 4);
  std::string text(length, '\0');
  uLongf produced = length;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&text[0]), &produced, state.data() + 4, uLong(state.size() - 4)), Z_OK);
  text.resize(produced);
  return text;
}

std::string FromBase64(const std::string& in) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned word = 0, bits = 0;
  for (char c : in) {
    const size_t v = digits.find(c);
    if (v == std::string::npos) break;
    word = (word << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += char((word >> bits) & 0xffu);
    }
  }
  return out;
}

// The text with every instance's identity (a random UUID kept as extra
// bytes) blanked: two instances differ there whatever they processed.
std::string WithoutIdentities(std::string text) {
  static const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  const std::string key = "\"Value\" : \"";
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const size_t from = at + key.size(), to = text.find('"', from);
    if (to == std::string::npos) break;
    if (to - from > 200) continue;
    if (std::regex_search(FromBase64(text.substr(from, to - from)), uuid)) text.replace(from, to - from, "identity");
  }
  return text;
}

uint64_t Fold(const TestSupport::PluginAudio& audio, uint64_t h) {
  for (const auto& c : audio)
    for (float x : c) {
      uint32_t bits;
      std::memcpy(&bits, &x, 4);
      h = (h ^ bits) * 1099511628211ull;
    }
  return h;
}

struct Outcome {
  std::vector<std::string> steps;   // what each step did
  std::vector<uint64_t> digests;    // the output after each step
  std::vector<std::vector<uint8_t>> states;
  uint64_t skips = 0;
};

// The session is the seed's alone: the same calls whatever the skips do.
Outcome RunSession(const std::string& file, unsigned seed) {
  Outcome out;
  std::unique_ptr<Instance> i(new Instance(Find(file), 48000.0f));
  const std::vector<Knob> knobs = Knobs(*i);
  // The bypass and both gains at least.
  EXPECT_GE(knobs.size(), 3u);
  std::mt19937 random(seed);
  const unsigned sizes[] = {512, 512, 512, 1, 17, 333, 480, 1024, 64};
  const float rates[] = {44100.0f, 96000.0f, 48000.0f};
  unsigned rateChanges = 0;
  std::unique_ptr<SpectrumReader> reader;
  for (unsigned step = 0; step < 160; ++step) {
    std::ostringstream what;
    const unsigned roll = random() % 20;
    if (roll < 7 && !knobs.empty()) {
      const Knob& k = knobs[random() % knobs.size()];
      const float v = k.values[random() % k.values.size()];
      const uint32_t slot = random() % 3 == 0 ? 0 : 1;
      i->Set(i->Index(k.name), v, slot);
      what << k.name << " = " << v << " (slot " << slot << ")";
    } else if (roll < 10) {
      i->Pump();
      what << "pump";
    } else if (roll == 10) {
      EXPECT_EQ(i->Call(6, 1, nullptr), kPluginDone);
      EXPECT_EQ(i->Call(5, 1, nullptr), kPluginDone);
      what << "reset";
    } else if (roll == 11 && rateChanges < 3) {
      const float rate = rates[rateChanges++];
      // A new rate builds a new set: the reader of the old one goes first.
      reader.reset();
      i->SetRate(rate);
      what << "rate " << rate;
    } else if (roll == 13) {
      if (reader) reader.reset();
      else reader.reset(new SpectrumReader(*i));
      what << (reader ? "a reader of the spectrum" : "no reader");
    } else if (roll == 12) {
      out.states.push_back(i->Save());
      what << "save";
    } else {
      what << "idle";
    }
    // Long stretches now and then: the settled blocks after a change.
    const unsigned blocks = random() % 6 == 0 ? 30 : 1 + random() % 5;
    const unsigned size = sizes[random() % (sizeof sizes / sizeof sizes[0])];
    what << ", " << blocks << " blocks of " << size;
    uint64_t h = 1469598103934665603ull;
    const uint64_t before = Skips(*i);
    for (unsigned b = 0; b < blocks; ++b) {
      TestSupport::PluginAudio audio = Input(random, size);
      i->PluginDriver::Process(audio, size);
      h = Fold(audio, h);
    }
    out.skips += Skips(*i) - before;
    h = (h ^ i->Latency()) * 1099511628211ull;
    h = (h ^ Counters(*i)) * 1099511628211ull;
    out.steps.push_back(what.str());
    out.digests.push_back(h);
  }
  out.states.push_back(i->Save());
  reader.reset();
  return out;
}

}  // namespace

TEST(IdleSkip, ASeededSessionKeepsItsBitsAndStatesWithTheShortWayAllowed) {
  for (const char* file : {"TsTavro7Equalizer", "TsTavro7DynEq", "TsTavro7"}) {
    for (unsigned seed : {3u, 29u}) {
      SCOPED_TRACE(std::string(file) + ", seed " + std::to_string(seed));
      Outcome full, skipping;
      {
        IdleSkipSwitch off(false);
        full = RunSession(file, seed);
      }
      skipping = RunSession(file, seed);
      EXPECT_EQ(full.skips, 0u);
      // Each session holds idle stretches of hundreds of blocks.
      EXPECT_GT(skipping.skips, 1000u);
      ASSERT_EQ(full.digests.size(), skipping.digests.size());
      for (size_t k = 0; k < full.digests.size(); ++k)
        if (full.digests[k] != skipping.digests[k]) {
          ADD_FAILURE() << "output, latency or counters differ from step " << k << ": " << skipping.steps[k];
          break;
        }
      ASSERT_EQ(full.states.size(), skipping.states.size());
      for (size_t k = 0; k < full.states.size(); ++k)
        EXPECT_TRUE(WithoutIdentities(Text(full.states[k])) == WithoutIdentities(Text(skipping.states[k])))
            << "saved state " << k << " differs";
    }
  }
}

// The short way in counts: taken by the elements that have nothing to do in
// a settled stretch, never by a gain stage that scales or a meter that is
// read.
TEST(IdleSkip, TakenInIdleStretchesAndNotByAnElementAtWork) {
  Instance i(Find("TsTavro7Equalizer"));
  const std::map<std::string, uint32_t> all = i.Parameters();
  ASSERT_TRUE(all.count("Gain Input Locked")) << "no input gain parameter";
  auto run = [&i](unsigned blocks, unsigned size) {
    for (unsigned b = 0; b < blocks; ++b) {
      auto audio = Noise(2, size, b + 1, 0.3f);
      i.PluginDriver::Process(audio, size);
    }
  };
  ASSERT_TRUE(all.count("EQ Bypass")) << "no bypass parameter";
  struct Case {
    const char* what;
    float inputGain;
    unsigned size;
    bool read;  // the spectrum has a reader
    bool bypassed;
    std::set<std::string> idle;  // what takes the short way
    bool levelRead = false;      // the output level meter has a poller
  };
  // Unread and at unit gain: the global element, both gains, both state
  // holders, the spectrum and both level meters (the input one reads the
  // block undelayed: the equalizer has no latency); never the chain, which
  // runs its modules (a bypassed one rests) every block.
  const std::set<std::string> unread = {"Global",       "Gain Input", "Gain Output",        "SpectrumState",
                                        "Preset State", "Spectrum",   "Level Meter Output", "Level Meter Input"};
  auto without = [&unread](const std::string& name) {
    std::set<std::string> s = unread;
    s.erase(name);
    return s;
  };
  std::set<std::string> scaledAndRead = without("Gain Input");
  scaledAndRead.erase("Spectrum");
  const std::set<std::string> resting = unread;
  std::set<std::string> restingAndRead = resting;
  restingAndRead.erase("Spectrum");
  const Case cases[] = {
      {"unit gain, 512 frames", 0.0f, 512, false, false, unread},
      {"unit gain, 1 frame", 0.0f, 1, false, false, unread},
      {"+2.5 dB", 2.5f, 512, false, false, without("Gain Input")},
      {"-6 dB, 333 frames, the spectrum read", -6.0f, 333, true, false, scaledAndRead},
      {"unit gain, the spectrum read", 0.0f, 480, true, false, without("Spectrum")},
      {"unit gain, read no more", 0.0f, 480, false, false, unread},
      {"bypassed", 0.0f, 512, false, true, resting},
      {"bypassed, 7 frames, the spectrum read", 0.0f, 7, true, true, restingAndRead},
      {"bypassed, +2.5 dB", 2.5f, 512, false, true, [&resting] {
         std::set<std::string> s = resting;
         s.erase("Gain Input");
         return s;
       }()},
      {"back from the bypass", 0.0f, 512, false, false, unread},
      {"unit gain, the output level read", 0.0f, 512, false, false, without("Level Meter Output"), true},
      {"bypassed, the output level read", 0.0f, 333, false, true, without("Level Meter Output"), true},
      {"the output level read no more", 0.0f, 512, false, false, unread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<SpectrumReader> reader(c.read ? new SpectrumReader(i) : nullptr);
    if (reader) {
      ASSERT_TRUE(reader->Reads());
    }
    std::unique_ptr<LevelPoller> poller(c.levelRead ? new LevelPoller(i) : nullptr);
    if (poller) {
      ASSERT_TRUE(poller->Reads());
    }
    i.Set(all.at("Gain Input Locked"), c.inputGain);
    i.Set(all.at("EQ Bypass"), c.bypassed ? 1.0f : 0.0f);
    // The change, its fade (the bypass's too) and the block that finds a
    // meter unread take full blocks.
    run(c.size < 64 ? 4000 / c.size : 24, c.size);
    const std::map<std::string, uint64_t> before = TopSkips(i);
    const std::map<std::string, uint64_t> repeatsBefore = TopRepeats(i);
    const std::map<std::string, uint64_t> processingBefore = TopCounts(i, &DSP::ElementImpl::GetProcessingRepeatCount);
    run(50, c.size);
    const std::map<std::string, uint64_t> after = TopSkips(i);
    const std::map<std::string, uint64_t> repeats = TopRepeats(i);
    // The chain runs its modules in every block, and with nothing changed
    // it does so without asking again; nothing else repeats that way.
    for (const auto& e : TopCounts(i, &DSP::ElementImpl::GetProcessingRepeatCount))
      EXPECT_EQ(e.second - processingBefore.at(e.first), e.first == "ElementChain" ? 50u : 0u)
          << e.first << " repeated its processing";
    for (const auto& e : after) {
      const uint64_t expected = c.idle.count(e.first) ? 50 : 0;
      EXPECT_EQ(e.second - before.at(e.first), expected) << e.first;
      // Nothing changes in the stretch: each short way repeats the one
      // before.
      EXPECT_EQ(repeats.at(e.first) - repeatsBefore.at(e.first), expected) << e.first << " repeated";
    }
    for (const std::string& name : c.idle) EXPECT_TRUE(after.count(name)) << "no element " << name;
  }
}
