#include <benchmark/benchmark.h>

#include <vector>

#include "TsBase/Util/ByteStream.h"

namespace {

constexpr unsigned kFloats = 4 * 1024 * 1024;  // 16 MiB of samples

// Writes a few texts and a large block of floats value by value, then reads
// them all back, in the given byte order.
void DataStreamWriteRead(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  std::vector<float> samples(kFloats);
  for (unsigned i = 0; i < kFloats; ++i) samples[i] = static_cast<float>(i) * 0.001f;
  const String names[] = {String("Element Name"), String("Param Version"), String("Extra Bytes")};
  for (auto _ : state) {
    Util::ByteStream s(kFloats * 4 + 64);
    s.SetByteOrder(order);
    for (const String& n : names) s.Write(n);
    for (float f : samples) s.Write(f);
    s.SetPosition(0);
    String t;
    for (int k = 0; k < 3; ++k) s.Read(t);
    float sum = 0;
    for (unsigned i = 0; i < kFloats; ++i) sum += s.ReadFloat();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFloats * 4 * 2);
}
BENCHMARK(DataStreamWriteRead)->Arg(Util::DataStream::Native)->Arg(Util::DataStream::BigEndian)->Unit(benchmark::kMillisecond);

}  // namespace
