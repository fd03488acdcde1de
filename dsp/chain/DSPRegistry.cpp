#include "dsp/chain/DSPRegistry.h"

#include "dsp/blocks/Fir.h"

namespace DSP {

void DSPRegistry::RegisterDSPConstructor(const String& name, DSPConstructor constructor) {
  constructors_[name] = std::move(constructor);
}

DSPConstructor DSPRegistry::GetDSPConstructor(const String& name) const {
  auto it = constructors_.find(name);
  if (it == constructors_.end()) return [](float, ChannelConfig) { return std::shared_ptr<Element>(); };
  return it->second;
}

std::vector<String> DSPRegistry::GetNames() const {
  std::vector<String> names;
  for (const auto& c : constructors_) names.push_back(c.first);
  return names;
}

namespace {

DSPConstructor Module(ElementHost* host, const char* elementName) {
  const String name(elementName);
  return [host, name](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<PassThroughModule>(host, name, config, rate);
  };
}

DSPConstructor MeterElement(ElementHost* host, const char* elementName) {
  const String name(elementName);
  return [host, name](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<PassThroughMeter>(host, name, config, rate);
  };
}

const char* const kPlaceholders[] = {
    "Global", "Equalizer", "Dynamic EQ", "Fade In Out", "AltSolo", "Spectrum", "SpectrumState", "Exciter",
    "PreExciterSpectrum", "PostExciterSpectrum", "AudioStreamer", "Maximizer", "Dither", "Phase", "Dynamics",
    "BitMeter", "DCOffset", "Stereo Imager", "Crossover Learn", "ChannelOps", "Snapshot", "Preset State", "MinMax",
    "Simple Level Pre Element Meter", "Simple Level Post Element Meter", "Gain Input", "Gain Output",
    "Level Meter Input", "Level Meter Output"};

}  // namespace

std::vector<String> GetPlaceholderElementNames() {
  std::vector<String> names;
  for (const char* n : kPlaceholders) names.push_back(String(n));
  return names;
}

void registerDSPConstructors(std::shared_ptr<DSPRegistry>& registry, ElementHost* host, IIRDesignSet* iirDesignSet,
                             FirSet* firSet, std::shared_ptr<Meter::SpectrumMeter::Spectrum>& publishedSpectrum,
                             const String& exciterCacheFolder,
                             const std::shared_ptr<Shared::Exciter::ExciterMemoryCache>& exciterMemoryCache,
                             const Util::FolderPath& snapshotFolder, bool presetStateSlots) {
  (void)iirDesignSet;
  (void)exciterCacheFolder;
  (void)exciterMemoryCache;
  DSPRegistry& r = *registry;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum>* published = &publishedSpectrum;
  using Meter::SpectrumMeter::Spectrum;

  r.RegisterDSPConstructor(String("Global"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<GlobalBase::GlobalBase>(host, config, 0, true, rate);
  });
  r.RegisterDSPConstructor(String("Equalizer"),
                           [host, firSet](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             if (firSet && !firSet->first) firSet->first = std::make_shared<::Fir>();
                             if (firSet && !firSet->second) firSet->second = std::make_shared<::Fir>(host);
                             return std::make_shared<PassThroughModule>(host, String("Equalizer Aux Processor"),
                                                                        config, rate);
                           });
  r.RegisterDSPConstructor(String("Dynamic EQ"), Module(host, "DynamicEQ Aux Processor"));
  r.RegisterDSPConstructor(String("Fade In Out"), Module(host, "Fade In Out"));
  r.RegisterDSPConstructor(String("AltSolo"), Module(host, "AltSolo"));
  r.RegisterDSPConstructor(String("Spectrum"),
                           [host, published](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             *published = std::make_shared<Spectrum>(host, config, Spectrum::Options(), rate);
                             return *published;
                           });
  r.RegisterDSPConstructor(String("SpectrumState"), MeterElement(host, "SpectrumState"));
  r.RegisterDSPConstructor(String("Exciter"), Module(host, "Exciter Multiband Wrapper"));
  r.RegisterDSPConstructor(String("PreExciterSpectrum"),
                           [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             Spectrum::Options o;
                             o.streamName = String("Pre Exciter Spectrum");
                             o.useName = true;
                             o.preSpectrumDelayBound = static_cast<int>(rate * 0.016f);
                             return std::make_shared<Spectrum>(host, config, o, rate);
                           });
  r.RegisterDSPConstructor(String("PostExciterSpectrum"),
                           [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             Spectrum::Options o;
                             o.streamName = String("Post Exciter Spectrum");
                             o.useName = true;
                             return std::make_shared<Spectrum>(host, config, o, rate);
                           });
  r.RegisterDSPConstructor(String("AudioStreamer"), MeterElement(host, "AudioStreamer"));
  r.RegisterDSPConstructor(String("Maximizer"), Module(host, "Maximizer"));
  r.RegisterDSPConstructor(String("Dither"), Module(host, "Dither"));
  r.RegisterDSPConstructor(String("Phase"), MeterElement(host, "Phase"));
  r.RegisterDSPConstructor(String("Dynamics"), Module(host, "Dynamics Multiband Wrapper"));
  r.RegisterDSPConstructor(String("BitMeter"), MeterElement(host, "BitMeter"));
  r.RegisterDSPConstructor(String("DCOffset"), Module(host, "DCOffset"));
  r.RegisterDSPConstructor(String("Stereo Imager"), Module(host, "Imager Multiband Wrapper"));
  r.RegisterDSPConstructor(String("Crossover Learn"), Module(host, "Crossover Learn"));
  r.RegisterDSPConstructor(String("ChannelOps"), Module(host, "ChannelOps"));
  r.RegisterDSPConstructor(String("Snapshot"), [host, published, snapshotFolder](
                                                   float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::Snapshot::Snapshot>(host, config, *published, snapshotFolder,
                                                       String(".SnapshotFile"), rate);
  });
  r.RegisterDSPConstructor(String("Preset State"),
                           [host, presetStateSlots](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             return std::make_shared<PresetState::PresetState>(
                                 host, config, presetStateSlots ? 11u : 0u, 1024u, 1024u, 1024u, rate);
                           });
  r.RegisterDSPConstructor(String("MinMax"), MeterElement(host, "MinMax"));
  for (const char* pre : {"Pre", "Post"}) {
    const String registered = String("Simple Level %1 Element Meter").Arg(String(pre));
    const String name = String("Simple Level Meter %1 Element").Arg(String(pre));
    r.RegisterDSPConstructor(registered, [host, name](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
      auto meter = std::make_shared<SimpleLevelMeter>(host, config, name, 0u, rate);
      meter->SetEnumParam(kDSPThread, 1, 1);
      meter->SetFloatParam(kDSPThread, 2, 5.0f);
      return meter;
    });
  }
  for (int stage = 0; stage < 2; ++stage) {
    r.RegisterDSPConstructor(String(stage == 0 ? "Gain Input" : "Gain Output"),
                             [host, stage](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                               return std::make_shared<Gain::Gain>(host, config, String(""), Gain::Gain::Range(),
                                                                   stage, rate);
                             });
  }
  r.RegisterDSPConstructor(String("Level Meter Input"), MeterElement(host, "InputLevel"));
  r.RegisterDSPConstructor(String("Level Meter Output"), MeterElement(host, "OutputLevel"));
}

}  // namespace DSP
