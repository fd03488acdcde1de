// The resident size of a host that keeps one instance of a deliverable loaded
// while its user changes rates: 300 cycles, each setting 6 random host
// parameters and playing 50 ms; every 4th cycle the rate changes with
// processing stopped and started (48, 44.1, 96, 88.2, 192 kHz in turn),
// every 6th the state is written and restored into the same instance. No
// idle pump: a host that never lends the UI a turn must not pile up memory
// either. Each deliverable runs in a child process of its own, whose
// resident size is read after 60, 140, 220 and 300 cycles; the goal row of
// each takes the growth from 60 to 300 cycles. A second table gives what one
// further instance costs at 48 kHz (resident and live heap, made and played
// for 50 ms, no editor). A third holds each deliverable to an absolute
// line: one instance made at 48 kHz and taken through 60 rate changes (44.1,
// 48, 88.2, 96, 176.4 and 192 kHz in turn, 0.1 s played after each,
// processing stopped and started around each change), once without an
// editor and once with the editor opened, painted and closed every 10th
// change (headless) before its 0.1 s and a UI turn after them, is resident
// in no more than a fresh instance made at 192 kHz and played 0.5 s (with
// the editor: whose editor was opened once, so that what an editor loads
// for good, its software renderer's code, its layouts and images, stands on
// both sides), plus 32 MB; with the editor, the line fails where either
// side's editor did not answer the paint. Each figure is read once no model of the exciter
// is still being built. "--cost NAME", "--cycles NAME" and
// "--visits NAME [editor] [CHANGES]" run one part in the process itself, for a heap
// profiler.
#include <dlfcn.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PluginCore/PluginInterface.h"
#include "bench/GoalLine.h"
#include "devtools/AutomationWire.h"
#include "tests/support/ProcessThreads.h"

