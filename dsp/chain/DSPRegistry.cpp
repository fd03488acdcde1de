/*
 * Ties module names to functions that build the matching audio elements, and fills that table with
 * the modules a chain can ask for. Registration builds no element: it stores closures that hold
 * the host and the shared resources, and an element comes into being when a closure is called with
 * a sample rate and a channel configuration. Multiband modules are nested, a crossover wrapper
 * around band processors, and some of these sit inside a further main/aux wrapper. Some closures
 * also work together through shared objects, so the order in which they are called matters: the
 * snapshot module is handed the spectrum that was published last.
 */
#include "dsp/chain/DSPRegistry.h"

#include "dsp/blocks/AltSoloElement.h"
#include "dsp/kernels/Fir.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/PresetState.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/BitMeter.h"
#include "dsp/meters/GainElement.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/modules/ChannelOps.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/DCOffsetElement.h"
#include "dsp/modules/DitherElement.h"
#include "dsp/modules/DynamicEQ.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/EqualizerElement.h"
#include "dsp/modules/Excitation.h"
#include "dsp/modules/ExciterElement.h"
#include "dsp/modules/FadeElement.h"
#include "dsp/modules/GlobalElement.h"
#include "dsp/modules/MaximizerElement.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "dsp/modules/StereoImager.h"

