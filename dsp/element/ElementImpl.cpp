#include "dsp/element/ElementImpl.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/OneWriterCounter.h"
#include "dsp/element/BusAdapter.h"
#include "dsp/element/BypassCrossfade.h"
#include "dsp/element/CrossfadeDelayLine.h"
#include "dsp/element/RepeatChecks.h"
#include "dsp/element/StateChanges.h"
#include "dsp/kernels/SaneSamples.h"

namespace DSP {

unsigned GetDefaultMaxBlockSize() { return 8192; }

namespace {

const unsigned kFifoSlots = 512;

unsigned FadeLengthRounded(float rate) { return static_cast<unsigned>(std::lround(rate * 0.01)); }

// Sets the paused flag on the processing side.
class PauseDSPCommandQueueCommand : public DSPCommand {
 public:
  explicit PauseDSPCommandQueueCommand(std::function<void()> pause) : pause_(std::move(pause)) {}
  bool ExecuteDSP() override {
    pause_();
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  std::function<void()> pause_;
};

// Takes the processing mutex for a step that must not overlap a block. The
// processing thread holds it for its block already and only tries it (which
// succeeds there); any other thread waits for the block to end.
class StepLock {
 public:
  explicit StepLock(Atomic::CriticalSection* mutex) : mutex_(mutex) {
    if (mutex_ && !mutex_->TryLock()) mutex_->Lock();
  }
  ~StepLock() {
    if (mutex_) mutex_->Unlock();
  }
  StepLock(const StepLock&) = delete;
  StepLock& operator=(const StepLock&) = delete;

 private:
  Atomic::CriticalSection* mutex_;
};

void ReportRepeatMismatch(const String& element, const char* hook) {
  std::fprintf(stderr,
               "Element \"%s\" repeated a block on a stale answer: %s changed without a noted state change\n",
               element.CStr(), hook);
  std::abort();
}

std::atomic<RepeatMismatchHandler> repeatMismatchHandler{nullptr};

}  // namespace

void SetRepeatMismatchHandler(RepeatMismatchHandler handler) noexcept { repeatMismatchHandler.store(handler); }

// What the hooks a way stands on answered, in the order they are asked.
struct ElementImpl::HookAnswers {
  bool needsDryPath = false;
  bool active = false;
  bool restsWhileBypassed = false;
  bool shouldProcess = false;
  bool producesOutput = false;
  bool processesIdle = false;
  bool readsBlockOnly = false;
  bool repeatsAsIs = false;
  unsigned dryLineTarget = 0;
  // The settled bypass state they leave the short way in (not compared).
  bool wet = false;
  bool dry = false;
};

struct ElementImpl::State {
  // What every block reads, also one that takes the short way, first and
  // together: a block that does nothing touches few cache lines.
  ElementHost* host;
  ElementImpl* owner = nullptr;
  std::unique_ptr<DSPCommandFIFO> processFifo;
  std::unique_ptr<BypassCrossfade> crossfader;
  // The table and length of a call whose samples the caller scanned, while
  // that call runs.
  float** scannedTable = nullptr;
  unsigned scannedFrames = 0;
  unsigned channels;
  unsigned auxInputs;
  unsigned auxOutputs;
  unsigned buses;
  unsigned blockOffset = 0;
  // The fixed block size of bus 0's adapter, kept here for the per-block
  // checks.
  unsigned fixedBlockSize = 0;
  // The host's largest block and processing mutex (fixed for its life),
  // read as the element is made.
  unsigned maxBlock = 0;
  Atomic::CriticalSection* mutex = nullptr;
  // A command was queued for this element or one beneath it since its last
  // command pass.
  std::atomic<bool> queued{false};
  bool clean = false;
  bool paused = false;
  bool transportOverrideSet = false;
  bool crossfadeEnabled = false;
  // The lines have room for a delay (else they hold none but 0).
  bool dryLinesDelay = false;
  bool dryStoreInUse = false;
  bool lastActive = true;
  // A block has been played since construction or the last Reset.
  bool played = false;
  // Blocks went unprocessed while the bypass held the dry signal.
  bool rested = false;
  // The block being processed had its input scanned.
  bool inputScanned = false;
  // The last block left the element scanned and unchanged.
  bool leftScanned = false;
  // The caller of the block about to run holds the host's processing mutex
  // on this thread for it (a series tried it once for all its elements).
  bool callerHolds = false;
  // Attached to its owner, whose command pass runs this element's.
  bool drainsWithOwner = false;
  // While a block runs: the command passes of this element and of all it
  // has attached have run for it.
  bool subtreeDrained = false;
  // The last full block was one of bus 0 in one piece, with no fixed block
  // size, no transport override and the bypass crossfade off or settled, so
  // that what it left behind is what a block like it would leave now.
  bool idleArmed = false;
  // The last block took the short way and asked only what follows noted
  // changes: a block like it repeats it while the state change count and
  // the processing mutex's fresh acquisitions say nothing changed since.
  bool repeatable = false;
  bool repeatScannedIn = false;
  bool repeatMetering = false;
  unsigned repeatFrames = 0;
  ShortWay repeatWay;
  // What the hooks answered as the way was recorded (the checking builds
  // compare them).
  HookAnswers repeatAnswers;
  uint64_t repeatChanges = 0;
  uint64_t repeatAcquisitions = 0;
  // The thread in this element's block (holding the host's processing
  // mutex), else 0.
  std::atomic<pthread_t> blockThread{pthread_t()};
  std::vector<ElementImpl*> attached;
  // Per bus and channel: the dry copy delayed by the element's latency.
  std::vector<std::vector<CrossfadeDelayLine>> dryLines;
  // The block's dry copy and its table, for blocks up to the largest block
  // the host had when the lines were made; a larger block takes them from
  // the host's pool.
  std::vector<float> dryStore;
  std::vector<float*> dryTableStore;
  BlockPosition inputPositions[2];
  BlockPosition outputPositions[2];
  uint64_t restedBlocks = 0;
  std::atomic<uint64_t> inputScans{0};
  std::atomic<uint64_t> pooledDryBlocks{0};
  // Blocks in a settled bypass state, and switches such a block saw come up
  // during its processing (they take effect with the next block).
  std::atomic<uint64_t> settledBlocks{0};
  std::atomic<uint64_t> deferredSwitches{0};
  // Passes that found nothing queued beneath and left the attached alone.
  std::atomic<uint64_t> quietPasses{0};
  std::atomic<uint64_t> idleRepeats{0};
  std::atomic<uint64_t> processingRepeats{0};
  std::atomic<uint64_t> idleSkips{0};

  // What blocks off that common path and the UI side read.
  String name;
  boost::optional<String> displayName;
  float sampleRate;
  ChannelConfig config;
  std::vector<std::unique_ptr<BusAdapter>> adapters;
  std::vector<float*> inputTable, auxOutputTable, combinedInput, combinedOutput;
  float** currentInput = nullptr;
  float** currentAuxOutput = nullptr;
  unsigned changeDepth = 0;
  unsigned storedValue = 0;
  TransportInfo transportOverride;
  std::unique_ptr<DSPCommandFIFO> uiFifo;
  // Commands posted and not yet deleted: the UI FIFO keeps a slot for each.
  std::atomic<unsigned> inFlight{0};
  std::atomic<unsigned> heldBackDrains{0};
  std::atomic<unsigned> passedThroughBlocks{0};

