/*
 * Builds and tears down one plug-in instance around the transform its factory creates, and serves
 * the DSP elements, the host and the saved preferences. Latency is kept twice, in slot 0 for the
 * processing side and slot 1 for the UI side; a pending flag hands a change from one side to the
 * other, and the host hears of it when the reported number moves. UI code runs inside a token that
 * holds the UI section and steps aside around host calls. Much of the code reaches the elements
 * through the transform, so the transform has to exist before latency, the parameter table or
 * config values are touched, and config values are saved before it goes.
 */
#include "PluginCore/Plugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/TaskQueue.h"

using Util::FilePath;
using Util::FolderPath;

// ---- UI code token ----

PluginUICodeToken::PluginUICodeToken(std::shared_ptr<Atomic::CriticalSection> section, Plugin* plugin)
    : section_(std::move(section)), plugin_(plugin) {}

PluginUICodeToken::~PluginUICodeToken() = default;

// The host is told before the section is locked, and Leave tells it again after unlocking, so
// neither notice is sent under the lock this call takes. The entered_ hook runs with the section
// held.
void PluginUICodeToken::Enter() {
  if (plugin_) plugin_->CallHost(kHostUICodeBegins, kPluginUISlot, nullptr);
  section_->Lock();
  if (entered_) entered_();
  nesting_ = 0;
  active_ = true;
}

void PluginUICodeToken::Leave() {
  active_ = false;
  if (leaving_) leaving_();
  section_->Unlock();
  if (plugin_) plugin_->CallHost(kHostUICodeEnds, kPluginUISlot, nullptr);
}

// Outside an active scope this does nothing, so the notices that Enter and Leave send themselves
// are not counted in an outermost scope.
void PluginUICodeToken::BeforeHostCall() {
  if (!active_) return;
  ++nesting_;
  if (leaving_) leaving_();
}

void PluginUICodeToken::AfterHostCall() {
  if (!active_) return;
  // For two nested host calls nesting_ goes 1, 2, 1, 0, and entered_ runs only at 0, when the
  // outermost call has returned.
  if (--nesting_ == 0 && entered_) entered_();
}

namespace {

// Enters the token for a scope.
class TokenScope {
 public:
  explicit TokenScope(PluginUICodeToken& token) : token_(token) { token_.Enter(); }
  ~TokenScope() { token_.Leave(); }
  TokenScope(const TokenScope&) = delete;
  TokenScope& operator=(const TokenScope&) = delete;

 private:
  PluginUICodeToken& token_;
};

// A language code without region and encoding: "de_DE.UTF-8" -> "de".
String BaseLanguage(const String& code) {
  String base = code;
  for (char c : {'_', '-', '.', '@'}) {
    const checked_value<unsigned> at = base.Find(c);
    if (at.valid()) base = base.Left(at.get());
  }
  return base.ToLower();
}

}  // namespace

// The first variable with a usable value decides alone. LANGUAGE "pt:de" gives "en", because only
// "pt" is looked at and it is not among the known codes; LANG is not consulted then. An empty
// first entry, as in ":de", moves on to the next variable.
String GetPreferredSystemLanguage() {
  static const char* const kKnown[] = {"en", "de", "es", "fr", "it", "ja"};
  const char* variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : variables) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    // LANGUAGE is a ':'-separated list in order of preference.
    const String first = String(value).Split(':').front();
    if (first.IsEmpty()) continue;
    const String base = BaseLanguage(first);
    for (const char* known : kKnown)
      if (base == known) return String(known);
    return String("en");
  }
  return String("en");
}

// Picks the host by pieces of its process name. The name is lowered first, so the pieces in the
// table are written in lower case.
int DetectHostApplication(const String& processName) {
  const String name = processName.ToLower();
  auto has = [&name](const char* piece) { return name.Find(piece, 0, true).valid(); };
  struct Test {
    int id;
    const char* a;
    const char* b;
    bool both;
  };
  // Order matters, since the first matching row wins: "sample editor" also contains "sam", but row
  // 8 comes before row 25 and takes it.
  static const Test kTests[] = {
      {0, "dp", "digital performer", false}, {2, "pro", "tools", true},
      {4, "dsm_server", "mediacomposer", false}, {5, "cubase", nullptr, false},
      {6, "nuendo", nullptr, false}, {7, "peak", nullptr, false},
      {8, "sample", "editor", true}, {9, "wave", "editor", true},
      {10, "sonar", nullptr, false}, {11, "wavelab", nullptr, false},
      {12, "forge", nullptr, false}, {13, "vegas", nullptr, false},
      {14, "audition", nullptr, false}, {15, "premiere", "pro", true},
      {16, "soundtrack", "pro", true}, {17, "logic", "pro", true},
      {18, "logic", "express", true}, {19, "final", "cut", true},
      {20, "live", nullptr, false}, {21, "tracktion", nullptr, false},
      {22, "garageband", nullptr, false}, {23, "quattro", nullptr, false},
      {24, "reaper", nullptr, false}, {25, "sam", nullptr, false},
      {26, "sequoia", nullptr, false}, {27, "pyramix", nullptr, false},
      {28, "renoise", nullptr, false}, {29, "resolve", nullptr, false},
      {30, "auval", nullptr, false}, {31, "pluginhookssa", "sahook", false},
      {32, "vstbridge32", nullptr, false}, {33, "vstbridge64", nullptr, false},
      {34, "otest", "unit tests", false}, {35, "lumet", nullptr, false},
  };
  for (const Test& t : kTests) {
    // With both set, the two pieces must occur, in any order; otherwise one is enough and the
    // second may be null.
    const bool match = t.both ? (has(t.a) && has(t.b)) : (has(t.a) || (t.b && has(t.b)));
    if (match) return t.id;
  }
  return 36;
}

