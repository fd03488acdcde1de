// A serial chain of ten pass-through elements run through the chain element
// against direct calls of the same elements, at several block sizes; and the
// suite's real signal path, with its default chain and with a mastering
// chain, at 48 kHz stereo in blocks of 512 frames on one thread, with its
// heap and lock calls per block; at the end both chains' multiples of real
// time through the whole path, beside their goals. The signal is programme-
// like (a tone bed with drum-like noise bursts), so that the mastering
// chain's dynamics bands compress part of the time; the blocks in which each
// band reduced its gain are counted and printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "bench/CallTimer.h"
#include "bench/GoalLine.h"
#include "TsBase/Util/ResourceManager.h"
#include "bench/PlaceholderElements.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/ElementHost.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "dsp/modules/ExciterElement.h"
#include "math/FFTPool.h"
#include "tests/support/TestElementHost.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HeapElementHost.h"
#include "tests/support/LockCounter.h"

namespace {


struct Setup {
  TestSupport::HeapElementHost host{4096, false};
  std::vector<std::shared_ptr<DSP::Element>> elements;
  std::unique_ptr<DSP::ElementChainManager> chain;
  std::vector<std::vector<float>> data;
  std::vector<float*> table;

  explicit Setup(unsigned frames) : data(2, std::vector<float>(frames, 0.25f)), table(2) {
    chain.reset(new DSP::ElementChainManager(&host, DSP::kChannelConfigStereo, 4, 44100.0f));
    for (int i = 0; i < 10; ++i) {
      elements.push_back(std::make_shared<DSP::PassThroughModule>(&host, String("Module %1").Arg(i),
                                                                  DSP::kChannelConfigStereo, 44100.0f));
      chain->AddElement(DSP::kUIThread, elements.back());
    }
    Atomic::ScopedLock lock(host.GetProcessingMutex());
    table[0] = data[0].data();
    table[1] = data[1].data();
    chain->Process(frames, table.data());  // takes the pending chain copies
    chain->UpdateUI();
  }
};

void ChainElement(benchmark::State& state) {
  const unsigned frames = static_cast<unsigned>(state.range(0));
  Setup s(frames);
  Atomic::ScopedLock lock(s.host.GetProcessingMutex());
  for (auto _ : state) {
    s.chain->Process(frames, s.table.data());
    benchmark::DoNotOptimize(s.data[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

void DirectCalls(benchmark::State& state) {
  const unsigned frames = static_cast<unsigned>(state.range(0));
  Setup s(frames);
  Atomic::ScopedLock lock(s.host.GetProcessingMutex());
  for (auto _ : state) {
    for (auto& e : s.elements) e->Process(frames, s.table.data());
    benchmark::DoNotOptimize(s.data[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(ChainElement)->Arg(64)->Arg(512)->Arg(2048);
BENCHMARK(DirectCalls)->Arg(64)->Arg(512)->Arg(2048);

// ---- The suite's signal path ----

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 512;
// Eight seconds of signal, played in a loop.
constexpr unsigned kSignalBlocks = 750;

// Stereo programme-like material at 48 kHz, peaking near -1 dBFS: a slowly
// swelling tone bed from 55 Hz to 10.5 kHz (the right channel slightly
// detuned) and, at 120 beats a minute, kick-like low thumps, snare-like noise
// bursts and hat-like bright noise ticks of varying strength.
std::vector<std::vector<float>> ProgrammeSignal(unsigned frames) {
  constexpr double kPi = 3.14159265358979323846;
  const struct {
    double hz, amplitude, swellHz;
  } bed[] = {{55, 0.20, 0.31}, {110, 0.10, 0.47}, {220, 0.07, 0.23}, {330, 0.05, 0.61}, {440, 0.05, 0.37},
             {1300, 0.10, 0.53}, {1750, 0.07, 0.29}, {3100, 0.025, 0.71}, {4200, 0.02, 0.43},
             {7000, 0.012, 0.67}, {10500, 0.008, 0.19}};
  std::vector<std::vector<double>> x(2, std::vector<double>(frames, 0.0));
  for (unsigned c = 0; c < 2; ++c)
    for (const auto& p : bed) {
      const double hz = p.hz + 0.3 * c, phase = 0.7 * c + p.hz * 1e-3;
      for (unsigned i = 0; i < frames; ++i) {
        const double t = i / double(kRate);
        const double swell = 0.55 + 0.45 * std::sin(2 * kPi * p.swellHz * t + phase);
        x[c][i] += p.amplitude * swell * std::sin(2 * kPi * hz * t + phase);
      }
    }
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> strength(0.5, 1.0);
  const unsigned eighth = unsigned(kRate / 4);  // 120 beats a minute
  for (unsigned start = 0, k = 0; start < frames; start += eighth, ++k) {
    const double s = strength(rng);
    const unsigned beat = k % 8;
    double previous[2] = {0, 0};
    for (unsigned i = start; i < std::min(frames, start + eighth); ++i) {
      const double t = (i - start) / double(kRate);
      for (unsigned c = 0; c < 2; ++c) {
        const double n = noise(rng);
        double v = 0.0;
        if (beat == 0 || beat == 5)  // a falling low thump
          v += 0.45 * s * std::exp(-t / 0.08) * std::sin(2 * kPi * (50 * t + 40 * 0.03 * (1 - std::exp(-t / 0.03))));
        if (beat == 2 || beat == 6) v += 0.30 * s * std::exp(-t / 0.12) * n;  // snare-like
        v += 0.25 * s * std::exp(-t / 0.02) * (n - previous[c]);               // hat-like, bright
        previous[c] = n;
        x[c][i] += v;
      }
    }
  }
  double peak = 0.0;
  for (const auto& c : x)
    for (double v : c) peak = std::max(peak, std::fabs(v));
  const double scale = std::pow(10.0, -1.0 / 20.0) / peak;
  std::vector<std::vector<float>> out(2, std::vector<float>(frames));
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned i = 0; i < frames; ++i) out[c][i] = float(x[c][i] * scale);
  return out;
}

// A host as a plug-in's is to its set: processing memory reserved ahead, the
// processing mutex tried per block, the wall clock for the idle rule.
class SetHost : public TestSupport::TestElementHost {
 public:
  SetHost()
      : TestSupport::TestElementHost(String("Bench Set"), 4096, [] {
          return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        }) {
    Reserve(8u << 20);
  }

  // One block of the signal path; false when the mutex was held elsewhere.
  bool ProcessBlock(const std::vector<DSP::Element*>& path, unsigned frames, float** channels) {
    Atomic::ScopedTryLock lock(GetProcessingMutex());
    if (!lock.IsLocked()) return false;
    Activity().BeginBlock();
    for (DSP::Element* e : path) e->Process(frames, channels);
    Activity().EndBlock();
    return true;
  }
};

// Small exciter models of the bench's rate (and the oversampled rate), built
// once into a folder kept between runs.
String ExciterModelFolder() {
  const String path("/tmp/tavro-bench-exciter-models/");
  const Util::FolderPath folder(path);
  using namespace DSP::Shared::Exciter;
  for (float r : {kRate, kRate * float(Exciter::kFactor)})
    if (!LoadModels(folder, r, nullptr).IsComplete()) BuildAndSaveModels(folder, r, 8);
  return path;
}

std::vector<DSP::ElementDescription> ShippedDescriptions() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String("DSP/DSPSet.xml"));
  return DSP::readDSPSetDescription(std::string(reinterpret_cast<const char*>(r.data), r.size).c_str());
}

// The signal, made once for every set that plays it.
const std::vector<std::vector<float>>& Signal() {
  static const std::vector<std::vector<float>> signal = ProgrammeSignal(kSignalBlocks * kBlock);
  return signal;
}

// The suite's set with its registry, and the path a block takes through it:
// the elements before the chain, the chain, the elements after it, the codec
// preview.
struct Suite {
  SetHost host;
  DSP::IIRDesignSet iir;
  DSP::FirSet fir;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> spectrum;
  std::shared_ptr<DSP::DSPRegistry> registry = std::make_shared<DSP::DSPRegistry>();
  std::unique_ptr<DSP::DSPSet> set;
  std::vector<DSP::Element*> path;
  std::vector<std::vector<float>> source, data;
  std::vector<float*> table;
  unsigned position = 0;

  Suite() : source(Signal()), data(2, std::vector<float>(kBlock)), table(2) {
    DSP::registerDSPConstructors(registry, &host, &iir, &fir, spectrum, ExciterModelFolder(),
                                 std::make_shared<DSP::Shared::Exciter::ExciterMemoryCache>(),
                                 Util::FolderPath("/tmp"), true);
    set.reset(new DSP::DSPSet(&host, registry.get(), ShippedDescriptions(), 4));
    set->SetAudioConfiguration(kRate, DSP::kChannelConfigStereo);
    set->SetMeteringEnabled(true);
    for (const char* n : {"Global", "Gain Input", "Level Meter Input", "ElementChain", "Gain Output", "Dither",
                          "Level Meter Output", "Spectrum", "Preset State", "Codec Preview"})
      if (DSP::Element* e = set->GetElementPointer(String(n))) path.push_back(e);
    table[0] = data[0].data();
    table[1] = data[1].data();
  }

  // A parameter of a module's child, set on the UI side; a name that is not
  // there stops the program (the chain would be measured with other settings).
  void Set(const char* module, const char* child, const std::string& param, const DSP::ParamValue& value) {
    DSP::Element* element = Child(module, child);
    if (!element || !element->GetParamMap().count(String(param.c_str()))) {
      std::fprintf(stderr, "no parameter %s of %s/%s\n", param.c_str(), module, child);
      std::exit(1);
    }
    element->SetParamValue(DSP::kUIThread, String(param.c_str()), value);
  }
  DSP::Element* Child(const char* module, const char* child) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(set->GetElement(String(module)).get());
    if (!composite) return nullptr;
    auto it = composite->GetChildren().find(String(child));
    return it != composite->GetChildren().end() ? it->second.element.get() : nullptr;
  }

  // The next block of the signal through the path.
  bool Block() {
    for (size_t c = 0; c < 2; ++c)
      std::copy_n(source[c].begin() + size_t(position) * kBlock, kBlock, data[c].begin());
    position = (position + 1) % kSignalBlocks;
    return host.ProcessBlock(path, kBlock, table.data());
  }
  // Lets the changes arrive and the modules' switches settle, with the UI
  // side's idle work in between.
  void Settle() {
    for (int b = 0; b < 200; ++b) {
      Block();
      if (b % 8 == 0) set->Idle();
    }
  }
};

// The equalizer with four bands, four-band dynamics, exciter, imager,
// maximizer with intersample prevention, and 16-bit dither.
void MakeMasteringChain(Suite& s) {
  std::vector<String> order;
  for (const char* n : {"Equalizer", "Dynamics", "Exciter", "Stereo Imager", "Maximizer"}) order.push_back(String(n));
  s.set->SetChainOrder(order);
  const float frequencies[4] = {60.0f, 400.0f, 3000.0f, 12000.0f};
  const float gains[4] = {2.0f, -1.5f, 1.0f, 2.5f};
  for (unsigned b = 0; b < 4; ++b) {
    const std::string band = "Band " + std::to_string(b + 1) + " ";
    s.Set("Equalizer", "Equalizer", band + "Enable", true);
    s.Set("Equalizer", "Equalizer", band + "Frequency", frequencies[b]);
    s.Set("Equalizer", "Equalizer", band + "Gain", gains[b]);
    s.Set("Stereo Imager", "Stereo Imager", band + "Width Percent", 10.0f * float(b));
  }
  s.Set("Dynamics", "Dynamics", "Num Bands", 4u);
  // A gentle compression in every band, with thresholds by the band's share
  // of the level, lowest band first.
  const struct {
    const char* record;
    float threshold;
  } bands[] = {{"Band 1", -18.0f}, {"Band 2", -30.0f}, {"Band 3", -31.0f}, {"Band 4", -25.0f}};
  for (const auto& b : bands) {
    s.Set("Dynamics", "Dynamics", std::string(b.record) + " Comp Threshold", b.threshold);
    s.Set("Dynamics", "Dynamics", std::string(b.record) + " Comp Ratio", 2.0f);
  }
  s.Set("Exciter", "Exciter", "Num Bands", 4u);
  s.Set("Maximizer", "Maximizer", "Prevent Intersample Clipping", true);
  s.Set("Dither", "Dither", "Dither Resolution", 2u);  // 16 bits
  s.Set("Dither", "Dither", "Dithering Type", 1u);
}

// The blocks in which each band of a set's dynamics module reduced its gain
// by 0.1 dB or more somewhere, read from the module's per-sample gain traces
// after every block.
class BandActivity {
 public:
  explicit BandActivity(DSP::DSPSet& set) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(set.GetElement(String("Dynamics")).get());
    if (!composite) return;
    auto it = composite->GetChildren().find(String("Dynamics"));
    auto* crossover = it == composite->GetChildren().end()
                          ? nullptr
                          : dynamic_cast<DSP::CrossoverElementWrapper*>(it->second.element.get());
    if (!crossover || !crossover->GetMultibandWrapper()) return;
    // The band wrapper's processors: the main one and the one a mode change
    // fades over to.
    for (const auto& e : crossover->GetMultibandWrapper()->GetBandElements())
      if (auto* aux = dynamic_cast<DSP::AuxProcessingElementWrapper*>(e.get()))
        for (unsigned k = 0; k < 2; ++k)
          if (auto* d = dynamic_cast<DSP::Dynamics::Dynamics*>(aux->GetChild(k))) processors_.push_back(d);
    // A trace starts out as written: taken once, the counts begin here.
    for (DSP::Dynamics::Dynamics* d : processors_)
      for (unsigned r = 0; r < kRecords; ++r) d->takeGainTrace(trace_, r);
  }

  void Count() {
    const float reduced = std::pow(10.0f, -0.1f / 20.0f);
    for (unsigned r = 0; r < kRecords; ++r) {
      bool processed = false;
      float smallest = 1.0f;
      for (DSP::Dynamics::Dynamics* d : processors_)
        if (d->takeGainTrace(trace_, r)) {
          processed = true;
          for (float g : trace_) smallest = std::min(smallest, g);
        }
      ran_[r] += processed;
      active_[r] += processed && smallest < reduced;
    }
  }
  // "band 1: 120 of 750 blocks, ..." for the records that processed, and
  // whether every one of them (and at least one) was active.
  bool Report(std::string& text) const {
    bool all = true;
    unsigned bands = 0;
    for (unsigned r = 0; r < kRecords; ++r) {
      if (ran_[r] == 0) continue;
      if (bands++ > 0) text += ", ";
      text += BenchGoal::Format("band %u: %u of %u blocks", bands, active_[r], ran_[r]);
      all = all && active_[r] > 0;
    }
    if (bands == 0) text = "no band processed";
    return all && bands > 0;
  }

 private:
  static constexpr unsigned kRecords = 5;
  std::vector<DSP::Dynamics::Dynamics*> processors_;
  std::vector<float> trace_;
  unsigned ran_[kRecords] = {}, active_[kRecords] = {};
};

// Multiples of real time on one thread, and the heap and lock calls of the
// processing thread per block (counted over blocks before the timed ones).
void RunSuite(benchmark::State& state, bool mastering) {
  if (!TestSupport::HeapCounter::Active() || !TestSupport::LockCounter::Active()) {
    state.SkipWithError("the heap or lock counter sees nothing in this program");
    return;
  }
  Suite s;
  if (mastering) MakeMasteringChain(s);
  s.Settle();
  constexpr int kCounted = 256;
  unsigned heap = 0, blocking = 0, tries = 0, passed = 0;
  for (int b = 0; b < kCounted; ++b) {
    TestSupport::HeapCounter::Begin();
    TestSupport::LockCounter::Begin();
    if (!s.Block()) ++passed;
    const TestSupport::LockCounts locks = TestSupport::LockCounter::End();
    heap += TestSupport::HeapCounter::End();
    blocking += locks.blocking;
    tries += locks.tries;
  }
  for (auto _ : state) {
    s.Block();
    benchmark::DoNotOptimize(s.data[0][0]);
  }
  // Seconds of audio per second of processing: the multiple of real time.
  state.counters["audio_seconds"] =
      benchmark::Counter(double(state.iterations()) * kBlock / double(kRate), benchmark::Counter::kIsRate);
  state.counters["heap_calls_per_block"] = double(heap) / kCounted;
  state.counters["blocking_locks_per_block"] = double(blocking) / kCounted;
  state.counters["lock_tries_per_block"] = double(tries) / kCounted;
  state.counters["passed_through_blocks"] = passed;
  state.counters["chain_elements"] = double(s.set->GetSerialChainController()->getOrderedElements(DSP::kUIThread).size());
}

void SuiteDefaultChain(benchmark::State& state) { RunSuite(state, false); }
void SuiteMasteringChain(benchmark::State& state) { RunSuite(state, true); }

BENCHMARK(SuiteDefaultChain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SuiteMasteringChain)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Multiples of real time of both chains, measured in turns (so that a change
// of the machine's load falls on both), then each median beside its goal.
void WholePathGoals() {
  constexpr int kTurns = 7;
    // A multiple of 128 blocks, so that work done every 2, 4, ... 128 blocks
  // falls on the same blocks of every turn.
  constexpr int kBlocks = 640;
  // The blocks the output hash covers.
  constexpr int kHashedBlocks = 4200;
  Suite chains[2];
  MakeMasteringChain(chains[1]);
  for (Suite& s : chains) s.Settle();
  // What the timed chains' dynamics do, counted on copies that take the
  // same signal (the reading stays out of the timed turns) over its first
  // kHashedBlocks blocks.
  std::string activity[2];
  bool acting[2];
  // A hash of their output: a change that keeps every bit keeps it.
  uint64_t outputs[2];
  {
    Suite copies[2];
    MakeMasteringChain(copies[1]);
    for (int k = 0; k < 2; ++k) {
      copies[k].Settle();
      BandActivity bands(*copies[k].set);
      uint64_t hash = 14695981039346656037ull;
      for (int b = 0; b < kHashedBlocks; ++b) {
        copies[k].Block();
        bands.Count();
        for (const auto& c : copies[k].data)
          for (float x : c) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            hash = (hash ^ bits) * 1099511628211ull;
          }
      }
      acting[k] = bands.Report(activity[k]);
      outputs[k] = hash;
    }
  }
  // Each block is timed on its own (where a turn lost the processor to
  // another process, the time it waited is taken off its longest blocks); a
  // chain's figure is its turn's length over the median of its turns' times.
  std::vector<double> seconds[2];
  const unsigned long preemptedBefore = BenchTimer::PreemptedCalls();
  for (int t = 0; t < kTurns; ++t)
    for (int k = 0; k < 2; ++k) {
      std::vector<double> calls(kBlocks);
      BenchTimer::Turn timed;
      for (int b = 0; b < kBlocks; ++b) {
        calls[b] = BenchTimer::Seconds([&] { chains[k].Block(); });
        benchmark::DoNotOptimize(chains[k].data[0][0]);
      }
      timed.End(calls.data(), kBlocks);
      double turn = 0;
      for (double x : calls) turn += x;
      seconds[k].push_back(turn);
    }
  const unsigned long preempted = BenchTimer::PreemptedCalls() - preemptedBefore;
  double multiples[2];
  for (int k = 0; k < 2; ++k) {
    const double median = BenchGoal::Median(seconds[k]);
    multiples[k] = median > 0 ? double(kBlocks) * kBlock / kRate / median : 0.0;
  }
  if (preempted)
    std::printf("blocks that had time waiting for the processor taken off: %lu of %d\n",
                preempted, 2 * kTurns * kBlocks);
  double load[1] = {-1};
  if (getloadavg(load, 1) != 1) load[0] = -1;
  // The goals keep a margin for a user's machine, which runs a host beside.
  const struct {
    const char* what;
    double goal;
  } goals[2] = {{"the default chain of ten modules through the whole path, 48 kHz stereo, one thread", 100.0},
                {"the mastering chain through the whole path, 48 kHz stereo, one thread", 100.0}};
  for (int k = 0; k < 2; ++k) {
    const char* chain = k ? "the mastering chain" : "the default chain";
    std::printf("dynamics blocks with gain reduction of %s: %s\n", chain, activity[k].c_str());
    std::printf("output of %s over those blocks: hash %016llx\n", chain, (unsigned long long)outputs[k]);
  }
  // The mastering chain's figure counts only where every band compressed.
  for (int k = 0; k < 2; ++k) {
    const double x = multiples[k];
    std::string figure =
        BenchGoal::Format("%.1fx real time (median of %d turns, load %.1f)", x, kTurns, load[0]);
    if (k == 1 && !acting[k]) figure += ", but a dynamics band never compressed";
    BenchGoal::Print(goals[k].what, figure, BenchGoal::Format(">= %.0fx", goals[k].goal),
                     x >= goals[k].goal && (k == 0 || acting[k]));
  }
}

}  // namespace

// The benchmarks, then the whole-path goals.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WholePathGoals();
  return 0;
}
