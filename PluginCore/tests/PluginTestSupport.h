/*
 * Gives the plug-in core's tests a small working plug-in and a fake host to run it against.
 * Creation and destruction both go through PluginCoreDispatch by way of Call, with ProbeFactory
 * supplying the definition and the transform. The transform builds elements from a list of
 * builders, keeps them in a ProbeDSPSet and runs audio through them in order, while parameter
 * lists from the resource manager decide what its param set holds. HostRecorder stands on the
 * other side and logs what the instance sends. Instance ties these together and sets up the
 * private preferences folder before it creates anything.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/HeapCounter.h"
#include "PluginCore/Plugin.h"
#include "PluginCore/PluginCore.h"
#include "TsBase/Util/ResourceManager.h"
#include "dsp/element/ElementDispatcher.h"

namespace PluginTest {

// Counts heap allocations made on a thread while counting is on there.
using AllocationCounter = TestSupport::HeapCounter;

// An element with one parameter of each kind and a settable latency; it
// multiplies its audio by "Gain" and counts its resets.
class ProbeElement : public DSP::ElementDispatcher {
 public:
  ProbeElement(DSP::ElementHost* host, DSP::ChannelConfig config, float rate)
      : DSP::ElementDispatcher(host, String("Probe"), config, 0, 0, rate, 1) {
    // Static storage keeps the mode names valid after the constructor returns, however long the
    // registration holds on to the pointer.
    static const char* const kModes[] = {"One", "Two", "Three", "Four"};
    // Each registration is handed the address of the matching field below, so tests and DSP code
    // read the parameter from a plain member.
    registerFloatParam(0, "Gain", value_range<float>(0.0f, 4.0f), 1.0f, &gain).SetUnits(String("x"));
    registerEnumParam(1, "Mode", value_range<unsigned>(0, 3), 0, kModes, &mode);
    registerBoolParam(2, "Active", true, &active);
    registerFloatParam(3, "Latency", value_range<float>(0.0f, 4096.0f), 0.0f, &latency);
    finishParamRegistration();
  }

  float gain = 1.0f;
  unsigned mode = 0;
  bool active = true;
  float latency = 0.0f;
  // Records nothing until a test reserves room, because ProcessDSP never grows it.
  std::vector<unsigned> blocks;
  DSP::TransportInfo transport;
  int resets = 0;

 protected:
  // The cast drops the fraction, so a latency of 64.9 is reported as 64. The registered minimum of
  // 0 keeps the conversion to unsigned in range.
  unsigned ComputeLatency(DSP::ElementThreadID) override { return unsigned(latency); }
  void ResetDSP() override { ++resets; }
  void ProcessDSP(unsigned frames, float** channels) override {
    // Pushing only below capacity means no reallocation here, so the log adds no heap allocations
    // to a count taken during processing. After reserve(4) on an empty vector, the first four
    // block sizes are kept and later ones are dropped.
    if (blocks.size() < blocks.capacity()) blocks.push_back(frames);
    GetHost()->GetTransportInfo(transport);
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] *= gain;
  }
};

// The core's probe of a deliverable: a DSP set of the elements a builder
// list makes, run in list order, with the host parameters of the simple
// lists (or the full settings resource) it names.
class ProbeDSPSet : public DSP::PluginDSPSet {
 public:
  const ElementMap& GetElements() const override { return map_; }
  DSP::DSPSetBase* GetUnderlyingSet() const override { return underlying; }
  // The copies share ownership, so a caller holding them keeps the elements alive even after Clear
  // or a rebuild.
  std::vector<std::shared_ptr<const void>> ShareElements() const override {
    return std::vector<std::shared_ptr<const void>>(elements_.begin(), elements_.end());
  }
  // The element must not be null. The map entry is made before the move, while the pointer can
  // still be read. If two elements have the same name, the map finds the later one, yet both stay
  // in the list and both process audio.
  void Add(std::unique_ptr<DSP::ElementDispatcher> element) {
    map_[element->GetName()] = element.get();
    elements_.push_back(std::move(element));
  }
  // Lookup pointers go first, so the map never refers to a destroyed element. Popping from the
  // back releases the elements in reverse order of adding, an order vector::clear does not
  // promise.
  void Clear() {
    map_.clear();
    while (!elements_.empty()) elements_.pop_back();
  }
  const std::vector<std::shared_ptr<DSP::ElementDispatcher>>& InOrder() const { return elements_; }
  // The full set a test says stands behind this one (none by default).
  DSP::DSPSetBase* underlying = nullptr;

 private:
  std::vector<std::shared_ptr<DSP::ElementDispatcher>> elements_;
  ElementMap map_;
};

typedef std::function<std::unique_ptr<DSP::ElementDispatcher>(DSP::ElementHost&, DSP::ChannelConfig, float)>
    ProbeBuilder;

class ProbeTransform : public DSP::TransformBase {
 public:
  ProbeTransform(Plugin& plugin, std::vector<ProbeBuilder> builders, std::vector<String> lists)
      : DSP::TransformBase(&plugin), plugin_(plugin), builders_(std::move(builders)), lists_(std::move(lists)) {
    // The elements must exist before the param set is filled, since the lists are applied against
    // set_.
    Build(plugin.GetChannelConfig(), plugin.GetSampleRate());
    FillParamSet();
  }
  DSP::PluginDSPSet& getDSPSet() override { return set_; }
  DSP::ParamSetBase& getParamSet() override { return params_; }
  // The next build (a configuration change that cannot happen in place)
  // uses these.
  void SetBuildersForTesting(std::vector<ProbeBuilder> builders) { builders_ = std::move(builders); }
  bool includesElementLatency(unsigned, DSP::ElementDispatcher&) override { return true; }
  // The chunk must carry this plug-in's numeric ID and a version below the definition's state
  // version. With ProbeDefinition's state version of 1, version 0 goes on to RestoreState, while
  // version 1 or a null chunk returns false.
  bool restoreStateChunk(uint32_t, const PluginStateChunk* chunk) override {
    const PluginDefinition& d = plugin_.GetPluginDefinition();
    if (!chunk || chunk->identifier != d.GetNumericID() || chunk->version >= d.GetStateVersion()) return false;
    return plugin_.RestoreState(chunk->byteCount, chunk->bytes, chunk->version);
  }

 protected:
  void onAudioConfigurationChanged(int32_t config, float rate) override {
    // Asks before changing anything: a single element that refuses sends the whole set to Build,
    // so a set is never half reconfigured. After a rebuild, earlier references to its elements
    // must be fetched again.
    bool inPlace = true;
    for (const auto& e : set_.InOrder()) inPlace = inPlace && e->SupportsAudioConfigurationChange();
    if (inPlace)
      for (const auto& e : set_.InOrder()) e->SetAudioConfiguration(DSP::ChannelConfig(config), rate);
    else
      Build(config, rate);
    FillParamSet();
  }
  // Each element works on the same buffers, so effects accumulate: gains of 2 and 3 in a row
  // multiply the input by 6.
  void processBlock(uint32_t frames, float** channels) override {
    for (const auto& e : set_.InOrder()) e->Process(frames, channels);
  }

 private:
  void Build(int32_t config, float rate) {
    set_.Clear();
    // A builder may return null to leave its element out.
    for (const ProbeBuilder& build : builders_)
      if (auto e = build(plugin_, DSP::ChannelConfig(config), rate)) set_.Add(std::move(e));
  }
  void FillParamSet() {
    Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
    // When the full settings resource exists it wins, and the simple lists are not consulted at
    // all.
    const auto full = resources.GetResource(String("DSP/FullParamInfo.paramsettings"));
    if (full.data) {
      params_.RebuildFromParamList(set_, full.data, full.size);
      return;
    }
    // Emptied once before the loop because the lists add up. A name with no resource is skipped,
    // so finding none leaves the set empty.
    params_.Clear();
    for (const String& name : lists_) {
      const auto list = resources.GetResource(name);
      if (list.data) params_.AddParamList(set_, list.data, list.size);
    }
  }

  Plugin& plugin_;
  std::vector<ProbeBuilder> builders_;
  std::vector<String> lists_;
  // Declared before params_ so that it is destroyed after it, while the elements the params were
  // filled from still exist.
  ProbeDSPSet set_;
  DSP::ParamSetImpl params_;
};

// The probe's identity: what a deliverable's definition answers, with the
// host options of the product's shell (21 and 26 set, 24 cleared).
class ProbeDefinition : public PluginDefinition {
 public:
  String GetVendorName() const override { return String("Tessaly"); }
  String GetVendorFullName() const override { return String("Tessaly Audio"); }
  String GetBundleIDPrefix() const override { return String("com.tessaly"); }
  String GetVersionString() const override { return String("7.0"); }
  uint32_t GetVersionNumber() const override { return 7000; }
  uint32_t GetBuildNumber() const override { return 1299; }
  uint32_t GetStateVersion() const override { return 1; }
  uint32_t GetVendorCode() const override { return FourCharCode("Tsly"); }
  uint32_t GetHostOption(unsigned option) const override {
    if (option == 21 || option == 26) return 1;
    if (option == 24) return 0;
    return PluginDefinition::GetHostOption(option);
  }
  String GetShortName() const override { return String("ProbePlugin"); }
  String GetProductName() const override { return String("Probe Plug-in With A Long Product Name That Runs On"); }
  uint32_t GetNumericID() const override { return 0x50524F42u; }
  uint32_t GetEditorWidth() const override { return 1000; }
  uint32_t GetEditorHeight() const override { return 600; }
  checked_value<uint32_t> GetMinEditorWidth() const override { return checked_value<uint32_t>(800); }
  checked_value<uint32_t> GetMaxEditorWidth() const override { return checked_value<uint32_t>(1200); }
  checked_value<uint32_t> GetMinEditorHeight() const override { return checked_value<uint32_t>(); }
  String GetModuleID() const override { return String("com.tessaly.probe"); }
  uint32_t GetPluginCode() const override { return FourCharCode("Prob"); }
};

class ProbePluginFactory : public PluginFactory {
 public:
  ProbePluginFactory(std::unique_ptr<PluginDefinition> definition, std::vector<String> lists)
      : definition_(std::move(definition)), lists_(std::move(lists)) {}
  const PluginDefinition& GetDefinition() const override { return *definition_; }
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override {
    // Captures nothing, so the transform can keep it and call it again for later rebuilds.
    ProbeBuilder probe = [](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
      return std::unique_ptr<DSP::ElementDispatcher>(new ProbeElement(&host, config, rate));
    };
    return std::unique_ptr<DSP::TransformBase>(new ProbeTransform(plugin, {probe}, lists_));
  }

 private:
  std::unique_ptr<PluginDefinition> definition_;
  std::vector<String> lists_;
};

inline PluginFactory* ProbeFactory(const PluginLaunchOptions&) {
  // Built on the first call and shared by every instance after that; the launch options have no
  // influence on it.
  static ProbePluginFactory factory(std::unique_ptr<PluginDefinition>(new ProbeDefinition()),
                                    {String("DSP/AutomatableParamList.txt")});
  return &factory;
}

inline int32_t Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block) {
  return PluginCoreDispatch(&ProbeFactory, kPluginInterfaceMagic, op, slot, instance, block, 0);
}

// Records every host operation the instance issues.
struct HostRecorder {
  struct Record {
    uint32_t op;
    uint32_t slot;
    uint32_t latency;
    PluginParameterNotice notice;
  };
  std::vector<Record> records;
  // Returned for every operation alike, whatever the instance asked.
  int32_t answer = 0;
  std::mutex mutex;

  // The context is the recorder's own address, so the recorder must stay in place while an
  // instance can call back. The lock lets calls arrive from several threads.
  static int32_t Callback(int32_t, uint32_t op, uint32_t slot, uint64_t context, void* block) {
    auto* self = reinterpret_cast<HostRecorder*>(uintptr_t(context));
    std::lock_guard<std::mutex> lock(self->mutex);
    Record r{op, slot, 0, {}};
    // The block's type depends on the operation, so only these two kinds are read. Values are
    // copied out, and a null block leaves them zero.
    if (op == kHostLatencyChanged && block) r.latency = *static_cast<uint32_t*>(block);
    if (op == kHostParameterNotice && block) r.notice = *static_cast<PluginParameterNotice*>(block);
    self->records.push_back(r);
    return self->answer;
  }
  // Returns copies taken under the lock, so a test can walk them while the instance keeps
  // reporting. The caller must not already hold the mutex.
  std::vector<Record> Of(uint32_t op) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Record> out;
    for (const Record& r : records)
      if (r.op == op) out.push_back(r);
    return out;
  }
};

// Preferences go to a private folder for the whole test program, removed
// when the program that made it ends (not by a forked child).
inline void UsePrivatePreferences() {
  struct Folder {
    std::string path;
    pid_t owner = ::getpid();
    Folder() {
      char pattern[] = "/tmp/tavro-plugin-tests-XXXXXX";
      // On failure the path stays empty, the environment is left alone and the destructor removes
      // nothing. On success mkdtemp has written the real name into pattern.
      if (!mkdtemp(pattern)) return;
      path = pattern;
      setenv("XDG_CONFIG_HOME", pattern, 1);
      setenv("XDG_DATA_HOME", pattern, 1);
    }
    // A forked child inherits this object, but its process ID differs from owner, so the parent
    // keeps its folder. The error_code overload reports failure without throwing from a
    // destructor.
    ~Folder() {
      std::error_code ignored;
      if (!path.empty() && ::getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
}

// An instance of the probe plug-in, created and destroyed through the entry.
struct Instance {
  explicit Instance(const char* options = "", float rate = 48000.0f, int32_t config = 1) {
    UsePrivatePreferences();
    // Zeroing first also ends the options text: the copy below stops one byte short, so an
    // overlong string is cut but still terminated.
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &HostRecorder::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    std::strncpy(create.launchOptions.text, options, sizeof create.launchOptions.text - 1);
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = rate;
    create.channelConfig = config;
    // After a failed create core is null, which the destructor checks; a test must check it too
    // before using plugin() or probe().
    if (Call(1, 1, nullptr, &create) != kPluginDone) core = nullptr;
  }
  // Runs before the members are destroyed, so host can still record whatever the instance reports
  // while shutting down.
  ~Instance() {
    if (core) Call(7, 1, core, nullptr);
  }
  Plugin& plugin() { return *static_cast<Plugin*>(core); }
  // Valid only while the set holds a ProbeElement under this name; fetch it again after a rebuild.
  ProbeElement& probe() { return static_cast<ProbeElement&>(*plugin().GetDSPSet().GetElement(String("Probe"))); }

  HostRecorder host;
  PluginCreateBlock create;
  PluginCore* core = nullptr;
};

// Deinterleaved audio.
struct Audio {
  // The pointers are gathered once all channels are allocated and refer into data, so the channels
  // must not be resized afterwards.
  Audio(unsigned channels, unsigned frames) : data(channels, std::vector<float>(frames, 0.0f)) {
    for (auto& c : data) ptrs.push_back(c.data());
  }
  float** get() { return ptrs.data(); }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

}  // namespace PluginTest
