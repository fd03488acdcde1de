/*
 * Answers the wrapper's calls for this edition and translates between its numbering and the shared
 * plug-in core's. MeteringDispatch catches exceptions around DispatchUnguarded, which fills the
 * descriptor itself, rewrites layout codes for creation and audio configuration, and forwards the
 * rest with a new operation number. Plug-in objects come from factories held in a locked registry
 * that never drops an entry, so the pointers it gives out stay usable. Calls to the host go the
 * opposite way through MeteringHostBridge, which a MeteringPlugin contains as its first base.
 */
#include "Varnel/plugin/src/VarnelPlugin/Entry/OrmelinPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "PluginCore/PluginCore.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"

inline namespace OrmelinPlugin {

namespace {

// Cuts text to width - 1 bytes and ends it with a zero, so the field is terminated even when the
// text is too long. "Ormelin" in a 64-byte field writes bytes 0 to 7. The width must be at least
// 1, or the subtraction wraps around.
void CopyText(char* field, size_t width, const String& text) {
  const size_t n = std::min<size_t>(text.Length(), width - 1);
  std::memcpy(field, text.CStr(), n);
  field[n] = 0;
}

// The folder of the module file that holds this code.
Util::FolderPath ModuleFolder() {
  Dl_info info{};
  // Asks about a function of this module, so the answer is the plug-in's own file and not the host
  // program. If the lookup fails, the path is empty.
  if (!dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) || !info.dli_fname)
    return Util::FolderPath();
  return Util::FilePath(info.dli_fname).GetFolder();
}

// This edition's layout code as the element model's: mono, stereo, LRC,
// quad, 5.0, 5.1.
int32_t ElementLayout(int32_t code) {
  // The element model's codes leave out 2, so LRC goes from 2 to 3 and 5.1 from 5 to 6. The index
  // is not checked here: LayoutAccepted has to come first.
  static const int32_t kLayouts[] = {0, 1, 3, 4, 5, 6};
  return kLayouts[code];
}

bool LayoutAccepted(int32_t code) { return code >= 0 && code <= kMeteringLastLayout; }

// Ignores the launch options: whatever they hold, the shared core gets the one factory registered
// under the entry's name.
PluginFactory* EntryLookup(const PluginLaunchOptions&) { return GetPluginFactory(GetEntryPluginName()); }

// This edition's operation as the product line's entry numbers it.
uint32_t ProductOperation(uint32_t operation) {
  if (operation <= 18) return operation;
  if (operation <= 36) return operation + 1;
  return 39;
}

int32_t DispatchUnguarded(int32_t magic, uint32_t operation, uint32_t slot, PluginCore* instance, void* block,
                          uint64_t extra) {
  if (magic != kMeteringInterfaceMagic) return kPluginWrongMagic;
  if (operation > kMeteringLastOperation) return kPluginUnknownOperation;
  switch (operation) {
    case kMeteringDescribe: {
      if (!block) return kPluginNoBlock;
      auto& request = *static_cast<MeteringDescriptorRequest*>(block);
      // Ends the name inside its buffer before String looks for the terminator.
      request.pluginName[sizeof request.pluginName - 1] = 0;
      if (!request.descriptor) return kPluginNoBlock;
      // The name only selects a factory, made now if it is new; the identity values are the same
      // constants under every name.
      GetPluginDefinition(String(request.pluginName)).FillDescriptor(*request.descriptor);
      return kPluginDone;
    }
    case kMeteringCreate: {
      if (!block) return kPluginNoBlock;
      PluginCreateBlock create;
      // Works on a copy, so the wrapper's block keeps its own layout code. Translating in place
      // would turn a reused block's 2 into 3 and then into 4.
      std::memcpy(&create, block, sizeof create);
      if (!LayoutAccepted(create.channelConfig)) return kPluginRefused;
      create.channelConfig = ElementLayout(create.channelConfig);
      // Creation is operation 1 in both numberings, and 17 below is likewise the same on both
      // sides.
      return PluginCoreDispatch(&EntryLookup, kPluginInterfaceMagic, 1, slot, instance, &create, extra);
    }
    case kMeteringAudioConfiguration: {
      if (!instance) return kPluginNoInstance;
      if (!block) return kPluginNoBlock;
      if (slot > 1) return kPluginWrongThreadSlot;
      PluginAudioConfigRequest request;
      std::memcpy(&request, block, sizeof request);
      // The field is unsigned here; a value too large for int32_t turns negative in the cast and
      // is refused by the lower bound.
      if (!LayoutAccepted(int32_t(request.channelConfig))) return kPluginRefused;
      request.channelConfig = uint32_t(ElementLayout(int32_t(request.channelConfig)));
      return PluginCoreDispatch(&EntryLookup, kPluginInterfaceMagic, 17, slot, instance, &request, extra);
    }
    default:
      return PluginCoreDispatch(&EntryLookup, kPluginInterfaceMagic, ProductOperation(operation), slot, instance,
                                block, extra);
  }
}

}  // namespace

// ---- Identity ----

