#pragma once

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
// command mailboxes, resets, audio-configuration
// changes, attached elements and the bypass crossfade.
class ElementImpl : public Element, public DSPCommandMailbox {
 public:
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
  float GetSampleRate() const override;
  ChannelConfig GetChannelConfig() const override;
  unsigned GetNumChannels() const override;
  unsigned GetLatency(ElementThreadID thread) override { return ComputeLatency(thread); }
  unsigned GetMaxLatency() override { return ComputeMaxLatency(); }
  unsigned GetStatus() override { return ComputeStatus(); }
  void SetStoredValue(unsigned value) override;
  unsigned GetStoredValue() const override;
  unsigned GetNumBuses() const override;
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
  virtual unsigned GetMaxBlockSize() const;

  // Non-virtual operations.
  ElementHost* GetHost() const;
  void SetDisplayName(const boost::optional<String>& name);
  const boost::optional<String>& GetDisplayName() const;
  void AttachElement(ElementImpl* child);
  const std::vector<ElementImpl*>& GetAttachedElements() const;
  void SetOwner(ElementImpl* owner);
  bool HasOwner() const;
  void InvalidateReset();
  bool IsReset() const;
  unsigned GetFixedBlockSize() const;
  unsigned GetFixedBlockLatency() const;
  void ReserveFixedBlockSize(unsigned size);
  void SetFixedBlockSize(unsigned size);
  void SetInputPositions(BlockPosition first, BlockPosition second);
  std::pair<BlockPosition, BlockPosition> GetOutputPositions() const;
  // Tables of the sub-block being processed; null between sub-blocks.
  std::pair<float**, float**> GetCurrentChannelTables() const;
  unsigned GetBlockOffset() const;
  void SetTransportOverride(const TransportInfo& info);
  void ClearTransportOverride();
  void GetTransportInfo(TransportInfo& info) const;
  bool IsBypassCrossfadeEnabled() const;
  bool IsBypassTransitionPending() const;
  bool IsFullyBypassed() const;
  void SetDSPCommandQueuePaused(bool paused);
  void PauseDSPCommandQueueUI();
  bool IsDSPCommandQueuePaused() const;
  bool IsActiveOnDSPThread() const { return IsActive(kDSPThread); }
  bool IsActiveOnUIThread() const { return IsActive(kUIThread); }
  bool HasMultipleBuses() const { return GetNumBuses() > 1; }
  bool IsInParamChanges() const;

  // The command passes: processing side (with the processing mutex held),
  // UI side, and the direct pass of an idle host.
  void RunDSPCommands();
  void RunUICommands();
  void RunDirectCommands();
  const DSPCommandFIFO& GetProcessFIFO() const;
  const DSPCommandFIFO& GetUIFIFO() const;
  // Command drains that stopped because the UI FIFO had no room (the UI side
  // keeps room for every command in flight, so this stays 0).
  unsigned GetHeldBackDrainCount() const;
  // Blocks that passed through unprocessed because another thread held the
  // processing mutex.
  unsigned GetPassedThroughBlockCount() const;

  // Offline rendering of a selection (regions).
  virtual void GetRegionSettings(unsigned& preRoll, bool& flag);
  virtual bool ProcessRegions(ElementOfflineHost& host);
  virtual bool ProcessRegion(ElementOfflineHost& host, const std::shared_ptr<Region>& region, const String& label,
                             float progressFrom, float progressTo);

 protected:
  virtual unsigned ComputeLatency(ElementThreadID /*thread*/) { return 0; }
  virtual unsigned ComputeMaxLatency() { return 0; }
  virtual void ResetDSP() {}
  virtual void ProcessDSP(unsigned /*frames*/, float** /*channels*/) {}
  virtual void ProcessBusBlock(unsigned bus, unsigned frames, float** channels);
  virtual void OnAudioConfigurationChanged() {}
  virtual float** GetAuxInputChannels() { return nullptr; }
  virtual float** GetAuxOutputChannels() { return nullptr; }
  virtual void OnIdleHook() {}
  // False for analysis-only elements: their output is not written back.
  virtual bool ProducesOutput() const { return true; }
  virtual bool ResetFullyBetweenRegions() const { return true; }
  virtual void OnBuffersReset() {}
  virtual bool ShouldProcess() { return true; }
  virtual bool SkipCommandDrain() { return false; }
  virtual void OnParamsChanged(bool /*anyChanged*/) {}
  virtual void OnAfterUpdateUI() {}
  virtual void OnAfterDrainCommands() {}
  virtual void DoFillInfo(ElementInfo& /*info*/) {}
  virtual void OnBeginParamChanges() {}
  virtual void OnEndParamChanges() {}
  virtual unsigned ComputeStatus() { return 0; }
  virtual unsigned GetExtraPoolMemorySize() { return 0; }

 private:
  struct State;
  void SetPausedRecursive(bool paused);
  void BuildDryLines();
  void PrepareDryPath(unsigned bus, unsigned frames, float** channels, float* dry, float** dryTable);
  void ApplyBypassMix(unsigned frames, float** channels, float** dryTable);
  void CompleteAndDelete(DSPCommand* command);
  void QueueForProcessing(DSPCommand* command);

  std::unique_ptr<State> state_;
};

}  // namespace DSP
