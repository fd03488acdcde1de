#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/OrmelinPlugin.h"

namespace MeteringTest {

// The wrapper's side of the host callback: records each call (magic,
// operation, slot and up to eight bytes of its block), answers operation 9
// with `resizeAnswer` and operation 6 (a crash guard) with `guardAnswer`,
// keeping the domain and key it was asked for.
struct RecordingHost {
  struct Call {
    int32_t magic;
    uint32_t op, slot;
    uint8_t bytes[8];
  };
  std::vector<Call> calls;
  uint8_t resizeAnswer = 1;
  uint64_t guardAnswer = 0;
  std::string guardDomain, guardKey;

  static int32_t Callback(int32_t magic, uint32_t op, uint32_t slot, uint64_t context, void* block) {
    auto* self = reinterpret_cast<RecordingHost*>(uintptr_t(context));
    Call call{magic, op, slot, {}};
    if (op == kHostCrashGuardCreate && block) {
      auto* request = static_cast<PluginCrashGuardRequest*>(block);
      self->guardDomain = request->domain ? request->domain : "";
      self->guardKey = request->key ? request->key : "";
      request->guard = self->guardAnswer;
    } else if (block) {
      std::memcpy(call.bytes, block, op == 10 ? 8 : (op == kHostCrashGuardArm || op == kHostCrashGuardDisarm) ? 4 : 1);
    }
    if (op == 9 && block) *static_cast<uint8_t*>(block) = self->resizeAnswer;
    if (op != 2) self->calls.push_back(call);
    return 0;
  }
  std::vector<Call> Of(uint32_t op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
};

// One plug-in object made and driven through the metering entry.
struct Instance {
  explicit Instance(int32_t layout = 1, float rate = 48000.0f, uint32_t hostFormat = 0) {
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.launchOptions.hostFormat = hostFormat;
    create.hostCallback = &RecordingHost::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    create.instanceOut = &core;
    create.sampleRate = rate;
    create.channelConfig = layout;
    status = MeteringDispatch(1061, 1, 1, nullptr, &create, 0);
    if (core) MeteringDispatch(1061, 5, 1, core, nullptr, 0);
  }
  ~Instance() {
    if (core) MeteringDispatch(1061, 7, 1, core, nullptr, 0);
  }
  MeteringPlugin& plugin() const { return *dynamic_cast<MeteringPlugin*>(core); }
  DSP::Transform& root() const { return *dynamic_cast<DSP::Transform*>(plugin().GetTransform()); }
  DSP::DSPSet& set() const { return root().getSet(); }
  // One block on the processing slot, with the transport state given
  // (none: no transport record).
  int32_t Process(std::vector<std::vector<float>>& audio, int32_t transportState = -1) {
    std::vector<float*> table;
    for (auto& channel : audio) table.push_back(channel.data());
    PluginTransportInfo transport{};
    transport.state = transportState;
    PluginProcessBlock block{};
    block.frames = audio.empty() ? 0 : uint32_t(audio[0].size());
    block.channels = table.data();
    block.transport = transportState >= 0 ? &transport : nullptr;
    return MeteringDispatch(1061, 21, 0, core, &block, 0);
  }
  int32_t Reconfigure(uint32_t layout, float rate) {
    PluginAudioConfigRequest request{rate, layout};
    return MeteringDispatch(1061, 17, 1, core, &request, 0);
  }

  RecordingHost host;
  PluginCore* core = nullptr;
  int32_t status = -1;
};

// A view of the set's audio streamer: starts its delivery and keeps a copy
// of every record it hands over, in delivery order. Pump after blocks.
struct StreamerTap {
  typedef ::Ormelin::DSP::Meter::AudioStreamer::AudioStreamerResult Record;
  explicit StreamerTap(DSP::DSPSet& set) : streamer(*set.GetAudioStreamer()) {
    connection = streamer.resultSignal.connect(
        [this](DSP::DSPSet::AudioStreamerElement*, const std::vector<Record*>& batch) {
          for (const Record* r : batch) records.push_back(r->channels);
        });
    streamer.StartDelivery();
  }
  ~StreamerTap() {
    streamer.StopDelivery();
    streamer.UpdateUI();
  }
  // The UI pump; an idle host also runs the processing side's pass.
  void Pump() {
    for (int i = 0; i < 3; ++i) streamer.UpdateUI();
  }
  // Everything the blocks so far filled: the command back to the processing
  // side, one pass there (as the next host block starts it), the hand-over.
  void Drain() {
    Pump();
    streamer.Process(0, nullptr);
    Pump();
  }
  DSP::DSPSet::AudioStreamerElement& streamer;
  std::vector<std::vector<std::vector<float>>> records;  // record, channel, frame
  ScopedConnection connection;
};

}  // namespace MeteringTest
