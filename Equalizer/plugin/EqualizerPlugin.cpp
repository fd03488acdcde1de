// The equalizer plug-in deliverable: its definition record, its factory and
// the exported entry.

#include "PluginCore/PluginCore.h"
#include "plugin-shell/ModuleShell.h"
#include "dsp/blocks/Fir.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/modules/EqualizerElement.h"

namespace {

// The design caches an equalizer module shares with its engines; they live
// as long as the module. The first FIR context serves the UI thread and so
// takes its scratch from the heap: the host's processing pool hands out
// memory in stack order and belongs to the processing thread alone.
struct EqualizerDesigns {
  explicit EqualizerDesigns(DSP::ElementHost* host)
      : firs{std::make_shared<Fir>(nullptr), std::make_shared<Fir>(host)} {}
  DSP::IIRDesignSet designs;
  DSP::FirSet firs;
};

class EqualizerModule : private EqualizerDesigns, public DSP::EqualizerCanopy {
 public:
  static constexpr unsigned kBands = 8;
  EqualizerModule(DSP::ElementHost* host, DSP::ChannelConfig config, float sampleRate)
      : EqualizerDesigns(host), DSP::EqualizerCanopy(host, sampleRate, config, kBands, &designs, &firs) {}
};

class EqualizerDefinition : public ModulePluginDefinition {
 public:
  String GetShortName() const override { return String("Tavro7Equalizer"); }
  String GetProductName() const override { return String("Tavro 7 Equalizer"); }
  String GetFullName() const override { return String("Tessaly Tavro 7 Equalizer"); }
  String GetProductAndVersion() const override { return String("Tavro 7"); }
  uint32_t GetNumericID() const override { return 0x54375145u; }
  uint32_t GetEditorWidth() const override { return 960; }
  uint32_t GetEditorHeight() const override { return 540; }
  String GetModuleID() const override { return String("com.tessaly.Tavro7Equalizer"); }
  uint32_t GetPluginCode() const override { return FourCharCode("T7EQ"); }
  String GetDisplayName() const override { return String("Tavro 7 Equalizer"); }
};

PluginFactory* LookupFactory(const PluginLaunchOptions&) {
  static ModulePluginFactory factory(
      std::unique_ptr<PluginDefinition>(new EqualizerDefinition()),
      ModuleDescription{{[](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
                          return std::unique_ptr<DSP::ElementDispatcher>(new EqualizerModule(&host, config, rate));
                        }},
                        {String("DSP/AutomatableParamList.txt"), String("DSP/AutomatableParamList_EQ.txt")}});
  return &factory;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t PluginCoreCallback(int32_t magic, uint32_t operation,
                                                                             uint32_t threadSlot,
                                                                             PluginCore* instance, void* block,
                                                                             uint64_t extra) {
  return PluginCoreDispatch(&LookupFactory, magic, operation, threadSlot, instance, block, extra);
}
