/*
 * Describes a plug-in deliverable in two layers. The plug-in core calls the capitalised queries,
 * which are final and forward to the lower-case virtual operations; those return a default, a
 * value shared by the product, or a field of the deliverable's row. A new answer therefore belongs
 * in a row or in an override of a lower-case operation. The row is referenced and not copied, so
 * it has to outlive the definition built on it.
 */
#pragma once

#include <cstdint>

#include "PluginCore/PluginDefinition.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

// The identity record of a plug-in deliverable: one operation per constant.
// The base answers the shell's defaults; an operation without a default is
// the deliverable's to answer. The host entry's descriptor queries of the
// plug-in core are answered from these operations (the "host" entries are
// carried to the wrapper in their declaration order).
class SharedPluginDefinitionImpl : public PluginDefinition {
 public:
  // Loads the resource archive of the module that holds this code (embedded
  // or beside the module), so that resources can be read from the start.
  SharedPluginDefinitionImpl();
  ~SharedPluginDefinitionImpl() override;

  virtual String getVendorName() const = 0;
  virtual String getVendorFullName() const = 0;
  virtual String getBundleIdPrefix() const = 0;
  virtual String getPluginId() const = 0;
  virtual String getProductName() const = 0;
  virtual String getFullName() const = 0;
  // Also decides on the preset folder: while this is empty, getPluginPresetFolder ignores a
  // template that starts with neither %USERDOCS% nor %FULLPATH%.
  virtual String getProductFolderName() const { return String(); }
  // No capitalised query forwards to this one; getPluginPresetFolder reaches it by casting the
  // definition to this class.
  virtual String getPresetFolder() const { return String(); }
  virtual String getModulePresetFolder(unsigned /*moduleIndex*/) const { return String(); }
  virtual String getHostPluginId() const { return String(); }
  virtual String getVersionText() const = 0;
  // Counted with the major version in thousands: the preset check divides by 1000 to find where
  // the current major version starts.
  virtual uint32_t getVersionNumber() const = 0;
  virtual uint32_t getBuildNumber() const = 0;
  virtual uint32_t getStateChunkId() const = 0;
  // Also the highest preset version that isValidPresetVersion accepts. Lowering it would make
  // presets saved under the higher number invalid.
  virtual uint32_t getStateVersion() const = 0;
  virtual String getSharedPreferencesName() const { return String(); }
  // The number in these names is not always the one the query takes: hostOption1 to hostOption4
  // answer options 1 to 4, but hostOption18 answers option 21. They are also separate from
  // hostOption(n), so hostOption(1) is false by default while hostOption1() is true.
  virtual bool hostOption1() const { return true; }
  virtual bool hostOption2() const { return false; }
  virtual bool hostOption3() const { return false; }
  virtual bool hostOption4() const { return false; }
  virtual uint32_t hostValue1() const { return 0; }
  virtual uint32_t hostValue2() const { return 0; }
  virtual uint32_t hostValue3() const { return 0; }
  virtual uint32_t getMaxBlockSize() const { return 8192; }
  // Options 5 to 17: the first three true, the others false.
  virtual bool hostOption(unsigned n) const { return n >= 5 && n <= 7; }
  virtual bool hostOption18() const { return false; }
  virtual bool hostOption19() const { return false; }
  // The limits default to the editor's own size through the virtual getters. A record that only
  // overrides getEditorWidth with 1143 reports 1143 as minimum and maximum too; a range needs the
  // limits overridden as well.
  virtual checked_value<uint32_t> getMaxEditorWidth() const { return checked_value<uint32_t>(getEditorWidth()); }
  virtual checked_value<uint32_t> getMaxEditorHeight() const { return checked_value<uint32_t>(getEditorHeight()); }
  virtual checked_value<uint32_t> getMinEditorWidth() const { return checked_value<uint32_t>(getEditorWidth()); }
  virtual checked_value<uint32_t> getMinEditorHeight() const { return checked_value<uint32_t>(getEditorHeight()); }
  virtual bool hostOption20() const { return true; }
  virtual uint32_t getIdleInterval() const { return 100; }
  virtual uint32_t getEditorWidth() const { return 0; }
  virtual uint32_t getEditorHeight() const { return 0; }
  virtual String getHelpFilePath() const { return String(); }
  virtual String getHelpRelativePath() const { return String(); }
  virtual uint32_t hostValue4() const { return 0xFFFFFFFFu; }
  virtual bool isAnalyticsAllowed() const { return false; }
  virtual String getAnalyticsTrackingId() const { return String(); }
  virtual checked_value<String> getAnalyticsPreferencesDomain() const { return checked_value<String>(); }
  virtual uint32_t getHostItemCount(const PluginDefinitionQuery& /*request*/) const { return 0; }
  virtual uint32_t getHostItemValueA(uint32_t /*index*/) const { return 0; }
  virtual uint32_t getHostItemValueB(uint32_t /*index*/) const { return 0; }
  // Both outputs are overwritten although there is no item, so a caller that reuses its variables
  // does not keep the text or bytes of an earlier call.
  virtual void getHostItem(uint32_t /*index*/, String& text, std::vector<uint8_t>& bytes) const {
    text = String();
    bytes.clear();
  }
  virtual uint32_t getHostItemValueC(const PluginDefinitionQuery& /*request*/) const { return 0; }
  virtual String getHostItemText() const { return String(); }
  virtual uint32_t getPluginCode() const = 0;
  virtual uint32_t getCategoryFlags() const { return 0; }
  virtual String getVendorNameVariants() const = 0;
  virtual uint32_t getVendorCode() const = 0;
  virtual String getPluginNameVariants() const = 0;
  virtual String hostText1() const { return String(); }
  virtual uint32_t getSecondPluginCode() const = 0;
  virtual bool hostOption21() const { return false; }
  // Travels through GetHostOption as option 26, but as a full 32-bit number and not as a 0 or 1
  // flag.
  virtual uint32_t getEffectCategories() const { return 0; }
  virtual bool hostOption22() const { return true; }
  virtual bool hostOption23() const { return false; }
  virtual bool hostOption24() const { return false; }
  virtual bool hostOption25() const { return false; }
  virtual String hostText2() const { return String(); }
  virtual String getShortName() const { return String(); }
  virtual bool hostOption26() const { return false; }
  virtual bool hostOption27() const { return false; }
  // Follows hostOption23 unless overridden itself, so a record that turns on hostOption23 changes
  // the answers to options 28 and 33 together.
  virtual bool hostOption28() const { return hostOption23(); }
  // "aufx" is the Audio Unit type code of an effect.
  virtual uint32_t getComponentType() const { return FourCharCode("aufx"); }
  virtual uint32_t getComponentVendorCode() const = 0;
  virtual uint32_t getComponentSubtypeCode() const = 0;
  virtual String getDisplayName() const { return String(); }
  virtual uint32_t getPluginVendorCode() const = 0;
  virtual uint32_t getPluginUniqueCode() const = 0;
  virtual uint32_t hostValue5() const { return 0; }
  virtual String getSymbolMapPath() const { return String(); }