// The array is indexed by the ids of DetectHostApplication, so the two tables must keep the same
// numbering. The id 36, given when nothing matched, falls outside the range and yields an empty
// string.
String GetHostApplicationDisplayName(int id) {
  static const char* const kNames[] = {
      "Digital Performer", "Pro Tools",     "Pro Tools",      "Media Composer 7", "Media Composer 8",
      "Cubase",            "Nuendo",        "Peak",           "Sample Editor",    "Wave Editor",
      "SONAR",             "Wavelab",       "Sound Forge",    "Vegas",            "Audition",
      "Premiere Pro",      "Soundtrack Pro", "Logic Pro",     "Logic Express",    "Final Cut Pro",
      "Live",              "Tracktion",     "Garageband",     "DSP Quattro",      "Reaper",
      "Samplitude",        "Sequoia",       "Pyramix",        "Renoise",          "DaVinci Resolve",
      "auval",             "SA Hook",       "VST Bridge 32",  "VST Bridge 64",    "gtest (unit tests)",
      "Lumet"};
  return id >= 0 && id < 36 ? String(kNames[id]) : String();
}

// ---- Construction and teardown ----

Plugin::Plugin(PluginFactory& factory, HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
               const PluginLaunchOptions& options, int32_t channelConfig, float sampleRate, bool /*flag*/,
               bool trackAllocations)
    : PluginCore(hostCallback, hostContext, resourceFolder, options, factory.GetDefinition()),
      factory_(factory),
      trackAllocations_(trackAllocations),
      sampleRate_(sampleRate),
      channelConfig_(channelConfig),
      channelCount_(DSP::GetChannelCount(DSP::ChannelConfig(channelConfig))),
      scratch_(String("PluginMemoryPool"), 0),
      fftPool_(String("PluginFFTPool")),
      monitor_(String("Plugin"), checked_value<float>(sampleRate)),
      taskQueue_(new Util::TaskQueue()),
      allocationLock_(String("Plugin Memory Allocs")),
      retainedLock_(String("Plugin Retained Pairs")) {
  latencyPending_[0] = 0;
  latencyPending_[1] = 0;
  for (int32_t& t : threadTable_) t = -1;
  for (auto& e : blockSizeLog_) e.store(-1, std::memory_order_relaxed);
  for (auto& w : transportWords_) w.store(0, std::memory_order_relaxed);
  for (auto& t : auxTables_) t = nullptr;
  std::memset(&transportCopy_, 0, sizeof transportCopy_);
  std::memset(&transportReceived_, 0, sizeof transportReceived_);

  const PluginDefinition& definition = GetPluginDefinition();
  stateReader_ = factory_.CreateStateReader();
  // The token is shared with the context created next but holds a plain pointer to this plug-in,
  // which is why the destructor detaches it early.
  token_ = std::make_shared<PluginUICodeToken>(GetThreadController().GetUISection(), this);
  context_ = factory_.CreateContext(token_);
  Util::ResourceManager::GetInstance().LoadArchive(FolderPath(resourceFolder));
  preferences_.reset(new Util::ConfigFile(
      String("%1.%2").Arg(definition.GetBundleIDPrefix()).Arg(definition.GetShortName())));
  if (!definition.GetProductKey().IsEmpty())
    productPreferences_.reset(
        new Util::ConfigFile(String("com.tessaly.%1").Arg(definition.GetProductKey().ToLower())));
  if (trackAllocations_) {
    Atomic::ScopedLock lock(allocationLock_);
    // Room for 12500 entries (100000 bytes at 8 each) is set aside before the transform is built.
    if (allocationLog_.capacity() < 100000 / sizeof(uint64_t)) allocationLog_.reserve(100000 / sizeof(uint64_t));
  }
  delayCompensation_ = preferences_->GetBool(String("DelayCompensationEnable"), true);
  // Stored as an unsigned 32-bit number; read back as signed, negative = not frozen.
  const int32_t frozen = int32_t(preferences_->GetUInt(String("FrozenSystemDelay"), 0xFFFFFFFFu));
  frozenDelay_.store(frozen >= 0 ? int64_t(frozen) : -1, std::memory_order_relaxed);

  transform_ = factory_.CreateTransform(*this);
  // The transform finishes its construction after transform_ has been assigned, so calls back into
  // this object can already reach it through GetDSPSet.
  transform_->finishConstruction();
  // Both sides get their first latency without notifying the host, as the object is still being
  // built.
  UpdateLatency(1, false);
  UpdateLatency(0, false);
  RebuildElementParameterTable();
  // Runs after the transform exists, since the saved values are written into its elements.
  LoadConfigParams();
  trackAllocations_ = false;
  // While this flag is true, CanExecuteCommandsNow answers true on any thread and NotifyChanged
  // acts at once instead of leaving work to the next block.
  reconfiguring_ = false;
  resourceOverride_ = preferences_->GetString(String("ResourceOverridePath"), String());
  ApplyResourceOverride();
}

