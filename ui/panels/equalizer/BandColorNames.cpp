/*
 * Holds the palette names of the band colours in two forms, as patterns that two functions fill in
 * and as ready lists. The two forms agree, so a change to one calls for the same change to the
 * other.
 */
#include "ui/panels/equalizer/BandColorNames.h"

namespace UI {
namespace Panel {

const char* const kEqualizerBandColorPattern = "Band%1EQColor";
const char* const kDynamicEQBandColorPattern = "Band%1DynEQColor";

const std::array<String, 8> EqualizerBandColorNames = {
    String("Band1EQColor"), String("Band2EQColor"), String("Band3EQColor"), String("Band4EQColor"),
    String("Band5EQColor"), String("Band6EQColor"), String("Band7EQColor"), String("Band8EQColor")};
const std::array<String, 6> DynamicEQBandColorNames = {String("Band1DynEQColor"), String("Band2DynEQColor"),
                                                       String("Band3DynEQColor"), String("Band4DynEQColor"),
                                                       String("Band5DynEQColor"), String("Band6DynEQColor")};

// Index 0 gives "Band1EQColor" and index 7 the last listed name, "Band8EQColor".
String equalizerBandColorName(unsigned bandIndex) { return String(kEqualizerBandColorPattern).Arg(bandIndex + 1); }
String dynamicEQBandColorName(unsigned bandIndex) { return String(kDynamicEQBandColorPattern).Arg(bandIndex + 1); }

}  // namespace Panel
}  // namespace UI
