#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <boost/optional.hpp>

#include "dsp/element/DSPCommand.h"
#include "dsp/element/DSPCommandFIFO.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"

namespace DSP {

class Region;
class ElementOfflineHost;

unsigned GetDefaultMaxBlockSize();

// Implementation base of every element: sub-block processing under the host's
// processing mutex (tried, never waited for, on the processing side), the
// command mailboxes, resets, audio-configuration changes, attached elements
// and the bypass crossfade. Threads as for Element; the overrides below keep
// the contracts of the entries they implement.
class ElementImpl : public Element, public DSPCommandMailbox {
 public:
  // UI.
  ElementImpl(ElementHost* host, String name, ChannelConfig config, unsigned auxInputs, unsigned auxOutputs,
              float sampleRate, unsigned busCount);
  ~ElementImpl() override;

  // Element
  String GetName() const override;
  void UpdateUI() override;
  unsigned GetNumAttachedElements() const override;
  Element* GetAttachedElement(unsigned index) const override;
  Element* GetAttachedElementAt(unsigned index) const override;
  bool SupportsAudioConfigurationChange() const override { return false; }
  void SetAudioConfiguration(ChannelConfig config, float rate) override;
  float GetSampleRate() const noexcept override;
  ChannelConfig GetChannelConfig() const noexcept override;
  unsigned GetNumChannels() const noexcept override;
  unsigned GetLatency(ElementThreadID thread) override { return ComputeLatency(thread); }
  unsigned GetMaxLatency() override { return ComputeMaxLatency(); }
  unsigned GetStatus() override { return ComputeStatus(); }
  void SetStoredValue(unsigned value) override;
  unsigned GetStoredValue() const override;
  unsigned GetNumBuses() const noexcept override;
  void BeginParamChanges() override;
  void EndParamChanges() override;
  void Reset() override;
  void Process(unsigned frames, float** channels) override { ProcessBus(0, frames, channels); }
  void ProcessBus(unsigned bus, unsigned frames, float** channels) override;
  bool ProcessOffline(ElementOfflineHost& host) override;
  void PostCommand(DSPCommand* command) override;
  void FillInfo(ElementInfo& info) override { DoFillInfo(info); }
  void SetBypassCrossfadeEnabled(bool enabled) override;
  void ResetAll() override;
  unsigned GetPoolMemorySize() override;
  void ResetBuffers() override;
  // Any: the host's largest block.
  unsigned GetMaxBlockSize() const noexcept;