Plugin::~Plugin() {
  // Lets CanExecuteCommandsNow answer true for the rest of the teardown, whichever thread asks.
  resetting_ = true;
  token_->Detach();
  try {
    // Must come before transform_ is reset; without a transform SaveConfigParams returns at once
    // and nothing would be written.
    SaveConfigParams();
  } catch (...) {
    std::terminate();
  }
  // Queued tasks finish before the objects below are destroyed, as they may still be using them.
  taskQueue_->Wait();
  resourceWatch_.reset();
  // The published view pointer is cleared before the editor it may lead to is destroyed.
  editorView_.store(nullptr);
  editor_.reset();
  keptElements_.clear();
  transform_.reset();
  elementParams_.clear();
  context_.reset();
  stateReader_.reset();
  taskQueue_.reset();
  productPreferences_.reset();
  preferences_.reset();
  editorCanvas_.reset();
}

PluginCore* PluginFactory::CreatePlugin(HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
                                        const PluginLaunchOptions& options, int32_t channelConfig, float sampleRate,
                                        bool flag, bool trackAllocations) {
  return new Plugin(*this, hostCallback, hostContext, resourceFolder, options, channelConfig, sampleRate, flag,
                    trackAllocations);
}

std::unique_ptr<Util::DictionaryReader> PluginFactory::CreateStateReader() {
  return std::unique_ptr<Util::DictionaryReader>(new Util::DictionaryReaderJSON());
}

std::unique_ptr<Util::DictionaryWriter> PluginFactory::CreateStateWriter() {
  return std::unique_ptr<Util::DictionaryWriter>(new Util::JSONDictionaryWriter());
}

std::unique_ptr<Context::ContextBase> PluginFactory::CreateContext(const std::shared_ptr<PluginUICodeToken>& token) {
  return std::unique_ptr<Context::ContextBase>(new Context::ContextBase(token));
}

// The default canvas and editor are both null, so this factory by itself provides no editor
// window.
std::unique_ptr<PluginEditorCanvas> PluginFactory::CreateEditorCanvas(Plugin&) { return nullptr; }

std::unique_ptr<PluginEditor> PluginFactory::CreateEditor(PluginEditorCanvas&, void*, const int32_t*, Plugin&,
                                                          const PluginEditorNativeState&) {
  return nullptr;
}

// Writes the parameters whose mode is kSaveToConfig into the preferences, under one key each:
// element A with parameter B becomes "Params/A/B". LoadConfigParams builds the same keys, so a
// change to the pattern must be made in both.
void Plugin::SaveConfigParams() {
  if (!transform_) return;
  for (const auto& entry : GetDSPSet().GetElements()) {
    for (const auto& param : entry.second->GetParamMap()) {
      if (DSP::GetHandleAttributes(param.second).GetSerializeMode() != DSP::ParamAttributes::kSaveToConfig) continue;
      const String key = String("Params/%1/%2").Arg(entry.first).Arg(param.first);
      const DSP::ParamValue v = entry.second->GetParamValue(DSP::kUIThread, param.first);
      switch (v.which()) {
        case DSP::kParamFloat:
          preferences_->SetFloat(key, boost::get<float>(v));
          break;
        case DSP::kParamBool:
          preferences_->SetBool(key, boost::get<bool>(v));
          break;
        // What is neither float nor bool is held as an unsigned number, the form used for enum
        // values.
        default:
          preferences_->SetUInt(key, boost::get<unsigned>(v));
          break;
      }
    }
  }
  // Synchronized once after the loop, not once per parameter.
  preferences_->Synchronize();
}