  unsigned InputCount() const { return channels * (1 + auxInputs); }
  unsigned OutputCount() const { return channels * (1 + auxOutputs); }
  void SizeTables() {
    inputTable.resize(InputCount(), nullptr);
    combinedInput.resize(InputCount(), nullptr);
    auxOutputTable.resize(OutputCount(), nullptr);
    combinedOutput.resize(OutputCount(), nullptr);
  }
  Atomic::CriticalSection* Mutex() const { return mutex; }

  // The hooks a way stands on, asked into `a` in the order the short way
  // asks them, each only while the answers before it leave the way open: for
  // the short way (`dryTable`: the block has a dry copy), false once one
  // rules it out; for a repeated processing, all four, true. The short way,
  // the full block that records a repeat and the repeat's check ask through
  // it alone.
  static bool AskHooks(ElementImpl& e, unsigned frames, bool processing, bool dryTable, HookAnswers& a);
  // The first hook whose answer differs from `then` (null when none does).
  static const char* DifferingHook(const HookAnswers& then, const HookAnswers& now);
};

ElementImpl::ElementImpl(ElementHost* host, String name, ChannelConfig config, unsigned auxInputs,
                         unsigned auxOutputs, float sampleRate, unsigned busCount)
    : state_(new State) {
  State& s = *state_;
  s.host = host;
  s.name = std::move(name);
  s.sampleRate = sampleRate;
  s.config = config;
  s.channels = GetChannelCount(config);
  s.auxInputs = auxInputs;
  s.auxOutputs = auxOutputs;
  s.buses = busCount;
  s.SizeTables();
  s.processFifo.reset(
      new DSPCommandFIFO(String("%1 Process FIFO").Arg(s.name), kFifoSlots, true, Atomic::RingOwner::kPushes));
  s.uiFifo.reset(new DSPCommandFIFO(String("%1 UI FIFO").Arg(s.name), kFifoSlots, true, Atomic::RingOwner::kPops));
  s.dryLines.resize(busCount);
  s.crossfader.reset(new BypassCrossfade(s.channels, FadeLengthRounded(sampleRate)));
  const unsigned maxBlock = host ? host->GetMaxBlockSize() : GetDefaultMaxBlockSize();
  s.maxBlock = maxBlock;
  s.mutex = host ? host->GetProcessingMutex() : nullptr;
  for (unsigned b = 0; b < busCount; ++b) {
    s.adapters.emplace_back(new BusAdapter(s.InputCount(), s.OutputCount(), 0));
    s.adapters.back()->Setup(maxBlock, 0);
  }
}

ElementImpl::~ElementImpl() { DeleteQueuedCommands(); }

void ElementImpl::DeleteQueuedCommands() {
  DSPCommand* c = nullptr;
  while (state_->processFifo->Pop(c)) CompleteAndDelete(c);
  while (state_->uiFifo->Pop(c)) CompleteAndDelete(c);
}

void ElementImpl::CompleteAndDelete(DSPCommand* command) {
  state_->inFlight.fetch_sub(1, std::memory_order_acq_rel);
  if (state_->host) state_->host->CompleteCommand(this, command);
  delete command;
}

void ElementImpl::QueueForProcessing(DSPCommand* command) {
  State& s = *state_;
  // Every command in flight may come back at once: the processing side must
  // find room for it in the UI FIFO without growing it. One slot more, because
  // the processing side asks for room before it pops the next command, so it
  // may not yet see the growth made for that command: the commands it has
  // returned were all in flight at the last queueing it has seen, and that
  // queueing left a free slot beyond them.
  s.uiFifo->Reserve(s.inFlight.load(std::memory_order_acquire) + 1);
  s.processFifo->Push(command);
  MarkQueued();
}

void ElementImpl::MarkQueued() noexcept {
  ElementImpl* top = this;
  for (ElementImpl* e = this; e; e = e->state_->owner) {
    e->state_->queued.store(true, std::memory_order_release);
    top = e;
  }
  NoteStateChange();
  if (ElementHost* host = top->state_->host) host->CommandQueued();
}

bool ElementImpl::HasQueuedCommands() const noexcept {
  return state_->queued.load(std::memory_order_acquire) || !state_->processFifo->IsEmpty();
}

uint64_t ElementImpl::GetQuietCommandPassCount() const noexcept {
  return state_->quietPasses.load(std::memory_order_relaxed);
}

unsigned ElementImpl::GetHeldBackDrainCount() const noexcept {
  return state_->heldBackDrains.load(std::memory_order_relaxed);
}

unsigned ElementImpl::GetPassedThroughBlockCount() const noexcept {
  return state_->passedThroughBlocks.load(std::memory_order_relaxed);
}

String ElementImpl::GetName() const { return state_->name; }
float ElementImpl::GetSampleRate() const noexcept { return state_->sampleRate; }
ChannelConfig ElementImpl::GetChannelConfig() const noexcept { return state_->config; }
unsigned ElementImpl::GetNumChannels() const noexcept { return state_->channels; }
void ElementImpl::SetStoredValue(unsigned value) { state_->storedValue = value; }
unsigned ElementImpl::GetStoredValue() const { return state_->storedValue; }
unsigned ElementImpl::GetNumBuses() const noexcept { return state_->buses; }
unsigned ElementImpl::GetNumAttachedElements() const { return static_cast<unsigned>(state_->attached.size()); }
Element* ElementImpl::GetAttachedElement(unsigned index) const {
  return index < state_->attached.size() ? state_->attached[index] : nullptr;
}
Element* ElementImpl::GetAttachedElementAt(unsigned index) const { return GetAttachedElement(index); }
unsigned ElementImpl::GetMaxBlockSize() const noexcept { return state_->maxBlock; }
ElementHost* ElementImpl::GetHost() const noexcept { return state_->host; }
void ElementImpl::SetDisplayName(const boost::optional<String>& name) { state_->displayName = name; }
const boost::optional<String>& ElementImpl::GetDisplayName() const { return state_->displayName; }
void ElementImpl::AttachElement(ElementImpl* child) {
  if (!child) return;
  state_->attached.push_back(child);
  child->SetOwner(this);
  child->state_->drainsWithOwner = true;
  if (child->state_->queued.load(std::memory_order_acquire)) MarkQueued();
}
const std::vector<ElementImpl*>& ElementImpl::GetAttachedElements() const { return state_->attached; }
void ElementImpl::SetOwner(ElementImpl* owner) { state_->owner = owner; }
bool ElementImpl::HasOwner() const { return state_->owner != nullptr; }
void ElementImpl::InvalidateReset() noexcept {
  state_->clean = false;
  NoteStateChange();
}
bool ElementImpl::IsReset() const noexcept { return state_->clean; }
bool ElementImpl::IsInParamChanges() const noexcept { return state_->changeDepth > 0; }
bool ElementImpl::IsDSPCommandQueuePaused() const noexcept { return state_->paused; }

unsigned ElementImpl::GetFixedBlockSize() const noexcept {
  return state_->adapters.empty() ? 0 : state_->adapters[0]->GetFixedBlockSize();
}
unsigned ElementImpl::GetFixedBlockLatency() const noexcept {
  const unsigned n = GetFixedBlockSize();
  return n ? n - 1 : 0;
}
void ElementImpl::ReserveFixedBlockSize(unsigned size) {
  for (auto& a : state_->adapters) a->Setup(GetMaxBlockSize(), size);
}
void ElementImpl::SetFixedBlockSize(unsigned size) {
  StepLock lock(state_->Mutex());
  for (auto& a : state_->adapters) a->SetFixedBlockSize(size);
  state_->fixedBlockSize = GetFixedBlockSize();
  NoteStateChange();
}
void ElementImpl::SetFixedBlockRuns(bool on) {
  StepLock lock(state_->Mutex());
  for (auto& a : state_->adapters) a->SetFixedBlockRuns(on);
  NoteStateChange();
}

void ElementImpl::SetInputPositions(BlockPosition first, BlockPosition second) noexcept {
  state_->idleArmed = false;
  state_->inputPositions[0] = first;
  state_->inputPositions[1] = second;
}
std::pair<BlockPosition, BlockPosition> ElementImpl::GetOutputPositions() const noexcept {
  return {state_->outputPositions[0], state_->outputPositions[1]};
}
std::pair<float**, float**> ElementImpl::GetCurrentChannelTables() const noexcept {
  return {state_->currentInput, state_->currentAuxOutput};
}
unsigned ElementImpl::GetBlockOffset() const noexcept { return state_->blockOffset; }

void ElementImpl::SetTransportOverride(const TransportInfo& info) {
  state_->transportOverride = info;
  state_->transportOverrideSet = true;
  NoteStateChange();
}
void ElementImpl::ClearTransportOverride() {
  state_->transportOverrideSet = false;
  NoteStateChange();
}
void ElementImpl::GetTransportInfo(TransportInfo& info) const {
  if (state_->transportOverrideSet) info = state_->transportOverride;
  else if (state_->host) state_->host->GetTransportInfo(info);
}

// ---- Command passes ----

const DSPCommandFIFO& ElementImpl::GetProcessFIFO() const { return *state_->processFifo; }
const DSPCommandFIFO& ElementImpl::GetUIFIFO() const { return *state_->uiFifo; }

void ElementImpl::RunDSPCommands() {
  State& s = *state_;
  if (s.paused) {
    // Its owner's pass may have run: what waits here keeps the owners' marks.
    if (s.queued.load(std::memory_order_acquire)) MarkQueued();
    return;
  }
  // Nothing was queued here or beneath since the last pass (the common
  // block): the attached elements' passes would find their queues empty.
  if (s.queued.load(std::memory_order_acquire) && s.queued.exchange(false, std::memory_order_acq_rel)) {
    for (ElementImpl* child : s.attached) child->RunDSPCommands();
  } else if (!s.attached.empty()) {
    Util::CountOne(s.quietPasses);
  }
  for (;;) {
    // Nothing queued (the common block): the pass ends without asking for
    // room.
    if (s.processFifo->IsEmpty()) {
      OnAfterDrainCommands();
      return;
    }
    // The UI side keeps room for every command in flight; should that ever
    // fail, the commands wait in the process FIFO rather than be lost.
    if (!s.uiFifo->HasRoom()) {
      s.heldBackDrains.fetch_add(1, std::memory_order_relaxed);
      MarkQueued();
      return;
    }
    DSPCommand* c = nullptr;
    if (!s.processFifo->Pop(c)) {
      OnAfterDrainCommands();
      return;
    }
    if (c->IsPending() && !c->ExecuteDSP()) c->ClearPending();
    NoteStateChange();
    s.uiFifo->Push(c);  // never grows here: there was room
    if (s.paused) {
      if (!s.processFifo->IsEmpty()) MarkQueued();
      return;
    }
  }
}

void ElementImpl::RunUICommands() {
  State& s = *state_;
  DSPCommand* c = nullptr;
  while (s.uiFifo->Pop(c)) {
    try {
      if (c->IsCancelled()) c->ClearPending();
      if (c->IsPending() && !c->ExecuteUI()) c->ClearPending();
      NoteStateChange();
    } catch (...) {
      CompleteAndDelete(c);
      throw;
    }
    if (c->IsPending()) QueueForProcessing(c);
    else CompleteAndDelete(c);
  }
}

void ElementImpl::RunDirectCommands() {
  State& s = *state_;
  std::vector<DSPCommand*> kept;
  DSPCommand* c = nullptr;
  try {
    while (s.processFifo->Pop(c)) {
      DSPCommand* current = c;
      c = nullptr;
      try {
        if (current->IsPending() && !current->ExecuteDSP()) current->ClearPending();
        if (current->IsCancelled()) current->ClearPending();
        if (current->IsPending() && !current->ExecuteUI()) current->ClearPending();
        NoteStateChange();
      } catch (...) {
        CompleteAndDelete(current);
        throw;
      }
      if (current->IsPending()) kept.push_back(current);
      else CompleteAndDelete(current);
    }
  } catch (...) {
    for (DSPCommand* k : kept) QueueForProcessing(k);
    throw;
  }
  for (DSPCommand* k : kept) QueueForProcessing(k);
}

void ElementImpl::PostCommand(DSPCommand* command) {
  State& s = *state_;
  if (!command) return;
  s.inFlight.fetch_add(1, std::memory_order_acq_rel);
  if (!s.host) {
    QueueForProcessing(command);
    return;
  }
  s.host->CommandPosted(this, command);
  if (s.host->IsProcessing()) {
    QueueForProcessing(command);
    return;
  }
  Atomic::ScopedTryLock lock(s.Mutex());
  if (!lock.IsLocked()) {
    QueueForProcessing(command);
    return;
  }
  try {
    RunDSPCommands();
    if (!command->ExecuteDSP()) command->ClearPending();
    if (command->IsPending() && !command->ExecuteUI()) command->ClearPending();
    NoteStateChange();
  } catch (...) {
    CompleteAndDelete(command);
    throw;
  }
  if (command->IsPending()) QueueForProcessing(command);
  else CompleteAndDelete(command);
}

void ElementImpl::SetPausedRecursive(bool paused) {
  NoteStateChange();
  state_->paused = paused;
  for (ElementImpl* child : state_->attached) child->SetPausedRecursive(paused);
}

void ElementImpl::SetDSPCommandQueuePaused(bool paused) {
  if (state_->paused == paused) return;
  StepLock lock(state_->Mutex());
  RunDSPCommands();
  SetPausedRecursive(paused);
}

void ElementImpl::PauseDSPCommandQueueUI() {
  PostCommand(new PauseDSPCommandQueueCommand([this]() { SetPausedRecursive(true); }));
}

// ---- UI idle pump ----

void ElementImpl::UpdateUI() {
  State& s = *state_;
  RunUICommands();
  if (s.host && !s.host->IsProcessing()) {
    Atomic::ScopedTryLock lock(s.Mutex());
    if (lock.IsLocked()) RunDirectCommands();
  }
  for (ElementImpl* child : s.attached) child->UpdateUI();
  OnAfterUpdateUI();
}

// ---- Processing ----

void ElementImpl::ProcessBusBlock(unsigned bus, unsigned frames, float** channels) {
  if (bus == 0) ProcessDSP(frames, channels);
}

namespace {

// Tries the processing mutex for the block (the processing side never waits
// for it) and takes the block's scratch memory; gives both back on every way
// out. The processing thread of a host that holds the mutex around its blocks
// takes it again at once (it is recursive); when another thread holds it (a
// reset, a direct command pass, a UI-side read), the block is not taken.
class BlockScope {
 public:
  // `held`: the calling thread holds the host's processing mutex already.
  // `store`, `tableStore`: the element's own room for the dry copy, used
  // when the block fits and no outer call on the element holds it (`inUse`).
  BlockScope(ElementHost* host, Atomic::CriticalSection* mutex, unsigned frames, unsigned channels, bool wantDry,
             bool held, std::vector<float>& store, std::vector<float*>& tableStore, bool& inUse)
      : host_(host) {
    mutex_ = host && !held ? mutex : nullptr;
    taken_ = !mutex_ || mutex_->TryLock();
    if (taken_ && wantDry && host && frames && !inUse && size_t(frames) * channels <= store.size() &&
        channels <= tableStore.size()) {
      dry_ = store.data();
      table_ = tableStore.data();
      inUse_ = &inUse;
      inUse = true;
    } else if (taken_ && wantDry && host && frames) {
      dryBytes_ = frames * channels * sizeof(float);
      tableBytes_ = channels * sizeof(float*);
      // The pointer table first keeps both naturally aligned.
      table_ = static_cast<float**>(host->Allocate(tableBytes_));
      dry_ = static_cast<float*>(host->Allocate(dryBytes_));
    }
  }
  ~BlockScope() {
    if (inUse_) *inUse_ = false;
    if (dry_ && !inUse_) host_->Free(dry_, dryBytes_);
    if (table_ && !inUse_) host_->Free(table_, tableBytes_);
    if (mutex_ && taken_) mutex_->Unlock();
  }
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;
  bool Taken() const { return taken_; }
  float* Dry() const { return dry_; }
  float** Table() const { return table_; }
  bool Pooled() const { return table_ && !inUse_; }