  // Any.
  ElementHost* GetHost() const noexcept;
  // UI.
  void SetDisplayName(const boost::optional<String>& name);
  const boost::optional<String>& GetDisplayName() const;
  // UI, while the element is built: attach a child, whose UI pump and
  // scratch memory then run with this element.
  void AttachElement(ElementImpl* child);
  // Any.
  const std::vector<ElementImpl*>& GetAttachedElements() const;
  // UI, while the element is built.
  void SetOwner(ElementImpl* owner);
  bool HasOwner() const;
  // Audio (or the rendering thread): the next Reset runs ResetDSP.
  void InvalidateReset() noexcept;
  bool IsReset() const noexcept;
  // Any.
  unsigned GetFixedBlockSize() const noexcept;
  unsigned GetFixedBlockLatency() const noexcept;
  // UI: makes room for sub-blocks of that size; allocates.
  void ReserveFixedBlockSize(unsigned size);
  // Any: takes the processing mutex (the UI side waits for it); allocates
  // nothing for a size reserved before.
  void SetFixedBlockSize(unsigned size);
  // Any: with on, each call processes every whole fixed block that is ready
  // (a multiple of the size, at most the largest host block) at once, with
  // the same latency. For elements whose output does not depend on how their
  // blocks are grouped into calls.
  void SetFixedBlockRuns(bool on);
  // Audio: Process and ProcessBus of samples that the caller has just
  // scanned for insane samples (silencing them) and not changed since: the
  // element does not scan them again. Other calls scan as always.
  void ProcessScanned(unsigned frames, float** channels);
  void ProcessBusScanned(unsigned bus, unsigned frames, float** channels);
  // Audio, within ProcessBusBlock: whether this element scanned the block's
  // input (it does when it is active and produces output).
  bool IsInputScanned() const noexcept;
  // Audio, after a block: the block left this element as sane as it came,
  // scanned: its input was scanned and the element left the samples as they
  // were (it did not process them, or only read them) with no bypass fade or
  // re-buffering in between. The next element of a series can take it as
  // scanned.
  bool LeftBlockScanned() const noexcept;
  // Audio: Process (ProcessScanned when `scanned`) as one element of a
  // series; answers LeftBlockScanned for this call (false when the call did
  // not reach the element's block). `held`: the calling thread holds the
  // host's processing mutex for the call.
  bool ProcessInSeries(unsigned frames, float** channels, bool scanned, bool held = false);
  // Audio, within this element's block: the host whose processing mutex
  // the block holds on this thread, else null (a block run another way,
  // offline say).
  ElementHost* HostHeldInBlock() const noexcept;
  ElementImpl* AsElementImpl() noexcept final { return this; }
  // Any: the blocks whose input this element scanned itself.
  uint64_t GetInputScanCount() const noexcept;
  // Audio, inside its owner's block, before the owner would run it on
  // samples (scanned by the owner or not): a block of `frames` now would
  // leave the samples and this element's state as its last block left them,
  // LeftBlockScanned included, so that the owner may leave it out.
  bool RepeatsIdleBlock(unsigned frames, bool scanned);
  // Audio: true when what the hooks a short way asks (ShouldProcess,
  // ProcessesIdle, ProducesOutput, ReadsBlockOnly, RestsWhileBypassed,
  // NeedsDryPath, IsActive, the latency) answer changes only with this
  // element's own full blocks, with what is noted as a state change
  // (NoteStateChange, or a StateChangeScope from another thread: commands,
  // parameter values, meter readers), with what another thread does under
  // the processing mutex and with the host's metering switch. While none of those moved, a block like its last short
  // one repeats it without asking them again.
  virtual bool IdleAnswersFollowNotedChanges() const { return false; }
  // Audio, before a block repeats the last short way: what the answers read
  // beyond that (another element's latency, say) reads as it did then.
  virtual bool IdleAnswersStillHold() { return true; }
  // Any: blocks that found nothing to do and took the short way (the
  // bookkeeping a full block does, and no processing).
  uint64_t GetIdleSkipCount() const noexcept;
  // Any: lets every element take that short way (the default) or not.
  static void SetIdleSkipAllowed(bool allowed) noexcept;
  // Any: short ways that repeated the last one without asking the element's
  // hooks again (counted among the short ways too).
  uint64_t GetIdleRepeatCount() const noexcept;
  // Audio: true when the element's block is its ProcessDSP alone, run on the
  // samples in place (no bypass crossfade, aux bus or fixed block size), and
  // what its block asks (ShouldProcess, ProducesOutput, SkipCommandDrain,
  // ProcessesIdle; ReadsBlockOnly is asked after the processing) answers
  // changes only as IdleAnswersFollowNotedChanges says, its processing
  // changing none of it: a block like its last full one runs ProcessDSP
  // again without asking them. For an element that runs others, each of
  // which takes its own way.
  virtual bool ProcessingRepeatsAsIs() const { return false; }
  // Any: full blocks that ran so, without the hooks asked.
  uint64_t GetProcessingRepeatCount() const noexcept;
  // Any: a command waits for this element or one attached beneath it (a
  // command pass would run something).
  bool HasQueuedCommands() const noexcept;
  // Any: command passes that left the attached elements alone, nothing
  // having been queued for them since the last pass.
  uint64_t GetQuietCommandPassCount() const noexcept;
  // Any: blocks larger than the element's own dry store, whose dry copy came
  // from the host's pool.
  uint64_t GetPooledDryBlockCount() const noexcept;
  // Any: blocks that found the bypass crossfade settled (wet, or dry and
  // resting) and mixed nothing; and switches that came up while such a block
  // was processed, which take effect with the next block (0 unless the
  // element's processing changes its own bypass).
  uint64_t GetSettledBypassBlockCount() const noexcept;
  uint64_t GetDeferredBypassSwitchCount() const noexcept;
  // Audio: the positions of the block about to be processed and of the one
  // processed last.
  void SetInputPositions(BlockPosition first, BlockPosition second) noexcept;
  std::pair<BlockPosition, BlockPosition> GetOutputPositions() const noexcept;
  // Audio: tables of the sub-block being processed; null between sub-blocks.
  std::pair<float**, float**> GetCurrentChannelTables() const noexcept;
  unsigned GetBlockOffset() const noexcept;
  // The rendering thread: the transport that modules see while a selection
  // is rendered offline.
  void SetTransportOverride(const TransportInfo& info);
  void ClearTransportOverride();
  // Audio: the transport of the block (the override, else the host's).
  void GetTransportInfo(TransportInfo& info) const;
  // Any.
  bool IsBypassCrossfadeEnabled() const noexcept;
  bool IsBypassTransitionPending() const noexcept;
  bool IsFullyBypassed() const noexcept;
  // Audio: the bus blocks left unprocessed while fully bypassed.
  uint64_t GetRestedBlocks() const noexcept;
  // Audio: the current block is one of them.
  bool IsResting() const noexcept;
  // UI: pause the processing side's command pass, at once (running the
  // pass first) or through a command.
  void SetDSPCommandQueuePaused(bool paused);
  void PauseDSPCommandQueueUI();
  // Any.
  bool IsDSPCommandQueuePaused() const noexcept;
  bool IsActiveOnDSPThread() const noexcept { return IsActive(kDSPThread); }
  bool IsActiveOnUIThread() const noexcept { return IsActive(kUIThread); }
  bool HasMultipleBuses() const noexcept { return GetNumBuses() > 1; }
  // UI.
  bool IsInParamChanges() const noexcept;

