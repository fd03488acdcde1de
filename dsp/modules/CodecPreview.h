#pragma once

#include <memory>

#include "TsBase/Util/Path.h"
#include "dsp/blocks/CrossfadeBypass.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/element/TavroElement.h"
#include "dsp/modules/AACPreview.h"
#include "dsp/modules/MP3Preview.h"

namespace DSP {

// Lets the user hear a lossy export live: every block goes through an AAC or
// MP3 round trip at the chosen bit rate; with "Difference" on, the output is
// the round trip minus the input aligned to its latency. Every change of
// codec, bit rate or bypass passes through a crossfade.
class CodecPreview : public TavroElement {
 public:
  enum Format : unsigned { kAAC = 0, kMP3 = 1 };

  CodecPreview(ElementHost* host, String name, float sampleRate, ChannelConfig config, Util::FolderPath lameFolder);
  ~CodecPreview() override;

  // Scale of the dry signal subtracted for "Difference".
  static float DifferenceGain(unsigned format, unsigned bitrateIndex);

  int GetActiveFormat() const { return activeFormat_; }
  bool IsCodecOff() const { return codecOff_; }
  float GetDifferenceGain() const { return differenceGain_; }
  int GetDryDelayFill() const { return dryDelay_ ? dryDelay_->fill : 0; }
  MP3Preview& GetMP3() { return *mp3_; }
  AACPreview& GetAAC() { return *aac_; }
  // Set-up side: waits until both codec workers have served every block sent so far.
  bool WaitForCodecs(double seconds = 10.0) const {
    return mp3_->WaitForWorker(seconds) && aac_->WaitForWorker(seconds);
  }
  uint64_t GetUnderruns() const { return mp3_->GetUnderruns() + aac_->GetUnderruns(); }
  // How often the two codec workers have woken up.
  uint64_t GetWorkerWakeUps() const { return mp3_->GetWorkerWakeUps() + aac_->GetWorkerWakeUps(); }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void OnBypassChanged(bool on) override;
  void OnGlobalBypassChanged(bool on) override;

 private:
  void ApplyFormat();
  void ToggleCodec();
  void ResetDryDelay();
  // The gain of the dry signal taken from the output in the difference.
  float ActiveDifferenceGain() const;

  std::unique_ptr<MP3Preview> mp3_;
  std::unique_ptr<AACPreview> aac_;
  std::unique_ptr<DataTail> dryDelay_;
  std::unique_ptr<CrossfadeSwitch> formatCrossfade_;
  std::unique_ptr<CrossfadeSwitch> bypassCrossfade_;
  unsigned formatValue_ = kAAC;
  unsigned bitrateValue_ = 4;
  bool differenceValue_ = false;
  int activeFormat_ = kAAC;
  float differenceGain_ = 1.0f;
  bool codecOff_ = false;
};

}  // namespace DSP
