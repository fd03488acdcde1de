#pragma once

// The application's DSP holder: the element host, the module set built from
// its description, the design caches the elements share, the preset hubs,
// and the DSP state blob the project keeps per track.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "app/clips/UnsavedSetting.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/ElementStateBlock.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/modules/FIREqualizer.h"

namespace Util {
class ConfigFile;
}
namespace Vodove {
class ElementHostImpl;
class PluginManager;
}  // namespace Vodove
namespace DSP {
class AutoDSPSet;
class DSPRegistry;
class IIRDesignSet;
namespace Meter {
namespace SpectrumMeter {
class Spectrum;
}
}  // namespace Meter
namespace Shared {
namespace Exciter {
class ExciterMemoryCache;
}
}  // namespace Shared
}  // namespace DSP
namespace Preset {
class OstrelPresetDSPSetInterface;
class PresetFileFactory;
class PresetMetadataBase;
class TavroAppPresetHub;
class ModulePresetHub;
}  // namespace Preset

namespace TavroApp {

// True for the element names older projects stored for the suite's own
// modules; any other stored name is a hosted plug-in.
bool isLegacyModuleName(const String& name);

// The DSP state blob: a 32-bit little-endian byte count of the text, then one
// zlib stream of exactly that many bytes. Empty when zlib fails.
std::vector<uint8_t> packStateString(const String& text);
// The text of a blob; empty for a blob under 4 bytes, a count over 256 MiB or
// over 1032 times the compressed size, or a stream that does not inflate to
// exactly the count.
String unpackStateString(const std::vector<uint8_t>& blob);
// The "DSP Elements" JSON text of a list of element records, and back.
String writeElementsState(const std::vector<DSP::ElementParamData>& records);
std::vector<DSP::ElementParamData> readElementsState(const String& text);
// The identifier of the snapshot state file that a DSP state blob names;
// empty when it names none or does not unpack.
String snapshotIdentifierOf(const std::vector<uint8_t>& dspState);

class TavroDSP {
 public:
  typedef DSP::Meter::Snapshot::SnapshotCurve SnapshotRecord;
  typedef std::function<std::shared_ptr<DSP::AutoDSPSet>(
      DSP::DSPRegistry*, std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum>&)>
      DSPSetFactory;
  typedef std::function<void(Vodove::PluginManager*, bool)> HubFactory;

  // The module preset hubs' modules, in hub order.
  static constexpr unsigned kModuleCount = 11;
  static const char* moduleName(unsigned index);
  static unsigned modulePresetKind(unsigned index);

  TavroDSP(const String& descriptionResource, DSP::ChannelConfig channels, DSPSetFactory setFactory,
           HubFactory hubFactory, float sampleRate);
  virtual ~TavroDSP();
  TavroDSP(const TavroDSP&) = delete;
  TavroDSP& operator=(const TavroDSP&) = delete;

  void setPluginManager(Vodove::PluginManager* manager, bool makeHubs);
  // The elements take the values they keep in the store at once, so that
  // whatever the program opens first (a new project or a saved one) has them.
  void setConfigFile(Util::ConfigFile* preferences);

  virtual std::shared_ptr<DSP::AutoDSPSet> getDSPSet();
  std::shared_ptr<Vodove::ElementHostImpl> getElementHost() const;
  // Null for an index of 11 or more, and before the hubs were made.
  Preset::ModulePresetHub* getModulePresetHub(unsigned index) const;
  Preset::TavroAppPresetHub* getAppPresetHub() const;
  bool hubsPending() const;

  // A value the saved state leaves out (the parameter is not saved, or the
  // preferences keep it) although it changes what the chain renders.
  typedef Controller::UnsavedSetting UnsavedSetting;
  // Those values as the set's modules hold them now (UI side).
  std::vector<UnsavedSetting> getUnsavedRenderSettings();
  // Gives them to the modules of this set of the same names (UI side); a
  // module or parameter the set lacks is passed over.
  void applyUnsavedRenderSettings(const std::vector<UnsavedSetting>& settings);
  // Every such value of the set's modules as listed, and at its default
  // where the list holds none (UI side): a track's settings put back whole,
  // none left from the track before.
  void restoreUnsavedRenderSettings(const std::vector<UnsavedSetting>& settings);