  // The command passes: processing side (audio, with the processing mutex
  // held; runs ExecuteDSP, allocates nothing), UI side (runs ExecuteUI,
  // deletes finished commands), and the direct pass of an idle host (UI,
  // with the processing mutex taken without waiting).
  void RunDSPCommands();
  void RunUICommands();
  void RunDirectCommands();
  // UI.
  const DSPCommandFIFO& GetProcessFIFO() const;
  const DSPCommandFIFO& GetUIFIFO() const;
  // Any. Command drains that stopped because the UI FIFO had no room (the UI
  // side keeps room for every command in flight, so this stays 0).
  unsigned GetHeldBackDrainCount() const noexcept;
  // Any. Blocks that passed through unprocessed because another thread held
  // the processing mutex.
  unsigned GetPassedThroughBlockCount() const noexcept;

  // The rendering thread, with the processing mutex held: offline rendering
  // of a selection (regions); allocates.
  virtual void GetRegionSettings(unsigned& preRoll, bool& flag);
  virtual bool ProcessRegions(ElementOfflineHost& host);
  virtual bool ProcessRegion(ElementOfflineHost& host, const std::shared_ptr<Region>& region, const String& label,
                             float progressFrom, float progressTo);

 protected:
  // Deletes the commands still queued either way, completing each with the
  // host. A module whose commands touch its own members on deletion calls
  // it from its destructor, while it is whole; the element's own destructor
  // calls it again for what is left.
  void DeleteQueuedCommands();

