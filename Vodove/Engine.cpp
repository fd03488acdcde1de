/*
 * Builds and tears down the engine, changes its settings, keeps the table of clip slots and passes
 * play-head entries to the UI through a ring. The constructor reserves the lists that later calls
 * extend, so those calls can stay within the room they have. Changes of rate, block size or
 * channel layout stop a running engine first, and ResizeBuffers then reshapes the mix buffers once
 * SetUpMixBuffers has brought them into being. A clip lives in two linked records, a slot with its
 * data and a track list with the slot's index, and adding, moving and removing keep the two in
 * step. Play changes go through SetPlaying, which informs the plug-ins and settles the count
 * IsPlaying looks at.
 */
#include "Vodove/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/Clock.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskReader.h"
#include "Vodove/DiskThread.h"
#include "Vodove/DiskWriter.h"
#include "Vodove/EditList.h"
#include "Vodove/EngineCommands.h"
#include "Vodove/EngineLinks.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/OutputLog.h"
#include "dsp/blocks/PerformanceMonitor.h"
#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/FFTCrossover.h"
#include "dsp/kernels/OversampledFilterbank.h"
#include "Vodove/EngineBandLimit.h"

namespace Vodove {

// The in-class initialiser only declares this array before C++17, and indexing it at run time
// needs a definition. From C++17 on the line is redundant but still allowed.
constexpr unsigned Engine::kInsertPointCapacity[Engine::kNumInsertPoints];

// ---------------------------------------------------------------- history

PlayHeadHistory::PlayHeadHistory(const String& name, unsigned entries, bool grow)
    : name_(name),
      grow_(grow),
      entries_(std::max(2u, entries)),
      readLock_(String("%1 Read Lock").Arg(name)),
      writeLock_(String("%1 Write Lock").Arg(name)) {}

// One slot stays empty so that read_ == write_ can only mean an empty ring: 512 slots hold 511
// unread entries. That is also why the constructor insists on at least two slots, since with one
// every write would find the ring full.
bool PlayHeadHistory::Write(const PlayHeadHistoryEntry& entry) {
  // The audio thread writes: it neither waits nor allocates. A full ring
  // drops the entry and asks the reading side to grow it.
  Atomic::ScopedTryLock lock(writeLock_);
  // The lock is busy while another writer is in here or the reader is swapping in a larger ring.
  // The entry is then counted as dropped, but no growth is requested, because the ring was not
  // found full.
  if (!lock.IsLocked()) {
    drops_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(entries_.size());
  // Relaxed is enough here: write_ changes only under writeLock_, which is held.
  const uint32_t w = write_.load(std::memory_order_relaxed);
  const uint32_t next = (w + 1) % n;
  // The acquire pairs with the release store of read_ in Read, so a slot is reused only after the
  // reader has finished copying from it.
  if (next == read_.load(std::memory_order_acquire)) {
    drops_.fetch_add(1, std::memory_order_relaxed);
    if (grow_) growRequested_.store(true, std::memory_order_release);
    return false;
  }
  entries_[w] = entry;
  // The release makes the entry visible before the new index, so a reader that sees the index also
  // sees the complete entry.
  write_.store(next, std::memory_order_release);
  return true;
}

// Called only from Read, with readLock_ held, so the order is always read lock, then write lock.
// Holding both keeps every index and the storage still during the swap.
void PlayHeadHistory::GrowIfRequested() {
  // The exchange consumes the request, so a run of drops between two reads leads to a single
  // doubling.
  if (!growRequested_.exchange(false, std::memory_order_acq_rel)) return;
  Atomic::ScopedLock writeLock(writeLock_);
  const uint32_t n = static_cast<uint32_t>(entries_.size());
  const uint32_t r = read_.load(std::memory_order_acquire);
  const uint32_t w = write_.load(std::memory_order_acquire);
  std::vector<PlayHeadHistoryEntry> grown(static_cast<size_t>(n) * 2);
  uint32_t count = 0;
  // The ring was seen empty, but the writer may have added entries before the lock was taken, so
  // whatever is there is moved to the front in order. With n = 4, r = 3 and w = 1, slots 3 and 0
  // land in 0 and 1, and the new indices are read 0 and write 2.
  for (uint32_t i = r; i != w; i = (i + 1) % n) grown[count++] = entries_[i];
  entries_.swap(grown);
  read_.store(0, std::memory_order_release);
  write_.store(count, std::memory_order_release);
}

bool PlayHeadHistory::Read(PlayHeadHistoryEntry& entry) {
  Atomic::ScopedLock lock(readLock_);
  const uint32_t r = read_.load(std::memory_order_acquire);
  if (r == write_.load(std::memory_order_acquire)) {
    GrowIfRequested();
    return false;
  }
  // The storage cannot be swapped during this copy, because growing happens only inside Read and
  // readLock_ is held.
  entry = entries_[r];
  read_.store((r + 1) % static_cast<uint32_t>(entries_.size()), std::memory_order_release);
  // Taking the last entry is the earliest moment the ring is empty, so a pending growth is done
  // now and not left for the next call.
  if (read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire)) GrowIfRequested();
  return true;
}

// Counts slots, one more than the number of entries that can wait unread.
unsigned PlayHeadHistory::GetCapacity() const { return static_cast<unsigned>(entries_.size()); }

// ---------------------------------------------------------------- buffers

void Engine::Planar::Resize(unsigned channels, unsigned n) {
  // All channels share one block, channel c starting at c * n: with 2 channels of 512 frames,
  // ch[1] points at sample 512. Resizing may move the block, so channel pointers taken earlier
  // must not be kept.
  data.assign(static_cast<size_t>(channels) * n, 0.0f);
  ch.assign(channels, nullptr);
  for (unsigned c = 0; c < channels; ++c) ch[c] = data.data() + static_cast<size_t>(c) * n;
  frames = n;
}

// Both counts are clamped to what was last allocated, so asking for more clears only what exists.
void Engine::Planar::Clear(unsigned channels, unsigned n) {
  for (unsigned c = 0; c < channels && c < ch.size(); ++c) std::fill(ch[c], ch[c] + std::min(n, frames), 0.0f);
}

// ---------------------------------------------------------------- lifecycle

EngineUI::EngineUI() : Object("Vodove EngineUI") {}
EngineUI::~EngineUI() = default;

// A failed construction leaves ok false and returns early, with later members still empty or null.
// The pool and pipe outputs may already be filled by then, whereas engineOut is written only on
// success. All of them point at things the engine owns.
Engine::Engine(unsigned maxChannels, bool& ok, Engine** engineOut, DevicePool** poolOut,
               Atomic::CommandPipeLow** uiPipeOut, Atomic::CommandPipeLow** diskReaderUIPipeOut,
               std::shared_ptr<DSP::ElementHost> elementHost, bool audioDevices, bool midiDevices, bool socketDevice)
    : major_("Vodove::Engine::Major"),
      runLock_("Vodove::Engine::Run"),
      elementHost_(std::move(elementHost)),
      maxChannels_(std::min(maxChannels, kMaxChannelLimit)),
      history_("PlayHead Buffer History", 512) {
  ok = false;
  if (maxChannels > kMaxChannelLimit) return;
  if (!elementHost_) elementHost_ = std::make_shared<ElementHostImpl>();
  outputMap_ = {0, 1};
  pool_ = std::make_unique<DevicePool>(this, audioDevices, midiDevices, socketDevice);
  if (poolOut) *poolOut = pool_.get();
  uiPipe_ = std::make_unique<Atomic::CommandPipe>("Vodove::Engine-UI", this, 1024, checked_value<unsigned>(2000u),
                                                  &major_, nullptr, &audioThread_);
  if (uiPipeOut) *uiPipeOut = uiPipe_.get();
  // The pipe must exist before the disk reader, which is handed it together with the addresses of
  // the position, loop and direction members. The destructor accordingly releases the reader
  // before the pipe.
  diskPipe_ = std::make_unique<Atomic::CommandPipe>("Vodove::Engine-DiskReader", static_cast<EngineClipSlots*>(this), 1024,
                                                    checked_value<unsigned>(2000u), &major_, nullptr, &audioThread_);
  bool readerOk = false;
  diskReader_ = links::MakeDiskReader(maxChannels_, diskPipe_.get(), &position_, loop_, &bidirectional_, readerOk,
                                      diskReaderUIPipe_);
  if (diskReaderUIPipeOut) *diskReaderUIPipeOut = diskReaderUIPipe_;
  if (!readerOk) return;
  links::ConnectDiskReaderSignals(*diskReader_, *this);
  diskWriter_ = links::MakeDiskWriter(maxChannels_, diskReader_.get());
  midi_ = links::MakeMIDIAutomationState();
  clipScratch_.Resize(maxChannels_, kClipScratchFrames);
  reverseVoice_Buf_.Resize(maxChannels_, kReverseVoiceFrames);
  automation_ = links::MakeAutomationShared();
  tracks_.resize(kNumTracks);
  envelopes_.resize(kNumTracks);
  gainElements_.resize(kNumTracks);
  for (unsigned i = 0; i < kNumTracks; ++i) {
    Track& t = tracks_[i];
    t.index = i;
    // Room for every slot index, so that AddClipToSlot and MoveClipInSlot can push without
    // reallocating.
    t.clips.reserve(kNumClipSlots);
    t.inserts.reserve(kTrackInsertCapacity);
    envelopes_[i] = links::MakeEnvelope(*this, uiPipe_.get());
    gainElements_[i] = links::MakeGainElement(automation_.get());
    // Tracks hold plain pointers, while the envelopes_ and gainElements_ vectors own the objects,
    // so the vectors must outlast the tracks.
    t.envelope = envelopes_[i].get();
    t.gainElement = gainElements_[i].get();
  }
  // A slot contains an atomic and can be neither copied nor moved, so the vector is built at its
  // final size and moved in whole; resize would not compile.
  slots_ = std::vector<ClipSlot>(kNumClipSlots);
  // A routing replaced on the audio thread stays within this room.
  for (ClipSlot& s : slots_) s.inputRouting.reserve(maxChannels_);
  insertPoints_.resize(kNumInsertPoints);
  for (unsigned p = 0; p < kNumInsertPoints; ++p) insertPoints_[p].reserve(kInsertPointCapacity[p]);
  channelMutes_.assign(numOutputs_, false);
  events_.reserve(PlayHeadHistoryEntry::kMaxEvents);
  testTone_ = links::MakeTestTone();
  monitor_ = std::make_unique<DSP::PerformanceMonitor>(String("Vodove"), checked_value<float>());
  if (engineOut) *engineOut = this;
  ok = true;
}

// Playback stops before anything is released, and the log closes while the rest still exists. The
// explicit resets replace the reverse declaration order that C++ would use, so users go before
// what they use: tracks before envelopes, the reader before its pipe.
Engine::~Engine() {
  Stop();
  logOn_ = false;
  CloseLog();
  // The engine owns the plug-ins that are inserted.
  for (Track& t : tracks_)
    for (InsertEntry& e : t.inserts) delete e.plugin.exchange(nullptr);
  for (auto& list : insertPoints_)
    for (InsertEntry& e : list) delete e.plugin.exchange(nullptr);
  // The converter must go back through its library's Destroy, so release() first takes it away
  // from the unique_ptr's own delete.
  if (converter_) TsResampler::ResamplerEngine::Destroy(converter_.release());
  testTone_.reset();
  monitor_.reset();
  bounceMap_.clear();
  tracks_.clear();
  slots_.clear();
  envelopes_.clear();
  gainElements_.clear();
  insertPoints_.clear();
  midi_.reset();
  diskThread_.reset();
  diskWriter_.reset();
  diskReader_.reset();
  uiPipe_.reset();
  diskPipe_.reset();
  region_.reset();
  spanHints_.reset();
  elementHost_.reset();
  pool_.reset();
}

// ---------------------------------------------------------------- setters

void Engine::ResizeBuffers() {
  if (!mixBuffersExist_) return;
  Atomic::ScopedLock lock(major_);
  const unsigned b = mixBlockSize_;
  // Tracks may carry up to the maximum channel count whatever the outputs.
  trackBuf_.Resize(std::max(numOutputs_, maxChannels_), b);
  outputMix_.Resize(numOutputs_, b);
  clipRead_.Resize(std::max(numOutputs_, maxChannels_), b);
  // A mono input goes through stereo input and monitor inserts widened to
  // two channels, so the copy has room for a second.
  inputCopy_.Resize(numInputs_ ? std::max(numInputs_, 2u) : 0u, b);
  // The aux buffers take the largest channel count, so that aux sends work
  // with fewer outputs than the engine's maximum.
  auxMix_.Resize(maxChannels_, b);
  auxScratch_.Resize(maxChannels_, b);
  voiceBuf_.Resize(numOutputs_, b);
}

// The buffers only grow: a smaller block size keeps the larger buffers and the old mixBlockSize_.
// ResizeBuffers takes the Major lock again on the same thread, so that lock has to permit nesting.
// Automation and the band limit are set up on every call, because the rate may have changed even
// when the size has not.
void Engine::SetUpMixBuffers(unsigned blockSize) {
  Atomic::ScopedLock lock(major_);
  if (!mixBuffersExist_ || blockSize > mixBlockSize_) {
    mixBlockSize_ = blockSize;
    mixBuffersExist_ = true;
    ResizeBuffers();
  }
  links::BindAutomation(automation_.get(), gainElements_, mixBlockSize_, sampleRate_.value_or(44100.0f));
  // Scrub fades ramp over 20 ms of the engine rate.
  const size_t fade = static_cast<size_t>(sampleRate_.value_or(44100.0f) * 0.02f) + 1;
  // The buffer holds the longer of a fade and a block. At 44100 Hz a fade takes 882 + 1 samples,
  // so a 512-frame block gives 883 entries and a 1024-frame block gives 1024.
  if (rampBuf_.size() < std::max<size_t>(fade, mixBlockSize_)) rampBuf_.assign(std::max<size_t>(fade, mixBlockSize_), 0.0f);
  SetUpBandLimit();
}

void Engine::SetSampleRate(float rate) {
  // Buffers, fades and the converter are sized by the rate: one that is no
  // audio rate is refused.
  if (!Util::isValidSampleRate(rate)) return;
  // An unchanged rate returns before the stop, so setting it again does not interrupt playback.
  if (sampleRate_.valid() && sampleRate_.get() == rate) return;
  StopIfRunning();
  sampleRate_ = rate;
}

void Engine::SetBufferSize(checked_value<unsigned> frames, checked_value<unsigned> second) {
  if (frames == bufferSize_ && second == secondSize_) return;
  StopIfRunning();
  bufferSize_ = frames;
  secondSize_ = second;
}

// An empty map means each input maps to itself. A map whose length differs from the input count is
// ignored, though the engine has been stopped by then.
void Engine::SetInputChannelMap(const std::vector<unsigned>& map) {
  StopIfRunning();
  if (map.empty()) {
    inputMap_.resize(numInputs_);
    for (unsigned i = 0; i < numInputs_; ++i) inputMap_[i] = i;
  } else if (map.size() == numInputs_) {
    inputMap_ = map;
  }
}

void Engine::SetOutputDisabled(bool disabled) {
  StopIfRunning();
  outputDisabled_ = disabled;
}

// The length of the map sets the output count: four entries on a two-output engine raise it to 4,
// widen every track to match, add unmuted flags and reshape the buffers. An empty map restores the
// identity for the present count, and one longer than maxChannels_ is ignored.
void Engine::SetOutputChannelMap(const std::vector<unsigned>& map) {
  StopIfRunning();
  if (map.empty()) {
    outputMap_.resize(numOutputs_);
    for (unsigned i = 0; i < numOutputs_; ++i) outputMap_[i] = i;
    return;
  }
  if (map.size() > maxChannels_) return;
  const unsigned n = static_cast<unsigned>(map.size());
  if (n != numOutputs_) {
    numOutputs_ = n;
    for (Track& t : tracks_) t.channels = n;
    channelMutes_.resize(n, false);
    ResizeBuffers();
  }
  outputMap_ = map;
}

void Engine::SetNumOutputChannels(unsigned count) {
  // Clamped and not refused: with a maximum of 24, a count of 1 becomes 2 and 40 becomes 24. A
  // change also replaces the output map with the identity, so a custom map has to be set
  // afterwards.
  unsigned n = std::max(2u, std::min(count, maxChannels_));
  if (n == numOutputs_) return;
  StopIfRunning();
  numOutputs_ = n;
  outputMap_.resize(n);
  for (unsigned i = 0; i < n; ++i) outputMap_[i] = i;
  for (Track& t : tracks_) t.channels = n;
  channelMutes_.resize(n, false);
  ResizeBuffers();
}

// Unlike the output count, a count above the maximum is ignored. Zero is allowed and leaves the
// input copy without channels.
void Engine::SetNumInputChannels(unsigned count) {
  if (count == numInputs_ || count > maxChannels_) return;
  StopIfRunning();
  numInputs_ = count;
  inputMap_.resize(count);
  for (unsigned i = 0; i < count; ++i) inputMap_[i] = i;
  ResizeBuffers();
}

void Engine::SetChannelMuted(unsigned channel, bool muted) {
  if (channel < channelMutes_.size()) channelMutes_[channel] = muted;
}

void Engine::ClearChannelMutes() { std::fill(channelMutes_.begin(), channelMutes_.end(), false); }

// The return value tells whether the answer is settled: false means play or stop changes are still
// pending and playing may be about to change. GetPosition does the same for seeks.
bool Engine::IsPlaying(bool& playing) {
  playing = playing_.load();
  return pendingPlayStop_.load() == 0;
}

bool Engine::GetPosition(unsigned long long& position) {
  position = position_;
  return pendingSeek_.load() == 0;
}

void Engine::SetTestToneOn(bool on) {
  // Repeating the present state must not raise the restart or stopping flag again.
  if (on == testToneOn_.load()) return;
  if (on)
    testToneRestart_ = true;
  else
    testToneStopping_ = true;
  // Stored last: a thread that sees the new value of this atomic also sees the plain flag set
  // before it.
  testToneOn_ = on;
}

void Engine::SetTestToneSource(unsigned leftLength, const int16_t* left, unsigned rightLength, const int16_t* right) {
  links::SetToneSample(testTone_.get(), leftLength, left, rightLength, right);
}

void Engine::SetTestTone(int type, float levelDb, float frequency) {
  links::SetTone(testTone_.get(), type, levelDb, frequency);
}

Util::FolderPath Engine::GetTemporaryFolder() { return links::GetTempFolder(diskReader_.get()); }
void Engine::SetTemporaryFolder(const Util::FolderPath& folder) { links::SetTempFolder(diskReader_.get(), folder); }

void Engine::GetLearnedMIDIEvent(checked_value<int>& a, checked_value<int>& b, checked_value<int>& c) {
  links::GetLearnedMIDI(midi_.get(), a, b, c);
}

checked_value<float> Engine::GetMIDIMappingValue(unsigned index) { return links::GetMIDIMapping(midi_.get(), index); }

// An unset mute or solo leaves that setting alone, while exclusive clears the other tracks' solos
// in either case.
void Engine::SetTrackMuteSolo(unsigned track, checked_value<bool> mute, checked_value<bool> solo, bool exclusive) {
  if (track >= tracks_.size()) return;
  Track& t = tracks_[track];
  if (mute.valid()) t.mute = mute.get();
  if (solo.valid()) t.solo = solo.get();
  if (exclusive)
    for (Track& o : tracks_)
      if (&o != &t) o.solo = false;
  bool anySolo = false;
  for (const Track& o : tracks_) anySolo = anySolo || o.solo;
  // Solo on one track affects the others, so silenced is worked out again for every track. Mute
  // wins over solo: if track 0 is soloed and muted and track 1 is neither, both are silent; once
  // the solo goes, track 1 sounds again.
  for (Track& o : tracks_) o.silenced = anySolo ? (o.mute || !o.solo) : o.mute;
}

// Covers the engine's insert points only; the inserts of the tracks keep their own bypass state.
void Engine::SetAllInsertsBypassed(bool bypassed) {
  for (auto& list : insertPoints_)
    for (InsertEntry& e : list) e.bypassed.store(bypassed);
}

void Engine::AddClipToSlot(unsigned clipId, unsigned slot, unsigned track, unsigned clipChannels,
                           unsigned long long length, unsigned long long start, ClipRingHolder* readRing,
                           ClipRealtimeBuffers* realtimeRing) {
  if (slot >= slots_.size() || track >= tracks_.size()) return;
  ClipSlot& s = slots_[slot];
  s.clipId = clipId;
  s.track = track;
  s.active = true;
  s.clipChannels = clipChannels;
  s.start = start;
  s.length = length;
  s.readRing = readRing;
  s.realtimeProcessActive = false;
  s.realtimeRing = realtimeRing;
  std::vector<unsigned>& list = tracks_[track].clips;
  // Pushing only within the reserved capacity keeps this free of allocation. No search for an
  // existing entry is made, so an occupied slot must be removed before it is filled again.
  if (list.size() < list.capacity()) list.push_back(slot);
}

void Engine::MoveClipInSlot(unsigned clipId, unsigned slot, unsigned track, unsigned long long start) {
  // The id check drops a command meant for a clip whose slot has since been given to another clip.
  if (slot >= slots_.size() || slots_[slot].clipId != clipId) return;
  ClipSlot& s = slots_[slot];
  if (track != s.track && track < tracks_.size()) {
    bool found = false;
    if (s.track < tracks_.size()) {
      std::vector<unsigned>& old = tracks_[s.track].clips;
      auto it = std::find(old.begin(), old.end(), slot);
      found = it != old.end();
      if (found) old.erase(it);
    }
    std::vector<unsigned>& list = tracks_[track].clips;
    // A removed slot keeps its clipId, so a late move can still match it. Requiring that it was
    // found in the old list keeps such a slot from being listed on the new track.
    if (found && list.size() < list.capacity()) list.push_back(slot);
    s.track = track;
  }
  s.start = start;
}

void Engine::UpdateClipInSlot(unsigned clipId, unsigned slot, unsigned clipChannels, unsigned long long start,
                              unsigned long long length) {
  if (slot >= slots_.size() || slots_[slot].clipId != clipId) return;
  ClipSlot& s = slots_[slot];
  s.clipChannels = clipChannels;
  s.start = start;
  s.length = length;
}

void Engine::RemoveClipFromSlot(unsigned clipId, unsigned slot) {
  if (slot >= slots_.size() || slots_[slot].clipId != clipId) return;
  ClipSlot& s = slots_[slot];
  if (s.track < tracks_.size()) {
    std::vector<unsigned>& list = tracks_[s.track].clips;
    auto it = std::find(list.begin(), list.end(), slot);
    if (it != list.end()) list.erase(it);
  }
  s.active = false;
  s.clipChannels = 0;
  s.readRing = nullptr;
  s.realtimeRing = nullptr;
  s.recordArmed = false;
  s.recordSetting = 0;
  // Cleared last with release, so a thread that acquires the false value also sees the slot's
  // fields above already reset.
  s.recordFlag.store(false, std::memory_order_release);
}

unsigned Engine::GetNumInserts(unsigned insertPoint) const {
  return insertPoint < insertPoints_.size() ? static_cast<unsigned>(insertPoints_[insertPoint].size()) : 0;
}

bool Engine::IsAnyTrackMonitored() const {
  for (const Track& t : tracks_)
    if (t.monitor) return true;
  return false;
}

void Engine::AddClip(const AddClipRequest& request) {
  if (!request.HasClip()) return;
  // The run lock is held from the stop until the clip is in, so additions from several threads
  // follow one another and each finds the engine stopped.
  Atomic::ScopedLock run(runLock_);
  StopIfRunning();
  links::AddClip(*this, diskReader_.get(), request, true);
}

void Engine::AddClipEx(const AddClipRequest& request) {
  // A request without a place for its status is dropped silently, so the overload below does
  // nothing when its status pointer is null.
  if (!request.HasClip() || !request.statusOut) return;
  Atomic::ScopedLock run(runLock_);
  StopIfRunning();
  links::AddClip(*this, diskReader_.get(), request, false);
}

void Engine::AddClipEx(const Util::FilePath& clip, unsigned clipId, unsigned track,
                       const std::shared_ptr<void>& keepAlive, std::shared_ptr<Clip>* result, int* status) {
  AddClipRequest request;
  request.clip = clip;
  request.clipId = clipId;
  request.track = track;
  request.keepAlive = keepAlive;
  request.result = result;
  request.statusOut = status;
  AddClipEx(request);
}

void Engine::addNewClip(ClipParams& params) {
  if (!params.errors) return;
  Atomic::ScopedLock run(runLock_);
  StopIfRunning();
  links::AddClip(*this, diskReader_.get(), params, false);
}

void Engine::addFileClip(ClipParams& params) {
  if (!params.errors || !params.readerValue) return;
  Atomic::ScopedLock run(runLock_);
  StopIfRunning();
  links::AddClip(*this, diskReader_.get(), params, true);
}

ElementOfflineHostImpl* Engine::CreateOfflineHost(const std::shared_ptr<Clip>& clip, unsigned sourceVersion,
                                                  unsigned outputVersion, const std::shared_ptr<DSP::Region>& region,
                                                  const bool* cancel) {
  return links::MakeOfflineHost(clip, sourceVersion, outputVersion, region, cancel);
}

// ---------------------------------------------------------------- transport

unsigned long long Engine::TransportPosition() const {
  if (scrubbing_ || scrubState_ != 0)
    return (scrubState_ == 2 || scrubState_ == 4 || scrubState_ == 8) ? reverseVoice_ : forwardVoice_;
  if (playing_.load()) return position_;
  return anchorSample_.value_or(0);
}

void Engine::SendTransport(bool playing, unsigned long long position) {
  TransportInfo info;
  info.running = playing ? 1u : 0u;
  info.position = static_cast<uint64_t>(position);
  info.tempo = tempo_;
  ForEachPlugin([&](Plugin& p) { p.process(info); });
  // Kept so that PublishTransport can hand the same record to the element host later.
  lastTransport_ = info;
}

void Engine::PublishTransport() {
  // The element host's record belongs to the processing side: set once per block.
  if (auto* host = dynamic_cast<ElementHostImpl*>(elementHost_.get())) host->setTransport(lastTransport_);
}

void Engine::SetPlaying(bool playing, bool counted) {
  const bool old = playing_.exchange(playing);
  // Must come before the early return: a play command sent to an engine already playing changes
  // nothing, but still has to be counted off or IsPlaying would stay unsettled.
  if (counted) pendingPlayStop_.fetch_sub(1);
  if (old == playing) return;
  if (!playing) ResetBandLimit();
  // playing_ has already changed, so outside scrubbing a start sends the play position and a stop
  // sends the anchor. Stopping at 48000 with the anchor at 1000 sends 1000.
  SendTransport(playing, TransportPosition());
  for (ClipSlot& s : slots_)
    if (s.active && s.realtimeProcessActive) links::RequestRealtimeFlush(s.realtimeRing);
  // Runs on starting as well as stopping. The writer is absent if construction ended early.
  if (diskWriter_) links::CommitPartialRecordBlock(diskWriter_.get());
}

void Engine::DrainPipes() {
  if (uiPipe_) {
    uiPipe_->ConsumerAlive();
  }
  if (diskPipe_) {
    diskPipe_->ConsumerAlive();
  }
}

}  // namespace Vodove
