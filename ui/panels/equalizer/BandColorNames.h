#pragma once

#include <array>

#include "TsBase/Util/String.h"

namespace UI {
namespace Panel {

// Palette entry names of the equalizer panels' band colours; %1 is the band
// counted from 1. The panels store no colour values, only these names.
extern const char* const kEqualizerBandColorPattern;  // "Band%1EQColor"
extern const char* const kDynamicEQBandColorPattern;  // "Band%1DynEQColor"

// The names in band order, index 0 for band 1.
extern const std::array<String, 8> EqualizerBandColorNames;
extern const std::array<String, 6> DynamicEQBandColorNames;

// The pattern's name of a band counted from 0.
String equalizerBandColorName(unsigned bandIndex);
String dynamicEQBandColorName(unsigned bandIndex);

}  // namespace Panel
}  // namespace UI
