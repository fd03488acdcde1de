#include "ui/panels/equalizer/BandColorNames.h"

namespace UI {
namespace Panel {

const char* const kEqualizerBandColorPattern = "Band%1EQColor";
const char* const kDynamicEQBandColorPattern = "Band%1DynEQColor";

const std::array<String, 8> EqualizerBandColorNames = {};
const std::array<String, 6> DynamicEQBandColorNames = {};

String equalizerBandColorName(unsigned) { return String(); }
String dynamicEQBandColorName(unsigned) { return String(); }

}  // namespace Panel
}  // namespace UI
