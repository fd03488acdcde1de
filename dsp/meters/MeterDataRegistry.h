#pragma once

// What the receiving meters need of the shared metering-data registry, and
// the two callback interfaces through which the registry reaches a sink. The
// registry that loads the shared bundle at run time, or a test double,
// implements MeterDataRegistry.

#include <cstdint>
#include <map>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace DSP {
namespace Meter {

// A registered sink: source came (0), went (1) or changed (2).
class MeterDataSinkEvents {
 public:
  virtual ~MeterDataSinkEvents() = default;
  virtual void OnSinkNotification0(unsigned source) = 0;
  virtual void OnSinkNotification1(unsigned source) = 0;
  virtual void OnSinkNotification2(unsigned source) = 0;
};

// A subscriber of one source: its audio, a reset (any notification other
// than 0, 1 and 2) and the three notifications.
class MeterDataSubscriber {
 public:
  virtual ~MeterDataSubscriber() = default;
  virtual void OnData(unsigned source, checked_value<uint64_t> position, int channels, int frames,
                      float** data) = 0;
  virtual void Reset(unsigned source) = 0;
  virtual void OnSubscriberNotification0(unsigned source) = 0;
  virtual void OnSubscriberNotification1(unsigned source) = 0;
  virtual void OnSubscriberNotification2(unsigned source) = 0;
};

class MeterDataRegistry {
 public:
  virtual ~MeterDataRegistry() = default;
  // Published sources; empty without the bundle.
  virtual std::vector<uint32_t> GetSources() = 0;
  virtual int GetChannelCount(uint32_t source) = 0;
  virtual float GetSamplingRate(uint32_t source) = 0;
  // What the source publishes about itself ("Name", "SerializationToken");
  // empty when unavailable.
  virtual std::map<String, String> GetProperties(uint32_t /*source*/) { return {}; }
  // Unset when the bundle is missing or refuses.
  virtual checked_value<uint32_t> RegisterSink(MeterDataSinkEvents* sink) = 0;
  virtual void UnregisterSink(uint32_t sink) = 0;
  virtual bool Subscribe(uint32_t source, uint32_t sink, MeterDataSubscriber* subscriber) = 0;
  virtual bool Unsubscribe(uint32_t source, uint32_t sink, MeterDataSubscriber* subscriber) = 0;
};

}  // namespace Meter
}  // namespace DSP
