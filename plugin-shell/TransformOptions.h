#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"

namespace DSP {

// How a deliverable's factory builds its transform.
struct TransformOptions {
  // The span that sizes the transform's delay lines and delay buffer.
  uint32_t bufferMilliseconds = 0;
  // Handed to the exciter element for its model cache files.
  String exciterCacheFolder;
  // The elements kept from the DSP set description; empty keeps all.
  std::vector<String> elementNames;
  String globalElementName;
  // Gives the "Preset State" element its module slots.
  bool presetStateModuleSlots = false;
  // False drops the "Snapshot" child of the "Spectrum" description.
  bool keepSpectrumSnapshot = true;
};

}  // namespace DSP
