#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CommandPipe.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "Vodove/AddClipRequest.h"
#include "Vodove/DevicePool.h"
#include "Vodove/EngineClipCommands.h"
#include "Vodove/EngineCommand.h"
#include "Vodove/Hosting/Plugin.h"

class Crossover;
namespace DSP {
class DataTail;
class PerformanceMonitor;
class ElementHost;
class OversampledFilterbank;
class Region;
}  // namespace DSP
namespace Math {
class VerticalSpanHints;
}
namespace TsResampler {
class ResamplerEngine;
}

namespace Vodove {

struct BandRegionScan;
class Clip;
class DiskReader;
class DiskThread;
class DiskWriter;
class EditListReader;
class ElementOfflineHostImpl;
class EngineAutomationEnvelope;
class EngineAutomationGainElement;
class OutputLogWriter;
class TestToneGenerator;
struct MIDIAutomationState;
struct ClipRingHolder;
struct ClipRealtimeBuffers;
enum class DiskWriterError : int32_t;
namespace Encode {
namespace WAV {
class Encoder;
}
}  // namespace Encode

// One realtime-process event of a block: a realtime-processed block starts to
// sound at a frame of the device block and carries its producer's value.
struct RealtimeProcessEvent {
  bool marker = false;
  unsigned long long frame = 0;
  uint32_t value = 0;
};

// What one device callback reports to the UI.
struct PlayHeadHistoryEntry {
  static constexpr unsigned kMaxEvents = 5;
  uint32_t frames = 0;
  uint32_t timeStamp = 0;
  unsigned long long loopStart = 1;
  unsigned long long loopEnd = 0;
  unsigned long long stopSample = 0;
  bool stopSampleValid = false;
  bool playing = false;
  bool reverse = false;
  unsigned long long startPosition = 0;
  unsigned long long endPosition = 0;
  unsigned long long clipFrames = 0;
  bool stopped = false;
  bool waitingForRealtime = false;
  RealtimeProcessEvent events[kMaxEvents];
};

// A ring of history entries, one written per callback and read by the UI.
// The writer (the audio thread) never waits or allocates: a full ring drops
// the entry, and when growing is on the reader doubles the ring (oldest
// entry first) once it has read it empty.
class PlayHeadHistory {
 public:
  PlayHeadHistory(const String& name, unsigned entries, bool grow = true);
  PlayHeadHistory(const PlayHeadHistory&) = delete;
  PlayHeadHistory& operator=(const PlayHeadHistory&) = delete;

  // False when the entry was dropped.
  bool Write(const PlayHeadHistoryEntry& entry);
  // The oldest unread entry; false when there is none.
  bool Read(PlayHeadHistoryEntry& entry);
  unsigned GetCapacity() const;
  unsigned GetDropCount() const { return drops_.load(std::memory_order_relaxed); }
  const String& GetName() const { return name_; }

 private:
  void GrowIfRequested();

  String name_;
  bool grow_;
  std::atomic<uint32_t> read_{0};
  std::atomic<uint32_t> write_{0};
  std::atomic<unsigned> drops_{0};
  std::atomic<bool> growRequested_{false};
  std::vector<PlayHeadHistoryEntry> entries_;
  Atomic::CriticalSection readLock_;
  Atomic::CriticalSection writeLock_;
};

// A hosted plug-in in an insert list.
struct InsertEntry {
  std::atomic<Plugin*> plugin{nullptr};
  std::atomic<bool> bypassed{false};
  InsertEntry() = default;
  InsertEntry(Plugin* p, bool b) : plugin(p), bypassed(b) {}
  InsertEntry(const InsertEntry& o) : plugin(o.plugin.load()), bypassed(o.bypassed.load()) {}
  InsertEntry& operator=(const InsertEntry& o) {
    plugin.store(o.plugin.load());
    bypassed.store(o.bypassed.load());
    return *this;
  }
};

// The UI side's view of the engine. Everything here runs on the UI thread,
// except RenderBounce (the export task's thread).
class EngineUI : public Object {
 public:
  EngineUI();
  ~EngineUI() override;