  // The module's hooks. Audio-side hooks run with the processing mutex held
  // and may not allocate, free or wait on a lock.
  //
  // The thread named (audio side: allocation- and lock-free).
  virtual unsigned ComputeLatency(ElementThreadID /*thread*/) { return 0; }
  // Any: fixed for the element's configuration.
  virtual unsigned ComputeMaxLatency() { return 0; }
  // Audio side: clears the processing state.
  virtual void ResetDSP() {}
  // Audio: one sub-block of bus 0 in place.
  virtual void ProcessDSP(unsigned /*frames*/, float** /*channels*/) {}
  // Audio: one sub-block of a bus in place (bus 0 goes to ProcessDSP).
  virtual void ProcessBusBlock(unsigned bus, unsigned frames, float** channels);
  // UI, with no block running: after SetAudioConfiguration; may allocate.
  virtual void OnAudioConfigurationChanged() {}
  // Audio: the channels of the auxiliary inputs and outputs of the block.
  virtual float** GetAuxInputChannels() { return nullptr; }
  virtual float** GetAuxOutputChannels() { return nullptr; }
  // UI.
  virtual void OnIdleHook() {}
  // Audio. False for analysis-only elements: their output is not written back.
  virtual bool ProducesOutput() const { return true; }
  // Audio, after its ProcessDSP: the block's samples were only read.
  virtual bool ReadsBlockOnly() const { return !ProducesOutput(); }
  // The rendering thread: Reset (true) or ResetBuffers between regions.
  virtual bool ResetFullyBetweenRegions() const { return true; }
  // Like ResetBuffers, at its end.
  virtual void OnBuffersReset() {}
  // Audio: false skips the module for the block.
  virtual bool ShouldProcess() { return true; }
  // Audio: whether the element may do no work while its crossfaded bypass
  // holds the dry signal (its output is not heard then); it is cleared
  // (ResetDSP) as it goes to rest and comes back from there.
  virtual bool RestsWhileBypassed() const { return true; }
  // Audio, between blocks: a ProcessDSP of `frames` now would change
  // neither the samples nor the element's state (it does nothing, or only
  // reads the samples and keeps nothing of them), and ReadsBlockOnly gives
  // what it would give after it. The answer is asked before every block
  // that would be skipped, so it reads the current settings.
  virtual bool ProcessesIdle(unsigned /*frames*/) { return false; }
  // Audio: whether OnBeforeBypassMix and OnDryPathReady must see every
  // block's dry path; without, a block in a settled bypass state takes no
  // dry copy and calls neither.
  virtual bool NeedsDryPath() const { return false; }
  // Audio: true leaves the commands queued for the block.
  virtual bool SkipCommandDrain() { return false; }
  // UI: after the pending parameter changes were applied.
  virtual void OnParamsChanged(bool /*anyChanged*/) {}
  // UI: the last step of UpdateUI.
  virtual void OnAfterUpdateUI() {}
  // Audio side: the processing side's command pass emptied the queue.
  virtual void OnAfterDrainCommands() {}
  // UI.
  virtual void DoFillInfo(ElementInfo& /*info*/) {}
  // UI: the outermost change bracket opens and closes.
  virtual void OnBeginParamChanges() {}
  virtual void OnEndParamChanges() {}
  // The rendering thread.
  virtual unsigned ComputeStatus() { return 0; }
  // UI, once the parameters are registered: the scratch bytes a block takes
  // from the host's processing memory at the most (on top of what attached
  // elements take meanwhile).
  virtual unsigned GetExtraPoolMemorySize() { return 0; }

