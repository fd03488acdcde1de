// Every deliverable moved through forty changes of rate by its entry, as a
// host does whose user opens projects at other rates: between the changes a
// few host parameters move (with the editor open, its controls follow them),
// a short render plays and now and then the state is written and restored.
// What the changes replace must go: the live heap after the last twenty
// changes is what it was after the first twenty, under ASan nothing touches
// a freed element, and the instance then plays as one made at its last rate.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "HostSupport.h"
#include "dsp/modules/Exciter/ModelCache.h"
#include "tests/support/ProcessThreads.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRO_HOST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAVRO_HOST_ASAN 1
#endif
#ifdef TAVRO_HOST_ASAN
// The sanitizer runtime's count of the bytes in live blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace HostTest;
using TestSupport::PluginAudio;
using TestSupport::PluginDriver;

namespace {

// Across 44.1 to 192 kHz, every rate met before the first measurement; the
// heap is read after the 20th and the 40th change, both at the last rate of
// the list (a set's size follows its rate).
const float kRates[] = {96000.0f, 44100.0f, 192000.0f, 88200.0f, 48000.0f,
                        192000.0f, 44100.0f, 96000.0f, 88200.0f, 176400.0f};
constexpr unsigned kChanges = 40;
constexpr unsigned kMovesPerChange = 6;
constexpr unsigned kRenderFrames = 1024;
// What the live heap may grow over the last twenty changes. One replaced
// generation kept costs 20 to 50 MB here (a sanitizer build).
constexpr double kHeapGrowthLimitMb = 8.0;
// How long a moved and a fresh instance play at one setting before their
// outputs are compared: what the moved one played since its last change is
// in its envelopes until they have forgotten it. The dynamic EQ's band
// envelopes attack in up to 100 ms and release in up to a second.
double SettleSeconds(const std::string& name) { return name == "TsTavro7DynEq" ? 4.0 : 0.5; }
static_assert(kChanges / 2 % (sizeof kRates / sizeof *kRates) == 0, "both readings at one rate");

// The bytes the process's allocator holds for live blocks (ASan's own
// count under ASan, whose quarantine keeps freed blocks resident a while).
double LiveHeapMb() {
#ifdef TAVRO_HOST_ASAN
  return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#endif
}

// The live heap once the instance's own background work has ended: the
// exciter builds the tube models of a rate it has no files for on a thread
// of its own, so the heap is read once no such thread runs and the heap
// then holds still while the host idles. The wait for the thread ends when
// the thread does; its bound is only against a hang. Work that never ends,
// or a heap that never settles, is reported.
double SettledHeapMb(PluginDriver& d) {
  constexpr int kStillReadings = 5, kMostStillReadings = 1200;
  constexpr double kStillMb = 0.1, kHangSeconds = 900.0;
  // The system keeps 15 bytes of a thread's name.
  const std::string background = std::string(DSP::Shared::Exciter::CalculationThread::kName).substr(0, 15);
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> readings;
  for (int n = 0; n < kMostStillReadings;) {
    d.Pump();
    if (TestSupport::ThreadNamed(background)) {
      readings.clear();
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kHangSeconds) {
        ADD_FAILURE() << "the instance's background work did not end in " << kHangSeconds << " s";
        return LiveHeapMb();
      }
    } else {
      ++n;
      readings.push_back(LiveHeapMb());
      if (readings.size() >= size_t(kStillReadings)) {
        const auto last = readings.end() - kStillReadings;
        const auto range = std::minmax_element(last, readings.end());
        if (*range.second - *range.first < kStillMb) return readings.back();
      }
    }
    usleep(50000);
  }
  ADD_FAILURE() << "the instance's heap did not hold still while the host idled " << kMostStillReadings * 50 / 1000
                << " s with no background work";
  return LiveHeapMb();
}

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A value of the parameter drawn over its range; level controls stay above
// -30 dB and solos off, so that the noise passes.
float DrawValue(const PluginParameterInfo& p, std::mt19937& random) {
  const std::string name = p.name;
  if (p.type == 1) return name.find("Solo") != std::string::npos ? p.defaultValue : float(random() & 1u);
  if (p.type == 2) return float(std::uniform_int_distribution<int>(int(p.minimum), int(p.maximum))(random));
  const bool level = name.find("Gain") != std::string::npos && p.minimum < -30.0f && p.maximum > -30.0f;
  return std::uniform_real_distribution<float>(level ? -30.0f : p.minimum, p.maximum)(random);
}

void Play(PluginDriver& d, PluginAudio& audio) {
  const size_t frames = audio[0].size();
  for (size_t at = 0; at < frames;) {
    const uint32_t n = uint32_t(std::min<size_t>(512, frames - at));
    float* channels[2] = {audio[0].data() + at, audio[1].data() + at};
    PluginProcessBlock b{};
    b.frames = n;
    b.channels = channels;
    b.transport = &d.transport;
    ASSERT_EQ(d.Call(22, 0, &b), kPluginDone) << "the block at frame " << at;
    at += n;
    if (at % 4096 == 0) d.Pump();
  }
  d.Pump();
}

