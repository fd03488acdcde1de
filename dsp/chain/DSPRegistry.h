#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "dsp/chain/PlaceholderElements.h"
#include "dsp/element/ChannelConfig.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"

class Fir;

namespace DSP {

class IIRDesignSet;

// Makes one element for a sample rate and channel layout; an empty result
// means no element.
typedef std::function<std::shared_ptr<Element>(float, ChannelConfig)> DSPConstructor;

// Element type name -> constructor. Filled once, then only read.
class DSPRegistry {
 public:
  void RegisterDSPConstructor(const String& name, DSPConstructor constructor);
  // Never fails and never inserts: an unknown name gives a constructor that
  // makes no element.
  DSPConstructor GetDSPConstructor(const String& name) const;
  bool HasDSPConstructor(const String& name) const { return constructors_.count(name) != 0; }
  std::vector<String> GetNames() const;

 private:
  std::map<String, DSPConstructor> constructors_;
};

// The two FIR engines that all equalizers share.
struct FirSet {
  std::shared_ptr<::Fir> first;
  std::shared_ptr<::Fir> second;
};

namespace Meter {
namespace SpectrumMeter {
// Minimal spectrum meter: passes audio through and keeps its stream name and
// the bound of its pre-spectrum delay.
class Spectrum : public PassThroughMeter {
 public:
  struct Options {
    int mode = 0;
    String streamName;
    bool useName = false;
    int preSpectrumDelayBound = 0;
  };
  Spectrum(ElementHost* host, ChannelConfig config, const Options& options, float sampleRate)
      : PassThroughMeter(host, String("Spectrum"), config, sampleRate), options_(options) {
    if (!options_.useName) options_.streamName = String("Spectrum meter stream");
  }
  const Options& GetOptions() const { return options_; }

 private:
  Options options_;
};
}  // namespace SpectrumMeter

namespace Snapshot {
// Minimal snapshot element: remembers the spectrum it was made for.
class Snapshot : public PassThroughMeter {
 public:
  Snapshot(ElementHost* host, ChannelConfig config, std::shared_ptr<SpectrumMeter::Spectrum> spectrum,
           const Util::FolderPath& folder, const String& suffix, float sampleRate)
      : PassThroughMeter(host, String("Snapshot"), config, sampleRate), spectrum_(std::move(spectrum)),
        folder_(folder), suffix_(suffix) {}
  const std::shared_ptr<SpectrumMeter::Spectrum>& GetSpectrum() const { return spectrum_; }

 private:
  std::shared_ptr<SpectrumMeter::Spectrum> spectrum_;
  Util::FolderPath folder_;
  String suffix_;
};
}  // namespace Snapshot
}  // namespace Meter

namespace PresetState {
// Minimal preset-state holder: slot count and text sizes only.
class PresetState : public PassThroughMeter {
 public:
  PresetState(ElementHost* host, ChannelConfig config, unsigned slots, unsigned firstText, unsigned secondText,
              unsigned perSlot, float sampleRate)
      : PassThroughMeter(host, String("PresetState"), config, sampleRate), slots_(slots), firstText_(firstText),
        secondText_(secondText), perSlot_(perSlot) {}
  unsigned GetSlotCount() const { return slots_; }
  unsigned GetSlotSize() const { return perSlot_; }
  unsigned GetTextSize(unsigned which) const { return which == 0 ? firstText_ : secondText_; }

 private:
  unsigned slots_, firstText_, secondText_, perSlot_;
};
}  // namespace PresetState

namespace Shared {
namespace Exciter {
// The exciter's shared table cache; empty until the exciter exists.
struct ExciterMemoryCache {};
}  // namespace Exciter
}  // namespace Shared

// Fills the registry with every element type of the product, in a fixed
// order. The constructors keep the plain pointers and the address of the
// published spectrum: the owner keeps them alive as long as the registry.
void registerDSPConstructors(std::shared_ptr<DSPRegistry>& registry, ElementHost* host, IIRDesignSet* iirDesignSet,
                             FirSet* firSet, std::shared_ptr<Meter::SpectrumMeter::Spectrum>& publishedSpectrum,
                             const String& exciterCacheFolder,
                             const std::shared_ptr<Shared::Exciter::ExciterMemoryCache>& exciterMemoryCache,
                             const Util::FolderPath& snapshotFolder, bool presetStateSlots);

// The registered names whose element is a pass-through stand-in.
std::vector<String> GetPlaceholderElementNames();

}  // namespace DSP
