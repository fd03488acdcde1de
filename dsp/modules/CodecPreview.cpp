/*
 * Runs each block through the selected codec and, for the difference, subtracts a delayed copy of
 * the input. A change of format or bit rate triggers one crossfade and a change of bypass another;
 * their callbacks, ApplyFormat and ToggleCodec, make the actual switch. Until then activeFormat_
 * and codecOff_ keep the old path in use, though the parameters already hold new values. The dry
 * delay has to be refilled whenever the latency changes, or the subtraction loses its alignment.
 */
#include "dsp/modules/CodecPreview.h"

#include <algorithm>

namespace DSP {

namespace {

const char* const kFormatLabels[] = {"AAC", "MP3"};
const char* const kBitrateLabels[] = {"96 kbps",  "112 kbps", "128 kbps", "160 kbps",
                                      "192 kbps", "224 kbps", "256 kbps", "320 kbps"};

unsigned RoundHalfAway(double x) { return x <= 0 ? 0u : Util::saturatingRound<unsigned>(x); }

}  // namespace

// Applies to MP3 alone. Index 4 (192 kbps) gives 0.97 and index 5 gives 0.98; 6 and 7 give 1, and
// the lower rates 0.95.
float CodecPreview::DifferenceGain(unsigned format, unsigned bitrateIndex) {
  if (format != kMP3) return 1.0f;
  switch (bitrateIndex) {
    case 4:
      return 0.97f;
    case 5:
      return 0.98f;
    case 6:
    case 7:
      return 1.0f;
    default:
      return 0.95f;
  }
}

float CodecPreview::ActiveDifferenceGain() const {
  // Where the codec does not run the output is the input itself: the
  // difference is silence.
  if (mp3_->IsPassingThrough()) return 1.0f;
  return DifferenceGain(formatValue_, bitrateValue_);
}

CodecPreview::CodecPreview(ElementHost* host, String name, float sampleRate, ChannelConfig config,
                           Util::FolderPath lameFolder)
    : TavroElement(host, std::move(name), config, 3, sampleRate, 0, 0, 1, true, true) {
  const float rate = GetSampleRate();
  const unsigned channels = GetNumChannels();
  mp3_.reset(new MP3Preview(host, rate, config, lameFolder));
  AttachElement(mp3_.get());
  aac_.reset(new AACPreview(host, rate, config));
  AttachElement(aac_.get());
  // Holds the longest latency plus one block, because a block is written before the same number of
  // frames is consumed. Both codecs must exist by now, as ComputeMaxLatency counts a null one as
  // 0.
  dryDelay_.reset(new DataTail(int(std::max(channels, 1u)), int(ComputeMaxLatency() + GetMaxBlockSize())));
  // The new format starts from silence: its hold covers the hand-off to its worker too.
  const unsigned handoff = std::max(mp3_->GetHandoffLatency(), aac_->GetHandoffLatency());
  formatCrossfade_.reset(new CrossfadeSwitch(channels, RoundHalfAway(0.03 * rate), RoundHalfAway(0.25 * rate) + handoff,
                                             RoundHalfAway(0.05 * rate)));
  formatCrossfade_->SetSwitchCallback([this]() { ApplyFormat(); });
  bypassCrossfade_.reset(new CrossfadeSwitch(channels, RoundHalfAway(0.03 * rate), RoundHalfAway(0.175 * rate),
                                             RoundHalfAway(0.03 * rate)));
  bypassCrossfade_->SetSwitchCallback([this]() { ToggleCodec(); });

  registerEnumParam(0, String("Codec Format"), value_range<unsigned>(0, 1), kAAC, kFormatLabels, &formatValue_,
                    [this](unsigned) { formatCrossfade_->Trigger(); });
  // One channel stops at index 6 (256 kbps); two or more may also choose 320 kbps.
  const unsigned highest = channels <= 1 ? 6u : 7u;
  registerEnumParam(1, String("Bitrate"), value_range<unsigned>(0, highest), 4, kBitrateLabels, &bitrateValue_,
                    [this](unsigned) { formatCrossfade_->Trigger(); })
      .Bind(aac_.get(), 0)
      .Bind(mp3_.get(), 0);
  registerBoolParam(2, String("Difference"), false, &differenceValue_);
  finishParamRegistration();

  dryDelay_->fill = int(std::min<unsigned>(ComputeLatency(kDSPThread), unsigned(dryDelay_->GetTotal())));
  differenceGain_ = ActiveDifferenceGain();
}

CodecPreview::~CodecPreview() {
  bypassCrossfade_.reset();
  dryDelay_.reset();
  formatCrossfade_.reset();
  aac_.reset();
  mp3_.reset();
}

unsigned CodecPreview::ComputeLatency(ElementThreadID thread) {
  // Both conditions are needed: after bypass is switched on, the codec keeps running until
  // ToggleCodec sets codecOff_, and its latency counts until then.
  if (GetBypass(thread) && codecOff_) return 0;
  switch (GetEnumParam(thread, 0)) {
    case kAAC:
      return aac_ ? aac_->GetLatency(thread) : 0;
    case kMP3:
      return mp3_ ? mp3_->GetLatency(thread) : 0;
    default:
      return 0;
  }
}

unsigned CodecPreview::ComputeMaxLatency() {
  return std::max(mp3_ ? mp3_->GetMaxLatency() : 0u, aac_ ? aac_->GetMaxLatency() : 0u);
}

void CodecPreview::ResetDryDelay() {
  dryDelay_->Reset(0.0f);
  dryDelay_->fill = int(std::min<unsigned>(ComputeLatency(kDSPThread), unsigned(dryDelay_->GetTotal())));
}

void CodecPreview::ResetDSP() {
  mp3_->Reset();
  aac_->Reset();
  formatCrossfade_->Reset();
  bypassCrossfade_->Reset();
  ResetDryDelay();
}

void CodecPreview::ProcessDSP(unsigned n, float** io) {
  const unsigned channels = GetNumChannels();
  // With the codec off, its path and the dry delay stand still. The bypass crossfade below runs
  // regardless, since its callback is what turns the codec on again.
  if (!codecOff_) {
    // Frames that would overflow the dry delay are not kept.
    const int room = dryDelay_->GetTotal() - dryDelay_->fill;
    const unsigned written = std::min(n, unsigned(std::max(room, 0)));
    if (written) dryDelay_->Write(io, written, 0);
    if (activeFormat_ == kAAC)
      aac_->Process(n, io);
    else if (activeFormat_ == kMP3)
      mp3_->Process(n, io);
    if (differenceValue_) {
      const unsigned aligned = std::min(n, unsigned(std::max(dryDelay_->fill, 0)));
      float** delayed = dryDelay_->GetChannelPointers(0);
      for (unsigned c = 0; c < channels; ++c) {
        float* d = delayed[c];
        for (unsigned i = 0; i < aligned; ++i) {
          // Scales the delayed sample in the buffer itself, which is why the frames are consumed
          // only afterwards. At a gain of 0.97, a dry sample of 0.5 takes 0.485 from the output.
          d[i] *= differenceGain_;
          io[c][i] -= d[i];
        }
      }
    }
    dryDelay_->Consume(n);
    formatCrossfade_->Process(n, io);
  }
  bypassCrossfade_->Process(n, io);
}

void CodecPreview::OnBypassChanged(bool on) {
  bypassCrossfade_->Trigger();
  // The delay was not fed while the codec was off, so its old content is cleared before the codec
  // returns.
  if (!on) ResetDryDelay();
}

void CodecPreview::OnGlobalBypassChanged(bool on) {
  // One way only: the end of the global bypass does not clear the element's own.
  if (on) SetBypass(kDSPThread, true);
}

void CodecPreview::ApplyFormat() {
  // A change of bit rate alone also arrives here; it skips the codec resets but still refreshes
  // the delay and the gain.
  if (int(formatValue_) != activeFormat_) {
    activeFormat_ = int(formatValue_);
    mp3_->Reset();
    aac_->Reset();
    if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  }
  // Compared first, so that an unchanged latency keeps the dry history.
  if (unsigned(dryDelay_->fill) != ComputeLatency(kDSPThread)) ResetDryDelay();
  formatCrossfade_->MarkChanged();
  differenceGain_ = ActiveDifferenceGain();
}

void CodecPreview::ToggleCodec() {
  // Follows the bypass value rather than inverting: the element starts with
  // "Bypass" on and the codec path active, and inverting would leave the two
  // opposed from then on.
  codecOff_ = GetBypass(kDSPThread);
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
  bypassCrossfade_->MarkChanged();
}

}  // namespace DSP