void Plugin::LoadConfigParams() {
  if (!transform_) return;
  for (const auto& entry : GetDSPSet().GetElements()) {
    for (const auto& param : entry.second->GetParamMap()) {
      if (DSP::GetHandleAttributes(param.second).GetSerializeMode() != DSP::ParamAttributes::kSaveToConfig) continue;
      const String key = String("Params/%1/%2").Arg(entry.first).Arg(param.first);
      // The current value serves twice: its type selects the getter, and it is the default, so a
      // parameter without a saved key is set to the value it already has.
      const DSP::ParamValue current = entry.second->GetParamValue(DSP::kUIThread, param.first);
      DSP::ParamValue v = current;
      switch (current.which()) {
        case DSP::kParamFloat:
          v = preferences_->GetFloat(key, boost::get<float>(current));
          break;
        case DSP::kParamBool:
          v = preferences_->GetBool(key, boost::get<bool>(current));
          break;
        default:
          v = preferences_->GetUInt(key, boost::get<unsigned>(current));
          break;
      }
      entry.second->SetParamValue(DSP::kUIThread, param.first, v);
    }
  }
}

// ---- Element-host services ----

void Plugin::Reserve(unsigned bytes) {
  // Enlarging moves the processing memory, so no block may run meanwhile:
  // the UI side waits for the processing section (the audio entry only tries
  // it). The processing thread holds it already.
  Atomic::ScopedLock hold(IsNotProcessingThread() ? GetProcessingMutex() : nullptr);
  scratch_.Reserve(bytes);
}
void* Plugin::Allocate(unsigned bytes) { return scratch_.Allocate(bytes); }
void Plugin::Free(void* memory, unsigned bytes) { scratch_.Free(memory, bytes); }
unsigned Plugin::GetProcessingMemoryUsed() { return scratch_.GetFill(); }
void Plugin::PrepareFFT(unsigned order) { fftPool_.Prepare(order); }
IPP::FFTState_Float* Plugin::GetFFT(unsigned order) { return fftPool_.Get(order); }
Util::FFTPool* Plugin::GetFFTPool() { return &fftPool_; }
Util::TaskQueue* Plugin::GetTaskQueue() { return taskQueue_.get(); }
unsigned Plugin::GetMaxBlockSize() {
  unsigned size = maxBlockSize_.load(std::memory_order_relaxed);
  // Zero means not asked yet. Threads that get here together store the same number from the
  // definition, so relaxed access is enough.
  if (!size) {
    size = GetPluginDefinition().GetMaxBlockSize();
    maxBlockSize_.store(size, std::memory_order_relaxed);
  }
  return size;
}

Atomic::CriticalSection* Plugin::GetProcessingMutex() {
  return GetThreadController().GetProcessingSection().get();
}

// True inside a block and also between blocks, until kIdleAfterMs have passed since the last
// recorded one. A last time of 0 means none has been recorded, so a new instance is not
// processing.
bool Plugin::IsProcessing() {
  if (inProcess_) return true;
  const uint64_t last = lastProcessMs_;
  return last != 0 && Util::GetTimeMs() < last + DSP::ProcessingActivity::kIdleAfterMs;
}

// Unlike IsProcessing, this is false inside a block; it is true only in the pause that follows
// one.
bool Plugin::ProcessedRecently() {
  if (inProcess_) return false;
  const uint64_t last = lastProcessMs_;
  return last != 0 && Util::GetTimeMs() < last + DSP::ProcessingActivity::kIdleAfterMs;
}

bool Plugin::IsNotProcessingThread() { return processThread_.load() != std::this_thread::get_id(); }

bool Plugin::CanExecuteCommandsNow() {
  const std::thread::id self = std::this_thread::get_id();
  // The thread that ran the last block counts as well, so it may execute commands between blocks
  // too.
  if (processThread_.load() == self || lastProcessThread_.load() == self) return true;
  const uint32_t format = GetHostFormat();
  // For these two formats the answer is true on any thread, whether or not blocks are running.
  if (format == kHostFormatDPM_AS || format == kHostFormatAU) return true;
  if (!IsNotProcessingThread() || resetting_ || reconfiguring_) return true;
  // Another thread may execute commands only once processing has gone idle.
  return !IsProcessing();
}

void Plugin::CommandPosted(DSP::Element* element, DSP::DSPCommand* command) {
  if (!element || !command) return;
  Atomic::ScopedLock lock(retainedLock_);
  // One entry is added per posting. CompleteCommand removes one entry per call, so a pair posted
  // twice needs two completions.
  retainedPairs_.emplace_back(element, command);
}

void Plugin::CompleteCommand(DSP::Element* element, DSP::DSPCommand* command) {
  Atomic::ScopedLock lock(retainedLock_);
  for (auto it = retainedPairs_.begin(); it != retainedPairs_.end(); ++it) {
    if (it->first == element && it->second == command) {
      retainedPairs_.erase(it);
      // Leaving at once keeps further equal pairs, and the iterator is no longer valid after the
      // erase.
      return;
    }
  }
}