namespace DSP {

// Registering a name again replaces its earlier constructor.
void DSPRegistry::RegisterDSPConstructor(const String& name, DSPConstructor constructor) {
  constructors_[name] = std::move(constructor);
}

// An unknown name yields a constructor that returns a null element, so the result can be called
// without a check but what it returns must be tested. CompositeElement leaves such a child out.
DSPConstructor DSPRegistry::GetDSPConstructor(const String& name) const {
  auto it = constructors_.find(name);
  if (it == constructors_.end()) return [](float, ChannelConfig) { return std::shared_ptr<Element>(); };
  return it->second;
}

void DSPRegistry::RegisterStateUpgrade(const String& module, StateUpgrade upgrade) {
  upgrades_[module] = std::move(upgrade);
}

// A module without an upgrade of its own gets a default-constructed StateUpgrade.
StateUpgrade DSPRegistry::GetStateUpgrade(const String& module) const {
  auto it = upgrades_.find(module);
  return it == upgrades_.end() ? StateUpgrade() : it->second;
}

// Lists what has been registered so far, unlike GetRegisteredElementNames, which reads a fixed
// list and needs no registry.
std::vector<String> DSPRegistry::GetNames() const {
  std::vector<String> names;
  for (const auto& c : constructors_) names.push_back(c.first);
  return names;
}

namespace {

// The crossover of every multiband module: four bands at most, its own
// initial cutoffs 120, 2000 and 10000 Hz.
std::shared_ptr<ElementDispatcher> MakeCrossover(ElementHost* host, ChannelConfig config, unsigned bands, float rate) {
  CrossOver::CrossOverSetup setup;
  setup.firEngines = nullptr;
  // The default count stays at 4 whatever maximum the caller passes in bands.
  setup.defaultBandCount = 4;
  setup.maxBandCount = bands;
  setup.flags = 0;
  setup.defaultType = 0;
  setup.persistBandMute = false;
  // Three cutoffs separate four bands. The wrapper around this crossover is handed a list of its
  // own as well, see Multiband.
  const float cutoffs[3] = {120.0f, 2000.0f, 10000.0f};
  return std::make_shared<CrossOver::CrossOver>(host, config, setup, cutoffs, rate);
}

// The cast is unchecked, so this may only be given a crossover made by MakeCrossover; Multiband
// passes the two functions to the wrapper as a pair for that reason.
float** CrossoverBand(ElementDispatcher* crossover, unsigned band) {
  return static_cast<CrossOver::CrossOver*>(crossover)->GetBandChannels(band);
}

// A main/aux pair of band processors on four buses, without mode-change fades.
ElementFactory AuxBandFactory(const char* wrapperName, ElementFactory inner) {
  // The closure keeps its own String and its own copy of the inner factory, because it runs long
  // after this function has returned. The name that the caller of the factory supplies is ignored
  // in favour of this one.
  const String name(wrapperName);
  return [name, inner](ElementHost* host, const String&, float rate,
                       ChannelConfig config) -> std::shared_ptr<ElementDispatcher> {
    return std::make_shared<AuxProcessingElementWrapper>(host, name, rate, config, inner, 4u,
                                                         AuxProcessingElementWrapper::ModeChangeBypassOptions());
  };
}

// Returns a constructor that builds a new wrapper at each call. The cutoffs are captured by copy:
// the caller's vector is a local of registerDSPConstructors and is gone by the time an element is
// made.
DSPConstructor Multiband(ElementHost* host, const char* wrapperName, ElementFactory bandFactory,
                         const std::vector<float>& cutoffs) {
  const String name(wrapperName);
  return [host, name, bandFactory, cutoffs](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    MultibandElementWrapper::Options options;
    options.defaultGlobalBypass = false;
    options.defaultBandSolo = false;
    options.defaultBandBypass = false;
    // Has to agree with the four buses in AuxBandFactory and with the band counts that the
    // exciter, dynamics and imager factories set, since they all describe the same bands.
    options.numBands = 4;
    return std::make_shared<CrossoverElementWrapper>(host, name, rate, config, bandFactory, &MakeCrossover,
                                                     &CrossoverBand, options, cutoffs);
  };
}

// Kept by hand, in the order of the registrations below. A module added there must be added here
// too, otherwise GetNames reports it and GetRegisteredElementNames does not.
const char* const kRegisteredNames[] = {
    "Global", "Equalizer", "Dynamic EQ", "Fade In Out", "AltSolo", "Spectrum", "SpectrumState", "Exciter",
    "PreExciterSpectrum", "PostExciterSpectrum", "AudioStreamer", "Maximizer", "Dither", "Phase", "Dynamics",
    "BitMeter", "DCOffset", "Stereo Imager", "Crossover Learn", "ChannelOps", "Snapshot", "Preset State", "MinMax",
    "Simple Level Pre Element Meter", "Simple Level Post Element Meter", "Gain Input", "Gain Output",
    "Level Meter Input", "Level Meter Output"};

}  // namespace

std::vector<String> GetRegisteredElementNames() {
  std::vector<String> names;
  for (const char* n : kRegisteredNames) names.push_back(String(n));
  return names;
}

// The host, the two design sets and the address of publishedSpectrum are captured as plain
// pointers, so they must outlive the registry and every copy of its constructors. The exciter
// cache, the folder names and the slot flag are copied into the closures and may go after the
// call.
void registerDSPConstructors(std::shared_ptr<DSPRegistry>& registry, ElementHost* host, IIRDesignSet* iirDesignSet,
                             FirSet* firSet, std::shared_ptr<Meter::SpectrumMeter::Spectrum>& publishedSpectrum,
                             const String& exciterCacheFolder,
                             const std::shared_ptr<Shared::Exciter::ExciterMemoryCache>& exciterMemoryCache,
                             const Util::FolderPath& snapshotFolder, bool presetStateSlots) {
  // Used by the exciter, dynamics and imager wrappers. The four bands are below 1000 Hz, 1000 to
  // 2000 Hz, 2000 to 5000 Hz and above 5000 Hz.
  const std::vector<float> crossoverFrequencies = {1000.0f, 2000.0f, 5000.0f};
  DSPRegistry& r = *registry;
  // The address is taken so that the closures see the caller's pointer itself. A captured copy
  // would miss each later replacement by the "Spectrum" constructor.
  std::shared_ptr<Meter::SpectrumMeter::Spectrum>* published = &publishedSpectrum;
  using Meter::SpectrumMeter::Spectrum;

  r.RegisterDSPConstructor(String("Global"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<GlobalBase::GlobalBase>(host, config, 0, true, rate);
  });
  r.RegisterDSPConstructor(String("Equalizer"), [host, iirDesignSet, firSet](
                                                    float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    // The wrapper calls this factory for the equalizers it runs, giving them its own host, rate
    // and configuration. The design sets are the same for all of them.
    const ElementFactory factory = [iirDesignSet, firSet](ElementHost* inner, const String&, float innerRate,
                                                          ChannelConfig innerConfig)
        -> std::shared_ptr<ElementDispatcher> {
      return std::make_shared<EqualizerCanopy>(inner, innerRate, innerConfig, 8u, iirDesignSet, firSet);
    };
    // The two filters are made when the first equalizer is constructed and reused by later ones.
    // They are filled in before the wrapper exists because its factory passes firSet on to the
    // equalizers. A null firSet is passed on as it is.
    if (firSet && !firSet->first) firSet->first = std::make_shared<::Fir>();
    if (firSet && !firSet->second) firSet->second = std::make_shared<::Fir>(host);
    // One bus, as the equalizer works on the whole signal; the aux wrappers inside the multiband
    // modules have four.
    return std::make_shared<AuxProcessingElementWrapper>(host, String("Equalizer Aux Processor"), rate, config,
                                                         factory, 1u,
                                                         AuxProcessingElementWrapper::ModeChangeBypassOptions());
  });
  r.RegisterDSPConstructor(String("Dynamic EQ"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    const ElementFactory factory = [](ElementHost* inner, const String&, float innerRate,
                                      ChannelConfig innerConfig) -> std::shared_ptr<ElementDispatcher> {
      return std::make_shared<Shared::DynamicEQ::DynamicEQ>(inner, innerRate, innerConfig, 6u,
                                                            Shared::DynamicEQ::DynamicEQ::Options());
    };
    return std::make_shared<AuxProcessingElementWrapper>(host, String("DynamicEQ Aux Processor"), rate, config,
                                                         factory, 1u,
                                                         AuxProcessingElementWrapper::ModeChangeBypassOptions());
  });
  r.RegisterDSPConstructor(String("Fade In Out"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<FadeInOut::FadeInOut>(host, config, rate);
  });
  r.RegisterDSPConstructor(String("AltSolo"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<AltSolo::AltSolo>(host, config, rate);
  });
  r.RegisterDSPConstructor(String("Spectrum"),
                           [host, published](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             // The one it replaces goes first when nothing else holds it.
                             published->reset();
                             *published = std::make_shared<Spectrum>(host, config, 0u, Spectrum::StreamName(), rate);
                             // The caller's pointer and the returned one share the element, so it
                             // stays alive after the chain has dropped it, until the next
                             // "Spectrum" is built or the caller resets its pointer.
                             return *published;
                           });
  r.RegisterDSPConstructor(String("SpectrumState"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::SpectrumState::SpectrumState>(host, config, rate);
  });
  // Every exciter made through this registry receives this same memory cache, whatever host or
  // band it belongs to.
  const std::shared_ptr<Shared::Exciter::ExciterMemoryCache> exciterCache = exciterMemoryCache;
  const String exciterFolder = exciterCacheFolder;
  const ElementFactory exciter = [exciterCache, exciterFolder](ElementHost* inner, const String&, float innerRate,
                                                               ChannelConfig innerConfig)
      -> std::shared_ptr<ElementDispatcher> {
    Shared::Exciter::Exciter::Options o;
    o.bandCount = 4;
    o.preFilter = false;
    o.postFilter = true;
    o.bandDelay = true;
    o.tubeModels = true;
    // No design sets are supplied for either filter, although the post filter is switched on.
    o.preFilterDesignSet = nullptr;
    o.postFilterDesignSet = nullptr;
    o.modelFolder = Util::FolderPath(exciterFolder);
    return std::make_shared<Shared::Exciter::Exciter>(inner, innerRate, innerConfig, exciterCache, o);
  };
  // Three layers: the crossover wrapper splits the signal, its band processor is a main/aux pair,
  // and the pair runs exciters. FindCrossoverWrapper and BandAuxWrapper find their way down
  // through the same layers.
  r.RegisterDSPConstructor(String("Exciter"), Multiband(host, "Exciter Multiband Wrapper",
                                                        AuxBandFactory("Exciter Aux Processor", exciter),
                                                        crossoverFrequencies));
  r.RegisterDSPConstructor(String("PreExciterSpectrum"),
                           [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             // This spectrum and the post-exciter one carry stream names of their
                             // own and leave the published spectrum alone, so the snapshot module
                             // is not handed either of them.
                             Spectrum::SpectrumOptions o;
                             o.streamName = String("Pre Exciter Spectrum");
                             o.useStreamName = true;
                             // 16 ms in samples, with the fraction cut off: 768 at 48000 Hz, and
                             // 705 rather than 705.6 at 44100 Hz.
                             o.maxDelay = static_cast<uint32_t>(rate * 0.016f);
                             return std::make_shared<Spectrum>(host, config, o, rate);
                           });
  r.RegisterDSPConstructor(String("PostExciterSpectrum"),
                           [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             Spectrum::StreamName stream;
                             stream.name = String("Post Exciter Spectrum");
                             stream.use = true;
                             return std::make_shared<Spectrum>(host, config, 0u, stream, rate);
                           });
  r.RegisterDSPConstructor(String("AudioStreamer"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::AudioStreamer::AudioStreamer>(host, String("AudioStreamer"), config, rate);
  });
  r.RegisterDSPConstructor(String("Maximizer"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Maximizer::Maximizer>(host, rate, config);
  });
  r.RegisterDSPConstructor(String("Dither"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Dither::Dither>(host, rate, config);
  });
  r.RegisterDSPConstructor(String("Phase"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::Phase::Phase>(host, config, String("Phase"), rate);
  });
  // Captures nothing, so the dynamics elements share no state through this factory.
  const ElementFactory dynamics = [](ElementHost* inner, const String&, float innerRate,
                                     ChannelConfig innerConfig) -> std::shared_ptr<ElementDispatcher> {
    Dynamics::Dynamics::Config o;
    o.numBands = 4;
    o.hasCompressor = true;
    o.hasGate = false;
    o.hasLimiter = true;
    o.meterOption = true;
    o.analysisOnly = false;
    o.grHoldMs = 0.0f;
    // Gain reduction settings in milliseconds: no hold, then a release of 300.
    o.grReleaseMs = 300.0f;
    // The dynamics panel shows crossover band k with the "Band k+1" settings
    // and meters: a new module runs those. "Enable Multiband" off gives bus 0
    // the "Single-band" settings.
    o.multibandByDefault = true;
    // Design set and lookup table of its own, shared with no other element.
    return std::make_shared<Dynamics::Dynamics>(inner, innerConfig, innerRate, std::make_shared<IIRDesignSet>(),
                                                std::make_shared<Dynamics::ExcitationLookupTable>(), o);
  };
  r.RegisterDSPConstructor(String("Dynamics"), Multiband(host, "Dynamics Multiband Wrapper",
                                                         AuxBandFactory("Dynamics Aux Processor", dynamics),
                                                         crossoverFrequencies));
  // Settings saved before "Enable Multiband" chose the records were heard
  // through the band records, whatever the switch held: they keep that sound.
  StateUpgrade dynamicsUpgrade;
  // The version goes with the upgrade function in one record, so a further change to how these
  // settings are read needs both looked at together.
  dynamicsUpgrade.version = 1;
  dynamicsUpgrade.upgrade = [](ElementParamData& data) {
    // Both names are written because the aux pair exposes the setting once for the main and once,
    // with the "Aux: " prefix, for the aux processor. The stored value is overwritten without
    // being read: a record that held false comes out as true.
    for (const char* name : {"Enable Multiband", "Aux: Enable Multiband"}) data.SetBoolParam(String(name), true);
  };
  r.RegisterStateUpgrade(String("Dynamics"), dynamicsUpgrade);
  r.RegisterDSPConstructor(String("BitMeter"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::Bit::Bit>(host, config, rate);
  });
  r.RegisterDSPConstructor(String("DCOffset"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<DCOffset::DCOffset>(host, config, rate);
  });
  // The imager goes into the multiband wrapper directly, without a main/aux pair, so
  // BandAuxWrapper returns null for this module.
  const ElementFactory imager = [](ElementHost* inner, const String&, float innerRate,
                                   ChannelConfig innerConfig) -> std::shared_ptr<ElementDispatcher> {
    return std::make_shared<Imager::Imager>(inner, innerConfig, false, 4u, innerRate);
  };
  r.RegisterDSPConstructor(String("Stereo Imager"),
                           Multiband(host, "Imager Multiband Wrapper", imager, crossoverFrequencies));
  r.RegisterDSPConstructor(String("Crossover Learn"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<CrossoverAdaptation::CrossoverAdaptation>(host, config, nullptr, 4u, rate);
  });
  r.RegisterDSPConstructor(String("ChannelOps"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<ChannelOps::ChannelOps>(host, config, rate);
  });
  // The published spectrum is looked up when the snapshot is made, not at registration. The
  // "Spectrum" constructor therefore has to run before this one; otherwise the snapshot is handed
  // whatever the pointer holds at that moment, be it null or an earlier spectrum.
  r.RegisterDSPConstructor(String("Snapshot"), [host, published, snapshotFolder](
                                                   float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::Snapshot::Snapshot>(host, config, *published, snapshotFolder.GetRawString(),
                                                       String(Meter::Snapshot::Snapshot::kSuiteStateFileSuffix), rate);
  });
  r.RegisterDSPConstructor(String("Preset State"),
                           [host, presetStateSlots](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                             // Without preset state slots the count passed is 0 instead of 11,
                             // while the three sizes of 1024 stay the same.
                             return std::make_shared<PresetState::PresetState>(
                                 host, config, presetStateSlots ? 11u : 0u, 1024u, 1024u, 1024u, rate);
                           });
  r.RegisterDSPConstructor(String("MinMax"), [host](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
    return std::make_shared<Meter::MinMax>(host, rate, config);
  });
  // The loop variable holds "Post" on the second pass. The registered name and the element's own
  // name differ in word order: "Simple Level Pre Element Meter" builds an element called "Simple
  // Level Meter Pre Element".
  for (const char* pre : {"Pre", "Post"}) {
    const String registered = String("Simple Level %1 Element Meter").Arg(String(pre));
    const String name = String("Simple Level Meter %1 Element").Arg(String(pre));
    r.RegisterDSPConstructor(registered, [host, name](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
      auto meter = std::make_shared<SimpleLevelMeter>(host, config, name, 0u, rate);
      // These parameters are addressed by number, so the two lines depend on the order in which
      // SimpleLevelMeter numbers them. They are written on the processing side before the meter is
      // handed to anyone.
      meter->SetEnumParam(kDSPThread, 1, 1);
      meter->SetFloatParam(kDSPThread, 2, 5.0f);
      return meter;
    });
  }
  for (int stage = 0; stage < 2; ++stage) {
    // The stage is captured by value, so each closure keeps its own 0 or 1 after the loop has
    // ended. It decides between the input and the output variant; the range argument is left unset
    // for both.
    r.RegisterDSPConstructor(String(stage == 0 ? "Gain Input" : "Gain Output"),
                             [host, stage](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                               return std::make_shared<Gain::Gain>(
                                   host, config, String(""), checked_value<value_range<float>>(),
                                   stage == 0 ? Gain::Gain::kInput : Gain::Gain::kOutput, rate);
                             });
  }
  for (int stage = 0; stage < 2; ++stage) {
    // The element's own name, different from the registered one, tells the input meter from the
    // output meter; their settings are otherwise identical.
    const String name(stage == 0 ? "InputLevel" : "OutputLevel");
    r.RegisterDSPConstructor(String(stage == 0 ? "Level Meter Input" : "Level Meter Output"),
                             [host, name](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
                               Meter::Level::Settings settings;
                               settings.streamCount = 2;
                               settings.consumerCount = 1;
                               settings.persistInPreferences = true;
                               settings.countClips = true;
                               settings.enableLUFSDefault = checked_value<bool>(true);
                               return std::make_shared<Meter::Level::Level>(host, config, name, settings, rate);
                             });
  }
}

}  // namespace DSP
