#pragma once

#include <map>

#include "dsp/chain/DSPSet.h"
#include "dsp/chain/ElementChainManager.h"

namespace DSP {

// The product's "ElementChain": its stored order also marks hosted plug-ins
// and carries their identifiers. Record entries: kind (1 byte; 1 = an
// identifier follows), name length (4 bytes LE), name, and for kind 1 the
// identifier length (4 bytes LE) and identifier.
class TavroElementChainManager : public ElementChainManager {
 public:
  struct Entry {
    String name;
    bool plugin = false;
    String identity;
  };

  TavroElementChainManager(ElementHost* host, ChannelConfig config, int maximumLane, DSPSetBase* set,
                           float sampleRate);
  ~TavroElementChainManager() override;

  // 1: the order record marks hosted plug-ins; 2: the modules' settings it
  // holds are of the modules' own versions (before, of their version 0).
  unsigned GetParamVersion() const override { return 2; }
  void UpgradeParamData(ElementParamData& data) override;
  // Every node is written: a node whose element the set lacks, or a hosted
  // plug-in without an identifier, is written as a plain name.
  unsigned GetExtraBytesSize() override;
  void GetExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override;
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  // An empty record leaves the chain as it is; a record naming a module twice
  // throws ChainOrderError and changes nothing.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;
  std::vector<String> ParseOrder(array_ref<const uint8_t> bytes) override;

  String GetPluginIdentity(const String& name) const;
  std::vector<uint8_t> BuildOrderRecord(const std::vector<String>& names, unsigned expectedSize);

  static std::vector<Entry> ReadRecord(array_ref<const uint8_t> bytes);
  static std::vector<uint8_t> WriteRecord(const std::vector<Entry>& entries);

 private:
  std::vector<Entry> CurrentEntries();

  DSPSetBase* set_;
  std::map<String, String> identities_;
};

}  // namespace DSP