void Plugin::SetSampleOffset(unsigned offset) {
  // transform_ is still null while CreateTransform runs, so the offset and position calls check it
  // and fall back to doing nothing or to 0.
  if (transform_) transform_->setBlockOffset(offset);
}
unsigned Plugin::GetSampleOffset() { return transform_ ? transform_->getBlockOffset() : 0; }
uint64_t Plugin::GetSamplePosition() const { return transform_ ? transform_->getSamplePosition() : 0; }

// Needs a transform, unlike the offset calls above; callers that can run without one test
// transform_ first.
DSP::PluginDSPSet& Plugin::GetDSPSet() { return transform_->getDSPSet(); }
DSP::ParamSetBase& Plugin::GetParamSet() { return transform_->getParamSet(); }

// ---- Latency ----

void Plugin::UpdateLatency(unsigned side, bool notify) {
  // Any nonzero side means the UI side, so the value can index the two-slot arrays.
  side = side ? 1 : 0;
  uint32_t sum = 0;
  if (transform_) {
    for (const auto& entry : GetDSPSet().GetElements()) {
      DSP::ElementDispatcher& element = *entry.second;
      if (!transform_->includesElementLatency(side, element)) continue;
      if (!element.IsActive(side == 0 ? DSP::kDSPThread : DSP::kUIThread)) continue;
      sum += element.GetLatency(side == 0 ? DSP::kDSPThread : DSP::kUIThread);
    }
  }
  // The reported number may differ from the sum. With a sum of 512 and a frozen delay of 256 the
  // host is told 256; with compensation switched off it is told 0, even if a delay is frozen. The
  // raw sum stays 512 in each case.
  uint32_t reported = sum;
  const int64_t frozen = frozenDelay_.load(std::memory_order_relaxed);
  if (!delayCompensation_.load(std::memory_order_relaxed)) reported = 0;
  else if (frozen >= 0) reported = uint32_t(frozen);
  if (reported != reportedLatency_[side]) {
    // Stored before the host is called, so a host that asks for the latency from inside the notice
    // gets the new number.
    reportedLatency_[side] = reported;
    if (notify) {
      uint32_t value = reported;
      CallHost(kHostLatencyChanged, side, &value);
    }
  }
  rawLatency_[side] = sum;
}

// Handles a change reported by one side and brings the other into line. A flag is raised first,
// then the own side is recomputed; the other side follows here if no blocks are running.
void Plugin::NotifyChanged(unsigned side) {
  if (!transform_) return;
  if (side != 0) {
    latencyPending_[1] = 1;
    UpdateLatency(1, true);
    if (reconfiguring_ || !IsProcessing()) {
      int32_t expected = 1;
      // Whoever turns the flag from 1 to 0 does the work, so two threads cannot both take the same
      // request.
      if (latencyPending_[1].compare_exchange_strong(expected, 0)) UpdateLatency(0, true);
    }
    return;
  }
  latencyPending_[0] = 1;
  UpdateLatency(0, true);
  // While blocks run, the flag stays at 1 for RunPendingProcessingLatency to pick up, and the
  // elements are not refreshed from here.
  if (!reconfiguring_ && IsProcessing()) {
    MarkParametersChanged();
    return;
  }
  GetDSPSet().Refresh();
  int32_t expected = 1;
  if (latencyPending_[0].compare_exchange_strong(expected, 0)) {
    GetDSPSet().Refresh();
    UpdateLatency(0, true);
    // With processing idle, the UI slot takes over the processing side's numbers at once and the
    // host is told of a difference.
    AdoptProcessingLatency(true);
  }
}

void Plugin::RunPendingProcessingLatency() {
  // Read first: most blocks find nothing pending and need no locked step.
  int32_t expected = 1;
  if (latencyPending_[0].load(std::memory_order_acquire) != 1) return;
  if (!latencyPending_[0].compare_exchange_strong(expected, 0)) return;
  UpdateLatency(0, true);
  // The UI slot is not written here; this notes that it still has to take over the new numbers,
  // and AdoptProcessingLatency clears the note.
  latencyAdopt_ = 1;
}

// Copies the processing side's latency into the UI slot. The raw sum is copied in any case, while
// the host is called only if the reported number differs and notify is set.
void Plugin::AdoptProcessingLatency(bool notify) {
  latencyAdopt_ = 0;
  rawLatency_[1] = rawLatency_[0].load();
  const uint32_t reported = reportedLatency_[0];
  if (reported == reportedLatency_[1]) return;
  reportedLatency_[1] = reported;
  if (notify) {
    uint32_t value = reported;
    CallHost(kHostLatencyChanged, 1, &value);
  }
}

