/*
 * Runs the audio blocks, the configuration changes, the UI idle work and the transport queries.
 * Process takes in the host's transport record, publishes it for other threads, and hands the
 * block to the transform in pieces of limited size. Reconfigure holds both the processing and the
 * UI section while it replaces the elements, and carries state and preferences across. Work that
 * belongs to the UI thread is left in atomic flags and counters, which RunIdle picks up. The
 * transport getters come in two families: those beginning with Get read the instance's own
 * records, those beginning with getHost read the published copy.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "PluginCore/FlagScope.h"
#include "PluginCore/Plugin.h"
#include "TsBase/Util/Clock.h"
#include "TsBase/Util/DenormalGuard.h"
#include "TsBase/Util/FreedPages.h"
#include "TsBase/Util/Thread.h"

namespace {

// Times a block on the instance's monitor; ends it on every way out.
struct MonitorScope {
  // Process declares this scope first, so it ends last and the measured time includes the cleanup
  // of ProcessScope.
  MonitorScope(DSP::PerformanceMonitor& monitor, uint32_t frames) noexcept : monitor_(monitor) {
    monitor_.BeginBlock(frames);
  }
  ~MonitorScope() { monitor_.EndBlock(); }
  MonitorScope(const MonitorScope&) = delete;
  MonitorScope& operator=(const MonitorScope&) = delete;
  DSP::PerformanceMonitor& monitor_;
};

// A small record copied (or cleared) in 16-byte steps: for a fixed size the
// compiler may pick a string instruction, whose start costs more than the
// whole copy.
typedef uint64_t Pair __attribute__((vector_size(16), aligned(8), may_alias));

// Copies whole pairs first and the tail with memcpy: a record of 40 bytes takes two pairs and then
// 8 bytes. The pair type asks for 8-byte alignment, so the record must have that too, and
// may_alias permits the access through a foreign type. Suits plain data alone, since no
// constructor or assignment runs.
template <class Record>
void CopyRecord(Record& to, const Record& from) noexcept {
  constexpr size_t n = sizeof(Record) / sizeof(Pair);
  const Pair* f = reinterpret_cast<const Pair*>(&from);
  Pair* t = reinterpret_cast<Pair*>(&to);
#pragma GCC unroll 16
  for (size_t i = 0; i < n; ++i) t[i] = f[i];
  constexpr size_t rest = sizeof(Record) % sizeof(Pair);
  if (rest)
    std::memcpy(reinterpret_cast<char*>(&to) + n * sizeof(Pair),
                reinterpret_cast<const char*>(&from) + n * sizeof(Pair), rest);
}

// Has no tail step, hence the assertion. The table of 24 pointers in Process is 192 bytes with
// 8-byte pointers, which makes 12 pairs.
template <class Record>
void ClearRecord(Record& record) noexcept {
  static_assert(sizeof(Record) % sizeof(Pair) == 0, "a whole number of pairs");
  constexpr size_t bytes = sizeof(Record), n = bytes / sizeof(Pair);
  Pair* t = reinterpret_cast<Pair*>(&record);
#pragma GCC unroll 16
  for (size_t i = 0; i < n; ++i) t[i] = Pair{};
}

}  // namespace

// The bookkeeping of one processing call, undone on the way out. Release
// stores (plain stores on x86, where a sequentially consistent one is a full
// fence): readers take the stamp with the flag, and none of them decides more
// than a path; work that must not overlap a block takes the processing mutex.
struct Plugin::ProcessScope {
  explicit ProcessScope(Plugin& p) : plugin(p) {
    const std::thread::id self = std::this_thread::get_id();
    plugin.lastProcessMs_.store(Util::GetCoarseTimeMs(), std::memory_order_release);
    plugin.processThread_.store(self, std::memory_order_release);
    plugin.lastProcessThread_.store(self, std::memory_order_release);
    // Raised last: a reader that sees true through an acquiring load also sees the time and thread
    // stored above.
    plugin.inProcess_.store(true, std::memory_order_release);
  }
  ~ProcessScope() {
    // Lowered before the thread is cleared, the reverse of the way in. lastProcessThread_ keeps
    // its value, so the thread of the last block stays known between blocks.
    plugin.inProcess_.store(false, std::memory_order_release);
    plugin.processThread_.store(std::thread::id(), std::memory_order_release);
    plugin.flagA_ = false;
    plugin.flagB_ = false;
    // Only the call's own aux tables were set (none, mostly).
    if (plugin.auxCount_)
      for (uint32_t a = 0; a < plugin.auxCount_ && a < 16; ++a) plugin.auxTables_[a] = nullptr;
    plugin.auxCount_ = 0;
    // From here on CurrentTransport falls back to the record as it was received, without the steps
    // added for the pieces of the block.
    plugin.transportCopyValid_ = false;
  }
  ProcessScope(const ProcessScope&) = delete;
  ProcessScope& operator=(const ProcessScope&) = delete;
  Plugin& plugin;
};

void Plugin::Initialize(uint32_t slot) {
  initializeSlot_ = slot;
  transform_->initialize();
  if (context_) context_->SetTransform(transform_.get());
  HostInitializeInfo info{};
  // A refused request may have left something in the record, so it is reset to zeros before it is
  // kept.
  if (CallHost(kHostInitializeInfo, kPluginProcessingSlot, &info) != kPluginDone) info = HostInitializeInfo{};
  initializeInfo_ = info;
  // Set last, because RunIdle does nothing until it sees this flag.
  initialized_ = true;
}

void Plugin::Uninitialize() { transform_->uninitialize(); }

bool Plugin::SetAudioConfiguration(uint32_t slot, int32_t channelConfig, float sampleRate) {
  if (slot == kPluginUISlot) {
    ApplyConfiguration(channelConfig, sampleRate, false);
    return true;
  }
  // Held here, the UI section is taken again inside without a wait.
  Atomic::ScopedTryLock ui(GetThreadController().GetUISection().get());
  // Off the UI slot the call does not wait for the UI thread. False means that nothing was changed
  // and the configuration still has to be set.
  if (!ui.IsLocked()) return false;
  ApplyConfiguration(channelConfig, sampleRate, false);
  return true;
}

void Plugin::ReapplyAudioConfiguration() {
  if (reconfiguring_) return;
  // Passes the current values, which ApplyConfiguration would skip as unchanged if the call were
  // not forced.
  ApplyConfiguration(channelConfig_, sampleRate_, true);
}

void Plugin::ApplyConfiguration(int32_t channelConfig, float sampleRate, bool forced) {
  // Stops a second change from starting inside the first, for instance when a callback from the
  // transform asks for one.
  if (reconfiguring_) return;
  if (!forced && sampleRate == sampleRate_ && channelConfig == channelConfig_) return;
  Reconfigure(channelConfig, sampleRate);
  // Processing is stopped; on the UI thread the replaced set is gone now. Its
  // pages go back once the sections are free again: the allocator's walk
  // holds up no block.
  returnFreedTurns_.store(2);
  // The first request to return pages. The counter set above to 2 has the next two idle turns make
  // one request each.
  Util::ReturnFreedPagesAfter(Util::FreedPages::PluginConfigurationChanged);
}

// The order matters: take both sections, capture state and preferences from the old elements,
// detach the editor, switch the transform, rebuild the parameter table, restore, and reopen the
// editor on the finished set.
void Plugin::Reconfigure(int32_t channelConfig, float sampleRate) {
  FlagScope reconfiguring(reconfiguring_);
  FlagScope resetting(resetting_);
  Atomic::ScopedLock processing(GetThreadController().GetProcessingSection().get());
  Atomic::ScopedLock ui(GetThreadController().GetUISection().get());
  FlagScope changing(configChangeRunning_);
  inProcess_ = false;
  lastProcessMs_ = 0;

  std::vector<uint8_t> captured(size_t(GetStateSize()), 0);
  // A failed or empty capture leaves the vector empty, and the steps below take that as nothing to
  // restore.
  if (captured.empty() || !WriteState(captured.size(), captured.data())) captured.clear();
  // While a change off the UI thread waits for its rebuild, the elements have
  // not been given the preferences yet: what the preferences hold stays.
  if (!deferredReopen_) SaveConfigParams();
  // What has to be read from the old elements is captured above this call, as the transform
  // replaces them further down.
  transform_->willChangeAudioConfiguration();

  // An open editor is rebuilt on the UI thread at once; off it, the editor
  // keeps showing the elements until the next UI idle run rebuilds it.
  const bool mainThread = Util::Thread::IsMainThread();
  // Noted before CloseEditor, because the last step still needs to know whether to open an editor
  // again.
  const bool editorWasOpen = editor_ != nullptr;
  EditorGeometry editor;
  if (editorWasOpen && mainThread) {
    // The position, parent and state must be read while the editor still exists.
    editor = RememberEditor();
    FlagScope rebuilding(rebuildingEditor_);
    CloseEditor(false);
  } else if (editorWasOpen) {
    // Stale before its elements go: until the rebuild it shows the kept ones.
    deferredReopen_ = true;
    // The first kept set stays. If a second change comes before the UI has rebuilt, the editor is
    // still showing the elements from before the first one, and replacing the set here could
    // release them under it.
    if (keptElements_.empty()) keptElements_ = GetDSPSet().ShareElements();
    Atomic::ScopedLock lock(retainedLock_);
    // Cancelled before they are dropped, and under the lock, so that another thread using the list
    // under that lock does not meet it half emptied.
    for (auto& pair : retainedPairs_) pair.second->Cancel();
    retainedPairs_.clear();
  }

  // The new values are in place before the transform is called, so code it calls back into sees
  // the new configuration.
  sampleRate_ = sampleRate;
  channelConfig_ = channelConfig;
  channelCount_ = DSP::GetChannelCount(DSP::ChannelConfig(channelConfig));
  monitor_.SetSampleRate(checked_value<float>(sampleRate));
  transform_->setAudioConfiguration(channelConfig, sampleRate);
  // The handles in the table belong to the replaced elements, so it is rebuilt before anything is
  // announced or restored.
  RebuildElementParameterTable();
  NotifyChanged(1);
  if (mainThread || !editorWasOpen) {
    LoadConfigParams();
    // State comes after the preferences, so where both hold the same value, the state's value
    // stands.
    if (!captured.empty())
      RestoreState(captured.size(), captured.data(), GetPluginDefinition().GetVersionNumber());
  } else if (deferredState_.empty()) {
    // Kept for the UI rebuild, and just when nothing waits yet. With two changes in a row, the
    // second capture comes from elements that never got their state back, so the first capture is
    // the one to keep.
    deferredState_.swap(captured);
  }
  // Told after the restore, so the transform sees the final values, except where the state was
  // deferred to the UI rebuild.
  transform_->didChangeAudioConfiguration();
  if (editorWasOpen && mainThread)
    instantiateUI(editor.parentView, editor.x, editor.y, 0, editor.hostValue, editor.frameFlag, editor.state, false);
}

// Quiet leaves out the settling and the reset of the block stamps; the transform and the editor
// are still told.
void Plugin::SetProcessingState(uint32_t slot, bool started, bool quiet) {
  processingStarted_.store(started, std::memory_order_release);
  if (started && !quiet) {
    if (slot == kPluginUISlot) {
      FlagScope resetting(resetting_);
      // Settling must not overlap a block, so the UI side waits for the processing section. The
      // other side calls it without the lock.
      Atomic::ScopedLock lock(GetThreadController().GetProcessingSection().get());
      transform_->settle();
    } else {
      transform_->settle();
    }
  }
  if (!started && !quiet) {
    // Clears the traces of the last block, so a stopped instance does not look as if it were still
    // inside one.
    inProcess_ = false;
    lastProcessMs_ = 0;
  }
  if (slot == kPluginUISlot) transform_->processingStateChangedUI(started);
  else transform_->processingStateChanged(started);
  TellEditorProcessingState(slot, started, quiet);
}

void Plugin::onSettle() {
  transform_->settle();
}

void Plugin::BeginProcess(uint32_t word, void* area) { transform_->beginBlock(word, area); }
void Plugin::EndProcess() { transform_->endBlock(); }

// A call with 0 frames still takes over the transport and runs queued commands, but no piece of
// audio.
void Plugin::Process(uint32_t frames, float** channels, const PluginTransportInfo* transport, bool flagA, bool flagB,
                     uint32_t auxCount, float** const* auxInputs, const uint32_t* auxCounts) {
  MonitorScope timed(monitor_, frames);
  Util::DenormalGuard guard;
  flagA_ = flagA;
  flagB_ = flagB;
  ProcessScope scope(*this);

  // A missing transport record reads as stopped (state 1, no position).
  transportReceivedValid_ = transport != nullptr;
  if (transport) {
    // Two copies with different uses: the received one stays as the host gave it, the other moves
    // on with each piece of the block.
    CopyRecord(transportReceived_, *transport);
    CopyRecord(transportCopy_, *transport);
  } else {
    // Zeroing also clears the valid flags, so all optional values read as absent.
    std::memset(&transportCopy_, 0, sizeof transportCopy_);
    transportCopy_.state = 1;
  }
  transportCopyValid_ = true;
  PublishTransport(transport);

  if (blockSizeLogging_.load(std::memory_order_relaxed)) {
    for (unsigned i = 0; i < 19; ++i) {
      // The value -1 marks a free entry. The size goes into the first one found, and once all 19
      // are taken, later blocks are not logged.
      if (blockSizeLog_[i].load(std::memory_order_relaxed) == -1) {
        blockSizeLog_[i].store(int32_t(frames), std::memory_order_relaxed);
        break;
      }
    }
  }
  // Limited to the 16 rows of auxChannels. The scope's end uses this count to know which tables to
  // clear.
  auxCount_ = auxCount > 16 ? 16 : auxCount;

  const unsigned channelCount = channelCount_ > 24 ? 24 : channelCount_;
  float* table[24];
  // Entries past channelCount stay null for the whole call, so a reader of the full table finds no
  // stray pointers.
  ClearRecord(table);
  // The command pass before the block; an element with nothing queued would
  // find nothing to run, and none has anything queued when nothing was
  // queued since the last pass.
  if (commandsQueued_.load(std::memory_order_acquire) && commandsQueued_.exchange(false, std::memory_order_acq_rel)) {
    // The exchange cleared the flag before this pass, so a command queued while it runs raises it
    // again and is picked up by the next block. The plain load in front spares the usual block the
    // costlier exchange.
    for (unsigned c = 0; c < channelCount; ++c) table[c] = channels ? channels[c] : nullptr;
    for (const auto& entry : GetDSPSet().GetElements())
      if (entry.second->HasQueuedCommands()) entry.second->Process(0, table);
  }

  // Lives on this call's stack, and auxTables_ points into it. That is why the scope must null
  // those pointers on the way out.
  float* auxChannels[16][24];
  const unsigned maxBlock = GetMaxBlockSize();
  uint32_t done = 0;
  while (done < frames) {
    // With 1000 frames and a maximum of 512, the pieces are 512 and 488. The maximum must be above
    // 0, or the loop would not advance.
    const uint32_t n = frames - done < maxBlock ? frames - done : maxBlock;
    // A missing channel stays null in every piece; the offset is added to real pointers alone.
    for (unsigned c = 0; c < channelCount; ++c) table[c] = channels && channels[c] ? channels[c] + done : nullptr;
    for (unsigned a = 0; a < auxCount_; ++a) {
      // Without a count, or with one of 24 or more, 24 channel pointers are read, so the host's
      // array must hold that many.
      const unsigned count = auxCounts && auxCounts[a] < 24 ? auxCounts[a] : 24;
      float** source = auxInputs ? auxInputs[a] : nullptr;
      for (unsigned c = 0; c < count; ++c) auxChannels[a][c] = source && source[c] ? source[c] + done : nullptr;
      auxTables_[a] = auxChannels[a];
    }
    transform_->runBlock(n, table);
    // Keeps the position true to the piece: a block starting at 48000 shows 48512 to the second
    // piece after a first one of 512.
    if (transportCopy_.samplePositionValid) transportCopy_.samplePosition += n;
    done += n;
  }
  // The aux tables are cleared as the call's scope ends.
  RunPendingProcessingLatency();
}

// Uses the same scope as Process but neither takes nor publishes a transport, so the getters keep
// answering from the last Process call.
void Plugin::ProcessSide(uint32_t frames, uint64_t value1, uint64_t value2) {
  Util::DenormalGuard guard;
  ProcessScope scope(*this);
  transform_->processExtraBlock(frames, value1, value2);
}

// ---- UI idle ----

void Plugin::RunIdleInsideToken() {
  token_->Enter();
  try {
    RunIdle();
  } catch (...) {
    // The token must be left on this path as well, or its Enter would stay unmatched. The
    // exception then goes on to the caller.
    token_->Leave();
    throw;
  }
  token_->Leave();
}

void Plugin::RunIdle() {
  if (!initialized_) return;
  RunDeferredReopen();
  // Also after the editor closed: its native window goes in a later turn.
  if (editorCanvas_) editorCanvas_->pump();
  bool expected = true;
  // Cleared before the changes are applied, so a change marked during the work is not lost but
  // handled in the next turn.
  if (parametersChanged_.compare_exchange_strong(expected, false)) {
    GetDSPSet().ApplyPendingChanges();
    RequestEditorRefresh();
  }
  transform_->idle(GetDSPSet().Idle());
  int32_t pending = 1;
  // Shares this flag with the UI side of AfterSet; whoever turns 1 into 0 does the update.
  if (latencyPending_[1].compare_exchange_strong(pending, 0)) {
    GetDSPSet().ApplyPendingChanges();
    UpdateLatency(1, true);
  }
  if (latencyAdopt_.load()) AdoptProcessingLatency(true);
  CheckResourceWatch();
  // Takes one turn off the counter, for example 2 to 1, and makes one request. A failed exchange
  // reloads the count and tries again, so a change that sets it back to 2 in between is respected.
  for (int turns = returnFreedTurns_.load(); turns > 0;)
    if (returnFreedTurns_.compare_exchange_weak(turns, turns - 1)) {
      Util::ReturnFreedPagesAfter(Util::FreedPages::PluginUITurnAfterChange);
      break;
    }
}

// ---- Transport ----

const PluginTransportInfo* Plugin::CurrentTransport() const {
  // During a block this is the moving copy. Between blocks it is the record as last received, or
  // null if the last block came without one.
  if (transportCopyValid_) return &transportCopy_;
  return transportReceivedValid_ ? &transportReceived_ : nullptr;
}

int Plugin::GetTransportState() const {
  const PluginTransportInfo* t = CurrentTransport();
  if (!t) return 0;
  // States outside 0 to 4 are reported as 0, the same answer as for no record.
  return t->state >= 0 && t->state <= 4 ? t->state : 0;
}

checked_value<double> Plugin::GetTempo() const {
  const PluginTransportInfo* t = CurrentTransport();
  // Written as a negation so that a tempo that is not a number is refused along with zero and
  // negative ones.
  if (!t || !(t->tempo > 0)) return checked_value<double>();
  return checked_value<double>(t->tempo);
}

namespace {
// Halves away from zero. A position that no 64-bit count holds (or not a
// number) is no position: converting it would be undefined.
checked_value<int64_t> RoundedPosition(double position) {
  // The limit lies just under 2 to the power of 63, about 9.223e18. The negated test also catches
  // a value that is not a number.
  if (!(std::fabs(position) < 9.2e18)) return checked_value<int64_t>();
  return checked_value<int64_t>(int64_t(std::round(position)));
}

// The host's figure when it gives one; else the distance from the position
// to the next whole beat, a position before zero counting up to its beat as
// well. Nothing for a value that is not finite or a beat with no length.
checked_value<double> SamplesToNextBeat(const PluginTransportInfo& t, double sampleRate) {
  if (t.samplesToNextBeatValid)
    return std::isfinite(t.samplesToNextBeat) ? checked_value<double>(t.samplesToNextBeat) : checked_value<double>();
  if (!t.samplePositionValid || !std::isfinite(t.samplePosition) || !(t.tempo > 0)) return checked_value<double>();
  // At a rate of 48000 and a tempo of 120 a beat has 24000 samples. Position 30000 is 6000 into
  // its beat, which leaves 18000.
  const double perBeat = sampleRate * 60.0 / t.tempo;
  if (!(perBeat > 0) || !std::isfinite(perBeat)) return checked_value<double>();
  double remainder = std::fmod(t.samplePosition, perBeat);
  // fmod keeps the sign of the position: -6000 gives -6000, becomes 18000 here, and leaves 6000 up
  // to the beat at 0. A position exactly on a beat gives 0, not a full beat.
  if (remainder < 0) remainder += perBeat;
  return checked_value<double>(remainder == 0 ? 0.0 : perBeat - remainder);
}
}  // namespace

checked_value<int64_t> Plugin::GetSamplePositionInfo() const {
  const PluginTransportInfo* t = CurrentTransport();
  if (!t || !t->samplePositionValid) return checked_value<int64_t>();
  return RoundedPosition(t->samplePosition);
}

checked_value<double> Plugin::GetSamplesToNextBeat() const {
  const PluginTransportInfo* t = CurrentTransport();
  if (!t) return checked_value<double>();
  return SamplesToNextBeat(*t, double(sampleRate_));
}

// All three results are cleared first, so values from an earlier call do not survive. Each is then
// set by its own valid flag, and some may be present without the others.
void Plugin::GetHostRange(checked_value<bool>& flag, checked_value<float>& start, checked_value<float>& end) const {
  const PluginTransportInfo* t = CurrentTransport();
  flag = checked_value<bool>();
  start = checked_value<float>();
  end = checked_value<float>();
  if (!t) return;
  if (t->hostFlagValid) flag = t->hostFlag != 0;
  if (t->rangeStartValid) start = float(t->rangeStart);
  if (t->rangeEndValid) end = float(t->rangeEnd);
}

void Plugin::GetTimeSignature(checked_value<unsigned>& numerator, checked_value<unsigned>& denominator) const {
  const PluginTransportInfo* t = CurrentTransport();
  numerator = checked_value<unsigned>();
  denominator = checked_value<unsigned>();
  // A zero in either half makes the pair useless, so both stay unset.
  if (!t || !t->numerator || !t->denominator) return;
  numerator = t->numerator;
  denominator = t->denominator;
}

namespace {
// The two member pointers tie a value to its valid flag. The result is the raw 64 bits;
// getHostTickPosition, for one, reads the same valueA as a double.
checked_value<uint64_t> Checked(const PluginTransportInfo* t, uint64_t PluginTransportInfo::*value,
                                uint32_t PluginTransportInfo::*valid) {
  if (!t || !(t->*valid)) return checked_value<uint64_t>();
  return checked_value<uint64_t>(t->*value);
}
}  // namespace

checked_value<uint64_t> Plugin::GetHostValueA() const {
  return Checked(CurrentTransport(), &PluginTransportInfo::valueA,
                 &PluginTransportInfo::valueAValid);
}
checked_value<uint64_t> Plugin::GetHostValueB() const {
  return Checked(CurrentTransport(), &PluginTransportInfo::valueB,
                 &PluginTransportInfo::valueBValid);
}
checked_value<uint64_t> Plugin::GetHostValueC() const {
  return Checked(CurrentTransport(), &PluginTransportInfo::valueC,
                 &PluginTransportInfo::valueCValid);
}
checked_value<uint64_t> Plugin::GetHostValueE() const {
  return Checked(CurrentTransport(), &PluginTransportInfo::valueE,
                 &PluginTransportInfo::valueEValid);
}

// State 0 leaves the first part unset, so a caller can tell unknown from stopped.
std::pair<checked_value<bool>, checked_value<int64_t>> Plugin::GetPlaybackInfo() const {
  const int state = GetTransportState();
  checked_value<bool> playing;
  if (state == 2 || state == 3) playing = true;
  else if (state == 1 || state == 4) playing = false;
  return {playing, GetSamplePositionInfo()};
}

// Unlike GetPlaybackInfo it has no unknown for playing: state 0 reads as not playing. A missing
// position is given as 0 with valid at 0.
void Plugin::GetTransportInfo(DSP::TransportInfo& info) {
  const int state = GetTransportState();
  const checked_value<int64_t> position = GetSamplePositionInfo();
  info.kind = state;
  info.valid = position.valid() ? 1 : 0;
  info.samplePosition = position.valid() ? position.get() : 0;
  info.playing = state == 2 || state == 3;
}

// ---- Published host time ----

void Plugin::PublishTransport(const PluginTransportInfo* transport) {
  uint64_t words[kTransportWords] = {};
  if (transport) std::memcpy(words, transport, sizeof(PluginTransportInfo));
  // The sequence is read and stored back without an atomic increment, so one thread at a time may
  // publish.
  const uint32_t sequence = transportSequence_.load(std::memory_order_relaxed);
  // An odd number tells readers that the words are changing: 6 becomes 7 here and 8 at the end.
  // The fence keeps the word stores from being seen ahead of it.
  transportSequence_.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (unsigned i = 0; i < kTransportWords; ++i) transportWords_[i].store(words[i], std::memory_order_relaxed);
  transportWords_[kTransportWords].store(transport ? 1 : 0, std::memory_order_relaxed);
  uint32_t rate;
  // The rate travels as its bit pattern in the same snapshot, so a reader gets the rate that
  // belongs to this position.
  std::memcpy(&rate, &sampleRate_, sizeof rate);
  transportWords_[kTransportWords + 1].store(rate, std::memory_order_relaxed);
  transportSequence_.store(sequence + 2, std::memory_order_release);
}

// Copies the words to a local array and repeats until the sequence was even and the same before
// and after. A mixed record thus never reaches the caller, and on false both outputs are left
// untouched.
bool Plugin::ReadPublishedTransport(PluginTransportInfo& out, float* sampleRate) const {
  uint64_t words[kTransportWords];
  uint64_t present = 0;
  uint64_t rate = 0;
  for (;;) {
    const uint32_t before = transportSequence_.load(std::memory_order_acquire);
    if (before & 1u) continue;
    for (unsigned i = 0; i < kTransportWords; ++i) words[i] = transportWords_[i].load(std::memory_order_relaxed);
    present = transportWords_[kTransportWords].load(std::memory_order_relaxed);
    rate = transportWords_[kTransportWords + 1].load(std::memory_order_relaxed);
    // Keeps the word loads ahead of the second look at the sequence; without it a change during
    // the copy could go unnoticed.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (transportSequence_.load(std::memory_order_relaxed) == before) break;
  }
  if (!present) return false;
  std::memcpy(&out, words, sizeof(PluginTransportInfo));
  if (sampleRate) {
    const uint32_t bits = uint32_t(rate);
    std::memcpy(sampleRate, &bits, sizeof bits);
  }
  return true;
}

namespace {
// The field holds the bits of a double in an integer, so they are copied, not converted: the bits
// 0x3FF0000000000000 give 1.0, where a cast would give about 4.6e18.
checked_value<double> HostDouble(const PluginTransportInfo& t, uint64_t PluginTransportInfo::*value,
                                 uint32_t PluginTransportInfo::*valid) {
  if (!(t.*valid)) return checked_value<double>();
  double d;
  std::memcpy(&d, &(t.*value), sizeof d);
  return checked_value<double>(d);
}
}  // namespace

// Reads a fresh snapshot on each call, as its siblings below do. Two separate calls may therefore
// answer from different blocks.
int Plugin::getHostTransportState() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t)) return 0;
  return t.state >= 0 && t.state <= 4 ? t.state : 0;
}

checked_value<double> Plugin::getHostTempo() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t) || !(t.tempo > 0)) return checked_value<double>();
  return checked_value<double>(t.tempo);
}

void Plugin::getHostLoop(checked_value<bool>& looping, checked_value<float>& start, checked_value<float>& end) const {
  looping = checked_value<bool>();
  start = checked_value<float>();
  end = checked_value<float>();
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t)) return;
  if (t.hostFlagValid) looping = t.hostFlag != 0;
  if (t.rangeStartValid) start = float(t.rangeStart);
  if (t.rangeEndValid) end = float(t.rangeEnd);
}

void Plugin::getHostTimeSignature(checked_value<int>& numerator, checked_value<int>& denominator) const {
  numerator = checked_value<int>();
  denominator = checked_value<int>();
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t) || !t.numerator || !t.denominator) return;
  numerator = int(t.numerator);
  denominator = int(t.denominator);
}

checked_value<long long> Plugin::getHostSamplePosition() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t) || !t.samplePositionValid) return checked_value<long long>();
  const checked_value<int64_t> position = RoundedPosition(t.samplePosition);
  // Wrapped anew because int64_t and long long can be distinct types, which makes the two
  // checked_value types distinct as well.
  return position.valid() ? checked_value<long long>(position.get()) : checked_value<long long>();
}

checked_value<double> Plugin::getHostTickPosition() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t)) return checked_value<double>();
  return HostDouble(t, &PluginTransportInfo::valueA, &PluginTransportInfo::valueAValid);
}

checked_value<double> Plugin::getHostAbsolutePosition() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t)) return checked_value<double>();
  return HostDouble(t, &PluginTransportInfo::valueB, &PluginTransportInfo::valueBValid);
}

checked_value<double> Plugin::getHostMeasurePosition() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t)) return checked_value<double>();
  return HostDouble(t, &PluginTransportInfo::valueC, &PluginTransportInfo::valueCValid);
}

checked_value<double> Plugin::getHostSamplesToNextBeat() const {
  PluginTransportInfo t;
  float sampleRate = 0;
  if (!ReadPublishedTransport(t, &sampleRate)) return checked_value<double>();
  // Takes the rate from the snapshot and not from sampleRate_, which a configuration change on
  // another thread may be replacing.
  return SamplesToNextBeat(t, double(sampleRate));
}

checked_value<double> Plugin::getHostSamplesToNextBar() const {
  PluginTransportInfo t;
  if (!ReadPublishedTransport(t)) return checked_value<double>();
  return HostDouble(t, &PluginTransportInfo::valueE, &PluginTransportInfo::valueEValid);
}