// The same moves of random host parameters, then the same render, on each
// instance.
void MoveAndPlay(const std::vector<PluginDriver*>& drivers, const std::vector<PluginParameterInfo>& records,
                 std::mt19937& random, bool pump, unsigned seed) {
  for (unsigned m = 0; m < kMovesPerChange && !records.empty(); ++m) {
    const uint32_t index = uint32_t(random() % records.size());
    const float v = DrawValue(records[index], random);
    for (PluginDriver* d : drivers) {
      EXPECT_EQ(d->Set(index, v), kPluginDone);
      if (pump) d->Pump();
    }
  }
  const PluginAudio audio = TestSupport::Noise(2, kRenderFrames, seed, 0.01f);
  for (PluginDriver* d : drivers) {
    PluginAudio copy = audio;
    Play(*d, copy);
  }
}

// Every host parameter at the values that seed draws, then a render.
void SetAllAndPlay(const std::vector<PluginDriver*>& drivers, const std::vector<PluginParameterInfo>& records,
                   unsigned seed) {
  std::mt19937 setting(seed);
  for (uint32_t k = 0; k < records.size(); ++k) {
    const float v = DrawValue(records[k], setting);
    for (PluginDriver* d : drivers) d->Set(k, v);
  }
  const PluginAudio audio = TestSupport::Noise(2, kRenderFrames, seed, 0.01f);
  for (PluginDriver* d : drivers) {
    PluginAudio copy = audio;
    Play(*d, copy);
  }
}

bool OpenEditor(PluginDriver& d) {
  PluginUIRequest r{};
  r.subOperation = 0;
  r.parentView = reinterpret_cast<void*>(0x5a5a);
  return d.Call(28, 1, &r) == kPluginDone;
}

void CloseEditor(PluginDriver& d) {
  PluginUIRequest r{};
  r.subOperation = 1;
  d.Call(28, 1, &r);
  d.Pump();
}

typedef std::tuple<std::string, bool> MemoryCase;  // deliverable, editor open

std::string MemoryCaseName(const testing::TestParamInfo<MemoryCase>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) ? "_EditorOpen" : "_NoEditor");
}

class RateChangeMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(RateChangeMemory, FortyChangesKeepNothingTheyReplacedAndPlayAsFresh) {
  const std::string name = std::get<0>(GetParam());
  const bool editor = std::get<1>(GetParam());
  std::unique_ptr<PluginDriver> moved = Make(name, 48000.0f);
  ASSERT_NE(moved->core, nullptr);
  const std::vector<PluginParameterInfo> records = moved->ParameterRecords();
  if (editor) {
    ASSERT_TRUE(OpenEditor(*moved));
    moved->Pump();
  }
  std::mt19937 random(87);
  double heap[2] = {0, 0}, resident[2] = {0, 0};
  for (unsigned change = 0; change < kChanges; ++change) {
    SCOPED_TRACE("change " + std::to_string(change + 1));
    ChangeRate(*moved, kRates[change % (sizeof kRates / sizeof *kRates)]);
    moved->Pump();
    MoveAndPlay({moved.get()}, records, random, editor, change);
    if (HasFatalFailure()) return;
    if (change % 6 == 5) {
      EXPECT_TRUE(moved->Restore(moved->Save()));
    }
    if (change + 1 == kChanges / 2 || change + 1 == kChanges) {
      // Read at one setting too: some sizes follow parameters.
      SetAllAndPlay({moved.get()}, records, 5);
      if (HasFatalFailure()) return;
      const int at = change + 1 == kChanges ? 1 : 0;
      heap[at] = SettledHeapMb(*moved);
      resident[at] = ResidentMb();
    }
  }
  const double growth = heap[1] - heap[0];
  std::printf("%s%s: live heap %.1f -> %.1f MB (%+.2f MB), resident %.1f -> %.1f MB over the last %u changes\n",
              name.c_str(), editor ? " (editor open)" : "", heap[0], heap[1], growth, resident[0], resident[1],
              kChanges / 2);
  RecordProperty("heap_growth_MB", std::to_string(growth));
  RecordProperty("resident_growth_MB", std::to_string(resident[1] - resident[0]));
  EXPECT_LE(growth, kHeapGrowthLimitMb) << "the live heap grew over the last " << kChanges / 2 << " changes";

