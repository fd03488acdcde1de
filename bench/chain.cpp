// A serial chain of ten pass-through elements run through the chain element
// against direct calls of the same elements, at several block sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/PlaceholderElements.h"
#include "dsp/element/ElementHost.h"
#include "math/FFTPool.h"

namespace {

class BenchHost : public DSP::ElementHost {
 public:
  BenchHost() : mutex_(String("Bench Processing Mutex")), fftPool_(String("Bench FFTPool")) {}
  void Reserve(unsigned) override {}
  void* Allocate(unsigned bytes) override { return ::operator new(bytes); }
  void Free(void* memory, unsigned) override { ::operator delete(memory); }
  unsigned GetProcessingMemoryUsed() override { return 0; }
  bool IsProcessing() override { return true; }
  Atomic::CriticalSection* GetProcessingMutex() override { return &mutex_; }
  void OnHostIdle() override {}
  void Notify(unsigned) override {}
  bool IsOfflineMode() override { return false; }
  bool IsNotProcessingThread() override { return false; }
  bool CanRunUICommands() override { return true; }
  bool GetHostFlagB() override { return false; }
  void CommandPosted(DSP::Element*, DSP::DSPCommand*) override {}
  void CompleteCommand(DSP::Element*, DSP::DSPCommand*) override {}
  Util::TaskQueue* GetTaskQueue() override { return nullptr; }
  unsigned GetMaxBlockSize() override { return 4096; }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }
  bool IsMeteringEnabled() override { return false; }
  void BeginParamGesture(DSP::Element*, const String&) override {}
  void EndParamGesture(DSP::Element*, const String&) override {}
  void ParamValueChanged(DSP::Element*, const String&) override {}

 private:
  Atomic::CriticalSection mutex_;
  Util::FFTPool fftPool_;
};

struct Setup {
  BenchHost host;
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

}  // namespace