uint32_t Plugin::GetLatency(uint32_t slot) {
  if (slot == 1) return reportedLatency_[1];
  if (slot == 0) return reportedLatency_[0];
  return 0;
}

uint32_t Plugin::RefreshLatency(uint32_t slot) {
  // The elements' processing side belongs to whoever holds the processing
  // section; the UI slot holds only its own. While blocks run, or while that
  // section is busy, it leaves the elements alone: it answers the delay
  // applied so far and the next block recomputes it (and tells the host of a
  // change). It never waits for the section, which the configuration step
  // takes before the UI one.
  const bool ui = slot == kPluginUISlot;
  const bool running = ui && IsProcessing();
  Atomic::ScopedTryLock hold(ui && !running ? GetProcessingMutex() : nullptr);
  if (running || !hold.IsLocked()) {
    // Leaves the sum to RunPendingProcessingLatency, which looks for this flag.
    latencyPending_[0] = 1;
  } else {
    float* none[24] = {};
    // A block of zero samples lets each element run its processing step without audio, which is
    // why the channel pointers can all be null. The latencies are summed afterwards.
    for (const auto& entry : GetDSPSet().GetElements()) entry.second->Process(0, none);
    UpdateLatency(0, false);
  }
  // The delay applied is the processing side's sum; the UI side's may still
  // count what its parameters ask for. Both slots answer the applied one.
  AdoptProcessingLatency(false);
  return GetLatency(slot);
}

void Plugin::SetDelayCompensationEnabled(bool enabled) {
  // An unchanged setting returns early, without a host notice or a write to the preferences.
  if (enabled == delayCompensation_.load(std::memory_order_relaxed)) return;
  delayCompensation_.store(enabled, std::memory_order_relaxed);
  // The processing side recomputes its number when the flag is picked up; the UI side is updated
  // and reported right below.
  latencyPending_[0] = 1;
  UpdateLatency(1, true);
  preferences_->SetBool(String("DelayCompensationEnable"), enabled);
}

checked_value<unsigned> Plugin::GetFrozenSystemDelay() const {
  const int64_t frozen = frozenDelay_.load(std::memory_order_relaxed);
  // Internally -1 stands for no frozen delay, so a frozen delay of 0 is a real value and comes
  // back as valid.
  return frozen >= 0 ? checked_value<unsigned>(unsigned(frozen)) : checked_value<unsigned>();
}

void Plugin::SetFrozenSystemDelay(checked_value<unsigned> delay) {
  if (delay == GetFrozenSystemDelay()) return;
  frozenDelay_.store(delay.valid() ? int64_t(delay.get()) : -1, std::memory_order_relaxed);
  latencyPending_[0] = 1;
  UpdateLatency(1, true);
  // All bits set means not frozen; the constructor reads that back as the signed number -1.
  preferences_->SetUInt(String("FrozenSystemDelay"), delay.valid() ? delay.get() : 0xFFFFFFFFu);
}

void Plugin::ClearBlockSizeLog() {
  for (auto& e : blockSizeLog_) e.store(-1, std::memory_order_relaxed);
}

void Plugin::SetLowLatencyBuffers(unsigned threadSlot, bool enabled) {
  uint8_t value = enabled ? 1 : 0;
  CallHost(kHostValue, threadSlot, &value);
}

// ---- Element-parameter table ----

void Plugin::RebuildElementParameterTable() {
  elementParams_.clear();
  unsigned count = 0;
  for (const auto& entry : GetDSPSet().GetElements()) count += entry.second->GetNumParams();
  // The total is counted first so that the table is allocated once. Entries follow the order of
  // the set and of each parameter map, so positions can shift when the elements change.
  elementParams_.reserve(count);
  for (const auto& entry : GetDSPSet().GetElements())
    for (const auto& param : entry.second->GetParamMap()) elementParams_.push_back(param.second);
}

// ---- Small services ----

String Plugin::GetVersionText(bool twoLines) const {
  const PluginDefinition& d = GetPluginDefinition();
  // Version 2.1 with build 45 gives "v2.1.45". On an x86-64 machine the single-line form goes on
  // with ".Linux64.x64." and the name of the host format; the two-line form has a line break in
  // place of the first of those dots.
  const String first = String("v%1.%2").Arg(d.GetVersionString()).Arg(d.GetBuildNumber());
#if defined(__x86_64__)
  const char* processor = "x64.";
#elif defined(__aarch64__)
  const char* processor = "ARM64.";
#else
  const char* processor = "Other.";
#endif
  const String second = String("Linux64.") + processor + GetHostFormatName();
  return first + (twoLines ? "\n" : ".") + second;
}