 private:
  ElementHost* host_;
  Atomic::CriticalSection* mutex_ = nullptr;
  bool taken_ = false;
  float* dry_ = nullptr;
  float** table_ = nullptr;
  unsigned dryBytes_ = 0, tableBytes_ = 0;
  bool* inUse_ = nullptr;
};

class PoolMarkScope {
 public:
  explicit PoolMarkScope(ElementHost* host) : host_(host), mark_(host ? host->GetPoolMark() : 0) {}
  ~PoolMarkScope() {
    if (host_) host_->ReleasePoolToMark(mark_);
  }

 private:
  ElementHost* host_;
  size_t mark_;
};

}  // namespace

namespace {

// Marks a call's samples as scanned for its duration.
class ScannedCall {
 public:
  ScannedCall(float**& table, unsigned& frames, float** channels, unsigned n) : table_(table) {
    table = channels;
    frames = n;
  }
  ~ScannedCall() { table_ = nullptr; }
  ScannedCall(const ScannedCall&) = delete;
  ScannedCall& operator=(const ScannedCall&) = delete;

 private:
  float**& table_;
};

}  // namespace

void ElementImpl::ProcessScanned(unsigned frames, float** channels) {
  ScannedCall call(state_->scannedTable, state_->scannedFrames, channels, frames);
  Process(frames, channels);
}

void ElementImpl::ProcessBusScanned(unsigned bus, unsigned frames, float** channels) {
  ScannedCall call(state_->scannedTable, state_->scannedFrames, channels, frames);
  ProcessBus(bus, frames, channels);
}

bool ElementImpl::IsInputScanned() const noexcept { return state_->inputScanned; }

ElementHost* ElementImpl::HostHeldInBlock() const noexcept {
  const State& s = *state_;
  return s.mutex && pthread_equal(s.blockThread.load(std::memory_order_relaxed), pthread_self()) ? s.host : nullptr;
}

bool ElementImpl::LeftBlockScanned() const noexcept { return state_->leftScanned; }

bool ElementImpl::ProcessInSeries(unsigned frames, float** channels, bool scanned, bool held) {
  state_->leftScanned = false;
  // For this call's block only, however it leaves.
  struct Holds {
    bool& flag;
    ~Holds() { flag = false; }
  } holds{state_->callerHolds};
  holds.flag = held;
  if (scanned) ProcessScanned(frames, channels);
  else Process(frames, channels);
  return state_->leftScanned;
}

uint64_t ElementImpl::GetInputScanCount() const noexcept {
  return state_->inputScans.load(std::memory_order_relaxed);
}

namespace {
std::atomic<bool> idleSkipAllowed{true};
}

void ElementImpl::SetIdleSkipAllowed(bool allowed) noexcept {
  idleSkipAllowed.store(allowed, std::memory_order_relaxed);
}

uint64_t ElementImpl::GetIdleSkipCount() const noexcept { return state_->idleSkips.load(std::memory_order_relaxed); }

uint64_t ElementImpl::GetIdleRepeatCount() const noexcept {
  return state_->idleRepeats.load(std::memory_order_relaxed);
}

uint64_t ElementImpl::GetProcessingRepeatCount() const noexcept {
  return state_->processingRepeats.load(std::memory_order_relaxed);
}

// Left out by its owner, the element keeps what its last block left: that
// takes a block that would run exactly as that one did, changing nothing but
// what it sets to the same values again (no scan of its own either).
bool ElementImpl::RepeatsIdleBlock(unsigned frames, bool scanned) {
  const State& s = *state_;
  if (!s.idleArmed || !idleSkipAllowed.load(std::memory_order_relaxed)) return false;
  if (!s.owner || !s.drainsWithOwner || s.owner->state_->host != s.host || s.paused) return false;
  if (s.queued.load(std::memory_order_acquire) || !s.processFifo->IsEmpty()) return false;
  if (s.crossfadeEnabled || s.rested || s.auxInputs || s.auxOutputs || s.transportOverrideSet) return false;
  if (!frames || frames > GetMaxBlockSize() || s.fixedBlockSize) return false;
  if (!s.played || s.clean || !ShouldProcess()) return false;
  const bool produces = ProducesOutput();
  if (s.inputScanned != produces || (produces && !scanned)) return false;
  if (s.leftScanned != ((scanned || produces) && ReadsBlockOnly())) return false;
  return ProcessesIdle(frames);
}

bool ElementImpl::SkipIdleBlock(unsigned frames, float** channels, bool scanned, bool pooled, bool dryTable,
                                bool quietPass, uint64_t changes) {
  State& s = *state_;
  if (!frames || !channels || !s.played || s.auxInputs || s.auxOutputs || s.transportOverrideSet) return false;
  if (s.fixedBlockSize || frames > GetMaxBlockSize()) return false;
  if (s.host && s.host->ShouldResetPositions()) return false;
  HookAnswers a;
  if (!State::AskHooks(*this, frames, false, dryTable, a)) return false;

  ShortWay way;
  way.quietPass = quietPass;
  way.resting = a.dry;
  way.scan = s.inputScanned && !scanned;
  way.pooled = pooled;
  way.wet = a.wet;
  way.dry = a.dry;
  way.left = (scanned || s.inputScanned) && (!a.shouldProcess || a.readsBlockOnly);
  way.target = a.dryLineTarget;
  TakeShortWay(frames, channels, way);

  if (s.mutex && !pooled && IdleAnswersFollowNotedChanges()) RecordRepeat(frames, scanned, way, changes, a);
  return true;
}

bool ElementImpl::State::AskHooks(ElementImpl& e, unsigned frames, bool processing, bool dryTable,
                                  HookAnswers& a) {
  State& s = *e.state_;
  a = HookAnswers();
  if (processing) {
    a.shouldProcess = e.ShouldProcess();
    a.producesOutput = e.ProducesOutput();
    a.processesIdle = e.ProcessesIdle(frames);
    a.repeatsAsIs = e.ProcessingRepeatsAsIs();
    return true;
  }
  if (s.crossfadeEnabled) {
    if (!dryTable || s.crossfader->IsFading()) return false;
    a.needsDryPath = e.NeedsDryPath();
    if (a.needsDryPath) return false;
    const unsigned state = s.crossfader->GetState();
    a.active = e.IsActive(kDSPThread);
    if (state == BypassCrossfade::kWet && s.lastActive && a.active && !s.rested) {
      a.wet = true;
    } else if (state == BypassCrossfade::kDry && !s.lastActive && !a.active && s.rested) {
      a.restsWhileBypassed = e.RestsWhileBypassed();
      if (!a.restsWhileBypassed) return false;
      a.dry = true;
    } else {
      return false;
    }
  } else if (s.rested) {
    return false;
  }
  // Resting, nothing is processed.
  if (!a.dry) a.shouldProcess = e.ShouldProcess();
  if (a.shouldProcess && s.clean) return false;
  if (a.shouldProcess) a.producesOutput = e.ProducesOutput();
  // Set before the hook, which a composite answers from it.
  s.inputScanned = a.producesOutput;
  if (a.shouldProcess) {
    a.processesIdle = e.ProcessesIdle(frames);
    if (!a.processesIdle) return false;
    a.readsBlockOnly = e.ReadsBlockOnly();
  }
  if (a.wet || a.dry) a.dryLineTarget = e.DryLineTarget();
  return true;
}

const char* ElementImpl::State::DifferingHook(const HookAnswers& then, const HookAnswers& now) {
  if (then.needsDryPath != now.needsDryPath) return "NeedsDryPath";
  if (then.active != now.active) return "IsActive";
  if (then.restsWhileBypassed != now.restsWhileBypassed) return "RestsWhileBypassed";
  if (then.shouldProcess != now.shouldProcess) return "ShouldProcess";
  if (then.producesOutput != now.producesOutput) return "ProducesOutput";
  if (then.processesIdle != now.processesIdle) return "ProcessesIdle";
  if (then.readsBlockOnly != now.readsBlockOnly) return "ReadsBlockOnly";
  if (then.repeatsAsIs != now.repeatsAsIs) return "ProcessingRepeatsAsIs";
  if (then.dryLineTarget != now.dryLineTarget) return "the latency";
  return nullptr;
}

void ElementImpl::RecordRepeat(unsigned frames, bool scanned, const ShortWay& way, uint64_t changes,
                               const HookAnswers& answers) {
  State& s = *state_;
  s.repeatAnswers = answers;
  s.repeatable = true;
  s.repeatFrames = frames;
  s.repeatScannedIn = scanned;
  s.repeatWay = way;
  s.repeatChanges = changes;
  s.repeatMetering = s.host->IsMeteringEnabled();
  // Held by this thread: nobody else takes it during the block.
  s.repeatAcquisitions = s.mutex->GetFreshAcquisitionCount();
}

// What the full block does when its processing changes nothing.
void ElementImpl::TakeShortWay(unsigned frames, float** channels, const ShortWay& way) {
  State& s = *state_;
  if (way.resting) ++s.restedBlocks;
  if (way.scan) {
    SilenceInsaneSamples(channels, s.channels, frames);
    Util::CountOne(s.inputScans);
  }
  if (way.pooled) Util::CountOne(s.pooledDryBlocks);
  if (way.wet) RunDryLinesInPlace(0, frames, channels, false, way.target);
  s.outputPositions[0] = s.inputPositions[0];
  s.outputPositions[1] = s.inputPositions[1];
  if (s.host) s.host->SetSampleOffset(0);
  if (way.process) {
    RunRepeatedProcessing(frames, channels);
    s.leftScanned = way.left && ReadsBlockOnly();
    return;
  }
  s.blockOffset = frames;
  bool unchanged = way.left;
  if (way.wet || way.dry) {
    Util::CountOne(s.settledBlocks);
    if (way.dry) unchanged = RunDryLinesInPlace(0, frames, channels, true, way.target) && unchanged;
  }
  s.leftScanned = unchanged;
  Util::CountOne(s.idleSkips);
}

// Filled in place: a copy would read its flags back as one word before the
// bytes written reach it.
void ElementImpl::ReadRepeatFacts(RepeatFacts& facts, ElementHost& host, Atomic::CriticalSection& mutex,
                                  uint64_t changes) {
  facts.changes = changes;
  facts.acquisitions = mutex.GetFreshAcquisitionCount();
  // What the host answers as it likes, unnoted.
  facts.resetPositions = host.ShouldResetPositions();
  facts.metering = host.IsMeteringEnabled();
}

bool ElementImpl::RepeatIdleBlock(unsigned frames, float** channels, bool scanned, uint64_t changes,
                                  const RepeatFacts* now) {
  State& s = *state_;
  if (!channels || frames != s.repeatFrames || scanned != s.repeatScannedIn || changes != s.repeatChanges) return false;
  if (!(s.idleArmed || s.repeatWay.process) || s.paused || !s.played || s.fixedBlockSize || s.transportOverrideSet)
    return false;
  if (!idleSkipAllowed.load(std::memory_order_relaxed)) return false;
  if (s.queued.load(std::memory_order_acquire) || !s.processFifo->IsEmpty()) return false;
  // A change another thread has begun and not ended may have changed some of
  // what the way stands on and not yet the rest.
  if (IsStateChangeUnderWay()) return false;
  RepeatFacts own;
  if (!now) {
    ReadRepeatFacts(own, *s.host, *s.mutex, changes);
    now = &own;
  }
  const RepeatFacts& facts = *now;
  // Held by this thread now. One fresh acquisition more is this block's own
  // (the mutex was let go between the blocks); two or more, another thread
  // had it in between.
  if (facts.acquisitions - s.repeatAcquisitions > 1) return false;
  if (facts.resetPositions || facts.metering != s.repeatMetering) return false;
  if (!IdleAnswersStillHold()) return false;
  if (kRepeatsAreChecked) {
    HookAnswers now;
    const bool open = State::AskHooks(*this, frames, s.repeatWay.process, true, now);
    if (const char* hook = State::DifferingHook(s.repeatAnswers, now)) {
      // A change another thread began after the block read the count is
      // noted by the time its effect can be seen: one noted since then, or
      // under way now, was not forgotten.
      if (GetStateChangeCount() == changes && !IsStateChangeUnderWay()) {
        const RepeatMismatchHandler handler = repeatMismatchHandler.load();
        (handler ? handler : ReportRepeatMismatch)(GetName(), hook);
      }
      return false;
    }
    if (!open) return false;
  }
  s.repeatAcquisitions = facts.acquisitions;

  // The short way as the last block took it, its quiet command pass first.
  if (s.repeatWay.quietPass) {
    if (!s.attached.empty()) Util::CountOne(s.quietPasses);
    OnAfterDrainCommands();
  }
  TakeShortWay(frames, channels, s.repeatWay);
  Util::CountOne(s.repeatWay.process ? s.processingRepeats : s.idleRepeats);
  return true;
}

void ElementImpl::RunRepeatedProcessing(unsigned frames, float** channels) {
  State& s = *state_;
  // As the full block has it: this thread's mark (elements it runs find the
  // mutex held), the command passes beneath run, no offset into the block.
  struct Marks {
    State& s;
    pthread_t before;
    ~Marks() {
      s.blockThread.store(before, std::memory_order_relaxed);
      s.subtreeDrained = false;
      s.currentInput = nullptr;
    }
  } marks{s, s.blockThread.load(std::memory_order_relaxed)};
  s.blockThread.store(pthread_self(), std::memory_order_relaxed);
  s.subtreeDrained = true;
  s.blockOffset = 0;
  float** table = s.inputTable.data();
  const unsigned inCount = s.InputCount();
  for (unsigned c = 0; c < inCount; ++c) table[c] = channels[c];
  s.currentInput = table;
  {
    PoolMarkScope mark(s.host);
    try {
      ProcessBusBlock(0, frames, table);
    } catch (...) {
      // As a full block that throws: nothing left to repeat.
      s.repeatable = false;
      throw;
    }
  }
  s.blockOffset = frames;
}

void ElementImpl::ProcessBus(unsigned bus, unsigned frames, float** channels) {
  State& s = *state_;
  // Before the block reads anything: a change noted later is the next
  // block's to see.
  const uint64_t changes = GetStateChangeCount();
  // The caller's scan counts for this call only (not for a later one an
  // override makes with other samples in the same table).
  const bool scanned = channels && s.scannedTable == channels && s.scannedFrames == frames;
  s.scannedTable = nullptr;
  s.leftScanned = false;
  const bool callerHolds = s.callerHolds;
  s.callerHolds = false;
  if (bus >= s.buses) return;
  // Inside its owner's block on the same thread and host, or in a series
  // that took it, the mutex is this thread's already.
  const bool held =
      callerHolds || (s.owner && s.owner->state_->host == s.host &&
                      pthread_equal(s.owner->state_->blockThread.load(std::memory_order_relaxed), pthread_self()));
  // With the mutex this thread's already, the last short way may repeat
  // before anything is set up for the block; else once it is taken.
  if (s.repeatable && held) {
    if (bus == 0 && RepeatIdleBlock(frames, channels, scanned, changes)) return;
    s.repeatable = false;
  }
  BlockScope scope(s.host, s.mutex, frames, s.channels, s.crossfadeEnabled, held, s.dryStore, s.dryTableStore,
                   s.dryStoreInUse);
  if (!scope.Taken()) {
    // Busy: the block passes through as it came, and the commands wait.
    s.passedThroughBlocks.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (s.repeatable) {
    if (bus == 0 && RepeatIdleBlock(frames, channels, scanned, changes)) return;
    s.repeatable = false;
  }
  // Only the thread holding the mutex writes the mark.
  const pthread_t self = pthread_self();
  struct ThreadMark {
    std::atomic<pthread_t>& thread;
    pthread_t before;
    ~ThreadMark() { thread.store(before, std::memory_order_relaxed); }
  } threadMark{s.blockThread, s.blockThread.load(std::memory_order_relaxed)};
  s.blockThread.store(self, std::memory_order_relaxed);
  // Nothing waits for the command pass: it runs nothing.
  const bool quiet = !s.queued.load(std::memory_order_acquire) && s.processFifo->IsEmpty();
  // An owner in its block has run this element's command pass already (an
  // owner of the same host: its block holds the mutex this one holds now).
  struct DrainMark {
    bool& drained;
    ~DrainMark() { drained = false; }
  } drainMark{s.subtreeDrained};
  bool quietPass = false;
  if (s.drainsWithOwner && s.owner && s.owner->state_->host == s.host && s.owner->state_->subtreeDrained) {
    s.subtreeDrained = true;
    // What reached it after that pass (posted by the owner's commands or
    // its block) runs now, as its own pass would run it.
    if (!s.processFifo->IsEmpty() && !SkipCommandDrain()) {
      PoolMarkScope mark(s.host);
      RunDSPCommands();
    }
  } else if (!SkipCommandDrain()) {
    if (quiet && !s.paused) {
      // The pass would find nothing queued: it counts itself and ends, with
      // nothing taken from the pool.
      quietPass = true;
      s.subtreeDrained = true;
      if (!s.attached.empty()) Util::CountOne(s.quietPasses);
      OnAfterDrainCommands();
    } else {
      PoolMarkScope mark(s.host);
      s.subtreeDrained = !s.paused;
      RunDSPCommands();
    }
  }
  if (frames == 0 || channels == nullptr) return;
  if (quiet && bus == 0 && s.idleArmed && !s.paused && idleSkipAllowed.load(std::memory_order_relaxed) &&
      SkipIdleBlock(frames, channels, scanned, scope.Pooled(), scope.Table() != nullptr, quietPass, changes))
    return;

  // Fully bypassed and staying so for the block: the dry path replaces the
  // output, so nothing is processed. Its state is cleared as it goes to
  // rest, so that while it rests it stands as a fresh element before its
  // first block (a setting that waits for running audio to take effect, such
  // as a switch with a fade or a new delay, takes effect at once), and it
  // comes back from there.
  const bool resting = s.crossfadeEnabled && s.played && !s.lastActive &&
                       s.crossfader->GetState() == BypassCrossfade::kDry && !IsActive(kDSPThread) &&
                       RestsWhileBypassed();
  if (resting) {
    if (!s.rested) {
      s.rested = true;
      ResetDSP();
      s.clean = true;
    }
    ++s.restedBlocks;
  } else if (s.rested) {
    s.rested = false;
    if (!s.clean) ResetDSP();
  }
  const bool active = !resting && ShouldProcess();
  if (active) s.clean = false;
  // The audio is the element's to change: samples no source should give
  // (NaN, infinities, magnitudes past the sane range) are silenced before
  // they reach its filters and envelopes, where they would stay for good.
  s.inputScanned = active && ProducesOutput();
  if (s.inputScanned && !scanned) {
    SilenceInsaneSamples(channels, s.channels, frames);
    Util::CountOne(s.inputScans);
  }
  if (s.host && s.host->ShouldResetPositions())
    for (BlockPosition& p : s.inputPositions) p = BlockPosition(0, true);

  float** input = channels;
  if (s.auxInputs) {
    if (float** aux = GetAuxInputChannels()) {
      for (unsigned c = 0; c < s.channels; ++c) s.combinedInput[c] = channels[c];
      for (unsigned c = 0; c < s.auxInputs * s.channels; ++c) s.combinedInput[s.channels + c] = aux[c];
      input = s.combinedInput.data();
    }
  }
  float** pushOutput = nullptr;
  float** pullAux = nullptr;
  if (s.auxOutputs) {
    if (float** aux = GetAuxOutputChannels()) {
      for (unsigned c = 0; c < s.channels; ++c) s.combinedOutput[c] = channels[c];
      for (unsigned c = 0; c < s.auxOutputs * s.channels; ++c) s.combinedOutput[s.channels + c] = aux[c];
      pushOutput = s.combinedOutput.data();
      pullAux = s.auxOutputTable.data();
    }
  }
  if (scope.Pooled())
    Util::CountOne(s.pooledDryBlocks);
  BusAdapter& adapter = *s.adapters[bus];
  // A settled bypass state that stays so for the block mixes nothing: wet
  // leaves the processed samples as they are, and dry (resting, with no
  // re-buffering that would write the unprocessed input back) is the input
  // delayed in place after the block. Lines with room for a delay take the
  // input either way, so that a later switch fades from the same dry signal.
  Settled settled = Settled::kNo;
  if (s.crossfadeEnabled && scope.Table() && !s.crossfader->IsFading() && !NeedsDryPath()) {
    const unsigned state = s.crossfader->GetState();
    if (state == BypassCrossfade::kWet && s.lastActive && IsActive(kDSPThread)) settled = Settled::kWet;
    else if (state == BypassCrossfade::kDry && resting && (!adapter.GetFixedBlockSize() || !ProducesOutput()))
      settled = Settled::kDry;
  }
  if (settled == Settled::kWet) {
    RunDryLinesInPlace(bus, frames, channels, false, DryLineTarget());
  } else if (settled == Settled::kNo && s.crossfadeEnabled && scope.Table()) {
    PrepareDryPath(bus, frames, channels, scope.Dry(), scope.Table());
  }

  adapter.Push(frames, input, pushOutput, s.inputPositions[0], s.inputPositions[1]);

  const unsigned max = GetMaxBlockSize();
  if (s.host) s.host->SetSampleOffset(0);
  unsigned offset = 0;
  unsigned ready = 0;
  float** table = s.inputTable.data();
  const unsigned inCount = s.InputCount();
  const unsigned outCount = s.OutputCount();
  while (adapter.Pull(ready, table, pullAux, s.outputPositions[0], s.outputPositions[1])) {
    s.blockOffset = 0;
    while (ready) {
      unsigned chunk = ready;
      if (!adapter.GetFixedBlockSize() && max) chunk = std::min(ready, max);
      s.currentInput = table;
      s.currentAuxOutput = pullAux;
      if (active) {
        PoolMarkScope mark(s.host);
        try {
          ProcessBusBlock(bus, chunk, table);
        } catch (...) {
          s.currentInput = s.currentAuxOutput = nullptr;
          adapter.Finish(false);
          throw;
        }
      }
      if (s.transportOverrideSet && s.transportOverride.playing) s.transportOverride.samplePosition += chunk;
      if (chunk != frames) {
        offset += chunk;
        if (s.host) s.host->SetSampleOffset(offset);
      }
      s.currentInput = s.currentAuxOutput = nullptr;
      for (unsigned c = 0; c < inCount; ++c)
        if (table[c]) table[c] += chunk;
      if (pullAux)
        for (unsigned c = 0; c < outCount; ++c)
          if (pullAux[c]) pullAux[c] += chunk;
      ready -= chunk;
      s.blockOffset += chunk;
    }
  }
  adapter.Finish(ProducesOutput());
  // Samples that reached the output as they were scanned: not processed (or
  // only read), not re-buffered into a later block, not mixed with the dry
  // path (the wet state leaves the processed samples as they are, and so
  // does a settled dry path without delay).
  bool unchanged = (scanned || s.inputScanned) && (!active || ReadsBlockOnly()) &&
                   (!adapter.GetFixedBlockSize() || !ProducesOutput());
  if (settled != Settled::kNo) {
    Util::CountOne(s.settledBlocks);
    // Nothing processed the channels: the dry path replaces them in place,
    // which leaves them as they are when the lines hold no delay.
    if (settled == Settled::kDry)
      unchanged = RunDryLinesInPlace(bus, frames, channels, true, DryLineTarget()) && unchanged;
    // The switch waits for the next block, whose dry copy is taken.
    if (IsActive(kDSPThread) != s.lastActive)
      Util::CountOne(s.deferredSwitches);
  } else if (s.crossfadeEnabled && scope.Table()) {
    unchanged = unchanged && s.crossfader->GetState() == BypassCrossfade::kWet;
    ApplyBypassMix(frames, channels, scope.Table());
    unchanged = unchanged && s.crossfader->GetState() == BypassCrossfade::kWet;
  } else if (s.crossfadeEnabled) {
    unchanged = false;
  }
  s.leftScanned = unchanged;
  s.played = true;
  // A block of bus 0 in one piece, as it came, on the element's own buses.
  const bool wholeBlock = bus == 0 && frames <= max && !adapter.GetFixedBlockSize() && !s.transportOverrideSet &&
                          !s.auxInputs && !s.auxOutputs;
  // An element whose processing has work to do is not asked again before
  // its next full block.
  s.idleArmed = wholeBlock && (settled != Settled::kNo || !s.crossfadeEnabled) && (!active || ProcessesIdle(frames));
  // A block that only ran its processing in place runs it so again, its
  // hooks not asked, while nothing they answer from changed (not one whose
  // next block tries the short way).
  if (wholeBlock && quietPass && active && !s.idleArmed && !s.crossfadeEnabled && !scope.Pooled() && s.mutex &&
      idleSkipAllowed.load(std::memory_order_relaxed) && ProcessingRepeatsAsIs() && !s.host->ShouldResetPositions()) {
    ShortWay way;
    way.quietPass = true;
    way.scan = s.inputScanned && !scanned;
    way.process = true;
    way.left = scanned || s.inputScanned;
    HookAnswers answers;
    if (kRepeatsAreChecked) State::AskHooks(*this, frames, true, true, answers);
    RecordRepeat(frames, scanned, way, changes, answers);
  }
}

// Lines of one sample (an element with no latency at all) hold no delay
// but 0, so they need no latency walk.
unsigned ElementImpl::DryLineTarget() { return state_->dryLinesDelay ? GetLatency(kDSPThread) : 0; }

void ElementImpl::PrepareDryPath(unsigned bus, unsigned frames, float** channels, float* dry, float** dryTable) {
  State& s = *state_;
  std::vector<CrossfadeDelayLine>& lines = s.dryLines[bus];
  const unsigned target = DryLineTarget();
  for (unsigned i = 0; i < s.channels; ++i) {
    float* copy = dry + static_cast<size_t>(i) * frames;
    if (channels[i]) std::memcpy(copy, channels[i], frames * sizeof(float));
    else std::memset(copy, 0, frames * sizeof(float));
    dryTable[i] = copy;
    if (i < lines.size()) {
      lines[i].SetDelay(target);
      lines[i].Run(copy, frames);
    }
  }
}

bool ElementImpl::RunDryLinesInPlace(unsigned bus, unsigned frames, float** channels, bool delay,
                                     unsigned target) {
  State& s = *state_;
  // Lines of one sample hold no delay but 0 and never glide: running one
  // leaves the samples as they are, and it writes each sample before it
  // reads it, so what a line kept from earlier blocks is never read.
  if (!s.dryLinesDelay) return true;
  std::vector<CrossfadeDelayLine>& lines = s.dryLines[bus];
  const unsigned n = std::min<unsigned>(s.channels, static_cast<unsigned>(lines.size()));
  bool through = true;
  for (unsigned i = 0; i < n; ++i) {
    lines[i].SetDelay(target);
    through = through && lines[i].PassesThrough();
    if (delay && channels[i]) lines[i].Run(channels[i], frames);
    else lines[i].Feed(channels[i], frames);
  }
  return through;
}

void ElementImpl::ApplyBypassMix(unsigned frames, float** channels, float** dryTable) {
  State& s = *state_;
  const uintptr_t word = OnBeforeBypassMix(frames, channels);
  OnDryPathReady(frames, dryTable, word);
  if (!s.crossfadeEnabled) return;
  const bool active = IsActive(kDSPThread);
  if (s.lastActive != active) {
    s.lastActive = active;
    s.crossfader->SetBypassed(!active);
    // Nothing was played since the reset, so there is no sound to fade from.
    if (!s.played) s.crossfader->Reset();
  }
  s.crossfader->Process(frames, dryTable, channels);
}

// ---- Resets ----

void ElementImpl::Reset() {
  State& s = *state_;
  StepLock lock(s.Mutex());
  s.idleArmed = false;
  for (auto& a : s.adapters) a->Reset();
  s.inputPositions[0] = s.inputPositions[1] = BlockPosition(0, false);
  if (!s.clean) ResetDSP();
  for (auto& bus : s.dryLines)
    for (auto& line : bus) line.Reset();
  s.lastActive = IsActive(kDSPThread);
  s.crossfader->SetBypassed(!s.lastActive);
  s.crossfader->Reset();
  s.played = false;
  s.clean = true;
  NoteStateChange();
}

void ElementImpl::ResetBuffers() {
  State& s = *state_;
  StepLock lock(s.Mutex());
  s.idleArmed = false;
  for (auto& a : s.adapters) a->Reset();
  s.inputPositions[0] = s.inputPositions[1] = BlockPosition(0, false);
  OnBuffersReset();
  NoteStateChange();
}

void ElementImpl::ResetAll() {
  state_->clean = false;
  for (auto& a : state_->adapters) a->InvalidateReset();
  Reset();
}

// ---- Change brackets ----

void ElementImpl::BeginParamChanges() {
  NoteStateChange();
  if (state_->changeDepth++ != 0) return;
  OnBeginParamChanges();
  for (ElementImpl* child : state_->attached) child->BeginParamChanges();
}

void ElementImpl::EndParamChanges() {
  NoteStateChange();
  if (state_->changeDepth > 0) --state_->changeDepth;
  if (state_->changeDepth != 0) return;
  OnEndParamChanges();
  for (ElementImpl* child : state_->attached) child->EndParamChanges();
}

// ---- Audio configuration ----

void ElementImpl::SetAudioConfiguration(ChannelConfig config, float rate) {
  State& s = *state_;
  if (!SupportsAudioConfigurationChange()) return;
  if (rate == s.sampleRate && config == s.config) return;
  s.idleArmed = false;
  NoteStateChange();
  const unsigned n = GetChannelCount(config);
  // The fade of an element made at this rate.
  if (n == s.channels) {
    s.crossfader->SetLength(FadeLengthRounded(rate));
  } else {
    // A new crossfader starts processed: it takes the state the old one was
    // heading for, so that a bypassed element stays bypassed.
    s.crossfader.reset(new BypassCrossfade(n, FadeLengthRounded(rate)));
    s.crossfader->SetBypassed(!s.lastActive);
    s.crossfader->Reset();
  }
  s.sampleRate = rate;
  s.config = config;
  s.channels = n;
  for (auto& a : s.adapters) {
    const unsigned fixed = a->GetFixedBlockSize();
    const unsigned maxBlock = a->GetMaxBlockSize();
    const unsigned granularity = a->GetBlockGranularity();
    const bool runs = a->GetFixedBlockRuns();
    a.reset(new BusAdapter(s.InputCount(), s.OutputCount(), 0));
    a->Setup(maxBlock, granularity);
    a->SetFixedBlockSize(fixed);
    a->SetFixedBlockRuns(runs);
  }
  s.SizeTables();
  // Keep exactly channel-count dry lines per bus while the crossfade is on.
  if (s.crossfadeEnabled && !s.dryLines.empty() && s.dryLines[0].size() != s.channels) {
    BuildDryLines();
    if (s.host) s.host->Reserve(GetPoolMemorySize());
  }
  OnAudioConfigurationChanged();
}

// ---- Bypass crossfade ----

void ElementImpl::BuildDryLines() {
  State& s = *state_;
  const unsigned maxLatency = GetMaxLatency();
  for (auto& bus : s.dryLines) {
    bus.clear();
    for (unsigned c = 0; c < s.channels; ++c) bus.emplace_back(maxLatency + 1);
  }
  s.dryLinesDelay = maxLatency + 1 > 1;
  s.dryStore.assign(size_t(s.channels) * GetMaxBlockSize(), 0.0f);
  s.dryTableStore.assign(s.channels, nullptr);
}

uint64_t ElementImpl::GetSettledBypassBlockCount() const noexcept {
  return state_->settledBlocks.load(std::memory_order_relaxed);
}

uint64_t ElementImpl::GetDeferredBypassSwitchCount() const noexcept {
  return state_->deferredSwitches.load(std::memory_order_relaxed);
}

uint64_t ElementImpl::GetPooledDryBlockCount() const noexcept {
  return state_->pooledDryBlocks.load(std::memory_order_relaxed);
}

void ElementImpl::SetBypassCrossfadeEnabled(bool enabled) {
  State& s = *state_;
  if (s.owner) return;
  s.crossfadeEnabled = enabled;
  NoteStateChange();
  if (enabled && !s.dryLines.empty() && s.dryLines[0].size() != s.channels) {
    BuildDryLines();
    if (s.host) s.host->Reserve(GetPoolMemorySize());
  }
}

bool ElementImpl::IsBypassCrossfadeEnabled() const noexcept { return state_->crossfadeEnabled; }

uint64_t ElementImpl::GetRestedBlocks() const noexcept { return state_->restedBlocks; }

bool ElementImpl::IsResting() const noexcept { return state_->rested; }

bool ElementImpl::IsBypassTransitionPending() const noexcept {
  const State& s = *state_;
  if (s.crossfader->IsFading()) return true;
  if (!s.crossfadeEnabled) return false;
  return s.lastActive != IsActive(kDSPThread);
}

bool ElementImpl::IsFullyBypassed() const noexcept {
  return state_->crossfadeEnabled && state_->crossfader->GetState() == BypassCrossfade::kDry;
}

unsigned ElementImpl::GetPoolMemorySize() {
  State& s = *state_;
  unsigned size = 0;
  for (ElementImpl* child : s.attached) size = std::max(size, child->GetPoolMemorySize());
  if (s.crossfadeEnabled) size += s.channels * (GetMaxBlockSize() * 4 + 8);
  return size + GetExtraPoolMemorySize();
}

SeriesEntry MakeSeriesEntry(Element* element) { return {element, dynamic_cast<ElementImpl*>(element)}; }

SeriesRun::SeriesRun(ElementHost* heldHost)
    : host_(heldHost), mutex_(heldHost ? heldHost->GetProcessingMutex() : nullptr) {
  if (!mutex_) host_ = nullptr;
}

bool SeriesRun::Run(Element* element, ElementImpl* impl, unsigned frames, float** channels, bool scanned) {
  if (!impl) {
    element->Process(frames, channels);
    return OwnBlockRan(false);
  }
  ElementImpl::State& s = *impl->state_;
  const bool held = host_ && s.host == host_;
  if (held && s.repeatable && s.buses && s.mutex == mutex_) {
    if (!factsRead_) {
      ElementImpl::ReadRepeatFacts(facts_, *host_, *mutex_, GetStateChangeCount());
      factsRead_ = true;
    }
    if (impl->RepeatIdleBlock(frames, channels, scanned, facts_.changes, &facts_))
      // A repeated short way changes nothing; a repeated processing is a
      // block of the element's own.
      return s.repeatWay.process ? OwnBlockRan(s.leftScanned) : s.leftScanned;
    s.repeatable = false;
  }
  return OwnBlockRan(impl->ProcessInSeries(frames, channels, scanned, held));
}

// A block of an element's own (full, or its processing repeated) may change
// what the facts say.
bool SeriesRun::OwnBlockRan(bool left) noexcept {
  factsRead_ = false;
  ++ownBlocks_;
  return left;
}

ElementHost* SeriesRun::CommonHost(const std::vector<SeriesEntry>& series) noexcept {
  ElementHost* host = series.empty() || !series[0].impl ? nullptr : series[0].impl->state_->host;
  for (const SeriesEntry& e : series)
    if (!e.impl || e.impl->state_->host != host) return nullptr;
  return host;
}

void ProcessSeries(const std::vector<SeriesEntry>& series, unsigned frames, float** channels) {
  ElementHost* host = SeriesRun::CommonHost(series);
  // One try of the host's processing mutex serves every element of the
  // series; not taken (another thread holds it), each element tries on its
  // own and passes the block through as it finds it busy.
  Atomic::CriticalSection* mutex = host ? host->GetProcessingMutex() : nullptr;
  Atomic::ScopedTryLock lock(mutex);
  SeriesRun run(mutex && lock.IsLocked() ? host : nullptr);
  bool scanned = false;
  for (const SeriesEntry& e : series) scanned = run.Run(e.element, e.impl, frames, channels, scanned);
}

}  // namespace DSP
