#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace PresetState {

// Holds the names of the presets in use as its state block, so that they
// travel with every snapshot of the set: the whole-chain name, a second name
// and one name per module slot, each in a zero-padded block of its own. No
// parameters; the audio passes untouched.
class PresetState : public ElementDispatcher {
 public:
  PresetState(ElementHost* host, ChannelConfig config, unsigned moduleSlots, unsigned globalBlockSize,
              unsigned secondaryBlockSize, unsigned moduleBlockSize, float sampleRate);
  ~PresetState() override;

  bool SupportsAudioConfigurationChange() const override { return true; }
  // It does no processing of its own.
  bool ReadsBlockOnly() const override { return true; }
  bool ProcessesIdle(unsigned) override { return true; }
  bool IdleAnswersFollowNotedChanges() const override { return true; }
  unsigned GetExtraBytesSize() override;
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  void GetExtraBytes(uint8_t* buffer) override;
  // A block of any other length than GetExtraBytesSize is ignored.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

  String getModulePresetName(unsigned index) const;
  void setModulePresetName(unsigned index, const String& name);

  unsigned GetSlotCount() const { return static_cast<unsigned>(modulePresetNames.size()); }
  unsigned GetSlotSize() const { return moduleBlockSize; }
  unsigned GetTextSize(unsigned which) const { return which == 0 ? globalBlockSize : secondaryBlockSize; }

  String globalPresetName;
  String secondaryPresetName;
  std::vector<String> modulePresetNames;
  String defaultStateName;
  bool defaultStateEnabled = false;
  const unsigned globalBlockSize;
  const unsigned secondaryBlockSize;
  const unsigned moduleBlockSize;
  // Emitted after the names were replaced from a state block.
  Signal<void> namesChangedSignal;

 private:
  void WriteNames(uint8_t* buffer, bool defaultsOnly) const;
};

}  // namespace PresetState
}  // namespace DSP