  virtual Atomic::CriticalSection& GetMajorLock() = 0;
  virtual void Idle() = 0;
  virtual int GetState() = 0;
  virtual bool Start(String& error) = 0;
  virtual void Stop() = 0;
  virtual void RequestStop() = 0;
  virtual checked_value<int> GetDeviceResult() = 0;
  virtual unsigned GetNumInputChannels() = 0;
  virtual unsigned GetNumOutputChannels() = 0;
  virtual void SetFastResampling(bool fast) = 0;
  virtual checked_value<float> GetSampleRate() = 0;
  virtual checked_value<float> GetDeviceSampleRate() = 0;
  virtual void SetSampleRate(float rate) = 0;
  virtual void SetBufferSize(checked_value<unsigned> frames, checked_value<unsigned> second) = 0;
  virtual unsigned GetDeviceBufferSize() = 0;
  virtual void SetInputChannelMap(const std::vector<unsigned>& map) = 0;
  virtual void SetOutputDisabled(bool disabled) = 0;
  virtual void SetOutputChannelMap(const std::vector<unsigned>& map) = 0;
  virtual void SetNumOutputChannels(unsigned count) = 0;
  virtual bool GetRealtimeProcessBypass() = 0;
  virtual void SetRealtimeProcessBypass(bool bypass) = 0;
  virtual void SetChannelMuted(unsigned channel, bool muted) = 0;
  virtual void ClearChannelMutes() = 0;
  virtual void AddClip(const AddClipRequest& request) = 0;
  virtual void AddClipEx(const AddClipRequest& request) = 0;
  virtual void AddClipEx(const Util::FilePath& clip, unsigned clipId, unsigned track,
                         const std::shared_ptr<void>& keepAlive, std::shared_ptr<Clip>* result, int* status) = 0;
  virtual Atomic::CommandPipeLow* GetDiskReaderPipe() = 0;
  virtual void GetLearnedMIDIEvent(checked_value<int>& a, checked_value<int>& b, checked_value<int>& c) = 0;
  virtual checked_value<float> GetMIDIMappingValue(unsigned index) = 0;
  virtual bool GetInputMonitoring() = 0;
  virtual void SetInputMonitoring(bool on) = 0;
  virtual void SetNumInputChannels(unsigned count) = 0;
  virtual bool IsPlaying(bool& playing) = 0;
  virtual PlayHeadHistory& GetPlayHeadHistory() = 0;
  virtual bool GetPosition(unsigned long long& position) = 0;
  virtual checked_value<unsigned long long> GetStopSample() = 0;
  virtual value_range<unsigned long long> GetLoopRegion() = 0;
  virtual EngineAutomationEnvelope* GetTrackEnvelope(unsigned track) = 0;
  // False when the bounce could not begin (a clip unknown to the disk reader).
  virtual bool BeginBounce(unsigned blockSize, unsigned long long start) = 0;
  // False when nothing was rendered, or the block ended early.
  virtual bool RenderBounce(unsigned frames, float* const* outputs) = 0;
  virtual void EndBounce() = 0;
  virtual Util::FolderPath GetTemporaryFolder() = 0;
  virtual void SetTemporaryFolder(const Util::FolderPath& folder) = 0;
  virtual void SetTestToneSource(unsigned leftLength, const int16_t* left, unsigned rightLength,
                                 const int16_t* right) = 0;
  virtual bool IsTestToneOn() = 0;
  virtual void SetTestToneOn(bool on) = 0;
  virtual void SetTestTone(int type, float levelDb, float frequency) = 0;
  virtual bool IsOutputLogOn() = 0;

  Signal<unsigned, value_range<unsigned long long>> recordedRange;
  Signal<unsigned, DiskWriterError> recordFailed;
  Signal<unsigned> clipRemoved;
};

class Engine : public EngineUI, public DevicePoolOwner, public EngineClipSlots {
 public:
  static constexpr unsigned kMaxChannelLimit = 24;
  static constexpr unsigned kNumTracks = 16;
  static constexpr unsigned kNumClipSlots = 128;
  static constexpr unsigned kNumInsertPoints = 5;
  static constexpr unsigned kTrackInsertCapacity = 8;
  static constexpr unsigned kClipScratchFrames = 200000;
  static constexpr unsigned kReverseVoiceFrames = 100000;
  static constexpr unsigned kInsertPointCapacity[kNumInsertPoints] = {26, 8, 8, 8, 8};