FolderPath Plugin::GetSupportFolder() const {
  const PluginDefinition& d = GetPluginDefinition();
  String base = Util::GetUserApplicationSupportFolder().GetPathString();
  if (base.IsEmpty()) base = "/Library/Application Support/";
  if (!base.EndsWith(String("/"))) base += "/";
  const FolderPath folder(String("%1%2/%3").Arg(base).Arg(d.GetVendorName()).Arg(d.GetShortName()));
  try {
    Util::Dir dir(folder);
    if (!dir.Exists()) dir.Create(true);
  } catch (...) {
  }
  return folder;
}

// Empty when the definition names no product. Unlike GetSupportFolder, it does not create the
// folder.
FolderPath Plugin::GetProductSupportFolder() const {
  const String text = GetPluginDefinition().GetProductAndVersion();
  if (text.IsEmpty()) return FolderPath();
  String base = Util::GetUserApplicationSupportFolder().GetPathString();
  if (!base.EndsWith(String("/"))) base += "/";
  return FolderPath(String("%1Tessaly/%2").Arg(base).Arg(text));
}

String Plugin::GetLanguageCode() {
  // The system language is only the default; a saved "Lang" entry takes precedence.
  const String code = preferences_->GetString(String("Lang"), GetPreferredSystemLanguage());
  return GetLanguageIndex(code) == 7 ? String("en") : code;
}

checked_value<FilePath> Plugin::GetHelpFilePath() {
  const PluginDefinition& d = GetPluginDefinition();
  // A fixed path in the definition wins over the template and is used as it stands.
  if (!d.GetHelpFilePath().IsEmpty()) return checked_value<FilePath>(FilePath(d.GetHelpFilePath()));
  String path = d.GetHelpPathTemplate();
  if (path.Find("%LANGUAGE", 0, false).valid()) {
    // The placeholder becomes %1 and is then filled in: "Help_%LANGUAGE.pdf" turns into
    // "Help_de.pdf" for the code "de".
    path = path.Replace(String("%LANGUAGE"), String("%1")).Arg(GetLanguageCode());
  }
  if (path.IsEmpty()) return checked_value<FilePath>();
  // This prefix marks a complete path: it is cut off and the rest is used directly. Other
  // templates are taken relative to the vendor's folder below.
  if (path.StartsWith(String("%FULLPATH%"), false))
    return checked_value<FilePath>(FilePath(path.Replace(String("%FULLPATH%"), String(""))));
  String system = Util::GetLocalApplicationSupportFolder().GetPathString();
  if (system.IsEmpty()) system = "/Library/Application Support";
  // The pattern below adds its own slash, so a trailing one is removed first.
  if (system.EndsWith(String("/"))) system = system.Left(system.Length() - 1);
  const FolderPath folder(String("%1/%2").Arg(system).Arg(d.GetVendorName()));
  return checked_value<FilePath>(folder.GetFilePath(path));
}

void Plugin::PostHostValue(bool flag, uint8_t value) { CallHost(kHostValue, flag ? 1 : 0, &value); }
void Plugin::PostHostNotification() { CallHost(kHostNotification, kPluginUISlot, nullptr); }

void Plugin::SetResourceOverrideFolder(const String& folder) {
  resourceOverride_ = folder;
  preferences_->SetString(String("ResourceOverridePath"), folder);
  ApplyResourceOverride();
}

void Plugin::ApplyResourceOverride() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resourceOverride_.IsEmpty())
    resources.SetOverrideFolder(checked_value<FolderPath>(FolderPath(resourceOverride_)));
  else
    resources.SetOverrideFolder(checked_value<FolderPath>());
  // The old watch goes before the early returns, so none is left over when the new folder is
  // invalid or has no list.
  resourceWatch_.reset();
  const checked_value<FolderPath> folder = resources.GetOverrideFolder();
  if (!folder.valid()) return;
  std::ifstream list(folder.get().GetFilePath(String("reinstantiate.txt")).GetNativePathString().CStr());
  if (!list) return;
  std::stringstream text;
  text << list.rdbuf();
  std::string line;
  std::vector<FilePath> files;
  // The added line break closes a last line that has none. Both \r and \n end a line and empty
  // lines are dropped, so "a\r\nb" gives exactly the two files a and b.
  for (char c : text.str() + "\n") {
    if (c == '\n' || c == '\r') {
      if (!line.empty()) files.push_back(folder.get().GetFilePath(String(line)));
      line.clear();
    } else {
      line += c;
    }
  }
  resourceWatch_ = std::make_unique<Util::FileStamps>(std::move(files));
}

void Plugin::CheckResourceWatch() {
  if (!resourceWatch_) return;
  bool changed = false;
  resourceWatch_->Poll([&changed](size_t) {
    changed = true;
    return true;
  });
  // Asked for after polling, so several changed files lead to one request.
  if (changed) RequestReinstantiation();
}

