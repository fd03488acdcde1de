// Preset files of the current form (seeded with current files).
#include "fuzz/PresetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PresetFuzz::FuzzPreset(data, size); }
