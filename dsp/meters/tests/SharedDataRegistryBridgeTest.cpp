/*
 * Puts a bridge between a fake client registry and a tap set and checks traffic both ways. The
 * fake keeps the sink and subscriber pointers it is given, so the test can play the client by
 * calling them: audio and resets enter through the subscriber and reach a probe element, while
 * source events enter through the sink and come out as a signal. Once the tap set is destroyed,
 * the registry's maps and the bridge's forwarder count must be back to empty.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "dsp/meters/SharedDataRegistryBridge.h"
#include "dsp/meters/SondrelDSPSet.h"
#include "dsp/meters/tests/MeterTestSupport.h"

using namespace DSP;
using namespace DSP::Meter;

namespace {

// A client shaped like the one of the shared bundle: its own sink and
// subscriber interfaces, positions as signed 64-bit values.
namespace Client {
class DataSink {
 public:
  virtual ~DataSink() = default;
  virtual void SourceRegistered(uint32_t) = 0;
  virtual void SourceUnregistered(uint32_t) = 0;
  virtual void SourceChanged(uint32_t) = 0;
};
class DataSinkSubscriber {
 public:
  virtual ~DataSinkSubscriber() = default;
  virtual void ReceiveData(uint32_t, checked_value<int64_t>&, uint32_t, uint32_t, float**) = 0;
  virtual void ResetStream(uint32_t) = 0;
  virtual void NotifyCode0(uint32_t) = 0;
  virtual void NotifyCode1(uint32_t) = 0;
  virtual void NotifyCode2(uint32_t) = 0;
};
struct Registry {
  std::vector<uint32_t> GetSources() { return {5}; }
  float GetSamplingRate(uint32_t) { return 44100.0f; }
  int GetChannelCount(uint32_t) { return 2; }
  // Source 5 alone has properties; the empty map for another id must come through the bridge as an
  // empty map too.
  std::map<String, String> GetProperties(uint32_t source) {
    if (source != 5) return {};
    return {{String("Name"), String("Bus 5")}, {String("SerializationToken"), String("t-5")}};
  }
  // The fixed id 11 is the key the test looks up later. A second sink would replace the first.
  checked_value<uint32_t> RegisterSink(DataSink* s) {
    sinks[11] = s;
    return checked_value<uint32_t>(11);
  }
  void UnregisterSink(uint32_t id) { sinks.erase(id); }
  bool Subscribe(uint32_t source, uint32_t, DataSinkSubscriber* s) {
    subscribers[source] = s;
    return true;
  }
  // True only if an entry was there to erase, so repeating the call for one source returns false.
  bool Unsubscribe(uint32_t source, uint32_t) { return subscribers.erase(source) == 1; }
  std::map<uint32_t, DataSink*> sinks;
  std::map<uint32_t, DataSinkSubscriber*> subscribers;
};
}  // namespace Client

typedef SharedDataRegistryBridge<Client::Registry, Client::DataSink, Client::DataSinkSubscriber> Bridge;

class Probe : public ElementDispatcher {
 public:
  Probe(ElementHost* host, ChannelConfig config, float rate)
      : ElementDispatcher(host, String("Probe"), config, 0, 0, rate, 1) {
    finishParamRegistration();
  }
  std::vector<int64_t> positions;
  int resets = 0;

 protected:
  // A block without valid transport info is recorded as -1, so a missing position shows in the
  // list.
  void ProcessDSP(unsigned, float**) override {
    TransportInfo info;
    GetTransportInfo(info);
    positions.push_back(info.valid ? info.samplePosition : -1);
  }
  void ResetDSP() override { ++resets; }
};

}  // namespace

TEST(SharedDataRegistryBridge, CarriesATapSetOverTheClient) {
  Client::Registry client;
  Bridge bridge(client);
  Probe* probe = nullptr;
  {
    SondrelDSPSet taps(&bridge, nullptr);
    taps.RegisterFactory(String("Probe"), [&](ElementHost* h, ChannelConfig c, float r) {
      auto e = std::make_shared<Probe>(h, c, r);
      probe = e.get();
      return std::static_pointer_cast<Element>(e);
    });
    taps.UpdateSources();
    ASSERT_NE(nullptr, taps.GetElement(5, String("Probe")));
    EXPECT_EQ(44100.0f, probe->GetSampleRate());
    EXPECT_EQ(String("t-5"), bridge.GetProperties(5)[String("SerializationToken")]);
    EXPECT_TRUE(bridge.GetProperties(6).empty());
    ASSERT_EQ(1u, client.subscribers.count(5));
    ASSERT_EQ(1u, client.sinks.count(11));
    EXPECT_EQ(2u, bridge.GetForwarderCount());

    ElementTest::Buffers audio(2, 64);
    checked_value<int64_t> at(int64_t(2000));
    client.subscribers[5]->ReceiveData(5, at, 2, 64, audio.get());
    // The second block is expected to show 2000 again: not -5, not the probe's -1, and not 2064,
    // which is 64 frames further on.
    checked_value<int64_t> negative(int64_t(-5));
    client.subscribers[5]->ReceiveData(5, negative, 2, 64, audio.get());
    EXPECT_EQ((std::vector<int64_t>{2000, 2000}), probe->positions) << "a negative position counts as none";

    // Compared with the count so far, since setup may already have caused resets.
    const int before = probe->resets;
    client.subscribers[5]->ResetStream(5);
    EXPECT_EQ(before + 1, probe->resets);

    std::vector<unsigned> events;
    auto sink = taps.GetSourceSink(5);
    ScopedConnection c = sink->SinkSignal(1).connect([&](unsigned v) { events.push_back(v); });
    client.sinks[11]->SourceUnregistered(5);
    EXPECT_EQ(std::vector<unsigned>{5}, events);
  }
  EXPECT_TRUE(client.subscribers.empty());
  EXPECT_TRUE(client.sinks.empty());
  EXPECT_EQ(0u, bridge.GetForwarderCount());
}
