#pragma once

// Lets the receiving meters use the client of the shared metering-data
// bundle: forwards the meter-side registry interface to a client registry
// and the client's sink and subscriber callbacks back to the meters.
//
// Client requirements: Registry with GetSources, GetSamplingRate,
// GetChannelCount, GetProperties (source) -> map of String, RegisterSink(DataSink*) -> checked id, UnregisterSink,
// Subscribe(source, sink, DataSinkSubscriber*) -> bool and
// Unsubscribe(source, sink) -> bool; DataSink with SourceRegistered,
// SourceUnregistered and SourceChanged (source id); DataSinkSubscriber with
// ReceiveData(source, checked int64 position&, channels, frames, float**),
// ResetStream and NotifyCode0..2 (source id).

#include <map>
#include <memory>
#include <tuple>

#include "dsp/meters/MeterDataRegistry.h"

namespace DSP {
namespace Meter {

template <typename Registry, typename DataSink, typename DataSinkSubscriber>
class SharedDataRegistryBridge : public MeterDataRegistry {
 public:
  // The registry is not owned and must outlive the bridge.
  explicit SharedDataRegistryBridge(Registry& registry) : registry_(registry) {}
  ~SharedDataRegistryBridge() override = default;

  std::vector<uint32_t> GetSources() override { return registry_.GetSources(); }
  int GetChannelCount(uint32_t source) override { return int(registry_.GetChannelCount(source)); }
  float GetSamplingRate(uint32_t source) override { return float(registry_.GetSamplingRate(source)); }
  std::map<String, String> GetProperties(uint32_t source) override { return registry_.GetProperties(source); }

  checked_value<uint32_t> RegisterSink(MeterDataSinkEvents* sink) override {
    if (!sink) return checked_value<uint32_t>();
    std::unique_ptr<SinkForwarder> forwarder(new SinkForwarder(sink));
    const auto id = registry_.RegisterSink(forwarder.get());
    if (!id.valid()) return checked_value<uint32_t>();
    sinks_[uint32_t(id.get())] = std::move(forwarder);
    return checked_value<uint32_t>(uint32_t(id.get()));
  }

  void UnregisterSink(uint32_t sink) override {
    registry_.UnregisterSink(sink);
    sinks_.erase(sink);
  }

  bool Subscribe(uint32_t source, uint32_t sink, MeterDataSubscriber* subscriber) override {
    if (!subscriber) return false;
    std::unique_ptr<SubscriberForwarder> forwarder(new SubscriberForwarder(subscriber));
    if (!registry_.Subscribe(source, sink, forwarder.get())) return false;
    subscriptions_[Key(source, sink, subscriber)] = std::move(forwarder);
    return true;
  }

  bool Unsubscribe(uint32_t source, uint32_t sink, MeterDataSubscriber* subscriber) override {
    const bool done = registry_.Unsubscribe(source, sink);
    // After the client's unsubscription no further audio reaches the forwarder.
    subscriptions_.erase(Key(source, sink, subscriber));
    return done;
  }

  size_t GetForwarderCount() const { return sinks_.size() + subscriptions_.size(); }

 private:
  typedef std::tuple<uint32_t, uint32_t, MeterDataSubscriber*> Key;

  class SinkForwarder : public DataSink {
   public:
    explicit SinkForwarder(MeterDataSinkEvents* target) : target_(target) {}
    void SourceRegistered(uint32_t source) override { target_->OnSinkNotification0(source); }
    void SourceUnregistered(uint32_t source) override { target_->OnSinkNotification1(source); }
    void SourceChanged(uint32_t source) override { target_->OnSinkNotification2(source); }

   private:
    MeterDataSinkEvents* target_;
  };

  class SubscriberForwarder : public DataSinkSubscriber {
   public:
    explicit SubscriberForwarder(MeterDataSubscriber* target) : target_(target) {}
    void ReceiveData(uint32_t source, checked_value<int64_t>& position, uint32_t channels, uint32_t frames,
                     float** data) override {
      checked_value<uint64_t> at;
      if (position.valid() && position.get() >= 0) at = uint64_t(position.get());
      target_->OnData(source, at, int(channels), int(frames), data);
    }
    void ResetStream(uint32_t source) override { target_->Reset(source); }
    void NotifyCode0(uint32_t source) override { target_->OnSubscriberNotification0(source); }
    void NotifyCode1(uint32_t source) override { target_->OnSubscriberNotification1(source); }
    void NotifyCode2(uint32_t source) override { target_->OnSubscriberNotification2(source); }

   private:
    MeterDataSubscriber* target_;
  };

  Registry& registry_;
  std::map<uint32_t, std::unique_ptr<SinkForwarder>> sinks_;
  std::map<Key, std::unique_ptr<SubscriberForwarder>> subscriptions_;
};

}  // namespace Meter
}  // namespace DSP