void Plugin::RequestReinstantiation() {
  // The request lives on the stack and is valid only for the duration of the call.
  HostPropertyRequest request{kHostPropertyReinstantiate, 0, nullptr};
  CallHost(kHostProperty, kPluginUISlot, &request);
}

void Plugin::SetParameterInterceptor(ParameterInterceptor interceptor, uint64_t user) {
  interceptor_ = std::move(interceptor);
  interceptorUser_ = user;
}

// ---- Host calls and the UI code token ----

void Plugin::WillCallHost() {
  // The token does not exist yet early in the constructor, so a host call made then passes without
  // it.
  if (token_) token_->BeforeHostCall();
}

void Plugin::DidCallHost() {
  if (token_) token_->AfterHostCall();
}

int32_t Plugin::QueryEditorWindows(void* block) {
  static_cast<PluginEditorWindowsQuery*>(block)->count = 0;
  return kPluginDone;
}

// ---- Host services ----

int32_t Plugin::QueryElement(PluginElementQuery& q) {
  const DSP::PluginDSPSet::ElementMap& elements = GetDSPSet().GetElements();
  switch (q.kind) {
    case 0:
      q.count = uint32_t(elements.size());
      return kPluginDone;
    case 1: {
      // The caller passes back the count it got from kind 0. If the number of elements has changed
      // since, its indexes may no longer fit, and the query is refused.
      if (q.count != elements.size() || q.index >= elements.size()) return kPluginRefused;
      auto it = elements.begin();
      std::advance(it, q.index);
      const String& name = it->first;
      // Longer names are cut to 255 bytes, which leaves room for the closing zero at index 255.
      const size_t n = std::min<size_t>(name.Length(), 255);
      std::memcpy(q.name, name.CStr(), n);
      q.name[n] = 0;
      // The plain address of the element; it stays valid only as long as the set keeps that
      // element.
      q.address = uint64_t(uintptr_t(it->second));
      return kPluginDone;
    }
    case 2:
      transform_->setElementResetHook(q.resetHook, q.resetUser, q.resetFlag != 0);
      return kPluginDone;
    case 3:
    case 4:
    case 5:
      // Drawing settings of the UI toolkit, which this build does not hold.
      return kPluginDone;
    default:
      return kPluginRefused;
  }
}

int32_t Plugin::StoreValue(const uint32_t* block) {
  storedValue_ = block[0];
  return kPluginDone;
}

// Offers a host message to its possible takers in a fixed order: the two codes handled here, then
// the transform, and for the UI slot the live editor. The first to accept it ends the search, so
// the editor does not see what the transform took.
int32_t Plugin::HandleHostProperty(uint32_t slot, uint32_t code, uint32_t size, void* data) {
  if (code == kPluginPropertyIgnored) return kPluginDone;
  // On another slot this code is not handled here and goes on to the transform like any other.
  if (code == kPluginPropertyIdlePump && slot == kPluginUISlot) {
    RunIdleInsideToken();
    return kPluginDone;
  }
  if (transform_->handleHostMessage(slot, code, size, data)) return kPluginDone;
  if (slot == kPluginUISlot && LiveEditor() && LiveEditor()->handleHostMessage(code, size, data)) return kPluginDone;
  return kPluginRefused;
}

int32_t Plugin::GetCustomCount(void*) { return kPluginDone; }
int32_t Plugin::GetCustomItem(void*) { return kPluginRefused; }
int32_t Plugin::SetCustomItem(void*) { return kPluginRefused; }

uint32_t Plugin::TransformQuery(uint32_t word) { return transform_->customQuery(word); }
void Plugin::TransformSetValue(float value) { transform_->customSetValue(value); }
void Plugin::TransformNotify() { transform_->customNotify(); }
bool Plugin::TransformExchange(uint32_t a, uint32_t b, uint32_t c, uint64_t value, void* field1, bool& flag,
                               void* field2) {
  return transform_->customExchange(a, b, c, value, field1, flag, field2);
}

// Meant to be used in two steps: a call without a destination reports the count and keeps the log,
// and a second call with a buffer copies the entries and empties it. The buffer must have room for
// that many 64-bit words.
void Plugin::GetAllocationLog(uint32_t* count, uint32_t* constant, uint32_t* words, uint64_t* destination,
                              uint64_t* value1, uint64_t* value2) {
  Atomic::ScopedLock lock(allocationLock_);
  if (count) *count = uint32_t(allocationLog_.size());
  if (constant) *constant = 200;
  if (words) *words = uint32_t(allocationLog_.size());
  if (value1) *value1 = 0;
  if (value2) *value2 = 0;
  if (destination) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!allocationLog_.empty())
      std::memcpy(destination, allocationLog_.data(), allocationLog_.size() * sizeof(uint64_t));
    allocationLog_.clear();
  }
}