  struct Track {
    unsigned index = 0;
    unsigned channels = 2;
    bool mute = false;
    bool solo = false;
    bool monitor = false;
    float auxSendGain = 0.0f;
    bool auxSendOn = false;
    bool silenced = false;
    std::vector<unsigned> clips;
    std::vector<InsertEntry> inserts;
    EngineAutomationEnvelope* envelope = nullptr;
    EngineAutomationGainElement* gainElement = nullptr;
  };

  struct ClipSlot {
    unsigned clipId = 0;
    unsigned track = 0;
    bool active = false;
    bool recordArmed = false;
    unsigned recordSetting = 0;
    std::atomic<bool> recordFlag{false};
    unsigned clipChannels = 0;
    unsigned long long start = 0;
    unsigned long long length = 0;
    ClipRingHolder* readRing = nullptr;
    bool realtimeProcessActive = false;
    ClipRealtimeBuffers* realtimeRing = nullptr;
    std::vector<InputRoute> inputRouting;
  };

  // maxChannels above 24, or a disk reader that cannot be built, leaves ok
  // false. The three flags go to the device pool (audio, MIDI, socket).
  Engine(unsigned maxChannels, bool& ok, Engine** engineOut, DevicePool** poolOut,
         Atomic::CommandPipeLow** uiPipeOut, Atomic::CommandPipeLow** diskReaderUIPipeOut,
         std::shared_ptr<DSP::ElementHost> elementHost, bool audioDevices, bool midiDevices, bool socketDevice);
  ~Engine() override;

  // EngineUI
  Atomic::CriticalSection& GetMajorLock() override { return major_; }
  void Idle() override;
  int GetState() override { return state_.load(); }
  bool Start(String& error) override;
  void Stop() override;
  void RequestStop() override;
  checked_value<int> GetDeviceResult() override { return deviceResult_; }
  unsigned GetNumInputChannels() override { return numInputs_; }
  unsigned GetNumOutputChannels() override { return numOutputs_; }
  void SetFastResampling(bool fast) override { fastResampling_ = fast; }
  checked_value<float> GetSampleRate() override { return sampleRate_; }
  checked_value<float> GetDeviceSampleRate() override { return deviceSampleRate_; }
  void SetSampleRate(float rate) override;
  void SetBufferSize(checked_value<unsigned> frames, checked_value<unsigned> second) override;
  unsigned GetDeviceBufferSize() override { return deviceBufferSize_; }
  void SetInputChannelMap(const std::vector<unsigned>& map) override;
  void SetOutputDisabled(bool disabled) override;
  void SetOutputChannelMap(const std::vector<unsigned>& map) override;
  void SetNumOutputChannels(unsigned count) override;
  bool GetRealtimeProcessBypass() override { return realtimeBypass_; }
  void SetRealtimeProcessBypass(bool bypass) override { realtimeBypass_ = bypass; }
  void SetChannelMuted(unsigned channel, bool muted) override;
  void ClearChannelMutes() override;
  void AddClip(const AddClipRequest& request) override;
  void AddClipEx(const AddClipRequest& request) override;
  void AddClipEx(const Util::FilePath& clip, unsigned clipId, unsigned track, const std::shared_ptr<void>& keepAlive,
                 std::shared_ptr<Clip>* result, int* status) override;
  Atomic::CommandPipeLow* GetDiskReaderPipe() override { return diskReaderUIPipe_; }
  // A new, empty clip of params' channel count, rate and length; nothing
  // without an error record. Stops a running engine first.
  void addNewClip(ClipParams& params);
  // A clip that reads params' file (WAV or AIFF); nothing without an error
  // record or reader-value pointer. Stops a running engine first.
  void addFileClip(ClipParams& params);
  void GetLearnedMIDIEvent(checked_value<int>& a, checked_value<int>& b, checked_value<int>& c) override;
  checked_value<float> GetMIDIMappingValue(unsigned index) override;
  bool GetInputMonitoring() override { return inputMonitoring_; }
  void SetInputMonitoring(bool on) override { inputMonitoring_ = on; }
  void SetNumInputChannels(unsigned count) override;
  bool IsPlaying(bool& playing) override;
  PlayHeadHistory& GetPlayHeadHistory() override { return history_; }
  bool GetPosition(unsigned long long& position) override;
  checked_value<unsigned long long> GetStopSample() override { return stopSample_; }
  value_range<unsigned long long> GetLoopRegion() override { return {loop_[0], loop_[1]}; }
  EngineAutomationEnvelope* GetTrackEnvelope(unsigned track) override { return tracks_[track].envelope; }
  bool BeginBounce(unsigned blockSize, unsigned long long start) override;
  bool RenderBounce(unsigned frames, float* const* outputs) override;
  void EndBounce() override;
  Util::FolderPath GetTemporaryFolder() override;
  void SetTemporaryFolder(const Util::FolderPath& folder) override;
  void SetTestToneSource(unsigned leftLength, const int16_t* left, unsigned rightLength,
                         const int16_t* right) override;
  bool IsTestToneOn() override { return testToneOn_; }
  void SetTestToneOn(bool on) override;
  void SetTestTone(int type, float levelDb, float frequency) override;
  bool IsOutputLogOn() override { return logOn_; }
  // The log's writer while the log is open; null otherwise. UI side.
  const OutputLogWriter* GetOutputLogWriter() const { return logWriter_.get(); }
  unsigned GetMaxChannels() { return maxChannels_; }
  // The buffer size and second block setting the next device open uses.
  checked_value<unsigned> GetBufferSizeSetting() const { return bufferSize_; }
  checked_value<unsigned> GetSecondBufferSetting() const { return secondSize_; }