  // One change more: from there the moved instance and one made at the new
  // rate from its state there are moved and played alike. With the same
  // history they play alike at once; against an instance that starts at
  // the end, once their envelopes have forgotten what they played.
  if (editor) CloseEditor(*moved);
  ChangeRate(*moved, kRates[kChanges % (sizeof kRates / sizeof *kRates)]);
  moved->Pump();
  std::unique_ptr<PluginDriver> shadow = Make(name, moved->rate);
  ASSERT_NE(shadow->core, nullptr);
  ASSERT_TRUE(shadow->Restore(moved->Save()));
  shadow->Pump();
  MoveAndPlay({moved.get(), shadow.get()}, records, random, false, kChanges);
  SetAllAndPlay({moved.get(), shadow.get()}, records, 5);
  if (HasFatalFailure()) return;
  std::unique_ptr<PluginDriver> fresh = Make(name, moved->rate);
  ASSERT_NE(fresh->core, nullptr);
  std::mt19937 setting(7);
  for (uint32_t k = 0; k < records.size(); ++k) {
    const float v = DrawValue(records[k], setting);
    for (PluginDriver* d : {moved.get(), shadow.get(), fresh.get()}) EXPECT_EQ(d->Set(k, v), kPluginDone);
  }
  const unsigned settle = unsigned(double(moved->rate) * SettleSeconds(name));
  PluginAudio a = TestSupport::Noise(2, settle + unsigned(moved->rate / 8), 901, 0.01f), b = a, c = a;
  Play(*moved, a);
  Play(*shadow, c);
  Play(*fresh, b);
  const double shared = DifferenceDb(a, c);
  RecordProperty("difference_shared_history_dB", std::to_string(shared));
  EXPECT_LT(shared, -90.0) << "moved against one made at " << moved->rate << " Hz from its state: " << shared
                           << " dB";
  for (PluginAudio* audio : {&a, &b})
    for (auto& channel : *audio) channel.erase(channel.begin(), channel.begin() + settle);
  const double db = DifferenceDb(a, b);
  RecordProperty("difference_dB", std::to_string(db));
  EXPECT_LT(db, -90.0) << "moved against fresh at " << moved->rate << " Hz after " << SettleSeconds(name)
                       << " s: " << db << " dB";
}

// A host may change the rate on a thread of its own while the editor is
// open: the editor then shows what it was built on until the next UI idle
// rebuilds it, and the set's own copy of the replaced generation goes at
// that idle. Two changes may come before it.
class RateChangeOffTheMainThread : public testing::TestWithParam<std::string> {};

TEST_P(RateChangeOffTheMainThread, TheEditorKeepsWhatItShowsAndTheRestGoes) {
  const float rates[] = {96000.0f, 44100.0f, 192000.0f, 88200.0f, 176400.0f, 48000.0f};
  std::unique_ptr<PluginDriver> d = Make(GetParam(), 48000.0f);
  ASSERT_NE(d->core, nullptr);
  const std::vector<PluginParameterInfo> records = d->ParameterRecords();
  ASSERT_TRUE(OpenEditor(*d));
  d->Pump();
  std::mt19937 random(88);
  double heap[2] = {0, 0};
  for (unsigned change = 0; change < 12; ++change) {
    SCOPED_TRACE("change " + std::to_string(change + 1));
    std::thread host([&] { ChangeRate(*d, rates[change % 6]); });
    host.join();
    if (change % 3 == 1) {
      // A second change before the editor was rebuilt.
      std::thread again([&] { ChangeRate(*d, rates[change % 6]); });
      again.join();
    }
    for (unsigned m = 0; m < 3 && !records.empty(); ++m) {
      const uint32_t index = uint32_t(random() % records.size());
      EXPECT_EQ(d->Set(index, DrawValue(records[index], random)), kPluginDone);
    }
    d->Pump();
    PluginAudio audio = TestSupport::Noise(2, kRenderFrames, change, 0.01f);
    Play(*d, audio);
    if (HasFatalFailure()) return;
    if (change == 5 || change == 11) {
      std::mt19937 setting(5);
      for (uint32_t k = 0; k < records.size(); ++k) d->Set(k, DrawValue(records[k], setting));
      PluginAudio settled = TestSupport::Noise(2, kRenderFrames, 5, 0.01f);
      Play(*d, settled);
      heap[change == 11 ? 1 : 0] = SettledHeapMb(*d);
    }
  }
  std::printf("%s off the main thread: live heap %.1f -> %.1f MB over the last 6 changes\n", GetParam().c_str(),
              heap[0], heap[1]);
  EXPECT_LE(heap[1] - heap[0], kHeapGrowthLimitMb) << "the live heap grew over the last 6 changes";
  CloseEditor(*d);
}

// The suite, two module plug-ins and, where it is built, the metering plug-in.
std::vector<std::string> OffTheMainThreadCases() {
  std::vector<std::string> names = {"TsTavro7", "TsTavro7Dynamics", "TsTavro7VintageEQ"};
#ifdef TAVRO_METERING_PLUGIN
  names.push_back(TAVRO_METERING_PLUGIN);
#endif
  return names;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RateChangeOffTheMainThread, testing::ValuesIn(OffTheMainThreadCases()));

INSTANTIATE_TEST_SUITE_P(Deliverables, RateChangeMemory,
                         testing::Combine(testing::ValuesIn(AllDeliverables()), testing::Bool()), MemoryCaseName);

}  // namespace
