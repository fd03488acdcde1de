// Placeholders of the band info and all-bands views of the Equalizer panel,
// until their own files land; delete this file then.
#include "ui/panels/equalizer/EqualizerPanel.h"

namespace UI {
namespace Panel {

void Equalizer::rebindBandInfoViewControls(unsigned int, unsigned int) {}
void Equalizer::connectAllBandsViewControls(unsigned int, unsigned int) {}

}  // namespace Panel
}  // namespace UI
