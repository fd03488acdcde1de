#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "PluginCore/PluginEditor.h"
#include "PluginCore/PluginInterface.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace DSP {
class TransformBase;
}
namespace Util {
class DictionaryReader;
class DictionaryWriter;
}  // namespace Util

class Plugin;
class PluginUICodeToken;

namespace Context {
// The instance's context object: created with the instance's UI code token,
// given the DSP set's owner when the instance is initialized.
class ContextBase {
 public:
  explicit ContextBase(std::shared_ptr<PluginUICodeToken> token) : token_(std::move(token)) {}
  virtual ~ContextBase() = default;
  virtual void SetTransform(DSP::TransformBase* transform) { transform_ = transform; }
  DSP::TransformBase* GetTransform() const { return transform_; }
  const std::shared_ptr<PluginUICodeToken>& GetToken() const { return token_; }

 private:
  std::shared_ptr<PluginUICodeToken> token_;
  DSP::TransformBase* transform_ = nullptr;
};
}  // namespace Context

// Four characters packed big-endian ("aufx" -> 0x61756678).
constexpr uint32_t FourCharCode(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
         uint32_t(uint8_t(c[3]));
}

// The identity and host-facing settings of one plug-in deliverable. Every
// query is constant; the base answers are what a deliverable gets when it
// does not override a query.
class PluginDefinition {
 public:
  virtual ~PluginDefinition() = default;

  virtual String GetVendorName() const = 0;
  virtual String GetVendorFullName() const { return GetVendorName(); }
  virtual String GetBundleIDPrefix() const = 0;
  virtual String GetShortName() const = 0;
  virtual String GetProductName() const = 0;
  virtual String GetFullName() const { return GetProductName(); }
  // Text naming product and version for the product support folder.
  virtual String GetProductAndVersion() const { return String(); }
  virtual String GetVersionString() const = 0;
  virtual uint32_t GetVersionNumber() const = 0;
  virtual uint32_t GetBuildNumber() const = 0;
  virtual uint32_t GetNumericID() const = 0;
  virtual uint32_t GetStateVersion() const { return 1; }
  // Key of the product preferences ("com.tessaly.%1"); empty for none.
  virtual String GetProductKey() const { return String(); }

  // Host options 1 to 34, carried to the wrapper in the descriptor. Flags
  // are stored as 0 or 1, the others (5, 6, 7, 24, 26, 34) as they are.
  virtual uint32_t GetHostOption(unsigned option) const;
  static bool IsHostOptionFlag(unsigned option);
  // Host texts 1 and 2.
  virtual String GetHostText(unsigned /*text*/) const { return String(); }

  virtual uint32_t GetMaxBlockSize() const { return 8192; }
  virtual uint32_t GetEditorWidth() const = 0;
  virtual uint32_t GetEditorHeight() const = 0;
  virtual checked_value<uint32_t> GetMinEditorWidth() const { return checked_value<uint32_t>(GetEditorWidth()); }
  virtual checked_value<uint32_t> GetMaxEditorWidth() const { return checked_value<uint32_t>(GetEditorWidth()); }
  virtual checked_value<uint32_t> GetMinEditorHeight() const { return checked_value<uint32_t>(GetEditorHeight()); }
  virtual checked_value<uint32_t> GetMaxEditorHeight() const { return checked_value<uint32_t>(GetEditorHeight()); }
  // Milliseconds between runs of the UI idle routine; 0 for none.
  virtual uint32_t GetIdleInterval() const { return 100; }

  virtual String GetHelpFilePath() const { return String(); }
  virtual String GetHelpPathTemplate() const { return String(); }
  virtual bool GetAnalyticsEnabled() const { return false; }
  virtual String GetTrackingID() const { return String(); }
  virtual checked_value<String> GetAnalyticsBundle() const { return checked_value<String>(); }

  virtual String GetModuleID() const = 0;
  virtual uint32_t GetPluginCode() const = 0;
  virtual uint32_t GetCategoryFlags() const { return 0; }
  virtual String GetVendorAliases() const { return String(); }
  virtual uint32_t GetVendorCode() const = 0;
  virtual String GetNameAliases() const { return String(); }
  virtual uint32_t GetSecondPluginCode() const { return GetPluginCode(); }
  virtual String GetDisplayName() const { return GetProductName(); }
  virtual uint32_t GetComponentType() const { return FourCharCode("aufx"); }
  virtual uint32_t GetComponentVendorCode() const { return GetVendorCode(); }
  virtual uint32_t GetComponentPluginCode() const { return GetPluginCode(); }
  virtual String GetLongDisplayName() const { return GetDisplayName(); }
  virtual uint32_t GetVendorCode3() const { return GetVendorCode(); }
  virtual uint32_t GetPluginCode3() const { return GetPluginCode(); }
  virtual String GetSymbolMapPath() const { return String(); }

  // Extension queries of operation 33.
  virtual uint32_t ExtensionQuery1(const PluginDefinitionQuery& /*block*/) const { return 0; }
  virtual uint32_t ExtensionQuery2(uint32_t /*index*/) const { return 0; }
  virtual uint32_t ExtensionQuery3(uint32_t /*index*/) const { return 0; }
  virtual void ExtensionQuery4(uint32_t /*index*/, String& text, std::vector<uint8_t>& bytes) const {
    text = String();
    bytes.clear();
  }
  virtual uint32_t ExtensionQuery5(const PluginDefinitionQuery& /*block*/) const { return 0; }
  virtual String ExtensionQuery6() const { return String(); }

  // Fills the descriptor record; bytes that no field covers are left alone.
  void FillDescriptor(PluginDescriptor& descriptor) const;
};

// Creates the instances of a deliverable and the objects each one owns.
class PluginFactory {
 public:
  virtual ~PluginFactory() = default;
  virtual const PluginDefinition& GetDefinition() const = 0;
  virtual PluginCore* CreatePlugin(HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
                                   const PluginLaunchOptions& options, int32_t channelConfig, float sampleRate,
                                   bool flag, bool trackAllocations);
  // The processing root of a new instance.
  virtual std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) = 0;
  virtual std::unique_ptr<Util::DictionaryReader> CreateStateReader();
  virtual std::unique_ptr<Util::DictionaryWriter> CreateStateWriter();
  virtual std::unique_ptr<Context::ContextBase> CreateContext(const std::shared_ptr<PluginUICodeToken>& token);
  // The editor's canvas and platform services, made at the first opening of
  // the editor; null (the default) when the build has no editor.
  virtual std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin);
  // The build's editor window on that canvas, at the position (x, y) within
  // the parent view; the native state is empty on a first opening and holds
  // the previous window when the core rebuilds the editor. Null: no editor.
  virtual std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parentView,
                                                     const int32_t position[2], Plugin& plugin,
                                                     const PluginEditorNativeState& state);
};

// The deliverable's factory for a set of launch options (a deliverable has
// one and ignores the options); null when there is none.
typedef PluginFactory* (*PluginFactoryLookup)(const PluginLaunchOptions& options);
