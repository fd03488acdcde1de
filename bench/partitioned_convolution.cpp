// Zero-latency partitioned convolvers against one FFTW overlap-add of the
// whole response per call. Reports the mean and the worst time per call in
// thread CPU time (wall-clock worst cases are preemption).
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/Signals.h"
#include "dsp/kernels/PartConv.h"
#include "dsp/kernels/PartConvNoLock.h"

namespace {

std::vector<float> Noise(size_t n, unsigned seed) { return bench_signal::uniform(n, seed, -1.0f, 1.0f); }

unsigned Log2(unsigned n) {
  unsigned o = 0;
  while ((1u << o) < n) ++o;
  return o;
}

// Overlap-add of each block with the whole response in one transform.
class WholeResponseOLA {
 public:
  WholeResponseOLA(const std::vector<float>& h, unsigned block) : block_(block) {
    n_ = 1;
    while (n_ < block + h.size() - 1) n_ *= 2;
    time_ = fftwf_alloc_real(n_);
    spec_ = fftwf_alloc_complex(n_ / 2 + 1);
    response_ = fftwf_alloc_complex(n_ / 2 + 1);
    forward_ = fftwf_plan_dft_r2c_1d(int(n_), time_, spec_, FFTW_ESTIMATE);
    inverse_ = fftwf_plan_dft_c2r_1d(int(n_), spec_, time_, FFTW_ESTIMATE);
    std::fill(time_, time_ + n_, 0.0f);
    std::copy(h.begin(), h.end(), time_);
    fftwf_execute(forward_);
    std::memcpy(response_, spec_, sizeof(fftwf_complex) * (n_ / 2 + 1));
    overlap_.assign(n_, 0.0f);
  }
  ~WholeResponseOLA() {
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(inverse_);
    fftwf_free(time_);
    fftwf_free(spec_);
    fftwf_free(response_);
  }
  void Process(float* io) {
    std::fill(time_, time_ + n_, 0.0f);
    std::memcpy(time_, io, block_ * sizeof(float));
    fftwf_execute(forward_);
    const float scale = 1.0f / float(n_);
    for (unsigned k = 0; k <= n_ / 2; ++k) {
      const float ar = spec_[k][0], ai = spec_[k][1], br = response_[k][0], bi = response_[k][1];
      spec_[k][0] = (ar * br - ai * bi) * scale;
      spec_[k][1] = (ar * bi + ai * br) * scale;
    }
    fftwf_execute(inverse_);
    for (unsigned i = 0; i < n_; ++i) overlap_[i] += time_[i];
    std::memcpy(io, overlap_.data(), block_ * sizeof(float));
    std::memmove(overlap_.data(), overlap_.data() + block_, (n_ - block_) * sizeof(float));
    std::fill(overlap_.end() - long(block_), overlap_.end(), 0.0f);
  }

