/*
 * Moves a bit rate change and the audio along two separate paths that meet in the hand-off. A new
 * encoder pair travels from UpdateCodecPairCommand into pending_, waits there until the crossfade
 * switches and calls ApplyCodec, and reaches ServeControl as a raw pointer. Audio goes from
 * ProcessDSP through the hand-off to ServeBlock or PassBlock, and the crossfade is applied to what
 * comes back. A subclass constructor has to end with FinishSetUp, because the hand-off and the
 * latency list do not exist before it.
 */
#include "dsp/modules/CodecRoundTrip.h"

#include <algorithm>
#include <utility>

namespace DSP {

namespace {

const char* const kBitrateLabels[] = {"96 kbps",  "112 kbps", "128 kbps", "160 kbps",
                                      "192 kbps", "224 kbps", "256 kbps", "320 kbps"};

}  // namespace

// Carries a new encoder pair, built on the UI thread, to the processing
// side; the pending pair it displaces comes back to be freed here.
class UpdateCodecPairCommand : public SetParamWithoutCallbacksCommand<unsigned int> {
 public:
  UpdateCodecPairCommand(CodecRoundTrip* element, unsigned value, std::unique_ptr<CodecRoundTrip::CodecPair> pair)
      : SetParamWithoutCallbacksCommand<unsigned int>(element, 0, value), element_(element), pair_(std::move(pair)) {}

  bool ExecuteDSP() override {
    CodecRoundTrip& e = *element_;
    // Swapping pointers leaves nothing to allocate or free on this side. If an earlier pair is
    // still waiting in pending_, the newer one replaces it before it reaches the codec.
    std::swap(pair_, e.pending_);
    SetParamWithoutCallbacksCommand<unsigned int>::ExecuteDSP();
    e.crossfade_->Trigger();
    return true;
  }

  bool ExecuteUI() override {
    pair_.reset();
    return false;
  }

 private:
  CodecRoundTrip* element_;
  std::unique_ptr<CodecRoundTrip::CodecPair> pair_;
};

CodecRoundTrip::CodecRoundTrip(ElementHost* host, const String& name, float sampleRate, ChannelConfig config,
                               unsigned blockFrames)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1),
      blockFrames_(blockFrames),
      passThrough_(!CodecRunsAt(GetSampleRate())) {
  const double rate = GetSampleRate();
  handoffBlocks_ = CodecHandoff::HandoffBlocksFor(GetMaxBlockSize(), blockFrames_);
  handoffLatency_ = handoffBlocks_ * blockFrames_;
  // The second length includes handoffLatency_, which must therefore be set first. At 48 kHz the
  // three lengths are 1440, 9600 plus handoffLatency_, and 2400 frames.
  crossfade_.reset(new CrossfadeSwitch(
      GetNumChannels(), Util::saturatingRound<unsigned>(0.03 * rate),
      Util::saturatingAdd(Util::saturatingRound<unsigned>(0.2 * rate), handoffLatency_),
      Util::saturatingRound<unsigned>(0.05 * rate)));
  crossfade_->SetSwitchCallback([this]() { ApplyCodec(); });
  SetFixedBlockSize(blockFrames_);
  fixedBlockLatency_ = GetFixedBlockLatency();
}

CodecRoundTrip::~CodecRoundTrip() { StopWorker(); }

void CodecRoundTrip::StopWorker() { handoff_.reset(); }

std::unique_ptr<TsResampler::TsResamplerImpl> CodecRoundTrip::MakeConverter(unsigned in, unsigned out,
                                                                            unsigned channels, bool fixedInput,
                                                                            unsigned blockFrames) {
  const TsResampler::FilterParams params = TsResampler::ComputeFilterParams(0.7f);
  return std::unique_ptr<TsResampler::TsResamplerImpl>(
      new TsResampler::TsResamplerImpl(0, in, out, channels, fixedInput, blockFrames, params));
}

void CodecRoundTrip::MakeTable(std::vector<float>& data, std::vector<float*>& table, unsigned channels,
                               unsigned frames) {
  data.assign(size_t(channels) * frames, 0.0f);
  table.resize(channels);
  for (unsigned c = 0; c < channels; ++c) table[c] = data.data() + size_t(c) * frames;
}