  // DevicePoolOwner (Stop is the EngineUI one)
  bool IsStopped() override { return state_.load() == 0; }

  // Direct setters, for changes made while the engine is stopped.
  void SetStopSample(checked_value<unsigned long long> sample) { stopSample_ = sample; }
  void SetAnchorSample(checked_value<unsigned long long> sample) { anchorSample_ = sample; }
  void SetAllowPlaybackPastLoop(bool allow) { allowPastLoop_ = allow; }
  void SetTrackMuteSolo(unsigned track, checked_value<bool> mute, checked_value<bool> solo, bool exclusive);
  void SetAllInsertsBypassed(bool bypassed);
  // Switches the output log (a 16-bit WAV file of the device outputs); the
  // file is opened and closed here, on the UI side.
  void SetOutputLog(const String& path, bool on);
  // EngineClipSlots: the disk reader's clip commands and its direct add.
  void AddClipToSlot(unsigned clipId, unsigned slot, unsigned track, unsigned clipChannels,
                     unsigned long long length, unsigned long long start, ClipRingHolder* readRing,
                     ClipRealtimeBuffers* realtimeRing) override;
  void MoveClipInSlot(unsigned clipId, unsigned slot, unsigned track, unsigned long long start) override;
  void UpdateClipInSlot(unsigned clipId, unsigned slot, unsigned clipChannels, unsigned long long start,
                        unsigned long long length) override;
  void RemoveClipFromSlot(unsigned clipId, unsigned slot) override;
  unsigned GetNumInserts(unsigned insertPoint) const;
  bool IsAnyTrackMonitored() const;
  // An offline element host over the clip's data file; the caller owns it.
  ElementOfflineHostImpl* CreateOfflineHost(const std::shared_ptr<Clip>& clip, unsigned sourceVersion,
                                            unsigned outputVersion, const std::shared_ptr<DSP::Region>& region,
                                            const bool* cancel);

  // The device callback (the engine is the context).
  static void DeviceCallback(void* context, unsigned frames, const float* const* inputs, float* const* outputs,
                             unsigned timeMs, bool addElapsed);

