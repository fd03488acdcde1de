// Our deliverables beside the open LV2 plug-ins that do the same job, on one
// thread: ours through PluginCoreCallback as a wrapper loads them (no editor
// open), the peers from the Debian packages through lilv. Every case plays
// the same 20.48 s stereo programme at 48 kHz in blocks of 512 frames, looped;
// only the processing calls are timed, each call on its own. In each of three
// rounds a row's cases (ours and its peers) play the programme taking turns
// of 16 blocks, so that a change of the machine's speed falls on all of them.
// Where a turn lost the processor to another process (on a loaded machine,
// milliseconds at a time), the time it waited is taken off its longest
// calls; those calls are counted and reported. A case's figure, in
// multiples of real time, is the programme's length over the median of its
// rounds' times. The table and the goals (ours at least as fast as each peer,
// the bypassed equalizer at most 5 % of its eight bands) follow the runs. A
// peer that is not installed is reported and skipped.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PluginCore/PluginInterface.h"
#include "bench/CallTimer.h"
#include "bench/GoalLine.h"
#include "bench/PluginBenchHost.h"
#include "bench/Signals.h"

namespace {

constexpr float kRate = 48000.0f;
// One block lasts 512 / 48000 s, about 10.67 ms. Every runner's buffers, the LV2 block-length
// options and the indexing into the programme depend on this one size.
constexpr unsigned kBlock = 512;
constexpr unsigned kRounds = 3;
// Blocks a case of a row plays before the next one takes its turn.
constexpr unsigned kTurn = 16;

// A programme that moves like a mix, 1920 blocks (20.48 s) long: a multiple
// of 128 blocks, so that work a case does every 2, 4, ... 128 blocks falls on
// the same blocks in every round (a block's median over the rounds would
// otherwise leave it out).
constexpr unsigned kProgrammeBlocks = 1920;
// Built on the first call and shared by reference afterwards, so all cases read the same samples.
// The warm-up loops index its first 200 blocks directly, so it may not become shorter than 102400
// samples a channel.
const std::vector<std::vector<float>>& Programme() {
  static const std::vector<std::vector<float>> audio =
      bench_signal::mix(double(kProgrammeBlocks) * kBlock / kRate, kRate);
  return audio;
}

// One plug-in instance that processes stereo blocks: the input copied in
// before the call, the call timed.
class Runner {
 public:
  // Runners are owned and destroyed through pointers to this base, so the destructor has to be
  // virtual for the instances behind them to be closed.
  virtual ~Runner() = default;
  // Empty when the instance is ready; otherwise why not.
  virtual std::string Problem() const = 0;
  // Processes `in` (two channels of kBlock) and answers the seconds the
  // processing call took.
  virtual double Run(const float* const* in) = 0;
};

// ---- ours, through the entry ----

std::vector<std::string> SplitLabels(const char* text) {
  // Cuts the label text at newline, semicolon, bar or tab. Empty pieces between separators are
  // kept, because an item's position is its value: "A||C" gives three items and C stays 2. A
  // separator at the very end adds no item. The text must not be null.
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' || *p == ';' || *p == '|' || *p == '\t') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// A host parameter setting: a number, or an item of an enumeration by label.
struct Setting {
  // A non-empty label takes precedence: the number is then ignored and replaced by the label's
  // position in the parameter's list.
  std::string name;
  float value = 0.0f;
  std::string label;
};
Setting Value(std::string name, float v) { return Setting{std::move(name), v, std::string()}; }
Setting Item(std::string name, std::string label) { return Setting{std::move(name), 0.0f, std::move(label)}; }

class OurRunner : public Runner {
 public:
  // Looks the parameters up by name, sets them, plays 200 blocks and reads every setting back, so
  // that a case never runs with settings the plug-in did not take. Any failure leaves its reason
  // in problem_ and returns early; RunRow then leaves the case out.
  OurRunner(const std::string& deliverable, const std::vector<Setting>& settings) {
    PluginCoreCallbackFunction entry = bench_plugin::Entry(deliverable);
    if (!entry) {
      problem_ = "no " + deliverable + " in " + bench_plugin::Folder();
      return;
    }
    instance_.reset(new bench_plugin::Instance(entry, kRate));
    uint32_t count = 0;
    // The count comes first because the caller supplies the storage: the vector is sized from it
    // before operation 9 fills the records in.
    instance_->Call(8, &count);
    std::vector<PluginParameterInfo> infos(count);
    PluginListRequest list{};
    list.count = count;
    list.records = infos.data();
    if (count) instance_->Call(9, &list);
    std::map<std::string, uint32_t> index;
    // Operations 10 and 11 address a parameter by its position in this list, so names are turned
    // into positions once here. Should a name occur twice, the later one wins.
    for (uint32_t i = 0; i < count; ++i) index[infos[i].name] = i;
    std::vector<PluginValueRequest> wanted;
    for (const Setting& s : settings) {
      auto it = index.find(s.name);
      if (it == index.end()) {
        problem_ = "no parameter \"" + s.name + "\"";
        return;
      }
      float value = s.value;
      if (!s.label.empty()) {
        const std::vector<std::string> labels = SplitLabels(infos[it->second].labels);
        // The item's position becomes the value: for labels "Bell|Shelf", asking for "Shelf" sets
        // 1.0. A label that is not found ends the set-up with the available labels in the message.
        unsigned k = 0;
        while (k < labels.size() && labels[k] != s.label) ++k;
        if (k == labels.size()) {
          problem_ = "no item \"" + s.label + "\" of \"" + s.name + "\" (" + infos[it->second].labels + ")";
          return;
        }
        value = float(k);
      }
      PluginValueRequest set{it->second, value};
      instance_->Call(11, &set);
      wanted.push_back(set);
    }
    // The buffers get their final size before their addresses are taken. They are not resized
    // afterwards, so channels_ and block_ stay valid for the runner's life; both point into this
    // object, which therefore must not be copied.
    for (auto& c : audio_) c.assign(kBlock, 0.0f);
    channels_[0] = audio_[0].data();
    channels_[1] = audio_[1].data();
    block_.frames = kBlock;
    block_.channels = channels_;
    block_.transport = &transport_;
    // Settles the settings and whatever starts with the first blocks.
    const auto& p = Programme();
    // 200 blocks are about 2.13 s of the programme. The times are dropped. Calling the virtual Run
    // here reaches this class's own version, since the object under construction is already an
    // OurRunner.
    for (unsigned k = 0; k < 200; ++k) {
      const float* in[2] = {p[0].data() + k * kBlock, p[1].data() + k * kBlock};
      Run(in);
    }
    // The settings hold once the blocks have applied them.
    for (const PluginValueRequest& w : wanted) {
      PluginValueRequest got{w.index, 0.0f};
      instance_->Call(10, &got);
      // The tolerance grows with the value, which allows for rounding in the plug-in's own
      // parameter range: about 0.021 for a threshold of -20, 0.002 for a switch at 1 and 14 for a
      // frequency of 14000.
      if (std::fabs(got.value - w.value) > 1e-3f * (1.0f + std::fabs(w.value))) {
        problem_ = std::string("\"") + infos[w.index].name + "\" reads " + std::to_string(got.value) + ", not " +
                   std::to_string(w.value);
        return;
      }
    }
  }
  std::string Problem() const override { return problem_; }
  double Run(const float* const* in) override {
    // The plug-in is handed these buffers directly, so the input is copied in afresh for every
    // block; otherwise a call could process what the previous one left there. The copy stays
    // outside the timed call.
    std::memcpy(channels_[0], in[0], kBlock * sizeof(float));
    std::memcpy(channels_[1], in[1], kBlock * sizeof(float));
    // Calls the entry directly, so that little besides the plug-in's own dispatch and processing
    // falls inside the timing.
    const double seconds = BenchTimer::Seconds([&] { instance_->entry(kPluginInterfaceMagic, 22, 0, instance_->core, &block_, 0); });
    benchmark::DoNotOptimize(channels_[0][0]);
    return seconds;
  }

 private:
  std::string problem_;
  std::unique_ptr<bench_plugin::Instance> instance_;
  std::vector<float> audio_[2];
  float* channels_[2] = {nullptr, nullptr};
  PluginTransportInfo transport_{};
  PluginProcessBlock block_{};
};

// The metering plug-in speaks its own edition of the entry (magic 1061,
// processing operation 21).
class MeteringRunner : public Runner {
 public:
  MeteringRunner() {
    // RTLD_NOW resolves the symbols at load time, so that no binding falls into a timed call.
    // RTLD_LOCAL, with dlsym on this handle, keeps this module's PluginCoreCallback apart from the
    // equally named entries of the other deliverables.
    void* handle = dlopen((bench_plugin::Folder() + "/TsOrmelin.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    entry_ = handle ? reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle, "PluginCoreCallback")) : nullptr;
    if (!entry_) {
      problem_ = "no TsOrmelin in " + bench_plugin::Folder();
      return;
    }
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &bench_plugin::SilentHost;
    create.instanceOut = &core_;
    create.sampleRate = kRate;
    create.channelConfig = 1;
    entry_(kMagic, 1, 1, nullptr, &create, 0);
    // Success is judged by whether the create operation stored an instance, since core_ starts out
    // null.
    if (!core_) {
      problem_ = "no metering instance";
      return;
    }
    entry_(kMagic, 5, 1, core_, nullptr, 0);
    for (auto& c : audio_) c.assign(kBlock, 0.0f);
    channels_[0] = audio_[0].data();
    channels_[1] = audio_[1].data();
    block_.frames = kBlock;
    block_.channels = channels_;
  }
  // Without an instance there is nothing to close, and entry_ may itself be null, so the check
  // comes before any call. Operation 6 goes before 7, the last call made on the instance.
  ~MeteringRunner() override {
    if (!core_) return;
    entry_(kMagic, 6, 1, core_, nullptr, 0);
    entry_(kMagic, 7, 1, core_, nullptr, 0);
  }
  std::string Problem() const override { return problem_; }
  double Run(const float* const* in) override {
    std::memcpy(channels_[0], in[0], kBlock * sizeof(float));
    std::memcpy(channels_[1], in[1], kBlock * sizeof(float));
    const double seconds = BenchTimer::Seconds([&] { entry_(kMagic, 21, 0, core_, &block_, 0); });
    benchmark::DoNotOptimize(channels_[0][0]);
    return seconds;
  }

 private:
  static constexpr int32_t kMagic = 1061;
  std::string problem_;
  PluginCoreCallbackFunction entry_ = nullptr;
  PluginCore* core_ = nullptr;
  std::vector<float> audio_[2];
  float* channels_[2] = {nullptr, nullptr};
  PluginProcessBlock block_{};
};

// ---- the peers, through lilv ----

class Lv2World {
 public:
  // One world serves all peers, made when the first of them is built. The URIDs, features and
  // options handed to the instances point into it, so it has to outlive every PeerRunner.
  static Lv2World& Get() {
    static Lv2World world;
    return world;
  }
  LilvWorld* world() const { return world_; }
  const LilvPlugins* plugins() const { return plugins_; }
  LV2_URID Map(const char* uri) {
    auto it = ids_.find(uri);
    if (it != ids_.end()) return it->second;
    // IDs count up from 1, because LV2 reserves 0 for "no URID". The size is read before the
    // insertion and uris_ grows in step, so ID n is found at uris_[n - 1]. A URI already known
    // keeps its first ID.
    const LV2_URID id = LV2_URID(ids_.size() + 1);
    ids_[uri] = id;
    uris_.push_back(uri);
    return id;
  }
  // Answers null for 0 and for IDs that were never given out.
  const char* Unmap(LV2_URID id) const { return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr; }
  const LV2_Feature* const* Features() {
    // Filled in on the first request only; later peers receive the same arrays. The map callbacks
    // are plain function pointers, so the world travels in the handle.
    if (!ready_) {
      ready_ = true;
      map_ = {this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Lv2World*>(h)->Map(uri); }};
      unmap_ = {this, [](LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<Lv2World*>(h)->Unmap(id); }};
      const LV2_URID intType = Map(LV2_ATOM__Int), floatType = Map(LV2_ATOM__Float);
      // The options carry pointers to the members, not copies of the values. Block lengths from 1
      // to 512 are announced, with 512 as the nominal one, and Run always asks for 512, which
      // keeps the promise made by boundedBlockLength below.
      options_[0] = {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock_};
      options_[1] = {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock_};
      options_[2] = {LV2_OPTIONS_INSTANCE, 0, Map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
                     &maxBlock_};
      options_[3] = {LV2_OPTIONS_INSTANCE, 0, Map("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof(float),
                     floatType, &rate_};
      // The all-zero entry ends the option array, as the null pointer ends the feature list;
      // plug-ins walk both up to that end.
      options_[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
      features_[0] = {LV2_URID__map, &map_};
      features_[1] = {LV2_URID__unmap, &unmap_};
      features_[2] = {LV2_OPTIONS__options, options_};
      features_[3] = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
      for (unsigned k = 0; k < 4; ++k) list_[k] = &features_[k];
      list_[4] = nullptr;
    }
    return list_;
  }

 private:
  Lv2World() : world_(lilv_world_new()) {
    lilv_world_load_all(world_);
    // The list belongs to the world and goes with it, so the destructor frees the world alone.
    plugins_ = lilv_world_get_all_plugins(world_);
  }
  ~Lv2World() { lilv_world_free(world_); }

  LilvWorld* world_;
  const LilvPlugins* plugins_;
  std::map<std::string, LV2_URID> ids_;
  std::vector<std::string> uris_;
  bool ready_ = false;
  LV2_URID_Map map_{};
  LV2_URID_Unmap unmap_{};
  int32_t minBlock_ = 1, maxBlock_ = int32_t(kBlock);
  float rate_ = kRate;
  LV2_Options_Option options_[5]{};
  LV2_Feature features_[4]{};
  const LV2_Feature* list_[5]{};
};

class PeerRunner : public Runner {
 public:
  // Finds the plug-in by URI, instantiates it, connects every port by its type, then activates it
  // and warms it up on the same 200 blocks as ours. An early return leaves problem_ set and the
  // flags telling the destructor how far it got.
  PeerRunner(const std::string& uri, const std::map<std::string, float>& controls) {
    Lv2World& w = Lv2World::Get();
    LilvNode* node = lilv_new_uri(w.world(), uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(w.plugins(), node);
    lilv_node_free(node);
    if (!plugin) {
      problem_ = uri + " is not installed";
      return;
    }
    instance_ = lilv_plugin_instantiate(plugin, kRate, w.Features());
    if (!instance_) {
      problem_ = uri + " would not instantiate";
      return;
    }
    LilvNode* audio = lilv_new_uri(w.world(), LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(w.world(), LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(w.world(), LV2_CORE__InputPort);
    LilvNode* atom = lilv_new_uri(w.world(), LV2_ATOM__AtomPort);
    LilvNode* cv = lilv_new_uri(w.world(), LV2_CORE__CVPort);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once, before the loop, because control ports keep the address of their element;
    // growing the vector later would leave them pointing at freed memory.
    controls_.assign(ports, 0.0f);
    std::vector<float> mins(ports), maxs(ports), defs(ports);
    // A bound or default that the plug-in does not declare comes back as NaN, which the choice of
    // the control's value below relies on.
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    unsigned audioIn = 0, audioOut = 0;
    for (auto& b : buffers_) b.assign(kBlock, 0.0f);
    spare_.assign(8, std::vector<float>(kBlock, 0.0f));
    unsigned spareUsed = 0;
    for (uint32_t p = 0; p < ports; ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      const bool in = lilv_port_is_a(plugin, port, input);
      const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      if (lilv_port_is_a(plugin, port, audio)) {
        float* buffer;
        // The first two audio inputs get buffers 0 and 1, the first two outputs buffers 2 and 3.
        // Any further ones, such as a side chain, get spare buffers: with four inputs, the third
        // and fourth take spares 0 and 1. From the eighth spare on, ports share the last.
        if (in && audioIn < 2)
          buffer = buffers_[audioIn++].data();
        else if (!in && audioOut < 2)
          buffer = buffers_[2 + audioOut++].data();
        else
          buffer = spare_[std::min<unsigned>(spareUsed++, 7)].data();
        lilv_instance_connect_port(instance_, p, buffer);
      } else if (lilv_port_is_a(plugin, port, control)) {
        // The declared default, else the minimum, else 0; a setting of the case then overrides it,
        // for inputs only. Output controls get an element as well, so that the plug-in has
        // somewhere to write its meter values.
        float v = std::isnan(defs[p]) ? (std::isnan(mins[p]) ? 0.0f : mins[p]) : defs[p];
        auto it = controls.find(symbol);
        if (in && it != controls.end()) v = it->second;
        controls_[p] = v;
        lilv_instance_connect_port(instance_, p, &controls_[p]);
      } else if (lilv_port_is_a(plugin, port, atom)) {
        // Storage of uint64_t gives the 8-byte alignment atoms need; 1024 elements make 8192
        // bytes. When atoms_ grows, the inner vectors are moved and keep their heap blocks, so
        // ports connected earlier stay valid.
        atoms_.emplace_back(8192 / sizeof(uint64_t), 0);
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms_.back().data());
        seq->atom.type = w.Map(LV2_ATOM__Sequence);
        // For an input the size describes an empty sequence, just the 8-byte body header. For an
        // output it tells the plug-in the room it has after the atom header: 8192 - 8 = 8184
        // bytes.
        seq->atom.size = in ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
        atomInput_.push_back(in);
        lilv_instance_connect_port(instance_, p, seq);
      } else if (lilv_port_is_a(plugin, port, cv)) {
        lilv_instance_connect_port(instance_, p, spare_[std::min<unsigned>(spareUsed++, 7)].data());
      } else {
        // Ports of any other kind are connected to null, the LV2 way of leaving an optional port
        // unused.
        lilv_instance_connect_port(instance_, p, nullptr);
      }
    }
    for (LilvNode* n : {audio, control, input, atom, cv}) lilv_node_free(n);
    if (audioIn == 0 || audioOut == 0) {
      problem_ = uri + " has no audio in or out";
      return;
    }
    stereo_ = audioIn == 2;
    // Activation comes after the last port is connected and before the first run, the order LV2
    // asks for. active_ records it, because an instance rejected just above must be freed without
    // being deactivated.
    lilv_instance_activate(instance_);
    active_ = true;
    const auto& p = Programme();
    for (unsigned k = 0; k < 200; ++k) {
      const float* inPtrs[2] = {p[0].data() + k * kBlock, p[1].data() + k * kBlock};
      Run(inPtrs);
    }
  }
  ~PeerRunner() override {
    if (!instance_) return;
    if (active_) lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
  }
  std::string Problem() const override { return problem_; }
  bool Stereo() const { return stereo_; }
  double Run(const float* const* in) override {
    std::memcpy(buffers_[0].data(), in[0], kBlock * sizeof(float));
    std::memcpy(buffers_[1].data(), in[1], kBlock * sizeof(float));
    Lv2World& w = Lv2World::Get();
    // The sequence headers are set anew before each block, as the plug-in overwrites an output's
    // size with what it wrote. If it left an empty sequence of 8 bytes, the next call would
    // otherwise see room for 8 bytes instead of 8184.
    for (size_t k = 0; k < atoms_.size(); ++k) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms_[k].data());
      seq->atom.type = w.Map(LV2_ATOM__Sequence);
      seq->atom.size = atomInput_[k] ? sizeof(LV2_Atom_Sequence_Body) : 8192 - sizeof(LV2_Atom);
      seq->body.unit = 0;
      seq->body.pad = 0;
    }
    const double seconds = BenchTimer::Seconds([&] { lilv_instance_run(instance_, kBlock); });
    benchmark::DoNotOptimize(buffers_[2][0]);
    return seconds;
  }

 private:
  std::string problem_;
  LilvInstance* instance_ = nullptr;
  bool active_ = false, stereo_ = false;
  std::vector<float> buffers_[4];
  std::vector<std::vector<float>> spare_;
  std::vector<float> controls_;
  std::vector<std::vector<uint64_t>> atoms_;
  std::vector<bool> atomInput_;
};

// ---- the cases ----

struct Case {
  // Cases that share this text are compared with each other, and together with who it is the key
  // of Runners and Results.
  std::string row;   // the job, shared by ours and its peers
  std::string who;   // "ours" or the peer's name
  // Building is put off until a row first runs, so listing the cases loads no plug-in, and a row
  // filtered out on the command line costs nothing.
  std::function<std::unique_ptr<Runner>()> make;
};

// Decibels to a linear gain, for peers whose ports take a factor: -20 dB gives 0.1 and 3 dB about
// 1.41.
float Db(float db) { return std::pow(10.0f, db / 20.0f); }

// Paired by index with the gains below. Both equalizers take their bands from these two tables,
// which keeps the work comparable.
const float kBellFrequencies[8] = {60, 150, 400, 1000, 2500, 5000, 9000, 14000};
const float kBellGains[8] = {3, -2, 2, -3, 2.5f, -1.5f, 2, -2};

// Band names count from 1 here, while the peer's port symbols count from 0; index b is the same
// bell in both.
std::vector<Setting> EightBells() {
  std::vector<Setting> s;
  for (unsigned b = 0; b < 8; ++b) {
    const std::string band = "EQ Band " + std::to_string(b + 1) + " ";
    s.push_back(Value(band + "Enable", 1));
    s.push_back(Item(band + "Shape", "Bell"));
    s.push_back(Value(band + "Frequency", kBellFrequencies[b]));
    s.push_back(Value(band + "Gain", kBellGains[b]));
    s.push_back(Value(band + "Q", 1.0f));
  }
  return s;
}

std::map<std::string, float> PeerEightBells() {
  std::map<std::string, float> c;
  for (unsigned b = 0; b < 8; ++b) {
    const std::string k = std::to_string(b);
    c["ft_" + k] = 1;  // Bell
    c["f_" + k] = kBellFrequencies[b];
    // The peer's gain is a factor, so -3 dB is passed as about 0.708, where ours takes the
    // decibels themselves.
    c["g_" + k] = Db(kBellGains[b]);
    c["q_" + k] = 1.0f;
  }
  return c;
}

// Cases of one row must stand next to each other, because main and Report start a new row whenever
// the text changes. Report also looks up "ours" and the two equalizer rows by these exact strings,
// so a renamed row has to be renamed there too.
std::vector<Case> Cases() {
  auto ours = [](const std::string& d, std::vector<Setting> s) {
    return [d, s]() { return std::unique_ptr<Runner>(new OurRunner(d, s)); };
  };
  auto peer = [](const std::string& uri, std::map<std::string, float> c) {
    return [uri, c]() { return std::unique_ptr<Runner>(new PeerRunner(uri, c)); };
  };
  std::vector<Setting> bypassed = EightBells();
  bypassed.push_back(Value("EQ Bypass", 1));
  std::vector<Setting> dynEqOne;
  // The comparison yields 1 for band 1 and 0 for the others, so bands 2 to 6 are switched off
  // explicitly and do not depend on their defaults.
  for (unsigned b = 1; b <= 6; ++b) dynEqOne.push_back(Value("DynEQ Band " + std::to_string(b) + " Enable", b == 1));
  dynEqOne.push_back(Value("DynEQ Band 1 Frequency", 1000));
  dynEqOne.push_back(Value("DynEQ Band 1 Gain", -6));
  return {
      {"Equalizer, 8 bells", "ours", ours("TsTavro7Equalizer", EightBells())},
      {"Equalizer, 8 bells", "LSP para_equalizer_x16_stereo",
       peer("http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo", PeerEightBells())},
      {"Equalizer, 8 bells, bypassed", "ours", ours("TsTavro7Equalizer", bypassed)},
      {"Equalizer, 8 bells, bypassed", "LSP para_equalizer_x16_stereo",
       peer("http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo", [] {
         std::map<std::string, float> c = PeerEightBells();
         c["enabled"] = 0;
         return c;
       }())},
      {"VintageCompressor, -20 dB, 4:1, 10/100 ms", "ours",
       ours("TsTavro7VintageCompressor", {Value("VComp Threshold", -20), Value("VComp Ratio", 4),
                                          Value("VComp Attack", 10), Value("VComp Master Release", 100)})},
      {"VintageCompressor, -20 dB, 4:1, 10/100 ms", "Calf Compressor",
       peer("http://calf.sourceforge.net/plugins/Compressor",
            {{"threshold", Db(-20)}, {"ratio", 4}, {"attack", 10}, {"release", 100}})},
      {"VintageCompressor, -20 dB, 4:1, 10/100 ms", "ZamCompX2",
       peer("urn:zamaudio:ZamCompX2", {{"thr", -20}, {"rat", 4}, {"att", 10}, {"rel", 100}})},
      {"metering plug-in, defaults", "ours", []() { return std::unique_ptr<Runner>(new MeteringRunner()); }},
      {"metering plug-in, defaults", "x42 EBU R128 meter", peer("http://gareus.org/oss/lv2/meters#EBUr128", {})},
      {"Maximizer, true peak, +12 dB into -1 dB", "ours",
       ours("TsTavro7Maximizer", {Value("Maximizer Threshold", -12), Value("Maximizer Margin", -1),
                                  Value("Maximizer Prevent Intersample Clipping", 1)})},
      {"Maximizer, true peak, +12 dB into -1 dB", "x42 dpl",
       peer("http://gareus.org/oss/lv2/dpl#stereo", {{"gain", 12}, {"threshold", -1}, {"truepeak", 1}})},
      {"Dynamics, 4 bands", "ours",
       ours("TsTavro7Dynamics", {Value("Dynamics Enable Multiband", 1), Value("Dynamics Num Bands", 4)})},
      {"Dynamics, 4 bands", "LSP mb_compressor_stereo", peer("http://lsp-plug.in/plugins/lv2/mb_compressor_stereo", {})},
      {"Dynamics, 4 bands", "Calf MultibandCompressor",
       peer("http://calf.sourceforge.net/plugins/MultibandCompressor",
            {{"bypass0", 0}, {"bypass1", 0}, {"bypass2", 0}, {"bypass3", 0}})},
      {"DynEq, one band", "ours", ours("TsTavro7DynEq", dynEqOne)},
      {"DynEq, one band", "ZamDynamicEQ", peer("urn:zamaudio:ZamDynamicEQ", {{"togglepeak", 1}, {"boostcut", -6}})},
      {"Exciter", "ours", ours("TsTavro7Exciter", {})},
      {"Exciter", "Calf Exciter", peer("http://calf.sourceforge.net/plugins/Exciter", {})},
  };
}

// Multiple of real time of blocks that took `seconds` in all.
double Factor(double seconds, size_t blocks) { return seconds > 0 ? double(blocks) * kBlock / kRate / seconds : 0.0; }

struct Result {
  std::string problem;
  std::vector<std::vector<double>> rounds;  // each round's seconds per block
  unsigned long preempted = 0;              // calls that lost the processor
  // The programme over the median of the rounds' times.
  double Figure() const {
    // The first round's length stands for all, as every round plays the same programme.
    const size_t blocks = rounds.empty() ? 0 : rounds[0].size();
    std::vector<double> totals;
    for (const auto& r : rounds) {
      double t = 0;
      for (double x : r) t += x;
      totals.push_back(t);
    }
    // The rounds are summed first and the median taken of the sums: totals of 0.10, 0.12 and 0.30
    // s give 20.48 / 0.12, about 171 times real time, and the slow round has no influence.
    return totals.empty() ? 0.0 : Factor(BenchGoal::Median(totals), blocks);
  }
};

std::map<std::pair<std::string, std::string>, Result>& Results() {
  static std::map<std::pair<std::string, std::string>, Result> results;
  return results;
}

// Keeps each instance alive between rounds, so loading and warm-up happen once and a later round
// goes on from the state the last one left.
std::map<std::pair<std::string, std::string>, std::unique_ptr<Runner>>& Runners() {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<Runner>> runners;
  return runners;
}

// One round of a row: the programme played once by each of its cases, in
// turns of kTurn blocks (which case begins a turn alternates), the seconds of
// each block kept.
void RunRow(benchmark::State& state, const std::vector<const Case*>& row) {
  std::vector<Runner*> runners;
  std::vector<std::pair<std::string, std::string>> keys;
  std::string problem;
  for (const Case* c : row) {
    const auto key = std::make_pair(c->row, c->who);
    auto& runner = Runners()[key];
    // The reference is to the map's own slot, which is empty only the first time. A runner with a
    // problem stays there too, so a missing plug-in is not looked for again in each round.
    if (!runner) runner = c->make();
    if (!runner->Problem().empty()) {
      Results()[key].problem = problem = runner->Problem();
      // Only this case drops out; the rest of the row still plays. The benchmark is skipped only
      // when none is left.
      continue;
    }
    runners.push_back(runner.get());
    keys.push_back(key);
  }
  if (runners.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  const auto& p = Programme();
  const unsigned blocks = unsigned(p[0].size() / kBlock);
  // Allocated before the loop so that storing a block's time needs no memory between the timed
  // calls.
  std::vector<std::vector<double>> seconds(runners.size(), std::vector<double>(blocks));
  std::vector<unsigned long> lost(runners.size(), 0);
  // Written for a single iteration, which main requests: a second would overwrite the seconds
  // while the lost calls kept adding up.
  for (auto _ : state) {
    for (unsigned start = 0, turn = 0; start < blocks; start += kTurn, ++turn)
      for (size_t j = 0; j < runners.size(); ++j) {
        // Odd turns go through the cases backwards: three cases play A B C, then C B A. The 1920
        // blocks make 120 turns, so each order occurs 60 times and none of the cases always
        // follows the same neighbour.
        const size_t r = turn % 2 ? runners.size() - 1 - j : j;
        const unsigned end = std::min(blocks, start + kTurn);
        // The count is read before and after the turn and the difference kept, so calls counted
        // during warm-up or for other cases do not get in.
        const unsigned long before = BenchTimer::PreemptedCalls();
        BenchTimer::Turn timed;
        for (unsigned k = start; k < end; ++k) {
          const float* in[2] = {p[0].data() + size_t(k) * kBlock, p[1].data() + size_t(k) * kBlock};
          seconds[r][k] = runners[r]->Run(in);
        }
        // Receives just this turn's slice of the times and corrects it in place. The count is read
        // after it, so what End finds is included.
        timed.End(seconds[r].data() + start, end - start);
        lost[r] += BenchTimer::PreemptedCalls() - before;
      }
    double total = 0;
    for (const auto& r : seconds)
      for (double x : r) total += x;
    // The benchmark's reported time is the sum of all cases' processing calls; input copies and
    // turn keeping are left out.
    state.SetIterationTime(total);
  }
  for (size_t r = 0; r < runners.size(); ++r) {
    double total = 0;
    for (double x : seconds[r]) total += x;
    state.counters[keys[r].second + " x real time"] = Factor(total, blocks);
    // The total above has to be taken first, because the move empties the vector.
    Results()[keys[r]].rounds.push_back(std::move(seconds[r]));
    Results()[keys[r]].preempted += lost[r];
  }
}

void Report(const std::vector<Case>& cases) {
  std::vector<std::string> rows;
  for (const Case& c : cases)
    if (rows.empty() || rows.back() != c.row) rows.push_back(c.row);
  auto median = [](const std::pair<std::string, std::string>& key, double& out) {
    // Uses find, not the map's brackets, so that asking about a case that never ran does not add
    // an empty result to the lists printed later.
    const auto it = Results().find(key);
    if (it == Results().end() || it->second.rounds.empty()) return false;
    out = it->second.Figure();
    return true;
  };
  std::printf("\n%-44s %-32s %10s %10s %7s\n", "job", "peer", "ours", "peer", "ratio");
  for (const std::string& row : rows) {
    double ours = 0;
    const bool haveOurs = median({row, "ours"}, ours);
    for (const Case& c : cases) {
      if (c.row != row || c.who == "ours") continue;
      double theirs = 0;
      if (!median({row, c.who}, theirs)) {
        const auto it = Results().find({row, c.who});
        // A result without rounds carries the reason its runner gave; no result at all means the
        // row was not part of this run.
        std::printf("%-44s %-32s skipped: %s\n", row.c_str(), c.who.c_str(),
                    it != Results().end() ? it->second.problem.c_str() : "not run");
        continue;
      }
      // Both figures are speeds, so a ratio above 1 means ours is faster. It prints as 0 when ours
      // was not measured.
      std::printf("%-44s %-32s %9.0fx %9.0fx %7.2f\n", row.c_str(), c.who.c_str(), ours, theirs,
                  haveOurs ? ours / theirs : 0.0);
    }
  }
  for (const auto& result : Results()) {
    const Result& r = result.second;
    if (r.preempted == 0) continue;
    std::printf("%s, %s: %lu of %zu calls had time waiting for the processor taken off\n",
                result.first.first.c_str(), result.first.second.c_str(), r.preempted,
                r.rounds.size() * (r.rounds.empty() ? 0 : r.rounds[0].size()));
  }
  std::printf("\n");
  for (const std::string& row : rows) {
    double ours = 0;
    const bool haveOurs = median({row, "ours"}, ours);
    for (const Case& c : cases) {
      if (c.row != row || c.who == "ours") continue;
      double theirs = 0;
      if (!median({row, c.who}, theirs)) continue;
      const std::string what = row + " against " + c.who;
      // A measured peer without a figure for ours counts as a missed goal, while a peer without a
      // figure gets no goal line at all.
      if (!haveOurs) {
        BenchGoal::Print(what, "not measured in this run", ">= 1.00", false);
        continue;
      }
      BenchGoal::Print(what, BenchGoal::Format("ours %.0fx, peer %.0fx, ratio %.2f", ours, theirs, ours / theirs),
                       ">= 1.00", ours / theirs >= 1.0);
    }
  }
  double eight = 0, bypassed = 0;
  // The figures are speeds, so the share of time is the inverse ratio: eight bands at 100x and the
  // bypass at 2500x give 100 / 2500, or 4 % of the time.
  if (median({"Equalizer, 8 bells", "ours"}, eight) && median({"Equalizer, 8 bells, bypassed", "ours"}, bypassed))
    BenchGoal::Print("bypassed Equalizer against its eight bells",
                     BenchGoal::Format("%.1f %% of the time", 100.0 * eight / bypassed), "<= 5 %",
                     eight / bypassed <= 0.05);
  else
    BenchGoal::Print("bypassed Equalizer against its eight bells", "not measured in this run", "<= 5 %", false);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static const std::vector<Case> cases = Cases();
  // Holds pointers into cases, and the lambdas below hold references to its elements. Both lists
  // are therefore complete before anything is registered and stay unchanged until the benchmarks
  // have run.
  static std::vector<std::vector<const Case*>> rows;
  for (const Case& c : cases) {
    if (rows.empty() || rows.back()[0]->row != c.row) rows.emplace_back();
    rows.back().push_back(&c);
  }
  // The rounds are the outer loop, so a row's three measurements lie apart in time and a slow
  // spell of the machine is unlikely to hit all of them.
  for (unsigned round = 1; round <= kRounds; ++round)
    for (const auto& row : rows)
      benchmark::RegisterBenchmark(("round " + std::to_string(round) + "/" + row[0]->row).c_str(),
                                   [&row](benchmark::State& s) { RunRow(s, row); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  Report(cases);
  // Closes the instances while the LV2 world still exists. The runners' static map is constructed
  // before the world, so at exit it would be destroyed after it, and the peers would be freed with
  // their world already gone.
  Runners().clear();
  benchmark::Shutdown();
  return 0;
}
