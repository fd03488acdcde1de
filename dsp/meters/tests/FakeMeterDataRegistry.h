#pragma once

#include <map>
#include <vector>

#include "dsp/meters/MeterDataRegistry.h"

namespace MeterTest {

// A registry of our own: published sources, registered sinks and
// subscriptions, with the calls counted; Deliver plays the bundle.
class FakeMeterDataRegistry : public DSP::Meter::MeterDataRegistry {
 public:
  struct Source {
    int channels = 2;
    float rate = 48000.0f;
  };

  std::vector<uint32_t> GetSources() override {
    ++sourceQueries;
    std::vector<uint32_t> ids;
    for (const auto& s : sources) ids.push_back(s.first);
    return ids;
  }
  int GetChannelCount(uint32_t source) override { return sources.count(source) ? sources[source].channels : 0; }
  float GetSamplingRate(uint32_t source) override { return sources.count(source) ? sources[source].rate : 0.0f; }
  checked_value<uint32_t> RegisterSink(DSP::Meter::MeterDataSinkEvents* sink) override {
    if (refuseSinks) return checked_value<uint32_t>();
    sinks[nextSink] = sink;
    return checked_value<uint32_t>(nextSink++);
  }
  void UnregisterSink(uint32_t sink) override {
    unregistered.push_back(sink);
    sinks.erase(sink);
  }
  bool Subscribe(uint32_t source, uint32_t sink, DSP::Meter::MeterDataSubscriber* subscriber) override {
    if (!sinks.count(sink)) return false;
    subscribers[source].push_back(subscriber);
    return true;
  }
  bool Unsubscribe(uint32_t source, uint32_t, DSP::Meter::MeterDataSubscriber* subscriber) override {
    auto& list = subscribers[source];
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it != subscriber) continue;
      list.erase(it);
      return true;
    }
    return false;
  }

  void Deliver(uint32_t source, checked_value<uint64_t> position, int channels, int frames, float** data) {
    for (auto* s : subscribers[source]) s->OnData(source, position, channels, frames, data);
  }
  void Notify(uint32_t source, int code) {
    for (auto* s : subscribers[source]) {
      if (code == 0) s->OnSubscriberNotification0(source);
      else if (code == 1) s->OnSubscriberNotification1(source);
      else if (code == 2) s->OnSubscriberNotification2(source);
      else s->Reset(source);
    }
  }

  std::map<uint32_t, Source> sources;
  std::map<uint32_t, DSP::Meter::MeterDataSinkEvents*> sinks;
  std::map<uint32_t, std::vector<DSP::Meter::MeterDataSubscriber*>> subscribers;
  std::vector<uint32_t> unregistered;
  uint32_t nextSink = 7;
  bool refuseSinks = false;
  int sourceQueries = 0;
};

}  // namespace MeterTest