void CodecRoundTrip::FinishSetUp(unsigned width) {
  // The hand-off must exist before BuildLatencyList, whose reset queues a restart on it. The last
  // lambda casts back to CodecPair because deleting through void* would not run the destructor.
  handoff_.reset(new CodecHandoff(
      width, blockFrames_, handoffBlocks_, [this](uint32_t f, uint32_t a, void* p) { ServeControl(f, a, p); },
      [this](float* const* in, float* const* out) {
        if (passThrough_)
          PassBlock(in, out);
        else
          ServeBlock(in, out);
      },
      [](void* p) { delete static_cast<CodecPair*>(p); }));
  // Mono stops at index 6, 256 kbps; more channels reach index 7, 320 kbps. BuildLatencyList
  // repeats this limit, and the two must agree or an index would lack its own latency entry.
  const unsigned highest = GetNumChannels() <= 1 ? 6u : 7u;
  registerEnumParam(0, String("Bitrate"), value_range<unsigned>(0, highest), kDefaultBitrateIndex, kBitrateLabels,
                    &bitrateValue_, kUICallbackOnly,
                    [this](unsigned v) {
                      PostCommand(new UpdateCodecPairCommand(this, v, passThrough_ ? nullptr : MakePair(v)));
                    });
  finishParamRegistration();
  BuildLatencyList();
  // The restart of the first reset runs here, so the worker starts idle.
  handoff_->ServePending();
  handoff_->Start();
}

// Configures each index in turn and reads its latency back, then configures the remembered index
// again so the element starts on the selected rate. In pass-through all entries are equal:
// fixedBlockLatency_ plus handoffLatency_.
void CodecRoundTrip::BuildLatencyList() {
  latencies_.clear();
  const unsigned remembered = configuredIndex_;
  const unsigned highest = GetNumChannels() <= 1 ? 6u : 7u;
  for (unsigned i = 0; i <= highest; ++i) {
    configuredIndex_ = i;
    if (!passThrough_) Reconfigure(i);
    latencies_.push_back(ConfiguredLatency() + handoffLatency_);
  }
  configuredIndex_ = remembered;
  if (!passThrough_) Reconfigure(remembered);
  InvalidateReset();
  Reset();
}

unsigned CodecRoundTrip::ConfiguredLatency() const {
  return passThrough_ ? fixedBlockLatency_ : ComputeConfiguredLatency();
}

void CodecRoundTrip::PassBlock(float* const* in, float* const* out) {
  if (!out) return;
  for (unsigned c = 0; c < GetNumChannels(); ++c) {
    if (in)
      std::copy(in[c], in[c] + blockFrames_, out[c]);
    else
      std::fill(out[c], out[c] + blockFrames_, 0.0f);
  }
}

unsigned CodecRoundTrip::ComputeLatency(ElementThreadID thread) {
  if (latencies_.empty()) return 0;
  const unsigned index = GetEnumParam(thread, 0);
  return latencies_[std::min<size_t>(index, latencies_.size() - 1)];
}

unsigned CodecRoundTrip::ComputeMaxLatency() {
  return latencies_.empty() ? 0u : *std::max_element(latencies_.begin(), latencies_.end());
}

void CodecRoundTrip::ServeControl(uint32_t flags, uint32_t arg, void* payload) {
  // Ownership is taken before the early return, so the pair is freed in pass-through too. When
  // both flags arrive together, the new pair goes in first and the restart then acts on it.
  std::unique_ptr<CodecPair> pair(static_cast<CodecPair*>(payload));
  if (flags & kApply) workerIndex_ = arg;
  if (passThrough_) return;
  if (flags & kApply) {
    if (pair) SwapIn(*pair);
    down_->Reset();
    up_->Reset();
    RestartOutput();
  }
  if (flags & CodecHandoff::kRestart) RestartCodec();
  // The displaced pair is freed here, on the worker.
}

void CodecRoundTrip::ProcessDSP(unsigned n, float** io) {
  const unsigned channels = GetNumChannels();
  if (channels == 0) return;
  // Only full blocks go to the hand-off; any other size is answered with silence. The crossfade
  // sees n frames either way.
  if (n == blockFrames_) {
    ElementHost* host = GetHost();
    handoff_->Process(io, host && host->IsOfflineMode());
  } else {
    for (unsigned c = 0; c < channels; ++c) std::fill(io[c], io[c] + n, 0.0f);
  }
  crossfade_->Process(n, io);
}

void CodecRoundTrip::ResetDSP() {
  handoff_->Restart();
  crossfade_->Reset();
}

void CodecRoundTrip::ApplyCodec() {
  configuredIndex_ = bitrateValue_;
  // pending_ lets go only once the raw pointer has been accepted; releasing it earlier would leak
  // a refused pair. After a refusal the pair stays here for the next crossfade.
  if (handoff_->Request(kApply, bitrateValue_, pending_.get()))
    pending_.release();
  else
    crossfade_->Trigger();  // an earlier pair is still on its way: try again
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  crossfade_->MarkChanged();
}

}  // namespace DSP