  // ---- The plug-in core's queries, answered from the record ----
  String GetVendorName() const final { return getVendorName(); }
  String GetVendorFullName() const final { return getVendorFullName(); }
  String GetBundleIDPrefix() const final { return getBundleIdPrefix(); }
  // The plug-in id: the descriptor's short name, the preferences domain, the
  // support folder and the history file are named after it.
  String GetShortName() const final { return getPluginId(); }
  String GetProductName() const final { return getProductName(); }
  String GetFullName() const final { return getFullName(); }
  // Despite its name this is the product folder name alone, such as "Tavro 7"; the preset folder
  // lookup tests it for being empty.
  String GetProductAndVersion() const final { return getProductFolderName(); }
  String GetVersionString() const final { return getVersionText(); }
  uint32_t GetVersionNumber() const final { return getVersionNumber(); }
  uint32_t GetBuildNumber() const final { return getBuildNumber(); }
  // The number that identifies the saved state doubles as the numeric id.
  uint32_t GetNumericID() const final { return getStateChunkId(); }
  uint32_t GetStateVersion() const final { return getStateVersion(); }
  String GetProductKey() const final { return getSharedPreferencesName(); }
  uint32_t GetHostOption(unsigned option) const final;
  // Only texts 1 and 2 exist; any other number gives an empty text.
  String GetHostText(unsigned text) const final { return text == 1 ? hostText1() : text == 2 ? hostText2() : String(); }
  uint32_t GetMaxBlockSize() const final { return getMaxBlockSize(); }
  uint32_t GetEditorWidth() const final { return getEditorWidth(); }
  uint32_t GetEditorHeight() const final { return getEditorHeight(); }
  checked_value<uint32_t> GetMinEditorWidth() const final { return getMinEditorWidth(); }
  checked_value<uint32_t> GetMaxEditorWidth() const final { return getMaxEditorWidth(); }
  checked_value<uint32_t> GetMinEditorHeight() const final { return getMinEditorHeight(); }
  checked_value<uint32_t> GetMaxEditorHeight() const final { return getMaxEditorHeight(); }
  uint32_t GetIdleInterval() const final { return getIdleInterval(); }
  String GetHelpFilePath() const final { return getHelpFilePath(); }
  String GetHelpPathTemplate() const final { return getHelpRelativePath(); }
  bool GetAnalyticsEnabled() const final { return isAnalyticsAllowed(); }
  String GetTrackingID() const final { return getAnalyticsTrackingId(); }
  checked_value<String> GetAnalyticsBundle() const final { return getAnalyticsPreferencesDomain(); }
  String GetModuleID() const final { return getHostPluginId(); }
  uint32_t GetPluginCode() const final { return getPluginCode(); }
  uint32_t GetCategoryFlags() const final { return getCategoryFlags(); }
  String GetVendorAliases() const final { return getVendorNameVariants(); }
  uint32_t GetVendorCode() const final { return getVendorCode(); }
  String GetNameAliases() const final { return getPluginNameVariants(); }
  uint32_t GetSecondPluginCode() const final { return getSecondPluginCode(); }
  // The names are shifted by one here: GetShortName already returns the plug-in id, so the
  // record's short name is delivered as the display name and its display name as the long display
  // name.
  String GetDisplayName() const final { return getShortName(); }
  uint32_t GetComponentType() const final { return getComponentType(); }
  uint32_t GetComponentVendorCode() const final { return getComponentVendorCode(); }
  uint32_t GetComponentPluginCode() const final { return getComponentSubtypeCode(); }
  String GetLongDisplayName() const final { return getDisplayName(); }
  // The third vendor and plug-in code pair, separate from GetVendorCode and from the component
  // codes, so a record may answer each pair differently.
  uint32_t GetVendorCode3() const final { return getPluginVendorCode(); }
  uint32_t GetPluginCode3() const final { return getPluginUniqueCode(); }
  String GetSymbolMapPath() const final { return getSymbolMapPath(); }
  // The extension queries pass their arguments through unchanged; an index is not checked here, so
  // an override of the item operations has to handle an index outside its own count.
  uint32_t ExtensionQuery1(const PluginDefinitionQuery& block) const final { return getHostItemCount(block); }
  uint32_t ExtensionQuery2(uint32_t index) const final { return getHostItemValueA(index); }
  uint32_t ExtensionQuery3(uint32_t index) const final { return getHostItemValueB(index); }
  void ExtensionQuery4(uint32_t index, String& text, std::vector<uint8_t>& bytes) const final {
    getHostItem(index, text, bytes);
  }
  uint32_t ExtensionQuery5(const PluginDefinitionQuery& block) const final { return getHostItemValueC(block); }
  String ExtensionQuery6() const final { return getHostItemText(); }
};