 private:
  struct State;
  void SetPausedRecursive(bool paused);
  void BuildDryLines();
  void PrepareDryPath(unsigned bus, unsigned frames, float** channels, float* dry, float** dryTable);
  void ApplyBypassMix(unsigned frames, float** channels, float** dryTable);
  // The dry lines take the block, gliding to `target` (DryLineTarget);
  // with `delay` the channels become their delayed output. True when that
  // output is the input as it came (no line delays or glides).
  bool RunDryLinesInPlace(unsigned bus, unsigned frames, float** channels, bool delay, unsigned target);
  unsigned DryLineTarget();
  enum class Settled { kNo, kWet, kDry };
  // What a short way does, found by SkipIdleBlock and kept for its repeats.
  struct ShortWay {
    bool quietPass = false;  // the quiet command pass ran before it
    bool resting = false;
    bool scan = false;    // it scanned the block
    bool pooled = false;  // the dry copy came from the host's pool
    bool wet = false;     // settled wet: the dry lines take the block
    bool dry = false;     // settled dry: the block is the delayed input
    bool left = false;    // LeftBlockScanned, the dry lines aside
    bool process = false;  // ProcessDSP runs (left: its input was scanned)
    unsigned target = 0;  // the dry lines' delay
  };
  struct HookAnswers;
  // Keeps the way the block took for its repeats, with what they compare
  // (the answers: what the check compares in checking builds).
  void RecordRepeat(unsigned frames, bool scanned, const ShortWay& way, uint64_t changes,
                    const HookAnswers& answers);
  // A full block's processing as the way runs it, set up as the full block
  // sets it up.
  void RunRepeatedProcessing(unsigned frames, float** channels);
  // The short way's work on the block and the element's state.
  void TakeShortWay(unsigned frames, float** channels, const ShortWay& way);
  // Audio, with the processing mutex held and the command pass run: the
  // block of bus 0 done the short way when nothing in it would change; false
  // (nothing done) when the full block must run.
  bool SkipIdleBlock(unsigned frames, float** channels, bool scanned, bool pooled, bool dryTable, bool quietPass,
                     uint64_t changes);
  // What a repeat compares with what its short way found: the state change
  // count, the processing mutex's fresh acquisitions and the host's answers.
  // A series reads them once for its elements.
  struct RepeatFacts {
    uint64_t changes = 0;
    uint64_t acquisitions = 0;
    bool resetPositions = true;
    bool metering = false;
  };
  static void ReadRepeatFacts(RepeatFacts& facts, ElementHost& host, Atomic::CriticalSection& mutex,
                              uint64_t changes);
  // The last short way again, when nothing it asked can have changed since
  // (`changes`: the state change count as the block began; `now`: the rest,
  // read for this block by the caller, else here).
  bool RepeatIdleBlock(unsigned frames, float** channels, bool scanned, uint64_t changes,
                       const RepeatFacts* now = nullptr);
  friend class SeriesRun;
  void CompleteAndDelete(DSPCommand* command);
  void QueueForProcessing(DSPCommand* command);
  // Marks this element and its owners as having commands queued beneath.
  void MarkQueued() noexcept;

  std::unique_ptr<State> state_;
};

// One element of a series that processes a block in turn; impl is the
// element's ElementImpl, if it is one.
struct SeriesEntry {
  Element* element;
  ElementImpl* impl;
};
// UI: the entry of an element.
SeriesEntry MakeSeriesEntry(Element* element);
// Audio: runs elements one after another on a block in place; one that left
// the block as it was scanned (LeftBlockScanned) hands it on as scanned, so
// that the next does not scan it again. With `heldHost`, whose processing
// mutex this thread holds for the run, its elements run as held, and those
// that repeat their short ways one after another read what the repeats
// compare once (again after any full block, which may change it).
class SeriesRun {
 public:
  explicit SeriesRun(ElementHost* heldHost);
  // Answers whether the element left the block scanned.
  bool Run(Element* element, ElementImpl* impl, unsigned frames, float** channels, bool scanned);
  // Elements that ran a block of their own: a full one, or their processing
  // repeated (all but those that repeated their last short way).
  unsigned GetOwnBlocks() const noexcept { return ownBlocks_; }
  // The host all the entries share, else null.
  static ElementHost* CommonHost(const std::vector<SeriesEntry>& series) noexcept;

 private:
  bool OwnBlockRan(bool left) noexcept;
  ElementHost* host_;
  Atomic::CriticalSection* mutex_;
  ElementImpl::RepeatFacts facts_;
  bool factsRead_ = false;
  unsigned ownBlocks_ = 0;
};
// Audio: the elements process the block in place one after another. One that
// left the block as it was scanned (LeftBlockScanned) hands it on as scanned,
// so that the next does not scan it again.
void ProcessSeries(const std::vector<SeriesEntry>& series, unsigned frames, float** channels);

}  // namespace DSP
