// The metering plug-in's level element with true peak and loudness over ten
// minutes of 48 kHz stereo and 5.1 programme noise, and the reference
// loudness library on the same audio in the same run (momentary and
// short-term read every 100 ms). Counters: "xRealTime" and
// "ebur128_xRealTime" (audio time over processor time), "element_over_ebur128",
// and both sides' maximum momentary and short-term, integrated loudness,
// range and true peak.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "bench/LoudnessBench.h"
#include "tests/support/HeapElementHost.h"

namespace {

using Ormelin::DSP::Meter::Level::ChannelReadout;
using Ormelin::DSP::Meter::Level::Level;

// Feeds the same generated noise, piece by piece, to the level element and to the reference
// library, and sums the thread time of each separately. Making the noise falls outside both sums,
// so the speed ratio compares just the two meters. The levels come from the last iteration, while
// the times add up over all iterations.
constexpr unsigned kRate = 48000;
constexpr unsigned kFrames = 600 * kRate;
// 28,800,000 frames divide into exactly 60 pieces of 480,000, so no piece runs past the total.
constexpr unsigned kPiece = 10 * kRate;  // audio made ahead, outside the timing
constexpr unsigned kBlock = 512;

// Takes amplitudes, hence the factor 20. The floor keeps the logarithm finite: zero gives -600 dB.
double DB(double v) { return 20 * std::log10(std::max(v, 1e-30)); }

void BM_OrmelinLevel(benchmark::State& state) {
  const unsigned channels = unsigned(state.range(0));
  // Six channels select layout 6 and every other count falls to 1, so a further channel count
  // needs its own case here.
  const ::DSP::ChannelConfig config = channels == 6 ? 6 : 1;
  std::vector<std::vector<float>> planar(channels, std::vector<float>(kPiece));
  std::vector<float> interleaved(size_t(kPiece) * channels);
  std::vector<float*> table(channels), block(channels);
  for (unsigned c = 0; c < channels; ++c) table[c] = planar[c].data();
  double element = 0, reference = 0;
  ChannelReadout r;
  double truePeak = 0;
  // Declared outside the loop because the counters read its results after the loop ends.
  std::unique_ptr<bench_loudness::Ebur128Reference> last;
  for (auto _ : state) {
    // A new host, element and reference for each iteration keep earlier audio out of the maxima
    // and the integrated loudness.
    TestSupport::HeapElementHost host(kBlock);
    Level level(&host, config, String("Input/Output Level"), 2, false, float(kRate), -24.0f, 6, false,
                checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true),
                checked_value<bool>(true));
    last.reset(new bench_loudness::Ebur128Reference(channels, kRate));
    bench_loudness::ProgrammeNoise noise(channels, kRate);
    for (unsigned piece = 0; piece < kFrames; piece += kPiece) {
      noise.Next(kPiece, table.data(), interleaved.data());
      double start = bench_loudness::ThreadSeconds();
      for (unsigned pos = 0; pos < kPiece; pos += kBlock) {
        for (unsigned c = 0; c < channels; ++c) block[c] = table[c] + pos;
        // A piece is not a multiple of the block: 937 blocks cover 479,744 frames and the last
        // call gets 256.
        level.Process(std::min(kBlock, kPiece - pos), block.data());
      }
      element += bench_loudness::ThreadSeconds() - start;
      start = bench_loudness::ThreadSeconds();
      for (unsigned pos = 0; pos < kPiece; pos += kBlock)
        last->Add(&interleaved[size_t(pos) * channels], std::min(kBlock, kPiece - pos));
      reference += bench_loudness::ThreadSeconds() - start;
    }
    const double start = bench_loudness::ThreadSeconds();
    // Finishing counts towards the reference's time; reading the element's readouts below is in
    // neither sum.
    last->Finish();
    reference += bench_loudness::ThreadSeconds() - start;
    std::vector<ChannelReadout> readouts(channels);
    level.FillReadouts(0, readouts, 0);
    // Loudness is taken from the first channel's readout, but the true peak is the largest over
    // all channels.
    r = readouts[0];
    truePeak = 0;
    for (const ChannelReadout& c : readouts) truePeak = std::max(truePeak, double(c.maxPeak));
  }
  const double audio = double(kFrames) / kRate * double(state.iterations());
  state.counters["xRealTime"] = audio / element;
  state.counters["ebur128_xRealTime"] = audio / reference;
  // Above 1 the element is faster: 3 s for the reference against 2 s gives 1.5.
  state.counters["element_over_ebur128"] = reference / element;
  state.counters["I"] = DB(r.integrated);
  state.counters["I_ref"] = last->integrated;
  state.counters["maxM"] = DB(r.momentaryMax);
  state.counters["maxM_ref"] = last->maxMomentary;
  state.counters["maxS"] = DB(r.shortTermMax);
  state.counters["maxS_ref"] = last->maxShortTerm;
  // A plain difference of the two range ends, without the decibel conversion used for the other
  // levels.
  state.counters["LRA"] = r.rangeHigh - r.rangeLow;
  state.counters["LRA_ref"] = last->range;
  state.counters["dBTP"] = DB(truePeak);
  state.counters["dBTP_ref"] = last->truePeak;
}

}  // namespace

BENCHMARK(BM_OrmelinLevel)->Arg(2)->Arg(6)->ArgName("channels")->Unit(benchmark::kMillisecond)->Iterations(1);