// The per-deliverable values of the identity record.
struct IdentityRow {
  // The row holds bare pointers that are read again at each query, so the texts have to live as
  // long as the definition. String literals do.
  const char* pluginId;       // also the host plug-in id
  const char* fullName;
  // Reaches the core as GetDisplayName, while displayName below reaches it as GetLongDisplayName.
  const char* shortName;
  const char* displayName;
  // A template: a leading %USERDOCS% stands for the documents folder, a leading %FULLPATH% marks a
  // complete path, and any other text is appended to the product's support folder.
  const char* presetFolder;
  uint32_t stateChunkId;
  // Has to be exactly four characters long, as does secondPluginCode; any other length packs to 0.
  const char* pluginCode;     // also the component subtype and the unique code
  const char* secondPluginCode;
  uint32_t categoryFlags;
  uint32_t effectCategories;
  // With no override of the height limits it is the minimum and maximum height too.
  uint32_t editorHeight;
  // All four entries are joined, one per line, and none is skipped.
  const char* nameVariants[4];  // longest first
  const char* sourceFolder;     // of the symbol map path
  // Used twice in the symbol map path: in the Debug_ folder name and as the name of the .map file.
  const char* fileName;         // of the deliverable
};

// The record of one product deliverable: the values every deliverable answers
// alike, and its row.
class RowPluginDefinition : public SharedPluginDefinitionImpl {
 public:
  // Binds to the caller's row without copying it. A temporary row would be gone after the
  // constructor call, so pass one with static lifetime or one that outlives this object.
  explicit RowPluginDefinition(const IdentityRow& row) : row_(row) {}

