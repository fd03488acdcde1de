#include "app/controllers/PlayHeadController.h"

namespace UIControllers {

PlayHeadController::PlayHeadController(AudioEngine::AudioEngine* engine) : engine_(engine) { current_.loopStart = 1; }
PlayHeadController::~PlayHeadController() = default;
checked_value<unsigned long long> PlayHeadController::getDisplayPosition() {
  return checked_value<unsigned long long>();
}
void PlayHeadController::onSeeked() {}
checked_value<unsigned long long> PlayHeadController::walkReports(Vodove::PlayHeadHistory&, uint32_t, float) {
  return checked_value<unsigned long long>();
}
unsigned long long PlayHeadController::interpolate(const TransportReport& report, uint32_t, float) {
  return report.endPosition;
}

}  // namespace UIControllers
