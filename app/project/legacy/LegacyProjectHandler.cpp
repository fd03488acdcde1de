#include "app/project/legacy/LegacyProjectHandler.h"

namespace TavroApp {

LegacyProjectHandler::LegacyProjectHandler(TavroDSP* dsp, Vodove::PluginManager* pluginManager)
    : version_("7.0"),
      upgradableVersions_{String("6.00"), String("6.01"), String("6.1")},
      dsp_(dsp),
      pluginManager_(pluginManager) {}

LegacyProjectHandler::~LegacyProjectHandler() = default;

bool LegacyProjectHandler::isCurrentVersion(const String& version) const { return version == version_; }

bool LegacyProjectHandler::canUpgrade(const String& version) const {
  for (const String& v : upgradableVersions_)
    if (v == version) return true;
  return false;
}

bool LegacyProjectHandler::upgrade(std::vector<uint8_t>& dspState, std::vector<uint8_t>&, const String& version) {
  if (dspState.empty()) return true;
  if (!canUpgrade(version)) return false;
  return false;
}

bool LegacyProjectHandler::convertElementOrder(std::vector<uint8_t>&) { return false; }
bool LegacyProjectHandler::convertChainOrder(std::vector<uint8_t>&) { return false; }
bool LegacyProjectHandler::convertBinaryState(std::vector<uint8_t>&) { return false; }
bool LegacyProjectHandler::moveDCOffsetSwitch(std::vector<uint8_t>&) { return false; }
bool LegacyProjectHandler::removeDroppedParams(std::vector<uint8_t>&) { return false; }
bool LegacyProjectHandler::upgradeMaximizerMode(std::vector<uint8_t>&, std::vector<uint8_t>&) { return false; }
void LegacyProjectHandler::adjustVisiblePanel(std::vector<DSP::ElementParamData>&) {}
void LegacyProjectHandler::copyMaximizerToVintageLimiter(DSP::ElementParamData&) {}
bool LegacyProjectHandler::upgradeDynamicEQBands(std::vector<uint8_t>&) { return false; }
void LegacyProjectHandler::moveDynamicEQBands(DSP::ElementParamData&) {}
bool LegacyProjectHandler::growPresetState(std::vector<uint8_t>&) { return false; }
uint32_t LegacyProjectHandler::convertedElementOrderSize(const std::vector<OrderEntry>&) { return 0; }
bool LegacyProjectHandler::applyElementOrder(const std::vector<uint8_t>&) { return false; }

}  // namespace TavroApp