  // What engine commands and neighbouring parts read and write.
  std::atomic<unsigned long long>& PlayPosition() { return position_; }
  const std::atomic<unsigned long long>* LoopRegionAddress() const { return loop_; }
  checked_value<unsigned long long> GetAnchorSample() const { return anchorSample_; }
  float GetTempo() const { return tempo_; }
  MIDIAutomationState* GetMIDIAutomationState() { return midi_.get(); }
  DiskReader* GetDiskReader() { return diskReader_.get(); }
  DevicePool* GetDevicePool() { return pool_.get(); }
  Atomic::CommandPipe* GetUIPipe() { return uiPipe_.get(); }
  Atomic::CommandPipe* GetDiskReaderEnginePipe() { return diskPipe_.get(); }
  const Track& GetTrack(unsigned i) const { return tracks_[i]; }
  const ClipSlot& GetClipSlot(unsigned i) const { return slots_[i]; }
  const std::vector<InsertEntry>& GetInsertList(unsigned point) const { return insertPoints_[point]; }
  const Atomic::ThreadMarker& GetAudioThreadRecord() const { return audioThread_; }
  bool IsBouncing() const { return bouncing_; }
  // The element host's reverse-playback flag: the block plays backwards.
  bool GetReversePlayback() const { return reversePlayback_.load(); }
  // The realtime section the audio thread (or a drain) is inside.
  bool IsScrubbing() const { return scrubbing_ || scrubState_ != 0; }
  int GetScrubState() const { return scrubState_; }
  // A crossover that keeps the span [low, high] Hz as its middle band, for
  // the engine's outputs and rate; null when the span is not one. UI side.
  std::shared_ptr<Crossover> MakeBandCrossover(double low, double high) const;
  // How often a safety net acted on the audio side: a render asked for more
  // frames than the mix buffers hold, a block had more realtime events than
  // the list's room, an input routing longer than its reserved room.
  unsigned GetOverrunCount() const { return overruns_.load(std::memory_order_relaxed); }
  // Times every device callback against the device buffer's duration and
  // flags a dropout; its alerts are shown on the UI side.
  DSP::PerformanceMonitor* GetDropoutMonitor() const { return monitor_.get(); }

 private:
  friend class EngineCommandAccess;
  struct Planar {
    std::vector<float> data;
    std::vector<float*> ch;
    unsigned frames = 0;
    void Resize(unsigned channels, unsigned frames);
    void Clear(unsigned channels, unsigned frames);
  };
  struct BlockResult {
    unsigned long long position = 0;
    bool positionValid = false;
    bool stoppedAtStop = false;
    bool looped = false;
    bool reverse = false;
    unsigned long long framesRendered = 0;
  };

  void StopIfRunning() {
    if (state_.load() != 0) Stop();
  }
  void ResizeBuffers();
  void SetUpMixBuffers(unsigned blockSize);
  void SetUpConverter();
  void DrainPipes();
  void SetPlaying(bool playing, bool counted);
  void SendTransport(bool playing, unsigned long long position);
  void PublishTransport();
  unsigned long long TransportPosition() const;
  void RenderBlock(unsigned frames, const float* const* inputs, BlockResult& result);
  void PlayRender(unsigned frames, BlockResult& result);
  void ScrubRender(unsigned frames, BlockResult& result);
  void VoiceRender(unsigned long long position, unsigned frames, bool reverse, float* const* out);
  unsigned ReadRealtime(ClipSlot& slot, unsigned long long offset, unsigned count, float* const* dest,
                        unsigned destChannels, unsigned destOffset);
  unsigned ReadSlot(ClipSlot& slot, unsigned long long offset, unsigned count, float* const* dest,
                    unsigned destChannels, unsigned destOffset);
  void TrackProcessing(Track& track, float* const* buffers, unsigned channels, unsigned frames, bool offline);
  bool InsertChain(std::vector<InsertEntry>& list, float* const* buffers, unsigned channels, unsigned frames,
                   bool offline, bool skipBypassed = true);
  void OutputInserts(std::vector<InsertEntry>& list, unsigned frames);
  void Record(unsigned frames);
  void WriteRecord(ClipSlot& slot, unsigned slotIndex, unsigned long long position, unsigned frames,
                   const float* const* inputs);
  void InputMonitoring(unsigned frames);
  void BusMix(const float* const* src, unsigned srcChannels, float* const* dst, unsigned dstChannels,
              unsigned frames, float gain, bool add);
  void AddTrackToOutput(const Track& track, const float* const* buffers, float* const* out, unsigned frames);
  void ReplaceLog();
  void CloseLog();
  void SetUpBandLimit();
  void ResetBandLimit();
  void BandLimit(unsigned frames);
  void Callback(unsigned frames, const float* const* inputs, float* const* outputs, unsigned timeMs,
                bool addElapsed);
  template <typename F>
  void ForEachPlugin(F f) {
    for (auto& list : insertPoints_)
      for (InsertEntry& e : list)
        if (Plugin* p = e.plugin.load()) f(*p);
    for (Track& t : tracks_)
      for (InsertEntry& e : t.inserts)
        if (Plugin* p = e.plugin.load()) f(*p);
  }