 private:
  unsigned block_, n_;
  float* time_;
  fftwf_complex* spec_;
  fftwf_complex* response_;
  fftwf_plan forward_, inverse_;
  std::vector<float> overlap_;
};

double ThreadMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// Times each call in thread CPU time; the framework's own time is the mean.
// Counters: mean_us, worst_us (the single worst call), and phase_worst_us:
// for a convolver whose work repeats every `period` calls, the largest over
// the positions in the period of the median time at that position, which
// keeps the schedule's own worst call and drops upsets from other processes
// (caches, a shared core). ratio = phase_worst_us / mean_us.
template <typename Call>
void TimeCalls(benchmark::State& st, unsigned period, Call call) {
  double worst = 0, total = 0;
  int64_t calls = 0;
  std::vector<std::vector<float>> byPhase(period);
  for (auto _ : st) {
    const double t0 = ThreadMicroseconds();
    call();
    const double us = ThreadMicroseconds() - t0;
    worst = std::max(worst, us);
    total += us;
    auto& phase = byPhase[size_t(calls % period)];
    if (phase.size() < 4096) phase.push_back(float(us));
    ++calls;
    benchmark::ClobberMemory();
  }
  const double mean = calls ? total / double(calls) : 0.0;
  double phaseWorst = 0;
  for (auto& v : byPhase) {
    if (v.empty()) continue;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    phaseWorst = std::max(phaseWorst, double(v[v.size() / 2]));
  }
  st.counters["mean_us"] = mean;
  st.counters["worst_us"] = worst;
  st.counters["phase_worst_us"] = phaseWorst;
  st.counters["ratio"] = mean > 0 ? phaseWorst / mean : 0.0;
}

void NestedPartConv(benchmark::State& st) {
  const unsigned taps = unsigned(st.range(0)), block = unsigned(st.range(1));
  std::vector<float> h = Noise(taps, 1), x = Noise(block, 2);
  PartConv conv;
  conv.Init(1, 48000, int(block));
  float* ir[1] = {h.data()};
  conv.SetImpulseResponse(ir, int(taps), 1);
  TimeCalls(st, unsigned(std::max(1, conv.GetCycleLength())), [&] {
    float* ch[1] = {x.data()};
    conv.Process(ch, block, nullptr);
  });
}

// Responses of the phase rotator's lengths (100 ms at 44.1 to 192 kHz) on
// two channels in calls of 512 frames, by block and nesting limit: below
// four blocks the whole response in uniform partitions.
void RotatorNesting(benchmark::State& st) {
  const int taps = int(st.range(0)), block = int(st.range(1)), limit = int(st.range(2));
  std::vector<float> h = Noise(taps, 1);
  std::vector<std::vector<float>> x = {Noise(512, 2), Noise(512, 3)}, y(2, std::vector<float>(512));
  PartConv conv;
  conv.Init(2, 0, block);
  conv.SetNestingLimit(limit);
  float* ir[1] = {h.data()};
  conv.SetImpulseResponse(ir, taps, 1);
  st.counters["levels"] = conv.GetNumLevels();
  TimeCalls(st, unsigned(std::max(1, conv.GetCycleLength())), [&] {
    float* in[2] = {x[0].data(), x[1].data()};
    float* out[2] = {y[0].data(), y[1].data()};
    conv.Process(in, 512, out);
  });
}

void GrowingPartitions(benchmark::State& st) {
  const unsigned taps = unsigned(st.range(0)), block = unsigned(st.range(1));
  std::vector<float> h = Noise(taps, 1), x = Noise(block, 2);
  const unsigned minOrder = Log2(block), maxOrder = std::max(minOrder, std::min(minOrder + 4, 13u));
  DSP::PartConvNoLock conv(taps, 1, 1, minOrder, maxOrder, static_cast<DSP::ProcessingPools*>(nullptr), false);
  float* ir[1] = {h.data()};
  conv.SetImpulseResponse(taps, ir, false, false);
  TimeCalls(st, 1u << (maxOrder - minOrder), [&] { conv.Process(block, x.data()); });
}

void WholeResponseFFTW(benchmark::State& st) {
  const unsigned taps = unsigned(st.range(0)), block = unsigned(st.range(1));
  std::vector<float> h = Noise(taps, 1), x = Noise(block, 2);
  WholeResponseOLA ola(h, block);
  TimeCalls(st, 1, [&] { ola.Process(x.data()); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t taps : {2000, 20000, 200000})
    for (int64_t block = 64; block <= 2048; block *= 2) b->Args({taps, block});
  b->ArgNames({"taps", "block"})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(NestedPartConv)->Apply(Sizes);
BENCHMARK(RotatorNesting)
    ->ArgsProduct({{4411, 4803, 9603, 19203}, {128, 256, 512}, {1, 2048, 4096, 8192}})
    ->ArgNames({"taps", "block", "limit"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(GrowingPartitions)->Apply(Sizes);
BENCHMARK(WholeResponseFFTW)->Apply(Sizes);

BENCHMARK_MAIN();