namespace {

const char* const kDeliverables[] = {"TsTavro7",          "TsTavro7Dynamics",    "TsTavro7Exciter",
                                     "TsTavro7Maximizer", "TsTavro7VintageLimiter", "TsTavro7Equalizer",
                                     "TsTavro7DynEq",     "TsTavro7Imager",      "TsTavro7VintageTape",
                                     "TsTavro7VintageEQ", "TsTavro7VintageCompressor", "TsOrmelin"};
const float kRates[] = {48000.0f, 44100.0f, 96000.0f, 88200.0f, 192000.0f};
constexpr unsigned kCycles = 300;
const unsigned kReadAt[] = {60, 140, 220, 300};
// One replaced generation kept for good costs 4 to 125 MB; the allocator's
// own fragmentation of a suite cycling through 100 MB sets stays below half
// of that.
constexpr double kGrowthGoalMb = 64.0;
// The absolute line: the rates visited in turn, and what an instance taken
// through them may hold beyond a fresh one at the highest of them.
const float kVisitRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
constexpr unsigned kVisits = 60;
constexpr unsigned kEditorEvery = 10;
constexpr double kAbsoluteGoalMb = 32.0;

int32_t SilentHost(int32_t, uint32_t, uint32_t, uint64_t, void*) { return 0; }

std::string Folder() {
  if (const char* folder = std::getenv("TAVRO_PLUGIN_FOLDER")) return folder;
  return TAVRO_PLUGIN_FOLDER;
}

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double LiveHeapMb() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// One instance through the entry; the metering plug-in speaks the earlier
// edition (magic 1061, its operations 19 to 36 are the others' 20 to 37).
class Driver {
 public:
  Driver(PluginCoreCallbackFunction entry, bool metering, float rate) : entry_(entry), metering_(metering) {
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &SilentHost;
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core_;
    create.sampleRate = rate;
    create.channelConfig = 1;
    Call(1, nullptr, &create);
    SetRate(rate);
    Call(5, core_, nullptr);
  }
  ~Driver() {
    if (!core_) return;
    Call(6, core_, nullptr);
    Call(7, core_, nullptr);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  bool ok() const { return core_ != nullptr; }
  int32_t Call(uint32_t op, PluginCore* core, void* block, uint32_t slot = 1) {
    if (!metering_) return entry_(kPluginInterfaceMagic, op, slot, core, block, 0);
    return entry_(1061, op >= 20 && op <= 37 ? op - 1 : op == 39 ? 37 : op, slot, core, block, 0);
  }
  void SetRate(float rate) {
    rate_ = rate;
    PluginAudioConfigRequest config{rate, 1};
    Call(17, core_, &config);
  }
  void Processing(bool started) {
    PluginProcessingStateRequest r{started ? 1u : 0u, 0};
    Call(20, core_, &r);
  }
  std::vector<PluginParameterInfo> Records() {
    uint32_t count = 0;
    Call(8, core_, &count);
    std::vector<PluginParameterInfo> records(count);
    PluginListRequest list{count, {}, records.data()};
    if (count) Call(9, core_, &list);
    return records;
  }
  void Set(uint32_t index, float value) {
    PluginValueRequest r{index, value};
    Call(11, core_, &r);
  }
  void Play(unsigned frames, std::vector<std::vector<float>>& audio) {
    for (unsigned at = 0; at < frames; at += 512) {
      float* channels[2] = {audio[0].data(), audio[1].data()};
      PluginProcessBlock b{};
      b.frames = std::min(512u, frames - at);
      b.channels = channels;
      Call(22, core_, &b, 0);
    }
  }
  void SaveAndRestore() {
    PluginStateRequest size{};
    Call(31, core_, &size);
    std::vector<uint8_t> bytes(size.data);
    PluginStateRequest write{};
    write.subOperation = 2;
    write.data = uint64_t(uintptr_t(bytes.data()));
    write.size = bytes.size();
    Call(31, core_, &write);
    PluginStateRequest restore{};
    restore.subOperation = 3;
    restore.data = uint64_t(uintptr_t(bytes.data()));
    restore.size = bytes.size();
    restore.version = 7000;
    Call(31, core_, &restore);
  }
  // The editor opened on the headless platform, painted once through the
  // automation request, pumped and closed again.
  bool OpenPaintAndClose() {
    PluginUIRequest open{};
    open.subOperation = 0;
    open.parentView = reinterpret_cast<void*>(0x5a5a);
    if (Call(28, core_, &open) != kPluginDone) return false;
    Idle();
    char reply[1024];
    TestAutomation::HostAutomationBlock paint{"Paint 1", reply, sizeof reply, 0};
    PluginPropertyRequest ask{TestAutomation::kHostMessageAutomationRequest, sizeof paint, &paint};
    Call(39, core_, &ask);
    Idle();
    PluginUIRequest close{};
    close.subOperation = 1;
    Call(28, core_, &close);
    Idle();
    return paint.handled != 0;
  }
  void Idle() {
    PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
    Call(39, core_, &idle);
  }
  float rate() const { return rate_; }

 private:
  PluginCoreCallbackFunction entry_;
  bool metering_;
  PluginCore* core_ = nullptr;
  float rate_ = 0;
};

PluginCoreCallbackFunction Load(const std::string& name) {
  void* handle = dlopen((Folder() + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle ? reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback")) : nullptr;
}

float Draw(const PluginParameterInfo& p, std::mt19937& random) {
  if (p.type == 1) return float(random() & 1u);
  if (p.type == 2) return float(std::uniform_int_distribution<int>(int(p.minimum), int(p.maximum))(random));
  return std::uniform_real_distribution<float>(p.minimum, p.maximum)(random);
}

// In the child: the cycles of one deliverable; prints one line of figures.
int RunCycles(const std::string& name) {
  PluginCoreCallbackFunction entry = Load(name);
  if (!entry) {
    std::printf("%s: not built\n", name.c_str());
    return 2;
  }
  Driver d(entry, name == "TsOrmelin", 48000.0f);
  if (!d.ok()) return 2;
  const std::vector<PluginParameterInfo> records = d.Records();
  std::mt19937 random(87);
  std::vector<std::vector<float>> audio(2, std::vector<float>(512));
  std::vector<double> read, heap;
  unsigned rateTurn = 0;
  for (unsigned cycle = 1; cycle <= kCycles; ++cycle) {
    for (unsigned k = 0; k < 6 && !records.empty(); ++k) {
      const uint32_t index = uint32_t(random() % records.size());
      d.Set(index, Draw(records[index], random));
    }
    for (auto& c : audio)
      for (float& x : c) x = std::uniform_real_distribution<float>(-0.1f, 0.1f)(random);
    d.Play(unsigned(d.rate() / 20), audio);
    if (cycle % 4 == 0) {
      d.Processing(false);
      d.SetRate(kRates[++rateTurn % (sizeof kRates / sizeof *kRates)]);
      d.Processing(true);
    }
    if (cycle % 6 == 0) d.SaveAndRestore();
    for (unsigned at : kReadAt)
      if (cycle == at) {
        read.push_back(ResidentMb());
        heap.push_back(LiveHeapMb());
      }
  }
  std::printf("ROW %s %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f\n", name.c_str(), read[0], read[1], read[2], read[3],
              heap[0], heap[1], heap[2], heap[3]);
  return 0;
}

// In the child: the resident size and the live heap that one more instance
// adds at 48 kHz, made, started and played for 50 ms, after a first one.
int RunInstanceCost(const std::string& name) {
  PluginCoreCallbackFunction entry = Load(name);
  if (!entry) return 2;
  const bool metering = name == "TsOrmelin";
  std::vector<std::vector<float>> audio(2, std::vector<float>(512, 0.01f));
  Driver first(entry, metering, 48000.0f);
  first.Play(2400, audio);
  malloc_trim(0);
  const double resident = ResidentMb(), heap = LiveHeapMb();
  Driver second(entry, metering, 48000.0f);
  second.Play(2400, audio);
  malloc_trim(0);
  std::printf("COST %s %.1f %.1f\n", name.c_str(), ResidentMb() - resident, LiveHeapMb() - heap);
  return first.ok() && second.ok() ? 0 : 2;
}

// Once the exciter builds no model on a thread of its own (a bound only
// against a hang).
void AwaitModels(Driver& d) {
  const std::string background = std::string("ZirederUdeziv::CalculationThread").substr(0, 15);
  for (int n = 0; n < 6000 && TestSupport::ThreadNamed(background); ++n) {
    d.Idle();
    usleep(50000);
  }
  d.Idle();
}

// In the child: the rate changes of the absolute line; prints the resident
// size and the live heap at the end, and the highest rate visited.
int RunVisits(const std::string& name, bool editor, unsigned changes = kVisits) {
  setenv("TAVRO_PLATFORM", "headless", 1);
  setenv("TAVRO_NO_HELP_VIEWER", "1", 1);
  PluginCoreCallbackFunction entry = Load(name);
  if (!entry) return 2;
  Driver d(entry, name == "TsOrmelin", 48000.0f);
  if (!d.ok()) return 2;
  std::mt19937 random(91);
  std::vector<std::vector<float>> audio(2, std::vector<float>(512));
  for (auto& c : audio)
    for (float& x : c) x = std::uniform_real_distribution<float>(-0.1f, 0.1f)(random);
  float highest = 48000.0f;
  bool painted = true;
  for (unsigned change = 1; change <= changes; ++change) {
    d.Processing(false);
    d.SetRate(kVisitRates[(change - 1) % (sizeof kVisitRates / sizeof *kVisitRates)]);
    d.Processing(true);
    highest = std::max(highest, d.rate());
    const bool opens = editor && change % kEditorEvery == 0;
    if (opens) painted = d.OpenPaintAndClose() && painted;
    d.Play(unsigned(d.rate() / 10), audio);
    // What the editor asked of the processing side comes back in a UI turn.
    if (opens) d.Idle();
  }
  AwaitModels(d);
  std::printf("VISITS %s %.0f %.1f %.1f %d\n", name.c_str(), double(highest), ResidentMb(), LiveHeapMb(),
              painted ? 1 : 0);
  return 0;
}

// In the child: a fresh instance at the rate, played 0.5 s; with `editor`,
// its editor opened, painted and closed once before, as above.
int RunFresh(const std::string& name, float rate, bool editor) {
  setenv("TAVRO_PLATFORM", "headless", 1);
  setenv("TAVRO_NO_HELP_VIEWER", "1", 1);
  PluginCoreCallbackFunction entry = Load(name);
  if (!entry) return 2;
  Driver d(entry, name == "TsOrmelin", rate);
  if (!d.ok()) return 2;
  const bool painted = !editor || d.OpenPaintAndClose();
  std::vector<std::vector<float>> audio(2, std::vector<float>(512, 0.01f));
  d.Play(unsigned(rate / 2), audio);
  if (editor) d.Idle();
  AwaitModels(d);
  std::printf("FRESH %s %.1f %.1f %d\n", name.c_str(), ResidentMb(), LiveHeapMb(), painted ? 1 : 0);
  return 0;
}

float HighestRate() { return *std::max_element(std::begin(kVisitRates), std::end(kVisitRates)); }
int RunVisitsNoEditor(const std::string& name) { return RunVisits(name, false); }
int RunVisitsWithEditor(const std::string& name) { return RunVisits(name, true); }
int RunFreshNoEditor(const std::string& name) { return RunFresh(name, HighestRate(), false); }
int RunFreshWithEditor(const std::string& name) { return RunFresh(name, HighestRate(), true); }

// Runs the part in a child process and answers its output.
std::string InChild(int (*part)(const std::string&), const std::string& name) {
  int pipes[2];
  if (pipe(pipes) != 0) return std::string();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipes[1], 1);
    close(pipes[0]);
    const int status = part(name);
    std::fflush(stdout);
    _exit(status);
  }
  close(pipes[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  close(pipes[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // "--cost NAME" or "--cycles NAME" runs that part in this process (for a
  // heap profiler); otherwise the deliverables named, or all of them.
  if (argc == 3 && std::string(argv[1]) == "--cost") return RunInstanceCost(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--cycles") return RunCycles(argv[2]);
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--fresh")
    return RunFresh(argv[2], HighestRate(), argc == 4 && std::string(argv[3]) == "editor");
  if (argc >= 3 && argc <= 5 && std::string(argv[1]) == "--visits") {
    const bool editor = argc >= 4 && std::string(argv[3]) == "editor";
    const int changes = argc == 5 ? std::atoi(argv[4]) : int(kVisits);
    return RunVisits(argv[2], editor, unsigned(std::max(1, std::min(changes, 100000))));
  }
  // "--absolute [NAMES]" runs the absolute line's table alone.
  const bool absoluteOnly = argc >= 2 && std::string(argv[1]) == "--absolute";
  std::vector<std::string> names;
  for (int k = absoluteOnly ? 2 : 1; k < argc; ++k) names.push_back(argv[k]);
  if (names.empty()) names.assign(std::begin(kDeliverables), std::end(kDeliverables));
  if (!absoluteOnly) std::printf("MB after 60 / 140 / 220 / 300 cycles (75 rate changes)\n");
  for (const std::string& name : names) {
    if (absoluteOnly) break;
    const std::string out = InChild(&RunCycles, name);
    char row[128] = {};
    double r[4] = {0, 0, 0, 0}, h[4] = {0, 0, 0, 0};
    if (std::sscanf(out.c_str(), "ROW %127s %lf %lf %lf %lf %lf %lf %lf %lf", row, &r[0], &r[1], &r[2], &r[3], &h[0],
                    &h[1], &h[2], &h[3]) != 9) {
      std::printf("%s: no figures (%s)\n", name.c_str(), out.c_str());
      BenchGoal::Print("resident growth over 240 cycles, " + name, "not measured",
                       BenchGoal::Format("%.0f MB", kGrowthGoalMb), false);
      continue;
    }
    std::printf("%-26s %6.0f / %6.0f / %6.0f / %6.0f MB resident, %6.0f / %6.0f / %6.0f / %6.0f MB live heap\n",
                name.c_str(), r[0], r[1], r[2], r[3], h[0], h[1], h[2], h[3]);
    BenchGoal::Print("resident growth over 240 cycles, " + name,
                     BenchGoal::Format("%+.0f MB (%.0f -> %.0f MB)", r[3] - r[0], r[0], r[3]),
                     BenchGoal::Format("%.0f MB", kGrowthGoalMb), r[3] - r[0] <= kGrowthGoalMb);
  }
  std::printf("after %u rate changes against fresh at 192 kHz: resident MB, live heap MB\n", kVisits);
  for (const std::string& name : names) {
    for (bool editor : {false, true}) {
      const std::string what =
          "resident after " + std::to_string(kVisits) + " rate changes" + (editor ? " with the editor, " : ", ") + name;
      const std::string base = editor ? "fresh at 192 kHz with its editor opened once" : "fresh at 192 kHz";
      char row[128] = {};
      double fresh = 0, freshHeap = 0, highest = 0, resident = 0, heap = 0;
      int painted = 0, freshPainted = 0;
      const std::string freshOut = InChild(editor ? &RunFreshWithEditor : &RunFreshNoEditor, name);
      const std::string out = InChild(editor ? &RunVisitsWithEditor : &RunVisitsNoEditor, name);
      if (std::sscanf(freshOut.c_str(), "FRESH %127s %lf %lf %d", row, &fresh, &freshHeap, &freshPainted) != 4 ||
          std::sscanf(out.c_str(), "VISITS %127s %lf %lf %lf %d", row, &highest, &resident, &heap, &painted) != 5) {
        std::printf("%s: no figures (%s%s)\n", name.c_str(), freshOut.c_str(), out.c_str());
        BenchGoal::Print(what, "not measured", base + " + 32 MB", false);
        continue;
      }
      std::printf("%-26s%s %7.0f MB resident, %7.0f MB live heap; fresh %7.0f / %7.0f MB%s\n", name.c_str(),
                  editor ? " (editor)" : "         ", resident, heap, fresh, freshHeap,
                  editor && !(painted && freshPainted) ? " (the editor did not paint)" : "");
      // An editor that never painted has not loaded what a painted one
      // holds: the line cannot hold on its figures.
      const bool paintedWhenAsked = !editor || (painted && freshPainted);
      BenchGoal::Print(what,
                       BenchGoal::Format("%.0f MB (fresh at %.0f kHz%s %.0f MB, %+.0f MB)%s", resident,
                                         highest / 1000.0, editor ? " with its editor opened once" : "", fresh,
                                         resident - fresh, paintedWhenAsked ? "" : ", the editor did not paint"),
                       BenchGoal::Format("%.0f MB", fresh + kAbsoluteGoalMb),
                       paintedWhenAsked && resident <= fresh + kAbsoluteGoalMb);
    }
  }
  if (absoluteOnly) return 0;
  std::printf("one further instance at 48 kHz: resident MB, live heap MB\n");
  for (const std::string& name : names) {
    const std::string out = InChild(&RunInstanceCost, name);
    char row[128] = {};
    double resident = 0, heap = 0;
    if (std::sscanf(out.c_str(), "COST %127s %lf %lf", row, &resident, &heap) == 3)
      std::printf("%-26s %7.1f MB resident, %7.1f MB live heap\n", name.c_str(), resident, heap);
    else
      std::printf("%s: no figures\n", name.c_str());
  }
  return 0;
}
