#pragma once

// Upgrade of the DSP state and element order that projects of the versions
// "6.00", "6.01" and "6.1" stored per track, into the current form, while a
// project loads. The old binary state carries no names: its layout is read
// off the live DSP set (element map, parameter maps, persistence modes), and
// the converted element order is applied to the live chain on the way.
//
// Every length read out of a blob is checked against the blob; a blob that is
// shorter than it claims, or a record without a key a step needs, fails the
// upgrade instead of being read past its end or throwing.
#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"

namespace DSP {
class Element;
class ElementParamData;
}  // namespace DSP
namespace Vodove {
class PluginManager;
}

namespace TavroApp {

class TavroDSP;

class LegacyProjectHandler {
 public:
  // Neither is owned; the plug-in manager may be null (a hosted plug-in in a
  // legacy element order then fails the upgrade).
  LegacyProjectHandler(TavroDSP* dsp, Vodove::PluginManager* pluginManager);
  virtual ~LegacyProjectHandler();
  LegacyProjectHandler(const LegacyProjectHandler&) = delete;
  LegacyProjectHandler& operator=(const LegacyProjectHandler&) = delete;

  // True for "7.0".
  bool isCurrentVersion(const String& version) const;
  // The version text this program writes.
  const String& getCurrentVersion() const { return version_; }
  // True for "6.00", "6.01" and "6.1".
  bool canUpgrade(const String& version) const;
  // Rewrites one pair in place. True when both are in the current form
  // afterwards, or when dspState is empty (both untouched); false for a version
  // it cannot upgrade or a failed step, which may leave both partly rewritten
  // and the live chain changed.
  bool upgrade(std::vector<uint8_t>& dspState, std::vector<uint8_t>& elementOrder, const String& version);

 protected:
  // Legacy element order (length, name per entry) to the current form.
  bool convertElementOrder(std::vector<uint8_t>& elementOrder);
  // The chain element's own order inside a legacy binary state.
  bool convertChainOrder(std::vector<uint8_t>& state);
  // Legacy binary state to the "DSP Elements" text.
  bool convertBinaryState(std::vector<uint8_t>& state);
  // "6.00" binary state.
  bool moveDCOffsetSwitch(std::vector<uint8_t>& state);
  bool removeDroppedParams(std::vector<uint8_t>& state);
  // "6.1": a maximizer in mode 3 becomes a vintage limiter; `text` is the
  // "DSP Elements" text.
  bool upgradeMaximizerMode(std::vector<uint8_t>& text, std::vector<uint8_t>& elementOrder);
  void adjustVisiblePanel(std::vector<DSP::ElementParamData>& records);
  void copyMaximizerToVintageLimiter(DSP::ElementParamData& chain);
  // Every version, on the "DSP Elements" text.
  bool upgradeDynamicEQBands(std::vector<uint8_t>& text);
  void moveDynamicEQBands(DSP::ElementParamData& chain);
  bool growPresetState(std::vector<uint8_t>& text);

 private:
  struct OrderEntry {
    String name;
    bool plugin = false;
    String identity;
  };
  static uint32_t convertedElementOrderSize(const std::vector<OrderEntry>& entries);
  bool applyElementOrder(const std::vector<uint8_t>& elementOrder);

  String version_;
  std::vector<String> upgradableVersions_;
  TavroDSP* dsp_;
  Vodove::PluginManager* pluginManager_;
};

}  // namespace TavroApp