  typedef DSP::Meter::Snapshot::Snapshot::WriteFailure SnapshotWriteFailure;
  // The state blob, after the snapshot element's files are written (the
  // state names them). A file that could not be written is told in
  // snapshotFailure when given.
  std::vector<uint8_t> getDSPState(SnapshotWriteFailure* snapshotFailure = nullptr);
  // Writes the snapshot element's files alone. Whether they were written
  // (true without a snapshot element); failure tells the first that was not.
  bool saveSnapshots(SnapshotWriteFailure* failure = nullptr);
  // An empty state resets to defaults and answers true; a state that does
  // not unpack answers false after the element order was applied.
  virtual bool setDSPState(const std::vector<uint8_t>& dspState, const std::vector<uint8_t>& elementOrder);
  // Whether a stored state unpacks and reads as a whole (an empty one does):
  // false for one damaged on disk, which setDSPState cannot apply.
  static bool stateReadsBack(const std::vector<uint8_t>& dspState);
  // True while setDSPState puts a stored state in place: the parameter
  // changes it makes are no edits.
  bool isApplyingState() const { return m_applyingState; }
  // The chain element's state bytes; empty without a chain element.
  std::vector<uint8_t> getElementOrder();
  void setElementOrder(const std::vector<uint8_t>& bytes);
  virtual uint32_t getTotalLatency();
  virtual void resetToDefaults();
  virtual void savePersistentParams();
  virtual void loadPersistentParams();

  // On the "Snapshot" child of "Spectrum"; nothing without it.
  void setSnapshotFolder(const String& folder);
  SnapshotRecord getStoredSnapshot();
  void setStoredSnapshot(const SnapshotRecord& record);
  void applySnapshots(const std::vector<SnapshotRecord>& records);
  void reloadSnapshots();
  // The identifier of the live set's own snapshot state file; empty while it
  // has none yet (no file is made by asking).
  String getSnapshotIdentifier() const;

  void createPresetHubs(Vodove::PluginManager* manager);

  // After the set took a new rate: the exciter's two spectrum meters may be
  // new elements, and are linked again.
  void onSampleRateChanged(float rate);
  // The exciter's spectrum meter before (false) or after (true) it that
  // shares the frame numbering; null when the set has none.
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> getLinkedExciterSpectrum(bool after) const {
    return after ? m_postExciterSpectrum : m_preExciterSpectrum;
  }

 private:
  void linkExciterMeters();
  // An element the set makes anew in place of another (the set rebuilt for a
  // new rate) starts with the replaced one's parameters that the preferences
  // keep and its unsaved settings that change the audio, not at their
  // defaults: what the user chose stays, heard and exported.
  void carryConfigParamsAcrossReplacement();

  std::shared_ptr<Vodove::ElementHostImpl> m_elementHost;
  std::shared_ptr<DSP::AutoDSPSet> m_dspSet;
  std::unique_ptr<DSP::IIRDesignSet> m_iirDesignSet;
  DSP::FirSet m_firSet;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> m_spectrumSlot;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> m_preExciterSpectrum;
  std::shared_ptr<DSP::Meter::SpectrumMeter::Spectrum> m_postExciterSpectrum;
  Preset::PresetMetadataBase* m_presetMetadata = nullptr;
  Preset::OstrelPresetDSPSetInterface* m_presetInterface = nullptr;
  std::unique_ptr<Preset::PresetFileFactory> m_suiteFileFactory;
  std::vector<std::unique_ptr<Preset::PresetFileFactory>> m_moduleFileFactories;
  std::unique_ptr<Preset::TavroAppPresetHub> m_appPresetHub;
  std::vector<std::unique_ptr<Preset::ModulePresetHub>> m_modulePresetHubs;
  Vodove::PluginManager* m_pluginManager = nullptr;
  std::shared_ptr<DSP::Shared::Exciter::ExciterMemoryCache> m_exciterCache;
  uint32_t m_meterLinkCounter = 0;
  Util::ConfigFile* m_preferences = nullptr;
  DSPSetFactory m_setFactory;
  HubFactory m_hubFactory;
  std::shared_ptr<DSP::DSPRegistry> m_registry;
  bool m_hubsPending = true;
  bool m_applyingState = false;
  // The preference-kept values of elements the set removed, by their names,
  // until an element of that name takes their place.
  std::map<String, std::vector<DSP::ConfigParamValue>> m_replacedConfig;
  // Their unsaved settings that change the audio, the same way.
  std::map<String, std::vector<UnsavedSetting>> m_replacedUnsaved;
  ScopedConnection m_elementRemoved;
  ScopedConnection m_elementAdded;
  // For its lifetime the hubs take the state going in place as one restore.
  struct RestoringHubs {
    explicit RestoringHubs(TavroDSP& dsp);
    ~RestoringHubs();
    RestoringHubs(const RestoringHubs&) = delete;
    RestoringHubs& operator=(const RestoringHubs&) = delete;
    TavroDSP& dsp;
  };
};

}  // namespace TavroApp