  friend class PlayStopCommand;
  friend class SeekCommand;
  friend class ScrubCommand;
  friend class SetStopSampleCommand;
  friend class SetAnchorSampleCommand;
  friend class SetAllowPlaybackPastLoopCommand;
  friend class SetLoopRegionEngineCommand;
  friend class SetPunchInOutRegionEngineCommand;
  friend class RecordToClipCommand;
  friend class SetInputChannelRoutingForClipCommand;
  friend class SetTrackMuteSoloCommand;
  friend class SetTrackMonitorCommand;
  friend class SetTrackAuxSendGainCommand;
  friend class SetTrackChannelCountCommand;
  friend class PluginInsertCommand;
  friend class SetClipRealtimeProcessActiveCommand;
  friend class SetBandLimitedPlaybackRangeCommand;
  friend class LogCommand;
  friend class SetTempoCommand;
  friend class SetAuxBusGainCommand;
  friend class EngineAddClipCommand;
  friend class EngineMoveClipCommand;
  friend class EngineUpdateClipCommand;
  friend class EngineRemoveClipCommand;

  Atomic::CriticalSection major_;
  // Serialises starting, stopping and adding clips: clips are added from
  // worker threads too, and each add stops a running engine first. Idle
  // skips a round rather than wait for it.
  Atomic::CriticalSection runLock_;
  std::unique_ptr<DevicePool> pool_;
  std::shared_ptr<DSP::ElementHost> elementHost_;
  checked_value<float> sampleRate_;
  checked_value<float> deviceSampleRate_;
  checked_value<unsigned> bufferSize_{512u};
  checked_value<unsigned> secondSize_{2u};
  unsigned deviceBufferSize_ = 0;
  unsigned mixBlockSize_ = 0;
  bool mixBuffersExist_ = false;
  bool fastResampling_ = false;
  std::unique_ptr<TsResampler::ResamplerEngine> converter_;
  // The converter's delay in whole milliseconds, 0 without one; set with the
  // converter under the Major lock, added to the play-head history's times.
  unsigned converterDelayMs_ = 0;
  unsigned maxChannels_ = 0;
  std::atomic<int> state_{0};
  checked_value<int> deviceResult_;
  std::atomic<unsigned long long> position_{0};
  unsigned long long forwardVoice_ = 0;
  unsigned long long reverseVoice_ = 0;
  std::atomic<int32_t> pendingPlayStop_{0};
  std::atomic<int32_t> pendingSeek_{0};
  checked_value<unsigned long long> stopSample_;
  checked_value<unsigned long long> anchorSample_;
  unsigned long long scrubTarget_ = 0;
  bool scrubbing_ = false;
  bool moveToTargetWhenDone_ = false;
  bool scrubIdle_ = true;
  bool backwards_ = false;
  bool moving_ = false;
  int scrubState_ = 0;
  unsigned long long fadeCounter_ = 0;
  std::atomic<bool> playing_{false};
  bool waitingForDisk_ = false;
  bool waitingForRealtime_ = false;
  bool realtimeBypass_ = false;
  bool inputMonitoring_ = false;
  std::atomic<uint8_t> bidirectional_{1};
  float tempo_ = 120.0f;
  std::vector<bool> channelMutes_;
  PlayHeadHistory history_;
  std::vector<RealtimeProcessEvent> events_;
  std::atomic<unsigned long long> loop_[2] = {{1}, {0}};
  unsigned long long punch_[2] = {1, 0};
  bool allowPastLoop_ = true;
  unsigned numInputs_ = 0;
  unsigned numOutputs_ = 2;
  std::vector<unsigned> inputMap_;
  std::vector<unsigned> outputMap_;
  bool outputDisabled_ = false;
  std::shared_ptr<DSP::Region> region_;
  std::shared_ptr<Math::VerticalSpanHints> spanHints_;
  // Band-limited playback of a single-rectangle region: the output mix goes
  // a hop at a time through a three-band crossover made on the UI side for
  // the region's span (bandLow_, bandHigh_; unset while low > high), and its
  // middle band comes back one hop later.
  std::shared_ptr<Crossover> crossover_;
  std::unique_ptr<DSP::DataTail> bandIn_, bandOut_;
  std::vector<float> bandSplit_;
  std::vector<float*> bandSplitPointers_, bandMiddle_;
  unsigned bandHop_ = 0;
  double bandLow_ = 1.0, bandHigh_ = 0.0;
  // Any other shape: an oversampled filter bank whose bins outside the
  // shape's frequency spans at each hop's time are cleared, the spans read
  // through a scan of the region made on the UI side.
  std::unique_ptr<DSP::OversampledFilterbank> filterbank_;
  std::shared_ptr<BandRegionScan> bandScan_;
  std::vector<float> spectra_;
  std::vector<float*> spectraPointers_;
  std::unique_ptr<Atomic::CommandPipe> uiPipe_;
  std::unique_ptr<Atomic::CommandPipe> diskPipe_;
  Atomic::CommandPipeLow* diskReaderUIPipe_ = nullptr;
  std::unique_ptr<DiskReader> diskReader_;
  std::shared_ptr<MIDIAutomationState> midi_;
  Atomic::ThreadMarker audioThread_;
  Planar trackBuf_, inputCopy_, outputMix_, deviceOut_, clipScratch_, clipRead_, reverseVoice_Buf_, auxMix_,
      auxScratch_, voiceBuf_;
  std::vector<float> rampBuf_;
  std::vector<std::vector<InsertEntry>> insertPoints_;
  std::vector<std::shared_ptr<EngineAutomationEnvelope>> envelopes_;
  std::vector<std::shared_ptr<EngineAutomationGainElement>> gainElements_;
  // The mute ramps the gain elements share and the block's state changes.
  std::shared_ptr<void> automation_;
  std::vector<Track> tracks_;
  float auxGain_ = 0.0f;
  bool auxOn_ = false;
  std::vector<ClipSlot> slots_;
  std::unique_ptr<DiskWriter> diskWriter_;
  std::unique_ptr<DiskThread> diskThread_;
  bool bouncing_ = false;
  Planar bounceOut_, bounceTrack_, bounceClip_;
  std::vector<float> bounceRead_;
  std::map<unsigned, std::pair<std::shared_ptr<Clip>, std::shared_ptr<EditListReader>>> bounceMap_;
  std::atomic<bool> testToneOn_{false};
  bool testToneRestart_ = false;
  bool testToneStopping_ = false;
  std::shared_ptr<TestToneGenerator> testTone_;
  std::atomic<bool> logOn_{false};
  std::unique_ptr<OutputLogWriter> logWriter_;
  String logPath_;
  unsigned logChannels_ = 0;
  unsigned logRate_ = 0;
  std::atomic<unsigned> overruns_{0};
  std::atomic<bool> logNeedsReopen_{false};
  TransportInfo lastTransport_;
  std::atomic<bool> reversePlayback_{false};
  bool renderRan_ = false;
  bool testToneActiveThisBlock_ = false;
  std::unique_ptr<DSP::PerformanceMonitor> monitor_;
};

}  // namespace Vodove
