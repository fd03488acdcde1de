#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/element/Element.h"

namespace Preset {

class PresetMetadataBase;

// The part of a preset that the DSP side reads: element entries by name and
// the module check boxes ("CheckBoxes").
struct PresetDSPData {
  struct ElementEntry {
    std::shared_ptr<DSP::Element> element;
    std::vector<uint8_t> extraBytes;
    String checkBoxID;
  };
  std::map<String, ElementEntry> elements;
  std::map<String, bool> checkBoxes;
};

typedef std::map<String, std::shared_ptr<DSP::Element>> PresetElementTable;

// How preset code reaches the elements of a DSP set.
class PresetDSPInterfaceBase {
 public:
  PresetDSPInterfaceBase(PresetMetadataBase* metadata, bool flag) : metadata_(metadata), flag_(flag) {}
  virtual ~PresetDSPInterfaceBase() = default;

  virtual PresetElementTable GetElementTable() = 0;
  virtual PresetElementTable GetElementTableSnapshot() { return GetElementTable(); }
  // Called before a whole preset is applied.
  virtual void PrepareApply(const PresetDSPData&) {}

  PresetMetadataBase* GetMetadata() const { return metadata_; }
  bool GetFlag() const { return flag_; }

 private:
  PresetMetadataBase* metadata_;
  bool flag_;
};

}  // namespace Preset

namespace DSP {
class AutoDSPSet;
}

namespace Preset {

// The automatic DSP set's element table for presets; it applies a preset's
// module order to "ElementChain" before the preset's states are applied.
class OstrelPresetDSPSetInterface : public PresetDSPInterfaceBase {
 public:
  OstrelPresetDSPSetInterface(DSP::AutoDSPSet* set, PresetMetadataBase* metadata, bool flag);
  ~OstrelPresetDSPSetInterface() override;

  PresetElementTable GetElementTable() override { return table_; }
  PresetElementTable GetElementTableSnapshot() override { return snapshot_; }
  void PrepareApply(const PresetDSPData& data) override;

  void RefreshElementTable();
  void AddElementEntry(const String& name, const std::shared_ptr<DSP::Element>& element);
  void RemoveElementEntry(const String& name);
  // Drops the element under the name from the table and the snapshot, until
  // the next refresh.
  void ForgetElementEntry(const String& name);
  Signal<void>& Refreshed();

 private:
  std::unique_ptr<Signal<void>> refreshed_;
  DSP::AutoDSPSet* set_;
  PresetElementTable snapshot_;
  PresetElementTable table_;
};

}  // namespace Preset
