#pragma once

// The metering plug-in deliverable TsOrmelin: its identity record, its
// factory and the process-wide registry of factories by plug-in name, the
// plug-in object of its edition of the entry, and that entry.

#include <cstdint>
#include <memory>

#include "PluginCore/Plugin.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/MeteringEditorHost.h"
#include "app-frame/Translator.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/MeteringInterface.h"

namespace UI {
class Canvas;
}

inline namespace OrmelinPlugin {

// The metering plug-in's identity: every value is a constant.
class PluginDefinitionImpl : public PluginDefinition {
 public:
  // Makes the record's translator and opens the resources of the module
  // that holds this code (the archive beside the module, or the one
  // embedded in it), once per process.
  PluginDefinitionImpl();

  // Kept for the record's lifetime.
  const std::shared_ptr<Language::Translator>& GetTranslator() const { return translator_; }

  String GetVendorName() const override { return String("Tessaly"); }
  String GetVendorFullName() const override { return String("Tessaly, Inc."); }
  String GetBundleIDPrefix() const override { return String("com.tessaly.audioplugins"); }
  String GetShortName() const override { return String("Ormelin"); }
  String GetProductName() const override { return String("Ormelin"); }
  String GetFullName() const override { return String("Tessaly Ormelin"); }
  String GetProductFolderName() const { return String("Ormelin"); }
  String GetPresetFolder() const { return String("%USERDOCS%Tessaly Ormelin Presets"); }
  String GetSecondShortName() const { return String("Ormelin"); }
  String GetVersionString() const override { return String("1.04"); }
  uint32_t GetVersionNumber() const override { return 1040; }
  uint32_t GetBuildNumber() const override { return 438; }
  uint32_t GetNumericID() const override { return 4402012; }
  uint32_t GetStateVersion() const override { return 1; }
  // The shared preferences domain "com.tessaly.%1" is not opened.
  String GetProductKey() const override { return String(); }
  uint32_t GetMaxBlockSize() const override { return 1024; }
  uint32_t GetEditorWidth() const override { return 980; }
  uint32_t GetEditorHeight() const override { return 620; }
  checked_value<uint32_t> GetMinEditorWidth() const override { return checked_value<uint32_t>(698); }
  checked_value<uint32_t> GetMaxEditorWidth() const override { return checked_value<uint32_t>(3000); }
  checked_value<uint32_t> GetMinEditorHeight() const override { return checked_value<uint32_t>(530); }
  checked_value<uint32_t> GetMaxEditorHeight() const override { return checked_value<uint32_t>(2100); }
  uint32_t GetIdleInterval() const override { return 100; }
  String GetHelpLocation() const { return String(); }
  String GetHelpFilePath() const override { return String("Ormelin/Help/en/TsOrmelin_en.html"); }
  String GetModuleID() const override { return String("Ormelin"); }
  uint32_t GetPluginCode() const override { return FourCharCode("TnOR"); }
  String GetVendorAliases() const override { return String("Tessaly, Inc.\nTessaly Inc\nTessaly\nTsly\nTs"); }
  uint32_t GetVendorCode() const override { return FourCharCode("Tsly"); }
  String GetNameAliases() const override { return String("Tessaly Ormelin\nTsOrmelin"); }
  String GetSecondAliases() const { return String(); }
  uint32_t GetSecondPluginCode() const override { return FourCharCode("TOR0"); }
  String GetCategory() const { return String("ANALYZE"); }
  String GetSecondCategory() const { return String(); }
  String GetDisplayName() const override { return String("Ormelin"); }
  uint32_t GetComponentType() const override { return FourCharCode("aufx"); }
  String GetSymbolMapPath() const override { return String("/build/Ormelin/TsOrmelin.map"); }
  // Three class identifiers, equal but for their fourth byte, which counts
  // up from the first to the third.
  void GetClassID(unsigned index, uint8_t out[16]) const;

  // Operation 0 of this edition.
  void FillDescriptor(MeteringDescriptor& descriptor) const;

 private:
  std::shared_ptr<Language::Translator> translator_;
};

// Makes the metering plug-in's objects. One per plug-in name, from the
// registry.
class PluginFactoryImpl : public PluginFactory {
 public:
  const PluginDefinition& GetDefinition() const override { return definition_; }
  const PluginDefinitionImpl& GetDefinitionImpl() const { return definition_; }
  PluginCore* CreatePlugin(HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
                           const PluginLaunchOptions& options, int32_t channelConfig, float sampleRate, bool flag,
                           bool trackAllocations) override;
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override;
  // The editor's canvas of every plug-in build.
  std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin) override;
  // The main window, on the canvas prepared first.
  std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parentView, const int32_t position[2],
                                             Plugin& plugin, const PluginEditorNativeState& state) override;
  // UI thread: the canvas makes its focus indicators, scroll bars and combo
  // box popups as the styled widget family does; its other creators stay as
  // they are. Nothing without a canvas.
  void PrepareCanvas(UI::Canvas* canvas) const;

 private:
  PluginDefinitionImpl definition_;
};

// The registry: the factory stored under a name, made on the first request
// for it. Any thread; the map is locked.
PluginFactoryImpl* GetPluginFactory(const String& pluginName);
const PluginDefinitionImpl& GetPluginDefinition(const String& pluginName);
// The name the entry creates plug-in objects under.
String GetEntryPluginName();

// The wrapper's callback as this edition calls it: magic 1061, and the
// product line's host operations 15 to 19 numbered 13 to 17. The host
// application query and the numbers 11 and 12 are never issued.
struct MeteringHostBridge {
  HostCallback callback = nullptr;
  uint64_t context = 0;
  static int32_t Call(int32_t magic, uint32_t operation, uint32_t slot, uint64_t context, void* block);
};

// The plug-in object of the metering edition.
class MeteringPlugin : private MeteringHostBridge, public Plugin, public UI::MeteringEditorHost {
 public:
  MeteringPlugin(PluginFactory& factory, HostCallback hostCallback, uint64_t hostContext,
                 const String& resourceFolder, const PluginLaunchOptions& options, int32_t channelConfig,
                 float sampleRate, bool flag, bool trackAllocations);
  ~MeteringPlugin() override;

  // Any thread: the meters measure only while the editor is open.
  bool IsMeteringEnabled() override { return IsEditorOpen(); }

  // UI thread: host operation 13 with the flag as one byte.
  void setLowLatencyBuffers(bool enabled) override;
  // UI thread: host operation 9; true when the host answers 1 in bit 0.
  bool hostAllowsEditorResize() override;
  // UI thread: host operation 10 with the size clamped to the identity's
  // bounds (the maximum first, so that a minimum above it wins); answers
  // the host's status.
  int32_t requestEditorResize(int32_t width, int32_t height) override;
};

// The entry of this edition, behind PluginCoreCallback. Answers 1 for any
// magic but 1061 and 3 above operation 37; refuses (6) layout codes above 5
// at creation and in the audio configuration operation. No exception
// leaves it.
int32_t MeteringDispatch(int32_t magic, uint32_t operation, uint32_t threadSlot, PluginCore* instance, void* block,
                         uint64_t extra);

}  // namespace OrmelinPlugin
