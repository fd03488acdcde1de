#pragma once

// Runs meter elements on audio that other instances publish through the
// shared metering-data registry. For every published source it keeps a
// self-contained element host, a sink that receives the source's audio and
// drives that source's elements, and the elements, made on request by named
// factories.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/ScratchAllocator.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/TaskQueue.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"
#include "dsp/meters/MeterDataSinkAdaptor.h"
#include "math/FFTPool.h"

namespace DSP {
namespace Meter {

class SondrelDSPSet;

// Host of the elements of one tapped source: always processing, never the
// processing thread for posted commands, offline until told otherwise.
class SondrelElementHost : public ElementHost {
 public:
  typedef std::function<checked_value<uint64_t>()> PositionProvider;

  explicit SondrelElementHost(PositionProvider provider = PositionProvider());
  ~SondrelElementHost() override;

  void Reserve(unsigned bytes) override;
  void* Allocate(unsigned bytes) override;
  void Free(void* memory, unsigned bytes) override;
  unsigned GetProcessingMemoryUsed() override;

  bool IsProcessing() override { return true; }
  Atomic::CriticalSection* GetProcessingMutex() override { return &section_; }
  void OnHostIdle() override {}
  void Notify(unsigned) override { notifications_.fetch_add(1, std::memory_order_relaxed); }
  bool IsOfflineMode() override { return offline_; }
  void SetOfflineMode(bool offline) override { offline_ = offline; }
  bool IsNotProcessingThread() override { return true; }
  bool CanRunUICommands() override { return offline_; }
  bool GetHostFlagB() override { return true; }
  void CommandPosted(Element*, DSPCommand*) override {}
  void CompleteCommand(Element*, DSPCommand*) override {}
  void MarkDirty() override { dirty_ = true; }
  Util::TaskQueue* GetTaskQueue() override { return &taskQueue_; }
  void PrepareFFT(unsigned order) override { fftPool_.Prepare(order); }
  IPP::FFTState_Float* GetFFT(unsigned order) override { return fftPool_.Get(order); }
  Util::FFTPool* GetFFTPool() override { return &fftPool_; }
  bool IsMeteringEnabled() override { return true; }
  // An all-zero transport, except for the sample position when one is known.
  void GetTransportInfo(TransportInfo& info) override;
  void BeginParamGesture(Element*, const String&) override {}
  void EndParamGesture(Element*, const String&) override {}
  void ParamValueChanged(Element*, const String&) override {}

  // The provider's position when there is a provider, else the stored one.
  checked_value<uint64_t> GetSamplePosition() const;
  void SetSamplePosition(checked_value<uint64_t> position) { position_ = position; }
  unsigned GetNotificationCount() const { return notifications_.load(std::memory_order_relaxed); }
  bool IsDirty() const { return dirty_; }

 private:
  Atomic::CriticalSection section_;
  Util::ScratchAllocator scratch_;
  Util::FFTPool fftPool_;
  Util::TaskQueue taskQueue_;
  std::atomic<unsigned> notifications_{0};
  bool dirty_ = false;
  bool offline_ = true;
  checked_value<uint64_t> position_;
  PositionProvider provider_;
};

// The sink of one tapped source: subscribes at construction and feeds every
// block to the owning set. Destruction waits until no delivery is inside.
class MeterDataSink : public MeterDataSinkAdaptorImpl {
 public:
  MeterDataSink(MeterDataRegistry* registry, SondrelDSPSet* owner, unsigned source);
  ~MeterDataSink() override;

  void OnSinkNotification0(unsigned value) override { SinkSignal(0)(value); }
  void OnSinkNotification1(unsigned value) override { SinkSignal(1)(value); }
  void OnSinkNotification2(unsigned value) override { SinkSignal(2)(value); }
  void OnSubscriberNotification0(unsigned) override {}
  void OnSubscriberNotification1(unsigned) override {}
  void OnSubscriberNotification2(unsigned) override {}

  void ProcessBlock(unsigned source, checked_value<uint64_t> position, uint32_t frames, float** channels) override;
  void OnReset(unsigned source) override;

  float GetSampleRate() const { return GetSourceSampleRate(); }
  unsigned GetNumChannels() const { return GetSourceChannelCount(); }
  // The position of the block in progress; unset between blocks.
  checked_value<uint64_t> GetTimeInfo() const { return position_; }
  // Source came (0), went (1) or changed (2).
  Signal<unsigned>& SinkSignal(unsigned kind);

 private:
  std::unique_ptr<Signal<unsigned>> signals_[3];
  checked_value<uint64_t> position_;
  SondrelDSPSet* owner_;
};

// The UI side owns the source list; the delivering side reads only a view of
// it that the UI side publishes whole through an atomic pointer after every
// change, and frees once no delivery reads an older one. Deliveries neither
// wait nor allocate, and never meet a list that is being changed.
class SondrelDSPSet {
 public:
  typedef std::function<std::shared_ptr<Element>(ElementHost*, ChannelConfig, float)> Factory;

  // Neither the registry nor the parent host is owned; either may be null.
  SondrelDSPSet(MeterDataRegistry* registry, ElementHost* parentHost);
  ~SondrelDSPSet();
  SondrelDSPSet(const SondrelDSPSet&) = delete;
  SondrelDSPSet& operator=(const SondrelDSPSet&) = delete;

  // UI side.
  void RegisterFactory(const String& name, Factory factory);
  // The element of that name for the source, made on first request; null for
  // a source not yet listed, a source without a positive rate or without
  // channels (nothing is made for it), or a name without a factory.
  std::shared_ptr<Element> GetElement(unsigned source, const String& name);
  // Enters newly listed sources and returns the commands of their sinks.
  void UpdateSources();
  void PostCommandToSource(unsigned source, DSPCommand* command);
  void ResetSource(unsigned source);

  // Delivering side: wait-free apart from what the elements do.
  void SetSourcePosition(unsigned source, uint64_t position);
  void ProcessSource(unsigned source, uint32_t frames, float** channels);
  // Resets the elements of a source, without touching the source list: a
  // reset arrives on the delivering thread.
  void ResetSourceElements(unsigned source);

  bool HasSource(unsigned source) const { return sources_.count(source) != 0; }
  std::shared_ptr<SondrelElementHost> GetSourceHost(unsigned source) const;
  std::shared_ptr<MeterDataSink> GetSourceSink(unsigned source) const;

 private:
  struct SourceEntry {
    std::map<String, std::shared_ptr<Element>> elements;
    std::shared_ptr<SondrelElementHost> host;
    std::shared_ptr<MeterDataSink> sink;
  };
  void ResetElements(SourceEntry& entry);

  // A source as the delivering side sees it. The host and the elements are
  // owned by the source entries, which outlive every view.
  struct SourceView {
    uint32_t source;
    SondrelElementHost* host;
    std::vector<Element*> elements;  // by name
  };
  struct DeliveryView {
    std::vector<SourceView> sources;  // by source index
    const SourceView* Find(uint32_t source) const;
  };
  class Reading;
  // UI side: publishes a view of the current entries; the one it replaces
  // waits among the retired until no delivery reads.
  void Publish();
  void FreeRetired();

  // UI side only.
  std::map<uint32_t, SourceEntry> sources_;
  std::vector<std::unique_ptr<const DeliveryView>> retired_;
  // Shared with the delivering side.
  std::atomic<const DeliveryView*> view_{nullptr};
  std::atomic<unsigned> readers_{0};
  std::map<String, Factory> factories_;
  MeterDataRegistry* registry_;
  ElementHost* parentHost_;
};

}  // namespace Meter
}  // namespace DSP
