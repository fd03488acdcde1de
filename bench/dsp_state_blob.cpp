// The DSP state blob: packing a state text into its counted zlib stream and
// unpacking it, in MB/s of text, for a suite-sized and a large state.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/engine/TavroDSP.h"
#include "dsp/element/ElementStateDictionary.h"

namespace {

// A "DSP Elements" text of about the given size: element records with float,
// switch and enumeration values and some state bytes.
String StateText(size_t bytes) {
  std::vector<DSP::ElementParamData> records;
  String text;
  for (unsigned n = 1; text.Length() < bytes; n *= 2) {
    records.clear();
    for (unsigned e = 0; e < n; ++e) {
      DSP::ElementParamData r(String("Element %1").Arg(e), checked_value<unsigned>(e % 5));
      for (unsigned p = 0; p < 24; ++p) r.SetFloatParam(String("Band %1 Gain").Arg(p), float(p) * 0.37f - float(e));
      for (unsigned p = 0; p < 8; ++p) r.SetBoolParam(String("Band %1 Enabled").Arg(p), (p + e) % 3 == 0);
      r.SetEnumParam(String("Mode"), e % 4);
      std::vector<uint8_t> extra(64);
      for (size_t i = 0; i < extra.size(); ++i) extra[i] = uint8_t(i * 31 + e);
      r.SetExtraBytes(extra);
      records.push_back(r);
    }
    text = TavroApp::writeElementsState(records);
  }
  return text;
}

void BM_PackStateString(benchmark::State& state) {
  const String text = StateText(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TavroApp::packStateString(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.Length());
  state.counters["text_bytes"] = double(text.Length());
}
BENCHMARK(BM_PackStateString)->Arg(200 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_UnpackStateString(benchmark::State& state) {
  const String text = StateText(size_t(state.range(0)));
  const std::vector<uint8_t> blob = TavroApp::packStateString(text);
  for (auto _ : state) benchmark::DoNotOptimize(TavroApp::unpackStateString(blob));
  state.SetBytesProcessed(int64_t(state.iterations()) * text.Length());
  state.counters["ratio"] = double(text.Length()) / double(blob.size());
}
BENCHMARK(BM_UnpackStateString)->Arg(200 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