PluginDefinitionImpl::PluginDefinitionImpl() : translator_(std::make_shared<Language::Translator>()) {
  // Runs while GetPluginFactory holds the registry lock, because the factory contains this record.
  // Nothing called from here may ask the registry for a factory: the mutex is not recursive.
  Util::ResourceManager::GetInstance().LoadArchive(ModuleFolder());
}

void PluginDefinitionImpl::GetClassID(unsigned index, uint8_t out[16]) const {
  static const uint8_t kBase[16] = {0x5B, 0x2E, 0x91, 0x40, 0xC7, 0x1D, 0x4A, 0x63,
                                    0x8F, 0x02, 0xD4, 0x7E, 0x36, 0xA9, 0x58, 0xB1};
  std::memcpy(out, kBase, 16);
  // Only this byte changes: indexes 0, 1 and 2 give 0x40, 0x41 and 0x42.
  out[3] = uint8_t(kBase[3] + index);
}

// Every field is written; a text field's bytes behind its terminator keep
// what the wrapper put there.
void PluginDefinitionImpl::FillDescriptor(MeteringDescriptor& d) const {
  // Here sizeof yields the field's width only because the members are arrays; with a pointer it
  // would give the pointer's size.
  CopyText(d.vendorName, sizeof d.vendorName, GetVendorName());
  CopyText(d.vendorFullName, sizeof d.vendorFullName, GetVendorFullName());
  CopyText(d.bundleIDPrefix, sizeof d.bundleIDPrefix, GetBundleIDPrefix());
  CopyText(d.shortName, sizeof d.shortName, GetShortName());
  CopyText(d.pluginName, sizeof d.pluginName, GetProductName());
  CopyText(d.fullName, sizeof d.fullName, GetFullName());
  CopyText(d.versionText, sizeof d.versionText, GetVersionString());
  d.versionNumber = GetVersionNumber();
  d.buildNumber = GetBuildNumber();
  d.numericID = GetNumericID();
  d.descriptorInteger14 = 1;
  const uint32_t flags16to19[4] = {1, 0, 0, 0};
  std::memcpy(d.flags16to19, flags16to19, sizeof flags16to19);
  d.integer20 = 0;
  d.integer21 = 1;
  d.integer22 = 0;
  const uint32_t flags24to31[8] = {1, 1, 1, 1, 1, 1, 1, 0};
  std::memcpy(d.flags24to31, flags24to31, sizeof flags24to31);
  d.flags32to33[0] = 1;
  d.flags32to33[1] = 1;
  // The opening size of 980 by 620 lies within the limits that requestEditorResize applies.
  d.editorWidth = GetEditorWidth();
  d.editorHeight = GetEditorHeight();
  CopyText(d.helpLocation, sizeof d.helpLocation, GetHelpLocation());
  d.integer43 = 0;
  CopyText(d.secondShortName, sizeof d.secondShortName, GetSecondShortName());
  d.integer50 = 0;
  for (unsigned i = 0; i < 3; ++i) GetClassID(i, d.classIDs[i]);
  d.pluginCode = GetPluginCode();
  d.integer55 = 0;
  CopyText(d.vendorAliases, sizeof d.vendorAliases, GetVendorAliases());
  d.vendorCode = GetVendorCode();
  CopyText(d.nameAliases, sizeof d.nameAliases, GetNameAliases());
  CopyText(d.secondAliases, sizeof d.secondAliases, GetSecondAliases());
  d.secondPluginCode = GetSecondPluginCode();
  d.integer62 = 512;
  d.flag63 = 1;
  d.flags64to65[0] = 0;
  d.flags64to65[1] = 0;
  d.flag61 = 0;
  d.flag68 = 0;
  CopyText(d.category, sizeof d.category, GetCategory());
  CopyText(d.secondCategory, sizeof d.secondCategory, GetSecondCategory());
  d.componentType = GetComponentType();
  d.componentVendorCode = GetComponentVendorCode();
  d.componentPluginCode = GetComponentPluginCode();
  CopyText(d.displayName, sizeof d.displayName, GetDisplayName());
  d.vendorCode3 = GetVendorCode3();
  d.pluginCode3 = GetPluginCode3();
  d.integer75 = 0;
  CopyText(d.mapPath, sizeof d.mapPath, GetSymbolMapPath());
}

// ---- Factory and registry ----

PluginCore* PluginFactoryImpl::CreatePlugin(HostCallback hostCallback, uint64_t hostContext,
                                            const String& resourceFolder, const PluginLaunchOptions& options,
                                            int32_t channelConfig, float sampleRate, bool flag,
                                            bool trackAllocations) {
  // The new object is given a reference to this factory, which the registry keeps alive for as
  // long as the process uses it.
  return new MeteringPlugin(*this, hostCallback, hostContext, resourceFolder, options, channelConfig, sampleRate,
                            flag, trackAllocations);
}

std::unique_ptr<DSP::TransformBase> PluginFactoryImpl::CreateTransform(Plugin& plugin) {
  return std::unique_ptr<DSP::TransformBase>(new DSP::Transform(&plugin, Preset::PresetHub::RootOps()));
}

