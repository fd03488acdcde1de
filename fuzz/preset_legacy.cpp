// Preset files of the older forms and their conversions (seeded with older files).
#include "fuzz/PresetFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PresetFuzz::FuzzPreset(data, size); }
