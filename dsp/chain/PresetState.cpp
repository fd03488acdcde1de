/*
 * Packs preset names into one fixed-size state block and reads them back. The layout is the
 * whole-chain name, the second name, then one block per module slot, and writing and reading must
 * step through it alike. WriteNames clears the buffer before placing names, since PutName copies
 * text only and relies on those zeros for the end of each name.
 */
#include "dsp/chain/PresetState.h"

#include <cstring>

namespace DSP {
namespace PresetState {
namespace {

// At most size - 1 bytes, so the block always ends in a zero byte.
void PutName(uint8_t* block, unsigned size, const String& name) {
  if (size == 0) return;
  // A longer name is cut: with size 8, "Equalizer" keeps 7 bytes, "Equaliz". The check above keeps
  // size - 1 from wrapping around at 0.
  const unsigned n = name.Length() < size - 1 ? name.Length() : size - 1;
  std::memcpy(block, name.CStr(), n);
}

String ReadName(const uint8_t* block, unsigned size) {
  if (size == 0) return String("");
  // A block without a zero byte still ends the scan, after size - 1 bytes.
  unsigned n = 0;
  while (n < size - 1 && block[n] != 0) ++n;
  return String(reinterpret_cast<const char*>(block), n);
}

}  // namespace

PresetState::PresetState(ElementHost* host, ChannelConfig config, unsigned moduleSlots, unsigned globalSize,
                         unsigned secondarySize, unsigned moduleSize, float sampleRate)
    : ElementDispatcher(host, String("PresetState"), config, 0, 0, sampleRate, 1),
      modulePresetNames(moduleSlots),
      globalBlockSize(globalSize),
      secondaryBlockSize(secondarySize),
      moduleBlockSize(moduleSize) {
  finishParamRegistration();
}

PresetState::~PresetState() = default;

unsigned PresetState::GetExtraBytesSize() {
  // The slot count is the length of modulePresetNames, so resizing that vector changes the
  // accepted block size.
  return globalBlockSize + secondaryBlockSize + moduleBlockSize * GetSlotCount();
}

void PresetState::WriteNames(uint8_t* buffer, bool defaultsOnly) const {
  const unsigned total = globalBlockSize + secondaryBlockSize + moduleBlockSize * GetSlotCount();
  std::memset(buffer, 0, total);
  if (defaultsOnly) {
    // When the default is disabled the block stays all zeros, which reads back as empty names.
    if (defaultStateEnabled) PutName(buffer, globalBlockSize, defaultStateName);
    return;
  }
  PutName(buffer, globalBlockSize, globalPresetName);
  PutName(buffer + globalBlockSize, secondaryBlockSize, secondaryPresetName);
  // With block sizes 64, 32 and 16, slot 2 starts at 64 + 32 + 2 * 16 = 128.
  uint8_t* slot = buffer + globalBlockSize + secondaryBlockSize;
  for (const String& name : modulePresetNames) {
    PutName(slot, moduleBlockSize, name);
    slot += moduleBlockSize;
  }
}

void PresetState::GetDefaultExtraBytes(uint8_t* buffer) {
  if (buffer) WriteNames(buffer, true);
}

void PresetState::GetExtraBytes(uint8_t* buffer) {
  if (buffer) WriteNames(buffer, false);
}

void PresetState::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  // The exact match keeps the reads below inside the buffer.
  if (!buffer || size != GetExtraBytesSize()) return;
  globalPresetName = ReadName(buffer, globalBlockSize);
  secondaryPresetName = ReadName(buffer + globalBlockSize, secondaryBlockSize);
  const uint8_t* slot = buffer + globalBlockSize + secondaryBlockSize;
  for (String& name : modulePresetNames) {
    name = ReadName(slot, moduleBlockSize);
    slot += moduleBlockSize;
  }
  namesChangedSignal();
}

String PresetState::getModulePresetName(unsigned index) const {
  return index < modulePresetNames.size() ? modulePresetNames[index] : String("");
}

// An index past the last slot is ignored, and namesChangedSignal is not emitted here.
void PresetState::setModulePresetName(unsigned index, const String& name) {
  if (index < modulePresetNames.size()) modulePresetNames[index] = name;
}

}  // namespace PresetState
}  // namespace DSP