  const IdentityRow& getRow() const { return row_; }

  String getVendorName() const override { return String("Tessaly"); }
  String getVendorFullName() const override { return String("Tessaly, Inc."); }
  String getBundleIdPrefix() const override { return String("com.tessaly.audioplugins"); }
  String getPluginId() const override { return String(row_.pluginId); }
  String getProductName() const override { return String("Tavro"); }
  String getFullName() const override { return String(row_.fullName); }
  String getProductFolderName() const override { return String("Tavro 7"); }
  String getPresetFolder() const override { return String(row_.presetFolder); }
  // The same field as getPluginId, so GetShortName and GetModuleID return equal texts for these
  // deliverables.
  String getHostPluginId() const override { return String(row_.pluginId); }
  String getVersionText() const override { return String("7.0"); }
  // A literal of its own, not derived from the version text above, so the two have to be changed
  // together. With 7000, the preset check accepts plug-in version 7000 and nothing else; at 7100
  // it would accept 7000 to 7100.
  uint32_t getVersionNumber() const override { return 7000; }
  uint32_t getBuildNumber() const override { return 1299; }
  uint32_t getStateChunkId() const override { return row_.stateChunkId; }
  // With 1, presets of version 0 and 1 are accepted and version 2 is refused.
  uint32_t getStateVersion() const override { return 1; }
  // Answers option 21 with 1, where the base would give 0.
  bool hostOption18() const override { return true; }
  uint32_t getIdleInterval() const override { return 100; }
  // Fixed for all rows, whereas the height comes from the row. The width limits of the base follow
  // this value.
  uint32_t getEditorWidth() const override { return 1143; }
  uint32_t getEditorHeight() const override { return row_.editorHeight; }
  // Starts with the folder name that getProductFolderName returns, written out again here;
  // renaming the folder means changing both.
  String getHelpRelativePath() const override { return String("Tavro 7/HTML Help/Default.htm"); }
  // Replaces the base's 0xFFFFFFFF as the answer to option 24.
  uint32_t hostValue4() const override { return 0; }
  bool isAnalyticsAllowed() const override { return true; }
  checked_value<String> getAnalyticsPreferencesDomain() const override {
    return checked_value<String>(String("com.tessaly.Tavro7.Analytics"));
  }
  uint32_t getPluginCode() const override;
  uint32_t getCategoryFlags() const override { return row_.categoryFlags; }
  // One variant per line, from 13 characters down to 2, in the same longest-first order as the
  // row's name variants.
  String getVendorNameVariants() const override { return String("Tessaly, Inc.\nTessaly Inc\nTessaly\nTsly\nTs"); }
  uint32_t getVendorCode() const override { return FourCharCode("Tsly"); }
  String getPluginNameVariants() const override;
  uint32_t getSecondPluginCode() const override;
  uint32_t getEffectCategories() const override { return row_.effectCategories; }
  String getShortName() const override { return String(row_.shortName); }
  uint32_t getComponentVendorCode() const override { return FourCharCode("Tsly"); }
  // Taken from getPluginCode, as is getPluginUniqueCode, so overriding that one operation moves
  // all three codes together. Hosts and sessions commonly find a plug-in by such codes, so
  // changing a released one can break saved projects.
  uint32_t getComponentSubtypeCode() const override { return getPluginCode(); }
  String getDisplayName() const override { return String(row_.displayName); }
  uint32_t getPluginVendorCode() const override { return FourCharCode("Tsly"); }
  uint32_t getPluginUniqueCode() const override { return getPluginCode(); }
  String getSymbolMapPath() const override;

 private:
  // A reference member also means that a definition cannot be assigned to another.
  const IdentityRow& row_;
};

// Four characters of a text packed big-endian; 0 unless it has four.
uint32_t PackFourCharCode(const char* code);