namespace {

// Entries are added but never erased or replaced; the raw pointers and references handed out
// depend on that.
struct Registry {
  std::mutex lock;
  // Byte-wise order of the names.
  std::map<std::string, std::shared_ptr<PluginFactoryImpl>> factories;
};

Registry& TheRegistry() {
  // Created on first use, so a lookup made during static initialisation still finds a constructed
  // registry.
  static Registry registry;
  return registry;
}

}  // namespace

PluginFactoryImpl* GetPluginFactory(const String& pluginName) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  // Indexing inserts an empty pointer for an unknown name, which the next line fills. Should that
  // construction throw, the empty entry stays and a later request tries again.
  std::shared_ptr<PluginFactoryImpl>& factory = registry.factories[std::string(pluginName.CStr(), pluginName.Length())];
  if (!factory) factory = std::make_shared<PluginFactoryImpl>();
  // The pointer is used after the lock is released; the lock protects the map, not the factory's
  // own methods.
  return factory.get();
}

const PluginDefinitionImpl& GetPluginDefinition(const String& pluginName) {
  return GetPluginFactory(pluginName)->GetDefinitionImpl();
}

String GetEntryPluginName() { return String("Ormelin"); }

// ---- The plug-in object ----

int32_t MeteringHostBridge::Call(int32_t /*magic*/, uint32_t operation, uint32_t slot, uint64_t context,
                                 void* block) {
  // The context is the bridge's address, as the MeteringPlugin constructor passed it, so it must
  // be cast back to exactly this type.
  const auto* bridge = reinterpret_cast<const MeteringHostBridge*>(uintptr_t(context));
  uint32_t metering;
  // 1 to 10 keep their number, and 15 to 19 become 13 to 17. Anything else, such as 0, 12 or 20,
  // is refused without reaching the host.
  if (operation >= 1 && operation <= 10) metering = operation;
  else if (operation >= 15 && operation <= 19) metering = operation - 2;
  else return kPluginRefused;
  if (!bridge->callback) return kPluginRefused;
  // Replaces the magic and the context with the wrapper's own; slot and block pass through
  // untouched.
  return bridge->callback(kMeteringInterfaceMagic, metering, slot, bridge->context, block);
}

namespace {
MeteringHostBridge MakeBridge(HostCallback callback, uint64_t context) {
  MeteringHostBridge bridge;
  bridge.callback = callback;
  bridge.context = context;
  return bridge;
}
}  // namespace

// The bridge is the first base in the class, so it is already filled when Plugin's constructor
// receives its address. Were it listed after Plugin, a host call made during that construction
// would read an uninitialised bridge.
MeteringPlugin::MeteringPlugin(PluginFactory& factory, HostCallback hostCallback, uint64_t hostContext,
                               const String& resourceFolder, const PluginLaunchOptions& options, int32_t channelConfig,
                               float sampleRate, bool flag, bool trackAllocations)
    : MeteringHostBridge(MakeBridge(hostCallback, hostContext)),
      Plugin(factory, &MeteringHostBridge::Call, uint64_t(uintptr_t(static_cast<MeteringHostBridge*>(this))),
             resourceFolder, options, channelConfig, sampleRate, flag, trackAllocations) {}

MeteringPlugin::~MeteringPlugin() = default;

void MeteringPlugin::setLowLatencyBuffers(bool enabled) {
  uint8_t value = enabled ? 1 : 0;
  // Uses the shared numbering, which the bridge translates; passing kMeteringHostValue, 13, would
  // be refused there.
  CallHost(kHostValue, kPluginUISlot, &value);
}

bool MeteringPlugin::hostAllowsEditorResize() {
  // Starts at 0 so that a refused call, which leaves the byte alone, reads as not allowed.
  uint8_t answer = 0;
  CallHost(kMeteringHostEditorResizeAllowed, kPluginUISlot, &answer);
  return (answer & 1) != 0;
}

int32_t MeteringPlugin::requestEditorResize(int32_t width, int32_t height) {
  const PluginDefinition& d = GetPluginDefinition();
  // A bound that is not set is skipped. With this plug-in's limits a request for 500 by 4000
  // becomes 698 by 2100.
  auto clamp = [](int32_t value, checked_value<uint32_t> lo, checked_value<uint32_t> hi) {
    if (hi.valid()) value = std::min(value, int32_t(hi.get()));
    if (lo.valid()) value = std::max(value, int32_t(lo.get()));
    return value;
  };
  int32_t size[2] = {clamp(width, d.GetMinEditorWidth(), d.GetMaxEditorWidth()),
                     clamp(height, d.GetMinEditorHeight(), d.GetMaxEditorHeight())};
  return CallHost(kMeteringHostEditorResize, kPluginUISlot, size);
}

// ---- Entry ----

int32_t MeteringDispatch(int32_t magic, uint32_t operation, uint32_t threadSlot, PluginCore* instance, void* block,
                         uint64_t extra) {
  // Exceptions must not cross the binary interface, so any that arises becomes a refusal. What was
  // written to the caller's record before the throw stays there.
  try {
    return DispatchUnguarded(magic, operation, threadSlot, instance, block, extra);
  } catch (...) {
    return kPluginRefused;
  }
}

}  // namespace OrmelinPlugin
