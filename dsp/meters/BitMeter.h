#pragma once

// Which bits of a 24-bit sample word the first two channels use, read from
// the first sample of every block; and the element that only holds the
// spectrum displays' switches.

#include <atomic>
#include <cstdint>
#include <vector>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Meter {
namespace Bit {

class Bit : public ElementDispatcher {
 public:
  enum Param : unsigned { kEnable = 0, kShowPeakHold, kPeakHoldTime };

  Bit(ElementHost* host, ChannelConfig config, float sampleRate);
  ~Bit() override;

  void enable() { enabled_ = true; }
  // Entry k (1..23) is 1 when bit 31 - k of the measured word is set.
  void getBits(std::vector<uint8_t>& left, std::vector<uint8_t>& right) const;
  // The flags of one sample as a mask (bit k for entry k).
  static uint32_t MeasureSample(float sample);

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  bool ReadsBlockOnly() const override { return true; }

 private:
  std::atomic<bool> enabled_{false};
  std::atomic<uint32_t> left_{0}, right_{0};
  bool enableParam_ = true, showPeakHold_ = true;
  unsigned peakHoldTime_ = 1;
};

}  // namespace Bit

namespace SpectrumState {

class SpectrumState : public ElementDispatcher {
 public:
  enum Param : unsigned { kMusicalUnits = 0, kReadout, kEnableEQSpectrum, kEnableMiniSpectrum };
  SpectrumState(ElementHost* host, ChannelConfig config, float sampleRate);
  ~SpectrumState() override;
  bool SupportsAudioConfigurationChange() const override { return true; }
  // It does no processing of its own.
  bool ReadsBlockOnly() const override { return true; }
  bool ProcessesIdle(unsigned) override { return true; }
  bool IdleAnswersFollowNotedChanges() const override { return true; }

 private:
  bool musicalUnits_ = false, readout_ = true, eqSpectrum_ = true, miniSpectrum_ = true;
};

}  // namespace SpectrumState
}  // namespace Meter
}  // namespace DSP
