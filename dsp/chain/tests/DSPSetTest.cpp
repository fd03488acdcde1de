/*
 * Builds composites, registries and whole DSP sets over a test host and checks their parameters,
 * audio, saved state, lifetimes and configuration changes. The fixtures nest: Owner fills a
 * registry with constructors, a set fixture makes a set from the shipped description and that
 * registry, and the tests change parameters on the UI side, run blocks through the host and call
 * Idle in between. Registry constructors reach the owner's host and design objects by address, so
 * an owner is declared before its set and outlives it. Tests that count heap or lock calls first
 * run uncounted blocks, which settle pending changes.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ChainTestSupport.h"
#include "PluginTestSupport.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/ResourceManager.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CrossoverConstraint.h"
#include "dsp/chain/MatchingEQController.h"
#include "dsp/chain/PresetDSPInterface.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/chain/PresetState.h"
#include "dsp/chain/SuiteDSPSet.h"
#include "dsp/chain/TavroDSPSet.h"
#include "dsp/chain/TavroPluginHost.h"
#include "dsp/chain/TavroPluginInstantiator.h"
#include "TsBase/Util/ConfigFile.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "app-frame/Task.h"
#include "dsp/chain/tests/fixtures/ExciterTestModels.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/ElementStateBlock.h"
#include "dsp/element/ElementStateDictionary.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/MeterSet.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/Snapshot.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/EqualizerElement.h"
#include "dsp/modules/ExciterElement.h"
#include "dsp/modules/GlobalElement.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "dsp/modules/StereoImager.h"
#include "dsp/modules/TavroChainElement.h"
#include "dsp/modules/TavroVintageTape.h"
#include "tests/support/LockCounter.h"

using namespace DSP;
using ChainTest::AffineElement;
using ChainTest::Block;
using ChainTest::TestHost;

namespace {

// Listed in the reverse of the order in which the exposed enumeration lists its values, so
// forwarding by index instead of by label would show.
const char* const kLabelsCBA[] = {"C", "B", "A"};

// A child with an enumeration labelled "C", "B", "A", a float "Level" and no
// "Bypass"; counts its blocks and scales by 1 + Level.
class PlainChild : public ElementDispatcher {
 public:
  PlainChild(ElementHost* host, const String& name, float rate, ChannelConfig config)
      : ElementDispatcher(host, name, config, 0, 0, rate, 1) {
    // The numbers are fixed by the tests, which address these parameters by index: 0 is the mode,
    // 1 the level, 2 the latency. Renumbering them means changing the calls in the composite tests
    // too.
    registerEnumParam(0, "Mode", value_range<unsigned>(0, 2), 0, kLabelsCBA, &mode_);
    registerFloatParam(1, "Level", value_range<float>(0.0f, 10.0f), 0.0f, &level_);
    registerFloatParam(2, "Latency", value_range<float>(0.0f, 100.0f), 0.0f, &latency_);
    finishParamRegistration();
  }
  bool SupportsAudioConfigurationChange() const override { return true; }
  int blocks = 0;

 protected:
  // The parameter is a float but latency is a count of samples, so the value is cut to a whole
  // number: 5.0 gives 5.
  unsigned ComputeLatency(ElementThreadID) override { return static_cast<unsigned>(latency_); }
  void ProcessDSP(unsigned frames, float** channels) override {
    // Counted before any sample is touched, so the counter tells whether the composite called this
    // child at all, even when the level leaves the audio unchanged.
    ++blocks;
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] *= 1.0f + level_;
  }

 private:
  unsigned mode_ = 0;
  float level_ = 0.0f;
  float latency_ = 0.0f;
};

// Fills in the ID and the child parameters that every kind of exposed parameter shares. The
// optional function runs last, so it can set what is particular to P or override the rest; an
// empty function is skipped.
template <typename P>
ParamConfig Param(const char* id, std::vector<const char*> children, std::function<void(P&)> more = {}) {
  P p;
  p.ID = String(id);
  for (const char* c : children) p.ChildParamIDs.push_back(String(c));
  if (more) more(p);
  return p;
}

// Hands out child descriptions whose constructors note the element they make under its name. The
// maps hold plain pointers and the composite owns the children, so an entry is good only while its
// composite lives, and a second composite made from the same description overwrites it.
class Composite : public ::testing::Test {
 protected:
  ElementDescription::Child Plain(const char* name) {
    ElementDescription::Child c;
    c.Name = String(name);
    // The lambda keeps the bare character pointer and uses it when the composite is built, later
    // than this call. The name must therefore be a string literal or something that lives as long
    // as the description.
    c.Constructor = [this, name](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
      auto e = std::make_shared<PlainChild>(&host, String(name), rate, config);
      plain[name] = e.get();
      return e;
    };
    return c;
  }
  ElementDescription::Child Affine(const char* name, float gain) {
    ElementDescription::Child c;
    c.Name = String(name);
    c.Constructor = [this, name, gain](float rate, ChannelConfig config) -> std::shared_ptr<Element> {
      auto e = std::make_shared<AffineElement>(&host, String(name), gain, 0.0f, config, rate);
      affine[name] = e.get();
      return e;
    };
    return c;
  }
  // Runs one block of 64 frames with a constant input and returns the last sample of the first
  // channel. With constant gains that sample is the input times the product of the gains that ran.
  float Run(CompositeElement& e, float input) {
    Block io(2, 64, input);
    host.ProcessBlock(e, 64, io.Channels());
    return io.data[0][63];
  }
  TestHost host;
  std::map<std::string, PlainChild*> plain;
  std::map<std::string, AffineElement*> affine;
};

TEST_F(Composite, ExposedParametersAreNumberedAndForwarded) {
  ElementDescription d;
  d.Name = String("Module");
  ElementDescription::Child child = Plain("X");
  // Inverted over the range 0 to 10, a value v reaches the child's level as 10 - v, so the 2
  // written below arrives as 8.
  child.Params[String("Zeta")] = Param<FloatParamConfig>("Zeta", {"Level"}, [](FloatParamConfig& f) {
    f.Range = checked_value<value_range<float>>(value_range<float>(0.0f, 10.0f));
    f.Invert = checked_value<bool>(true);
  });
  // An entry with an empty ID exposes nothing, although it names a child parameter. The count of
  // four below is Zeta and Alpha plus the two bypass parameters that the composite adds itself.
  child.Params[String("")] = Param<FloatParamConfig>("", {"Level"});
  child.Params[String("Alpha")] = Param<EnumParamConfig>("Alpha", {"Mode"}, [](EnumParamConfig& e) {
    for (const char* c : {"A", "B", "C"}) e.Values.push_back(EnumValueConfig{String(c), checked_value<String>()});
    e.Default = checked_value<int>(0);
  });
  d.Children.push_back(child);
  CompositeElement composite(&host, kChannelConfigStereo, d, nullptr, 44100.0f);

  // Zeta is entered before Alpha and still expected after it, so the numbering does not follow the
  // order of insertion. The composite's own two parameters come behind the exposed ones.
  const char* expected[] = {"Alpha", "Zeta", "Composite Global Bypass", "Preset Changing Bypass"};
  ASSERT_EQ(4u, composite.GetNumParams());
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(i, composite.GetParamIndexForID(String(expected[i]))) << expected[i];

  PlainChild* x = plain["X"];
  composite.SetFloatParam(kUIThread, 1, 2.0f);
  EXPECT_FLOAT_EQ(8.0f, x->GetFloatParam(kUIThread, 1));  // mirrored within [0, 10]
  // The exposed values read A, B, C and the child's labels C, B, A. Exposed index 0 is \"A\",
  // which the child has at index 2; index 1 is \"B\" on both sides; index 2 is \"C\", the child's
  // 0.
  const unsigned mapped[] = {2, 1, 0};
  for (unsigned v = 0; v < 3; ++v) {
    composite.SetEnumParam(kUIThread, 0, v);
    EXPECT_EQ(mapped[v], x->GetEnumParam(kUIThread, 0)) << v;
  }
}

// An "Alias" answers the look-ups for its parameter without being one: the
// parameter list and the saved state keep their layout.
TEST_F(Composite, AnAliasAnswersForItsParameterWithoutChangingTheSavedState) {
  const auto read = readDSPSetDescription(
      "<TsDSPSet-1><Element Name=\"Module\"><Child Name=\"X\">"
      "<Parameter Type=\"float\" ID=\"Long Level\" ChildParamID=\"Level\" Alias=\"Level\" Min=\"0\" Max=\"10\"/>"
      "<Parameter Type=\"bool\" ID=\"Own\" Alias=\"Long Level\"/>"
      "</Child></Element></TsDSPSet-1>");
  ASSERT_EQ(1u, read.size());
  ASSERT_EQ(1u, read[0].Children.size());
  ElementDescription d = read[0];
  // The parsed child is replaced by one that can construct a PlainChild, and only its parsed
  // parameter table is carried over. This way the alias comes from the text of the description and
  // not from a value set by hand.
  ElementDescription::Child child = Plain("X");
  child.Params = d.Children[0].Params;
  const auto& f = boost::get<FloatParamConfig>(child.Params.at(String("Long Level")));
  ASSERT_TRUE(f.Alias.valid());
  EXPECT_EQ(String("Level"), f.Alias.get());
  d.Children[0] = child;
  ElementDescription plainDescription = d;
  // Makes the control description: the same parameters with the aliases taken off. The pointer
  // form of boost::get yields null for a different alternative, so an entry goes through the
  // branch of its own type and skips the other.
  for (auto& entry : plainDescription.Children[0].Params) {
    if (auto* p = boost::get<FloatParamConfig>(&entry.second)) p->Alias = checked_value<String>();
    if (auto* p = boost::get<BoolParamConfig>(&entry.second)) p->Alias = checked_value<String>();
  }
  CompositeElement withAlias(&host, kChannelConfigStereo, d, nullptr, 44100.0f);
  // Fetched before the second composite is built. Both descriptions share the constructor that
  // writes this map entry, so afterwards the name leads to the other composite's child, which the
  // alias must not move.
  PlainChild* x = plain["X"];
  CompositeElement without(&host, kChannelConfigStereo, plainDescription, nullptr, 44100.0f);

  const unsigned index = withAlias.GetParamIndexForID(String("Long Level"));
  // The value with all bits set stands for an ID that was not found. Ruling it out first matters,
  // because two failed look-ups would also compare equal on the next check.
  ASSERT_NE(0xFFFFFFFFu, index);
  EXPECT_EQ(index, withAlias.GetParamIndexForID(String("Level")));
  // The alias is answered by the look-up and has no entry in the map of parameters. That is why
  // the number of parameters and the size of the state block agree with the composite made without
  // aliases.
  EXPECT_EQ(0u, withAlias.GetParamMap().count(String("Level")));
  EXPECT_EQ(without.GetNumParams(), withAlias.GetNumParams());
  EXPECT_EQ(GetStateBlockSize(without), GetStateBlockSize(withAlias));
  // One controller under both names, and it moves the child's parameter.
  Controller::FloatParam* byAlias = withAlias.GetFloatController(String("Level"));
  ASSERT_NE(nullptr, byAlias);
  EXPECT_EQ(withAlias.GetFloatController(String("Long Level")), byAlias);
  byAlias->setInOneGesture(4.0f);
  EXPECT_FLOAT_EQ(4.0f, withAlias.GetFloatParamValue(kUIThread, String("Long Level")));
  EXPECT_FLOAT_EQ(4.0f, x->GetFloatParam(kUIThread, 1));
  withAlias.SetParamValue(kUIThread, String("Level"), ParamValue(6.0f));
  EXPECT_FLOAT_EQ(6.0f, x->GetFloatParam(kUIThread, 1));
  // A parameter of the alias's own name wins over the alias.
  EXPECT_NE(nullptr, withAlias.GetFloatController(String("Long Level")));
  // The switch \"Own\" asks for the alias \"Long Level\", which is already the ID of the float.
  // The name stays with the float, so asking for a bool under it gives null, as does asking for a
  // float under \"Own\".
  EXPECT_EQ(nullptr, withAlias.GetBoolController(String("Long Level")));
  EXPECT_EQ(nullptr, withAlias.GetFloatController(String("Own")));
}

TEST_F(Composite, BypassSkipsOnlyChildrenWithoutTheirOwnBypass) {
  ElementDescription d;
  d.Name = String("Module");
  d.HasBypass = checked_value<bool>(true);
  d.HasSoloMute = checked_value<bool>(true);
  d.Children = {Affine("Own", 2.0f), Plain("Plain")};
  CompositeElement composite(&host, kChannelConfigStereo, d, nullptr, 44100.0f);
  // Index 2 is the latency in both child classes, and index 1 of the plain child is its level. The
  // latencies add up to 10 + 5 = 15, and the audio is 1 * 2 * (1 + 1) = 4.
  affine["Own"]->SetFloatParam(kUIThread, 2, 10.0f);
  plain["Plain"]->SetFloatParam(kUIThread, 2, 5.0f);
  plain["Plain"]->SetFloatParam(kUIThread, 1, 1.0f);
  EXPECT_FLOAT_EQ(4.0f, Run(composite, 1.0f));
  EXPECT_EQ(15u, composite.GetLatency(kDSPThread));

  // "Solo Mute" stops no child while input capture is off: the latency
  // reported stays the latency that runs.
  composite.SetBoolParam(kUIThread, composite.GetParamIndexForID(String("Solo Mute")), true);
  // Being inactive is a matter of what the composite reports here; the children still run, as the
  // unchanged output of 4 and the unchanged latency on both threads show.
  EXPECT_FALSE(composite.IsActive(kUIThread));
  EXPECT_FLOAT_EQ(4.0f, Run(composite, 1.0f));
  EXPECT_EQ(15u, composite.GetLatency(kDSPThread));
  EXPECT_EQ(15u, composite.GetLatency(kUIThread));
  composite.SetBoolParam(kUIThread, composite.GetParamIndexForID(String("Solo Mute")), false);

  // Read just before the bypass goes on, since the earlier blocks have already raised the counter.
  // Equality afterwards means the plain child was not called even once.
  const int plainBlocks = plain["Plain"]->blocks;
  composite.SetBoolParam(kUIThread, composite.GetParamIndexForID(String("Bypass")), true);
  EXPECT_FLOAT_EQ(1.0f, Run(composite, 1.0f));
  // Index 3 is the bypass of AffineElement. That child is still run and passes the audio through
  // itself, so its 10 samples of latency remain in the total, while the 5 of the skipped child
  // drop out.
  EXPECT_TRUE(affine["Own"]->GetBoolParam(kDSPThread, 3));  // the child's own bypass follows
  EXPECT_EQ(plainBlocks, plain["Plain"]->blocks);
  EXPECT_EQ(10u, composite.GetLatency(kDSPThread));  // the skipped child adds nothing
}

// The maximum is taken from the rate and not from the wrapped element, whose own maximum is 0
// here: half of 48000 samples is 24000. The child goes by the description's name, \"Hosted\",
// although the element calls itself \"Plugin\".
TEST_F(Composite, WrappedPluginReportsHalfASecondOfMaximumLatency) {
  auto inner = std::make_shared<AffineElement>(&host, String("Plugin"), 1.0f, 0.0f, kChannelConfigStereo, 48000.0f);
  ElementDescription d;
  d.Name = String("Hosted");
  d.IsPluginElement = checked_value<bool>(true);
  CompositeElement composite(inner, d);
  EXPECT_EQ(24000u, composite.GetMaxLatency());
  EXPECT_TRUE(composite.HasChild(String("Hosted")));
  EXPECT_EQ(1u, composite.GetDescription().Children.size());
}

// ---- Registry ----

// The exciter models that the TsDspChain.ExciterModels fixture built into
// this build tree. A missing set would make each exciter build full-size
// models on its own, which takes minutes under the sanitizers: fail instead.
const String& ExciterTestFolder() {
  // The check runs once per process, on the first call, and later callers get the stored path. An
  // incomplete set of models is recorded as a failure of whichever test asked first, and the path
  // is returned all the same, since ADD_FAILURE does not stop the function.
  static const String folder = [] {
    const String path(TAVRO_EXCITER_TEST_MODELS);
    const Util::FolderPath models(path);
    for (float r : ChainTest::ExciterTestModelRates())
      if (!Shared::Exciter::LoadModels(models, r, nullptr).IsComplete()) {
        ADD_FAILURE() << "no exciter test models of " << r << " Hz in " << path.StdString()
                      << " (the TsDspChain.ExciterModels fixture builds them)";
      }
    return path;
  }();
  return folder;
}

// The snapshot elements' folder: one of this process's own, so that two test
// runs never read each other's state files.
const Util::FolderPath& SnapshotTestFolder() {
  struct Folder {
    std::string path;
    Folder() {
      // A writable array and not a pointer to a literal, because mkdtemp replaces the trailing X
      // characters in place with the name that it made.
      char pattern[] = "/tmp/tavro-chain-snapshots-XXXXXX";
      if (mkdtemp(pattern)) path = pattern;
    }
    // Runs when the process ends, as the object is a function-local static. The overload with an
    // error code is used because an exception leaving a destructor would terminate the program.
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  // Declared after the folder: its initial value reads the folder's path, and statics are
  // destroyed in reverse order, so the path goes before the directory is removed.
  static const Util::FolderPath path{String((folder.path + "/").c_str())};
  return path;
}

// Holds what the registered constructors need and hands it to them by address. The spectrum is a
// shared slot: making a \"Spectrum\" element stores it there, and a snapshot made later picks it
// up. Elements from Make belong to the caller and must go before their Owner, whose host they
// point to.
struct Owner {
  TestHost host;
  IIRDesignSet iir;
  FirSet fir;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> spectrum;
  std::shared_ptr<DSPRegistry> registry = std::make_shared<DSPRegistry>();
  explicit Owner(bool presetSlots = true) {
    registerDSPConstructors(registry, &host, &iir, &fir, spectrum, ExciterTestFolder(),
                            std::make_shared<Shared::Exciter::ExciterMemoryCache>(), SnapshotTestFolder(),
                            presetSlots);
  }
  // A name that nobody registered still yields a constructor that can be called and returns null.
  // Make therefore needs no check of its own, and callers test the result.
  std::shared_ptr<Element> Make(const char* name, float rate = 44100.0f) {
    return registry->GetDSPConstructor(String(name))(rate, kChannelConfigStereo);
  }
};

TEST(Registry, NamesLookupsAndSharedInputs) {
  Owner owner;
  EXPECT_EQ(29u, owner.registry->GetNames().size());
  for (const String& n : GetRegisteredElementNames()) EXPECT_TRUE(owner.Make(n.CStr())) << n.StdString();
  EXPECT_FALSE(owner.Make("Nothing"));
  // Counted again after the failed look-up: asking for an unknown name must not add an entry for
  // it, as indexing a map would.
  EXPECT_EQ(29u, owner.registry->GetNames().size());

  struct Named {
    const char* registered;
    const char* element;
  };
  // The name under which a constructor is registered and the name its element bears are separate.
  // Descriptions use the first, while look-ups by element name see the second.
  const Named names[] = {{"Preset State", "PresetState"},
                         {"Simple Level Pre Element Meter", "Simple Level Meter Pre Element"},
                         {"Level Meter Input", "InputLevel"},
                         {"Gain Output", "Gain"},
                         {"Dynamics", "Dynamics Multiband Wrapper"}};
  for (const Named& n : names) EXPECT_EQ(String(n.element), owner.Make(n.registered)->GetName()) << n.registered;

  // The bounds are 16 ms of the sample rate, cut to whole samples: 44100 * 0.016 = 705.6 gives
  // 705, 48000 * 0.016 gives 768, and 88200 * 0.016 = 1411.2 gives 1411.
  const std::pair<float, int> bounds[] = {{44100.0f, 705}, {48000.0f, 768}, {88200.0f, 1411}, {192000.0f, 3072}};
  for (const auto& b : bounds) {
    auto s = std::dynamic_pointer_cast<Meter::SpectrumMeter::Spectrum>(owner.Make("PreExciterSpectrum", b.first));
    EXPECT_EQ(unsigned(b.second), s->GetMaxDelay());
  }
  // The first owner has already made all of its registered elements in the loop above, a spectrum
  // among them. A new one is needed to see a snapshot that is made before there is any spectrum.
  Owner fresh;
  auto early = std::dynamic_pointer_cast<Meter::Snapshot::Snapshot>(fresh.Make("Snapshot"));
  EXPECT_FALSE(early->GetSpectrum());
  auto spectrum = fresh.Make("Spectrum");
  auto late = std::dynamic_pointer_cast<Meter::Snapshot::Snapshot>(fresh.Make("Snapshot"));
  EXPECT_EQ(spectrum, late->GetSpectrum());
  // A second spectrum takes over the shared slot, yet the snapshot made before it keeps the one it
  // was given. The link is made at construction and does not follow the slot.
  auto second = fresh.Make("Spectrum");
  EXPECT_EQ(second, fresh.spectrum);
  EXPECT_EQ(spectrum, late->GetSpectrum());
  // The pair of FIR engines is empty until the first equalizer is made and is then reused, so the
  // second equalizer must leave the same pointer in place.
  EXPECT_TRUE(fresh.fir.first == nullptr);
  fresh.Make("Equalizer");
  EXPECT_TRUE(fresh.fir.first && fresh.fir.second);
  const auto engine = fresh.fir.first;
  fresh.Make("Equalizer");
  EXPECT_EQ(engine, fresh.fir.first);

  auto meter = std::dynamic_pointer_cast<SimpleLevelMeter>(owner.Make("Simple Level Post Element Meter"));
  EXPECT_EQ(1u, meter->GetEnumParam(kDSPThread, 1));
  EXPECT_FLOAT_EQ(10.0f, meter->GetFloatParam(kDSPThread, 2));  // 5 ms, held within the range 10 to 2000
  EXPECT_EQ(11u, std::dynamic_pointer_cast<PresetState::PresetState>(owner.Make("Preset State"))->GetSlotCount());
  Owner single(false);
  EXPECT_EQ(0u, std::dynamic_pointer_cast<PresetState::PresetState>(single.Make("Preset State"))->GetSlotCount());

  // Registering under a taken name replaces the earlier constructor. A constructor that returns
  // null is legitimate, and its null is passed on to the caller.
  owner.registry->RegisterDSPConstructor(String("Dither"), [](float, ChannelConfig) { return nullptr; });
  EXPECT_FALSE(owner.Make("Dither"));
}

// ---- The automatic set from the shipped description ----

std::vector<ElementDescription> ShippedDescriptions() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String("DSP/DSPSet.xml"));
  // The resource is a pointer with a length, while the reader wants text that ends in a zero. The
  // string copies exactly that many bytes and adds the zero, and as a temporary it lives until the
  // whole statement, parse included, is done.
  return readDSPSetDescription(std::string(reinterpret_cast<const char*>(r.data), r.size).c_str());
}

std::vector<String> Strings(std::initializer_list<const char*> names) {
  std::vector<String> out;
  for (const char* n : names) out.push_back(String(n));
  return out;
}

// A ready automatic set at 44100 Hz with a chain of three modules. The owner comes first because
// the set is given its host and registry; destruction in reverse order then takes the set down
// while both still exist.
struct SetFixture {
  Owner owner;
  AutoDSPSet set{&owner.host, owner.registry.get(), ShippedDescriptions(), 4};
  SetFixture() {
    // This call makes the elements, so the two calls after it have something to act on. Modules
    // left out of the chain order stay in the set's pool and can still be found by name.
    set.SetAudioConfiguration(44100.0f, kChannelConfigStereo);
    set.SetMeteringEnabled(true);
    set.SetChainOrder(Strings({"Equalizer", "Dynamics", "Maximizer"}));
  }
  std::vector<String> Order() { return set.GetSerialChainController()->getOrderedElements(kUIThread); }
  // The cast to a reference throws std::bad_cast if the element is of another class, so a wrong
  // name for a composite ends the test at this point instead of giving a null to carry on with.
  CompositeElement& Composite(const char* name) { return dynamic_cast<CompositeElement&>(*set.GetElement(String(name))); }
  // The real dynamics compress a full-scale signal; out of the way for unity checks.
  void BypassDynamics() {
    CompositeElement& dynamics = Composite("Dynamics");
    dynamics.SetBoolParam(kUIThread, dynamics.GetParamIndexForID(String("Bypass")), true);
  }
  // Runs the set's signal path: before the chain, the chain, after it.
  float Run(float input, int blocks = 8) {
    Block io(2, 256, input);
    for (int b = 0; b < blocks; ++b) {
      // Processing happens in place, so the block holds the previous output after each pass.
      // Without the refill the gains would pile up from block to block.
      io.Fill(input);
      for (const char* n : {"Gain Input", "ElementChain", "Gain Output", "Dither"})
        owner.host.ProcessBlock(*set.GetElement(String(n)), 256, io.Channels());
      set.Idle();
    }
    // The last sample of the second channel after, by default, 8 * 256 = 2048 samples. The result
    // is thus taken well after the start, past the delay of the chain and past values that are
    // still moving.
    return io.data[1][255];
  }
  // The saved state is JSON text, returned as the bytes that ReadState and CompareState take. Two
  // states can also be compared directly, byte for byte.
  std::vector<uint8_t> State() {
    Util::JSONDictionaryWriter writer;
    set.WriteState(writer);
    const std::string text = writer.GetText();
    return std::vector<uint8_t>(text.begin(), text.end());
  }
};

TEST(AutomaticSet, BuildsFromTheDescriptionAndProcessesAudio) {
  SetFixture f;
  EXPECT_EQ(Strings({"Equalizer", "Dynamics", "Maximizer"}), f.Order());
  EXPECT_TRUE(f.set.GetElement(String("Exciter")));  // pooled, still found
  EXPECT_FALSE(f.set.GetChainManager()->HasNode(kUIThread, String("Exciter")));
  EXPECT_TRUE(f.set.GetElements().count(String("ElementChain")));
  EXPECT_FALSE(f.set.GetElements().count(String("Equalizer")));  // chain modules live apart
  EXPECT_FALSE(f.set.IsChainBypassChanging());

  for (auto& e : f.set.GetElements()) e.second->Reset();
  f.BypassDynamics();
  EXPECT_NEAR(1.0f, f.Run(1.0f), 1e-5f);
  CompositeElement& out = f.Composite("Gain Output");
  // The gain is in decibels, and -20 * log10(2) is about -6.02 dB, which is a factor of exactly
  // one half. The input of 1 must therefore come out as 0.5.
  out.SetFloatParam(kUIThread, out.GetParamIndexForID(String("Output Gain")), -20.0f * std::log10(2.0f));
  EXPECT_NEAR(0.5f, f.Run(1.0f), 1e-4f);

  // The set's signal path touches no heap once running.
  Block io(2, 256, 1.0f);
  // The elements are looked up before counting starts, since building the names and growing the
  // vector use the heap themselves. The Run calls above have already taken the set through its
  // first blocks.
  std::vector<Element*> path;
  for (const char* n : {"Gain Input", "Level Meter Input", "ElementChain", "Gain Output", "Level Meter Output"})
    path.push_back(f.set.GetElementPointer(String(n)));
  TestSupport::HeapCounter::Begin();
  for (int b = 0; b < 4; ++b)
    for (Element* e : path) f.owner.host.ProcessBlock(*e, 256, io.Channels());
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());

  // Widgets bind by key path to the persistent parameters of a holder.
  EXPECT_FALSE(f.set.getValueForKeyPath(String("Gain Output.Output Gain")).empty());
  // A name already in use gets a number appended, whereas one that is free, such as \"Reverb\",
  // comes back as it was.
  EXPECT_EQ(String("Equalizer 1"), f.set.GetUniqueElementName(String("Equalizer")));
  EXPECT_EQ(String("Reverb"), f.set.GetUniqueElementName(String("Reverb")));
}

// The set's meter set reaches the meters of the composites it built from the
// description: each composite publishes its children's meters, so a view
// finds "Spectrum.Spectrum meter stream" and the input level meter's streams.
TEST(AutomaticSet, MeterSetReachesTheMetersOfTheCompositesChildren) {
  SetFixture f;
  Meter::MeterSet& meters = *f.set.GetMeterSet();
  CompositeElement& spectrum = f.Composite("Spectrum");
  // The analyser sits one level down, as a child of the composite of the same name. Its address is
  // the reference against which the delegate found through the meter set is compared.
  auto* analyser = dynamic_cast<Meter::SpectrumMeter::Spectrum*>(spectrum.GetChildren().at(String("Spectrum")).element.get());
  ASSERT_NE(nullptr, analyser);
  EXPECT_EQ(analyser->GetDelegate(), boost::any_cast<Meter::MeterResultDelegate<Meter::SpectrumMeter::SpectrumMeterResult>*>(
                                         meters.getValueForKeyPath(String("Spectrum.Spectrum meter stream"))));

  CompositeElement& input = f.Composite("Level Meter Input");
  const Element& level = *input.GetChildren().at(String("Level Meter Input")).element;
  std::set<String> published;
  for (const auto& m : level.GetMeterResultDelegates()) published.insert(m.first);
  // Guards the comparison below: if the child published nothing, two empty sets would be equal and
  // the test would prove nothing.
  ASSERT_FALSE(published.empty());
  auto* collection = boost::any_cast<Controller::KeyValueCoding*>(meters.getValueForKey(String("Level Meter Input")));
  ASSERT_NE(nullptr, collection);
  EXPECT_EQ(published, collection->getAllKeys());
  for (const String& name : published)
    EXPECT_FALSE(meters.getValueForKeyPath(String("Level Meter Input.") + name).empty()) << name.StdString();
}

// The equalizer of the shipped set, set to a +6 dB bell at 1 kHz, doubles a
// 1 kHz tone and leaves a distant tone alone, without touching the heap.
TEST(AutomaticSet, RealEqualizerBellRaisesItsBandWithoutAllocating) {
  SetFixture f;
  for (auto& e : f.set.GetElements()) e.second->Reset();
  CompositeElement& eq = f.Composite("Equalizer");
  ASSERT_TRUE(eq.HasChild(String("Equalizer")));
  // The equalizer is nested three deep: the module's composite holds a main/aux wrapper, and the
  // wrapper's child 0 is the canopy with the bands. Parameters are set on the wrapper here, below
  // the composite's exposed ones.
  auto wrapper = std::dynamic_pointer_cast<AuxProcessingElementWrapper>(eq.GetChildren().at(String("Equalizer")).element);
  ASSERT_TRUE(wrapper);
  ASSERT_TRUE(dynamic_cast<EqualizerCanopy*>(wrapper->GetChild(0)));
  // An unknown ID is recorded as a failure with its name, but the index is still returned, so the
  // remaining look-ups are reported in the same run.
  const auto index = [&](const char* id) {
    const unsigned i = wrapper->GetParamIndexForID(String(id));
    EXPECT_NE(0xFFFFFFFFu, i) << id;
    return i;
  };
  wrapper->SetEnumParam(kUIThread, index("Band 2 Shape"), 0);  // bell
  wrapper->SetFloatParam(kUIThread, index("Band 2 Frequency"), 1000.0f);
  wrapper->SetFloatParam(kUIThread, index("Band 2 Q"), 1.0f);
  wrapper->SetFloatParam(kUIThread, index("Band 2 Gain"), 6.0f);
  wrapper->SetBoolParam(kUIThread, index("Band 2 Enable"), true);
  f.set.Idle();

  std::vector<Element*> path;
  for (const char* n : {"Gain Input", "ElementChain", "Gain Output"}) path.push_back(f.set.GetElementPointer(String(n)));
  // Peak over the last eight of many blocks of a sine of the given frequency.
  const auto peak = [&](float frequency, bool count, unsigned* allocations) {
    // The two allocations of the block happen before the counted stretch, which covers nothing but
    // the calls that process audio. Idle runs in uncounted passes only.
    Block io(2, 256);
    double phase = 0.0;
    float result = 0.0f;
    for (int b = 0; b < 64; ++b) {
      for (unsigned i = 0; i < 256; ++i, phase += 2.0 * M_PI * frequency / 44100.0)
        io.data[0][i] = io.data[1][i] = 0.25f * static_cast<float>(std::sin(phase));
      if (count) TestSupport::HeapCounter::Begin();
      for (Element* e : path) f.owner.host.ProcessBlock(*e, 256, io.Channels());
      if (count) *allocations += TestSupport::HeapCounter::End();
      else f.set.Idle();
      // Blocks 56 to 63 are 2048 samples. At 40 Hz one cycle takes about 1102 samples, so even the
      // low tone shows a full peak within the window, and the 56 blocks before it let the filter
      // settle.
      if (b >= 56)
        for (float v : io.data[0]) result = std::max(result, std::fabs(v));
    }
    return result;
  };
  unsigned allocations = 0;
  // The result is thrown away. This pass lets the new band settings reach the processing side,
  // with Idle after each block, so that the counted passes below do no setup work.
  peak(1000.0f, false, nullptr);  // settles the parameter changes
  EXPECT_NEAR(0.5f, peak(1000.0f, true, &allocations), 0.02f);  // +6 dB
  // 40 Hz lies more than four octaves below the bell at 1 kHz, so the amplitude of 0.25 should
  // pass almost unchanged. At 1 kHz, +6 dB is a factor of about 1.995, which makes 0.25 into
  // nearly 0.5.
  EXPECT_NEAR(0.25f, peak(40.0f, true, &allocations), 0.01f);
  EXPECT_EQ(0u, allocations);
}

// The shipped set's input meter reads the input as late as the chain makes
// the output: an impulse shows on the input and output meters at the same
// sample, and the block leaves the input meter's module as it came.
TEST(AutomaticSet, InputMeterLinesUpWithTheOutputMeter) {
  SetFixture f;
  f.BypassDynamics();
  for (auto& e : f.set.GetElements()) e.second->Reset();
  const auto level = [&](const char* module) {
    auto* meter = dynamic_cast<Meter::Level::Level*>(
        f.Composite(module).GetChildren().at(String(module)).element.get());
    EXPECT_NE(nullptr, meter) << module;
    return meter;
  };
  Meter::Level::Level* in = level("Level Meter Input");
  Meter::Level::Level* out = level("Level Meter Output");
  ASSERT_TRUE(in && out);
  // Both meters are polled for the whole run and released at the end, one RemovePoller for each
  // AddPoller. The registration comes before the first block, so the impulse falls within it.
  in->AddPoller();
  out->AddPoller();
  Element* gainInput = f.set.GetElementPointer(String("Gain Input"));
  Element* meterInput = f.set.GetElementPointer(String("Level Meter Input"));
  std::vector<Element*> after;
  for (const char* n : {"ElementChain", "Gain Output", "Level Meter Output"})
    after.push_back(f.set.GetElementPointer(String(n)));
  // The impulse is put at sample 3 * 256 + 77 = 845 of the run. The loop finds it again as block
  // 845 / 256 = 3 and offset 845 % 256 = 77.
  const unsigned frames = 256, at = 3 * frames + 77;
  unsigned latency = 0;
  for (unsigned b = 0; b < 40; ++b) {
    Block io(2, frames);
    if (b == at / frames) io.data[0][at % frames] = io.data[1][at % frames] = 0.25f;
    f.owner.host.ProcessBlock(*gainInput, frames, io.Channels());
    // Keeps the samples as they were before the meter's module ran. The comparison goes through
    // the sample vectors and not through the channel table, since the table holds addresses.
    const Block entering = io;
    f.owner.host.ProcessBlock(*meterInput, frames, io.Channels());
    ASSERT_EQ(entering.data, io.data) << "block " << b;
    for (Element* e : after) f.owner.host.ProcessBlock(*e, frames, io.Channels());
    // Read again after each block, so the value used below is the one that applied at the end of
    // the run. The 40 blocks, 10240 samples, leave time for the delayed impulse to reach the
    // output meter.
    latency = f.set.GetChainManager()->GetLatency(kDSPThread);
  }
  EXPECT_GT(latency, 0u);  // the shipped chain delays; else this compares nothing
  std::vector<Meter::Level::ChannelLevels> inLevels(2), outLevels(2);
  ASSERT_TRUE(in->FillLevelResult(0, inLevels, 0, true));
  ASSERT_TRUE(out->FillLevelResult(0, outLevels, 0, true));
  for (unsigned c = 0; c < 2; ++c) {
    ASSERT_TRUE(inLevels[c].maxSamplePeakPosition.valid() && outLevels[c].maxSamplePeakPosition.valid());
    // Exact equality is fair here: the way to this meter delays the impulse and must not scale it.
    // The peak is expected at 845 plus the chain's latency, and the output meter has to report the
    // same position.
    EXPECT_EQ(0.25f, inLevels[c].maxSamplePeak);
    EXPECT_EQ(uint64_t(at) + latency, inLevels[c].maxSamplePeakPosition.get()) << "channel " << c;
    EXPECT_EQ(outLevels[c].maxSamplePeakPosition.get(), inLevels[c].maxSamplePeakPosition.get()) << "channel " << c;
  }
  in->RemovePoller();
  out->RemovePoller();
}

TEST(AutomaticSet, NewConfigurationKeepsTheOrderAndTheElementsThatCanFollow) {
  SetFixture f;
  f.set.SetChainOrder(Strings({"Dynamics", "Equalizer"}));
  // Held as shared pointers on purpose. While the old meter is alive, a new one cannot be given
  // its address, so different pointers really mean that the element was replaced.
  const auto global = f.set.GetElement(String("Global"));
  const auto meterOut = f.set.GetElement(String("Level Meter Output"));
  const auto chain = f.set.GetElement(String("ElementChain"));
  f.set.SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  EXPECT_EQ(Strings({"Dynamics", "Equalizer"}), f.Order());
  EXPECT_EQ(global, f.set.GetElement(String("Global")));
  EXPECT_NE(meterOut, f.set.GetElement(String("Level Meter Output")));
  // The chain manager and the global element adapt in place and keep their identity. The output
  // meter is made anew, and so the chain keeps its order although the modules in it are now at the
  // new rate.
  EXPECT_EQ(chain, f.set.GetElement(String("ElementChain")));
  EXPECT_FLOAT_EQ(48000.0f, f.set.GetElement(String("Equalizer"))->GetSampleRate());
  f.BypassDynamics();
  EXPECT_NEAR(1.0f, f.Run(1.0f), 1e-5f);
}

TEST(AutomaticSet, StateWrittenAndReadIntoAFreshSetCompares) {
  SetFixture a;
  CompositeElement& out = a.Composite("Gain Output");
  out.SetFloatParam(kUIThread, out.GetParamIndexForID(String("Output Gain")), -3.0f);
  CompositeElement& eq = a.Composite("Equalizer");
  eq.SetBoolParam(kUIThread, eq.GetParamIndexForID(String("Bypass")), true);
  a.set.SetChainOrder(Strings({"Dynamics", "Maximizer", "Equalizer"}));
  const std::vector<uint8_t> state = a.State();

  // The second set starts with the fixture's order, with the equalizer running and with an
  // untouched output gain, so it differs from the saved state in all three respects. Reading the
  // state has to turn the first flag of the comparison to true.
  SetFixture b;
  Util::DictionaryReaderJSON reader;
  EXPECT_EQ(std::make_pair(false, true), b.set.CompareState(reader, state, 1e-4f));
  b.set.ReadState(reader, state);
  EXPECT_EQ(std::make_pair(true, true), b.set.CompareState(reader, state, 1e-4f));
  EXPECT_EQ(Strings({"Dynamics", "Maximizer", "Equalizer"}), b.Order());
  EXPECT_TRUE(b.Composite("Equalizer").GetBoolParam(kUIThread, b.Composite("Equalizer").GetParamIndexForID(String("Bypass"))));
  // Stricter than the comparison with a tolerance: both sets must write the same bytes, so a value
  // that loads only approximately would show here.
  EXPECT_EQ(a.State(), b.State());
}

TEST(AutomaticSet, DamagedChainOrderInAStateKeepsTheChainAndLoadsTheRest) {
  SetFixture f;
  Util::JSONDictionaryWriter writer;
  writer.BeginDictionary(String("DSP Elements"));
  writer.BeginDictionary(String("ElementChain"));
  writer.WriteString(String("Element Name"), String("ElementChain"));
  writer.WriteUInt(String("Param Version"), 1);
  // The record names the same module twice, which makes it an order that no chain can take. It is
  // stored under the version that the set itself writes, so no upgrade touches it first.
  writer.WriteData(String("Extra Bytes"), TavroElementChainManager::WriteRecord({{String("Dynamics"), false, String()},
                                                                                 {String("Dynamics"), false, String()}}));
  writer.EndDictionary(String("ElementChain"));
  writer.BeginDictionary(String("Gain Output"));
  writer.WriteString(String("Element Name"), String("Gain Output"));
  writer.WriteUInt(String("Param Version"), 0);
  writer.WriteFloat(String("Output Gain"), -3.0f);
  writer.EndDictionary(String("Gain Output"));
  writer.EndDictionary(String("DSP Elements"));
  const std::string text = writer.GetText();
  Util::DictionaryReaderJSON reader;
  // The read throws and has applied the output gain all the same. The exception thus tells the
  // caller that the chain order was refused, not that the state was left unread.
  EXPECT_THROW(f.set.ReadState(reader, std::vector<uint8_t>(text.begin(), text.end())), ChainOrderError);
  EXPECT_EQ(Strings({"Equalizer", "Dynamics", "Maximizer"}), f.Order());
  CompositeElement& out = f.Composite("Gain Output");
  EXPECT_FLOAT_EQ(-3.0f, out.GetFloatParam(kUIThread, out.GetParamIndexForID(String("Output Gain"))));
}

// ---- The product's stored order ----

TEST(ProductOrderRecord, UpgradeOfAVersionZeroRecordAndAlwaysSavedOrders) {
  SetFixture f;
  TavroElementChainManager& manager = *f.set.GetChainManager();
  EXPECT_EQ(2u, manager.GetParamVersion());

  ElementParamData old(String("ElementChain"), checked_value<unsigned>(0u));
  // Version 0 stored nothing but names. Once upgraded, the record is three bytes longer for its
  // three modules, and each entry reads back as one that is not a plug-in.
  old.SetExtraBytes(ElementChainManager::WriteOrderBytes(Strings({"Maximizer", "Equalizer", "Dynamics"})));
  const size_t oldSize = old.ExtraBytes().size();
  manager.UpgradeParamData(old);
  EXPECT_EQ(oldSize + 3, old.ExtraBytes().size());
  const auto entries = TavroElementChainManager::ReadRecord(array_ref<const uint8_t>(old.ExtraBytes().data(), old.ExtraBytes().size()));
  ASSERT_EQ(3u, entries.size());
  for (const auto& e : entries) EXPECT_FALSE(e.plugin);
  EXPECT_EQ(String("Maximizer"), entries[0].name);
  LoadParamData(manager, old);  // a version-0 state loads through the upgrade
  EXPECT_EQ(Strings({"Maximizer", "Equalizer", "Dynamics"}), f.Order());

  ElementParamData ragged(String("ElementChain"), checked_value<unsigned>(0u));
  std::vector<uint8_t> cut = ElementChainManager::WriteOrderBytes(Strings({"A", "B"}));
  // One byte short, the record can no longer be split into names. The upgrade must hand it back
  // unchanged instead of guessing at its contents.
  cut.pop_back();
  ragged.SetExtraBytes(cut);
  manager.UpgradeParamData(ragged);
  EXPECT_EQ(cut, ragged.ExtraBytes());

  // An element that the set does not know and a hosted plug-in that lost its
  // identifier are still saved by name.
  f.set.GetChainManager()->AddElement(kUIThread, std::make_shared<AffineElement>(&f.owner.host, String("Foreign")));
  ElementDescription hosted;
  hosted.Name = String("Placeholder");
  hosted.IsPluginElement = checked_value<bool>(true);
  // The wrapped element calls itself \"Lost\" and the description says \"Placeholder\". The saved
  // order below contains the description's name, which is therefore the one that identifies a
  // hosted element in the chain.
  f.set.AddElementToChain(kUIThread, std::make_shared<CompositeElement>(
                                         std::make_shared<AffineElement>(&f.owner.host, String("Lost")), hosted));
  // Saving takes two calls: the first gives the size and the second fills a buffer of that size.
  // Nothing may change the chain in between, as the buffer is not measured again.
  std::vector<uint8_t> record(manager.GetExtraBytesSize());
  ASSERT_FALSE(record.empty());
  manager.GetExtraBytes(record.data());
  std::vector<String> saved;
  for (const auto& e : TavroElementChainManager::ReadRecord(array_ref<const uint8_t>(record.data(), record.size())))
    saved.push_back(e.name);
  EXPECT_EQ(Strings({"Maximizer", "Equalizer", "Dynamics", "Foreign", "Placeholder"}), saved);

  // A missing or empty record leaves the chain as it is.
  manager.SetExtraBytes(nullptr, 0);
  manager.SetExtraBytes(record.data(), 0);
  EXPECT_EQ(5u, manager.GetUIChain().GetNodeCount());

  // A record naming a module twice is refused before anything changes.
  const auto twice = TavroElementChainManager::WriteRecord(
      {{String("Maximizer"), false, String()}, {String("Maximizer"), true, String("vst3:x")}});
  EXPECT_THROW(manager.SetExtraBytes(twice.data(), static_cast<unsigned>(twice.size())), ChainOrderError);
  // The second of the two equal names carried an identity. That it cannot be found afterwards
  // shows that the whole record is checked before its first entry takes effect.
  EXPECT_EQ(String(), manager.GetPluginIdentity(String("Maximizer")));
  EXPECT_EQ(5u, manager.GetUIChain().GetNodeCount());

  // Identifiers of hosted plug-ins travel in the record.
  std::vector<TavroElementChainManager::Entry> withPlugin = {{String("Maximizer"), false, String()},
                                                             {String("Placeholder"), true, String("vst3:abc")}};
  const auto bytes = TavroElementChainManager::WriteRecord(withPlugin);
  // A valid record decides the membership of the chain as well as its order. The chain shrinks
  // from five modules to the two named here, and the round trip at the end must reproduce the
  // record byte for byte.
  manager.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_EQ(String("vst3:abc"), manager.GetPluginIdentity(String("Placeholder")));
  EXPECT_EQ(String(), manager.GetPluginIdentity(String("Unknown")));
  EXPECT_EQ(Strings({"Maximizer", "Placeholder"}), f.Order());
  std::vector<uint8_t> again(manager.GetExtraBytesSize());
  manager.GetExtraBytes(again.data());
  EXPECT_EQ(bytes, again);
}

}  // namespace

namespace {

TEST(SoloRule, SoloingMutesTheOthersUntilTheLastSoloEnds) {
  SetFixture f;
  const char* modules[] = {"Equalizer", "Dynamics", "Maximizer"};
  // Goes through the module's own \"Solo\" controller, as a button would. The rule that mutes the
  // others belongs to the set, so no other element is touched here.
  auto solo = [&f](const char* name, bool on) { f.set.GetElement(String(name))->GetBoolController(String("Solo"))->set(on); };
  auto muted = [&f, &modules]() {
    std::string out;
    // Writes one digit per module in the order of the list, so an expected string such as \"101\"
    // reads as the first and the last being muted.
    for (const char* m : modules)
      out += f.set.GetElement(String(m))->GetBoolController(String("Solo Mute"))->get() ? '1' : '0';
    return out;
  };
  struct Step {
    const char* module;
    bool on;
    const char* mutes;  // Equalizer, Dynamics, Maximizer
  };
  // The newest solo takes over: with Dynamics soloed the mutes are 101, and Equalizer on top of it
  // gives 011. Switching Equalizer off again leaves 011, because Dynamics is still soloed. When
  // that last solo ends, all of them clear to 000.
  const Step steps[] = {{"Dynamics", true, "101"},  {"Equalizer", true, "011"}, {"Equalizer", false, "011"},
                        {"Dynamics", false, "000"}, {"Maximizer", true, "110"}, {"Maximizer", false, "000"}};
  for (const Step& s : steps) {
    solo(s.module, s.on);
    EXPECT_EQ(s.mutes, muted()) << s.module << (s.on ? " on" : " off");
  }
  // A composite before the chain never takes part.
  solo("Dynamics", true);
  // The output gain has no \"Solo Mute\" parameter at all, so the look-up gives null. The pooled
  // exciter, by contrast, has one, and it is switched although the module is not in the chain.
  EXPECT_FALSE(f.set.GetElement(String("Gain Output"))->GetBoolController(String("Solo Mute")));
  EXPECT_TRUE(f.set.GetElement(String("Exciter"))->GetBoolController(String("Solo Mute"))->get());  // pooled too
  EXPECT_FALSE(f.Composite("Equalizer").IsActive(kUIThread));
}

}  // namespace

namespace {

// The smallest chain module there is: the class itself is the element, with no composite around it
// and no parameters beyond those of its base. It stands in wherever a module has to be added at
// run time.
class OneClassModule : public TavroChainElement {
 public:
  OneClassModule(ElementHost* host, const String& name)
      : TavroChainElement(host, name, kChannelConfigStereo, 0, 0, 0, 1, 44100.0f) {
    finishParamRegistration();
    ReservePreMeterDelay();
  }
};

// Product chain elements added at run time take part in the solo rule.
TEST(SoloRule, ProductChainElementsTakePart) {
  SetFixture f;
  f.set.AddElementToChain(kUIThread, std::make_shared<OneClassModule>(&f.owner.host, String("Vintage Tape")));
  const char* modules[] = {"Equalizer", "Dynamics", "Vintage Tape"};
  auto solo = [&f](const char* name, bool on) {
    f.set.GetElement(String(name))->GetBoolController(String("Solo"))->set(on);
  };
  auto muted = [&f, &modules]() {
    std::string out;
    for (const char* m : modules)
      out += f.set.GetElement(String(m))->GetBoolController(String("Solo Mute"))->get() ? '1' : '0';
    return out;
  };
  struct Step {
    const char* module;
    bool on;
    // The tape comes last in the strings. It behaves as the description's modules do: soloed it
    // mutes the other two, and with its solo still on, the release of Equalizer changes nothing.
    const char* mutes;  // Equalizer, Dynamics, Vintage Tape
  } steps[] = {{"Vintage Tape", true, "110"}, {"Equalizer", true, "011"}, {"Equalizer", false, "011"},
               {"Vintage Tape", false, "000"}, {"Dynamics", true, "101"}, {"Dynamics", false, "000"}};
  for (const Step& s : steps) {
    solo(s.module, s.on);
    EXPECT_EQ(s.mutes, muted()) << s.module << (s.on ? " on" : " off");
  }
  solo("Dynamics", true);
  EXPECT_FALSE(f.set.GetElement(String("Vintage Tape"))->IsActive(kUIThread));
}

}  // namespace

namespace {

// A whole preset: its module order reaches the chain before its states.
TEST(PresetAccess, ModuleOrderIsAppliedBeforeStates) {
  using Preset::PresetDSPData;
  const std::vector<uint8_t> stored = TavroElementChainManager::WriteRecord(
      {{String("Maximizer"), false, String()}, {String("Equalizer"), false, String()}});
  // One row per way a preset can decide the order. A usable stored record wins while its check box
  // is ticked. With that box off, the ticked modules decide: Dynamics leaves, and Maximizer joins
  // behind Equalizer. An empty record, a missing entry, a missing check box ID or a ticked box
  // that is no module leaves the order as it was.
  struct Case {
    const char* what;
    bool hasEntry;
    const char* checkBoxID;
    std::vector<uint8_t> bytes;
    std::map<String, bool> boxes;
    std::vector<String> order;
  } cases[] = {
      {"stored order", true, "Chain", stored, {{String("Chain"), true}}, Strings({"Maximizer", "Equalizer"})},
      {"empty stored order", true, "Chain", {}, {{String("Chain"), true}}, Strings({"Equalizer", "Dynamics"})},
      {"no chain entry", false, "Chain", stored, {{String("Chain"), true}}, Strings({"Equalizer", "Dynamics"})},
      {"no check box", true, "", stored, {{String("Chain"), true}}, Strings({"Equalizer", "Dynamics"})},
      {"selected modules", true, "Chain", stored,
       {{String("Chain"), false}, {String("Maximizer"), true}, {String("EQ"), true}, {String("Dynamics"), false}},
       Strings({"Equalizer", "Maximizer"})},
      {"unknown module", true, "Chain", stored, {{String("EQ"), true}, {String("Meters"), true}},
       Strings({"Equalizer", "Dynamics"})},
  };
  for (const Case& c : cases) {
    // A new set for each row, as the order left by one row would otherwise be the starting point
    // of the next. The starting order differs from all stored ones, so a change cannot be missed.
    SetFixture f;
    f.set.SetChainOrder(Strings({"Equalizer", "Dynamics"}));
    Preset::OstrelPresetDSPSetInterface* presets = f.set.GetPresetDSPInterface();
    ASSERT_NE(presets, nullptr);
    PresetDSPData data;
    if (c.hasEntry) data.elements[String("ElementChain")] = PresetDSPData::ElementEntry{nullptr, c.bytes, String(c.checkBoxID)};
    data.elements[String("Maximizer")] = PresetDSPData::ElementEntry{nullptr, {}, String("Maximizer")};
    data.checkBoxes = c.boxes;
    // This step sets the order alone; the null states in the data are not applied by the test. The
    // table is fetched afterwards because the change of order can bring in modules.
    presets->PrepareApply(data);
    EXPECT_EQ(c.order, f.Order()) << c.what;
    // The states then go to the elements of the table, chain modules included.
    Preset::PresetElementTable table = presets->GetElementTable();
    ASSERT_TRUE(table.count(String("Maximizer"))) << c.what;
    EXPECT_EQ(table[String("Maximizer")], f.set.GetElement(String("Maximizer"))) << c.what;
  }
}

// Preset code that holds the set by its base class reaches the same table.
TEST(PresetAccess, TableIsReachedThroughTheSetBase) {
  SetFixture f;
  DSPSetBase& base = f.set;
  Preset::PresetDSPInterfaceBase* presets = base.GetPresetDSPInterface();
  ASSERT_NE(nullptr, presets);
  EXPECT_EQ(static_cast<Preset::PresetDSPInterfaceBase*>(f.set.GetPresetDSPInterface()), presets);
  EXPECT_EQ(f.set.GetElement(String("Maximizer")), presets->GetElementTable()[String("Maximizer")]);
}

TEST(PresetAccess, TableFollowsChainElements) {
  SetFixture f;
  Preset::OstrelPresetDSPSetInterface* presets = f.set.GetPresetDSPInterface();
  // Counts the refresh signal from before the module is added. The expected total of 1 therefore
  // also says that adding and forgetting a module do not send it; the explicit refresh does.
  int refreshed = 0;
  presets->Refreshed().connect([&refreshed]() { ++refreshed; });
  f.set.AddElementToChain(kUIThread, std::make_shared<OneClassModule>(&f.owner.host, String("Vintage Tape")));
  EXPECT_TRUE(presets->GetElementTable().count(String("Vintage Tape")));
  // The live table knows the new module at once. The snapshot is the state of the last refresh, so
  // it does not contain the module yet.
  EXPECT_FALSE(presets->GetElementTableSnapshot().count(String("Vintage Tape")));
  f.set.ForgetElement(kUIThread, String("Vintage Tape"));
  EXPECT_FALSE(presets->GetElementTable().count(String("Vintage Tape")));
  presets->RefreshElementTable();
  EXPECT_EQ(refreshed, 1);
}

}  // namespace

namespace {

// The hosted elements go before the instantiator that unloads them.
struct InstantiatorFixture {
  ChainTest::FakePlugins plugins;
  Util::ConfigFile config{String("com.tessaly.chain-instantiator-test")};
  // Declared before the fixture but filled after it, in the initializer of the reference further
  // down, because the instantiator needs the finished set. Members go in reverse order, so the set
  // and its hosted elements are gone before the instantiator is.
  std::unique_ptr<TavroPluginInstantiator> made;
  std::unique_ptr<SetFixture> fixture{new SetFixture()};
  SetFixture& owned = *fixture;
  AutoDSPSet& set = fixture->set;
  TavroPluginInstantiator& instantiator = *(made = std::unique_ptr<TavroPluginInstantiator>(
                                              new TavroPluginInstantiator(&fixture->set, &fixture->owner.host,
                                                                          &config, nullptr)));
  ~InstantiatorFixture() { fixture.reset(); }
  std::vector<String> Order() { return owned.Order(); }
  // Reaches through the composite to the plug-in host inside. A hosted plug-in is the composite's
  // single child, so the first entry of the map is the right one; any other class of child gives
  // null.
  Tavro::TavroPluginHost* Hosted(const std::shared_ptr<CompositeElement>& c) {
    return dynamic_cast<Tavro::TavroPluginHost*>(c->GetChildren().begin()->second.element.get());
  }
};

TEST(PluginInstantiator, OwnsTheManagerWithTheChainsKinds) {
  InstantiatorFixture f;
  Vodove::PluginManager* manager = f.instantiator.GetPluginManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->getInstantiator(), &f.instantiator);
  EXPECT_TRUE(manager->isOutOfProcess());
}

TEST(PluginInstantiator, NamesInstancesAndPlaceholders) {
  InstantiatorFixture f;
  const String air = ChainTest::FakePlugins::Identity("Air");
  // An empty name asks the instantiator to choose one. The plug-in's own name is used, and the
  // second instance gets a number so that both can stand in the same set; a name that is given is
  // taken as it is.
  auto first = f.instantiator.CreatePluginElement(air, String(), nullptr);
  auto second = f.instantiator.CreatePluginElement(air, String(), nullptr);
  auto named = f.instantiator.CreatePluginElement(air, String("Shine"), nullptr);
  // Without a known record the plug-in's own name names the element.
  EXPECT_EQ(first->GetName(), String("Air"));
  EXPECT_EQ(second->GetName(), String("Air 1"));
  EXPECT_EQ(named->GetName(), String("Shine"));
  // Three elements of the same plug-in mean three loads: instances are not shared. The maximum
  // latency follows the rule for hosted elements, half a second, which is 22050 samples at 44100
  // Hz.
  EXPECT_EQ(f.plugins.loads.load(), 3);
  EXPECT_NE(f.Hosted(first), f.Hosted(second));
  EXPECT_TRUE(first->IsPluginElement());
  EXPECT_EQ(first->GetPluginIdentity(), air);
  EXPECT_EQ(first->GetMaxLatency(), 22050u);

  // A failed load, or a text that names no plug-in, leaves a pass-through
  // placeholder in the targeted set.
  std::unique_ptr<SetFixture> exportFixture(new SetFixture());
  SetFixture& exportSet = *exportFixture;
  auto failed =
      f.instantiator.CreatePluginElement(ChainTest::FakePlugins::Identity("Broken"), String("Broken"), &exportSet.set);
  ASSERT_TRUE(failed);
  // A failed load still produces an element, one without a plug-in inside and with an empty
  // identity. The chain keeps its place for the module, and the caller has to ask
  // HasPluginInstance to tell the difference.
  EXPECT_FALSE(f.Hosted(failed)->HasPluginInstance());
  EXPECT_EQ(failed->GetPluginIdentity(), String());
  // The placeholder must land in the set that was named in the call and not in the instantiator's
  // own set. The two checks together rule out that it was added to both.
  EXPECT_TRUE(exportSet.set.GetChainElements().count(String("Broken")));
  EXPECT_FALSE(f.set.GetChainElements().count(String("Broken")));
  auto unreadable = f.instantiator.CreatePluginElement(String("vst:air"), String("Odd"), &exportSet.set);
  ASSERT_TRUE(unreadable);
  EXPECT_FALSE(f.Hosted(unreadable)->HasPluginInstance());
  const std::vector<String> order = exportSet.Order();
  EXPECT_NE(std::find(order.begin(), order.end(), String("Broken")), order.end());

  // The order with the placeholder is still saved, and reloading it keeps the chain.
  auto& manager = *exportSet.set.GetChainManager();
  std::vector<uint8_t> record(manager.GetExtraBytesSize());
  manager.GetExtraBytes(record.data());
  manager.SetExtraBytes(record.data(), static_cast<unsigned>(record.size()));
  EXPECT_EQ(order, exportSet.Order());
  // The test's own references go first, so that resetting the fixture ends the set and the
  // placeholders together while the instantiator is still there.
  failed.reset();
  unreadable.reset();
  exportFixture.reset();
}

namespace {

// Makes the manager know fake plug-ins by name: a scan that finds a file for
// each (name, bundle) pair, whose identity is the fake plug-in of that bundle,
// with a scan task that examines nothing.
class KnownFakePlugins : public Vodove::PluginScanner {
 public:
  // The folder carries the process ID, so parallel runs do not share files. The body must read the
  // member and not the parameter, which has been moved from by then.
  explicit KnownFakePlugins(std::vector<std::pair<std::string, std::string>> plugins)
      : folder_(std::filesystem::temp_directory_path() / ("tavro-chain-known-" + std::to_string(::getpid()))),
        plugins_(std::move(plugins)) {
    std::filesystem::create_directories(folder_);
    for (const auto& p : plugins_) std::ofstream((folder_ / (p.second + ".so")).string()) << "x";
  }
  ~KnownFakePlugins() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // The folders to search are ignored: the answer is the list given at construction. The display
  // name and the bundle are separate, which lets two plug-ins share a name and differ in identity.
  void scanVST(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>&) override {
    for (const auto& p : plugins_) {
      Vodove::PluginID id;
      Vodove::PluginID::FromString(id, ChainTest::FakePlugins::Identity(p.second.c_str()));
      out.push_back({Util::FilePath(String((folder_ / (p.second + ".so")).string())), String(p.first), id});
    }
  }
  // Everything is set before the scan starts: the scanner, the task that examines nothing, and
  // running in the foreground. The known plug-ins are thus in place when this returns. The manager
  // owns the scanner, so the files last as long as it keeps it.
  static void Install(Vodove::PluginManager& manager, std::vector<std::pair<std::string, std::string>> plugins) {
    manager.setPluginScanner(std::unique_ptr<Vodove::PluginScanner>(new KnownFakePlugins(std::move(plugins))));
    manager.setScanTaskFactory([](std::set<Vodove::PluginRecord>) {
      return std::make_shared<Tasks::TaskImpl>(String("no examination"), 1.0f);
    });
    manager.setRunsInBackground(false);
    manager.ScanPlugins(Vodove::PluginManager::Update);
  }

 private:
  std::filesystem::path folder_;
  std::vector<std::pair<std::string, std::string>> plugins_;
};

}  // namespace

TEST(PluginInstantiator, StoredChainsFindTheirPlugins) {
  InstantiatorFixture f;
  const String glue = ChainTest::FakePlugins::Identity("Glue");
  // Two known plug-ins named "Air": the bundle "Zair" orders after "Air".
  KnownFakePlugins::Install(*f.instantiator.GetPluginManager(), {{"Air", "Zair"}, {"Air", "Air"}, {"Glue", "Glue"}});
  const auto record = TavroElementChainManager::WriteRecord(
      {{String("Equalizer"), false, String()}, {String("Warm"), true, glue}});
  // \"Warm\" is in neither the set nor the description. Loading the record has to create it by way
  // of the instantiator, using the identity stored beside the name.
  f.set.GetChainManager()->SetExtraBytes(record.data(), static_cast<unsigned>(record.size()));
  EXPECT_EQ(Strings({"Equalizer", "Warm"}), f.Order());
  auto warm = std::dynamic_pointer_cast<CompositeElement>(f.set.GetChainElements().at(String("Warm")));
  ASSERT_TRUE(warm);
  EXPECT_TRUE(f.Hosted(warm)->HasPluginInstance());

  // A known plug-in of exactly that name: the first in identity order.
  auto air = std::dynamic_pointer_cast<CompositeElement>(f.instantiator.CreateElementForName(String("Air")));
  ASSERT_TRUE(air);
  // Both candidates are called \"Air\", and the one that was listed second has the identity that
  // sorts first. Picking by the order of the scan would return the other plug-in.
  EXPECT_EQ(air->GetPluginIdentity(), ChainTest::FakePlugins::Identity("Air"));

  // Neither a stored identity nor a known plug-in of that name: a placeholder
  // joins the set, the factory reports nothing.
  EXPECT_FALSE(f.instantiator.CreateElementForName(String("Mystery")));
  EXPECT_TRUE(f.set.GetChainElements().count(String("Mystery")));

  // A rebuilt set keeps the factory: the stored identity is found again.
  f.set.SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  // After the change of rate the name has to lead to a plug-in again, which it can only do if the
  // identity from the record is still known.
  EXPECT_TRUE(f.instantiator.CreateElementForName(String("Warm")));
  // and the known plug-ins by name.
  EXPECT_TRUE(f.instantiator.CreateElementForName(String("Glue")));
}

TEST(PluginInstantiator, DirtyFlagChangesAreReported) {
  InstantiatorFixture f;
  int changes = 0;
  f.instantiator.PluginChanged().connect([&changes]() { ++changes; });
  auto e = f.instantiator.CreatePluginElement(ChainTest::FakePlugins::Identity("Glue"), String(), nullptr);
  auto* plugin = f.Hosted(e)->getPlugin();
  ASSERT_NE(plugin, nullptr);
  // The same mark is made twice with a UI update after each, and both must have been reported by
  // the time Idle has run. Had the updates been left to the end, the two marks could not be told
  // apart.
  for (int i = 0; i < 2; ++i) {
    plugin->setChanged(true);
    f.Hosted(e)->UpdateUI();
  }
  f.set.Idle();
  EXPECT_EQ(changes, 2);
}

}  // namespace

namespace {

// A product set whose equalizer is a main/aux pair of gain elements, with
// "Gain", "Aux: Gain" and the link switch exposed by the module.
struct ProductSetFixture {
  Owner owner;
  std::unique_ptr<TavroDSPSet> set;
  ProductSetFixture() {
    for (const char* module : {"Equalizer", "Dynamic EQ"})
    owner.registry->RegisterDSPConstructor(String(module), [this](float rate, ChannelConfig config) {
      // The wrapper calls this factory for its main and its auxiliary element alike, so both start
      // with a gain of 1 and an offset of 0, whatever the rate.
      ElementFactory factory = [](ElementHost* h, const String& name, float r, ChannelConfig c) {
        return std::make_shared<AffineElement>(h, name, 1.0f, 0.0f, c, r);
      };
      return std::shared_ptr<Element>(std::make_shared<AuxProcessingElementWrapper>(
          &owner.host, String("Equalizer Aux Processor"), rate, config, factory, 1,
          AuxProcessingElementWrapper::ModeChangeBypassOptions()));
    });
    std::vector<ElementDescription> descriptions = ShippedDescriptions();
    for (ElementDescription& d : descriptions) {
      if (d.Name == String("Maximizer")) {
        // The DC-offset switch of the maximizer, as the product exposes it.
        ElementDescription::Child dc;
        dc.Name = String("DCOffset");
        BoolParamConfig enable;
        enable.ID = String("DCOffset Enable");
        enable.ChildParamIDs.push_back(String("Enable"));
        dc.Params[enable.ID] = enable;
        d.Children.push_back(dc);
      }
      if (d.Name != String("Equalizer") && d.Name != String("Dynamic EQ")) continue;
      for (ElementDescription::Child& c : d.Children) {
        // Only the child that bears the module's name is the main/aux wrapper; the meters or other
        // children beside it do not have these parameters.
        if (c.Name != d.Name) continue;
        for (const char* n : {"Gain", "Aux: Gain"}) {
          FloatParamConfig f;
          f.ID = String(n);
          f.ChildParamIDs.push_back(String(n));
          f.Range = checked_value<value_range<float>>(value_range<float>(-8.0f, 8.0f));
          f.Default = 1.0f;
          c.Params[String(n)] = f;
        }
        BoolParamConfig link;
        // The wrapper already has this switch. Exposing it under the same ID lets the tests find
        // it on the module, where the set's links look at it as well.
        link.ID = String("Link Processing Mode Controls");
        link.ChildParamIDs.push_back(link.ID);
        c.Params[link.ID] = link;
      }
    }
    // Comes last in the constructor: the set takes the registry and the description as they are
    // now, and the following call makes the elements from them.
    set.reset(new TavroDSPSet(&owner.host, owner.registry.get(), descriptions, 4));
    set->SetAudioConfiguration(44100.0f, kChannelConfigStereo);
  }
  Controller::KeyValueCodingMap& Linked() {
    // The value is stored as a pointer to the base class, and any_cast accepts only that exact
    // type, so the step down to the map is a separate cast. A missing key throws from at.
    return *static_cast<Controller::KeyValueCodingMap*>(
        boost::any_cast<Controller::KeyValueCoding*>(set->controllerMap->at(String("Equalizer-Linked"))));
  }
  Controller::FloatParam* Proxy(const char* name) {
    return boost::any_cast<Controller::FloatParam*>(Linked().at(String(name)));
  }
  // Asks the module and not the proxy. The tests write through a proxy and read here, so a proxy
  // that only changed itself would be noticed.
  float Value(const char* name, const char* module = "Equalizer") {
    return boost::get<float>(set->GetElement(String(module))->GetParamValue(kUIThread, String(name)));
  }
  Controller::KeyValueCodingMap& Published(const char* key) {
    return *static_cast<Controller::KeyValueCodingMap*>(
        boost::any_cast<Controller::KeyValueCoding*>(set->controllerMap->at(String(key))));
  }
};

TEST(ProductSet, DynamicEQSelectorFollowsTheMode) {
  ProductSetFixture f;
  Controller::KeyValueCodingMap& selection = f.Published("DynamicEQ-AuxSelection");
  auto* mode = boost::any_cast<Controller::EnumParam*>(selection.at(String("ui_selected_mode")));
  auto* gain = boost::any_cast<Controller::FloatParam*>(selection.at(String("Gain")));
  // The selection offers \"Gain\" alone, since that one name stands for the main or the auxiliary
  // value depending on the mode. The linked map beside it keeps the two apart.
  EXPECT_FALSE(selection.count(String("Aux: Gain")));
  EXPECT_TRUE(f.Published("DynamicEQ-Linked").count(String("Aux: Gain")));
  gain->setInOneGesture(2.0f);
  // The same proxy pointer is kept while the mode changes: with mode 0 it writes the main gain,
  // with mode 1 the auxiliary one. Going back to 0 makes it read 2 again without any write.
  mode->set(1);
  gain->setInOneGesture(3.0f);
  EXPECT_FLOAT_EQ(f.Value("Gain", "Dynamic EQ"), 2.0f);
  EXPECT_FLOAT_EQ(f.Value("Aux: Gain", "Dynamic EQ"), 3.0f);
  EXPECT_FLOAT_EQ(gain->get(), 3.0f);
  mode->set(0);
  EXPECT_FLOAT_EQ(gain->get(), 2.0f);
}

TEST(ProductSet, EqualizerPairsMoveTogetherWhileLinked) {
  ProductSetFixture f;
  ASSERT_TRUE(f.set->controllerMap->count(String("Equalizer-Linked")));
  EXPECT_FALSE(f.set->controllerMap->count(String("Post Equalizer-Linked")));
  Controller::FloatParam* gain = f.Proxy("Gain");
  gain->setInOneGesture(2.0f);
  // With the link off, the partner stays at its default of 1. With it on, the partner moves by the
  // same difference and does not copy the value: 2 to 3 is +1, so the auxiliary gain goes from 1
  // to 2.
  EXPECT_FLOAT_EQ(f.Value("Gain"), 2.0f);
  EXPECT_FLOAT_EQ(f.Value("Aux: Gain"), 1.0f);

  f.set->GetElement(String("Equalizer"))->GetBoolController(String("Link Processing Mode Controls"))->set(true);
  gain->setInOneGesture(3.0f);
  EXPECT_FLOAT_EQ(f.Value("Gain"), 3.0f);
  EXPECT_FLOAT_EQ(f.Value("Aux: Gain"), 2.0f);

  // The key is already taken, and publishing must not replace what is there. If the 7 had been
  // stored, the cast on the next line would throw.
  f.set->publishValue(String("Equalizer-Linked"), boost::any(7));
  EXPECT_NO_THROW(boost::any_cast<Controller::KeyValueCoding*>(f.set->controllerMap->at(String("Equalizer-Linked"))));
}

// Linking through a map links only the names it holds; merging never
// overwrites.
TEST(ProductSet, CodingLinksAndMerges) {
  ProductSetFixture f;
  Controller::KeyValueCodingMap& source = f.Published("DynamicEQ-Linked");
  Controller::KeyValueCodingMap linked;
  Controller::BoolParamMemory allBands(false);  // a switch of its own, as the band links have
  Controller::BoolParam* link = &allBands;
  // Of the four names, the source holds two, and unknown ones are passed over wherever they stand
  // in the list. Both gains start at 1, so a move to 1.5 on one takes the other there as well.
  f.set->linkCodingParams(source, Strings({"Nowhere", "Gain", "Missing", "Aux: Gain"}), linked, link);
  ASSERT_EQ(linked.size(), 2u);
  link->set(true);
  boost::any_cast<Controller::FloatParam*>(linked.at(String("Gain")))->setInOneGesture(1.5f);
  EXPECT_FLOAT_EQ(f.Value("Aux: Gain", "Dynamic EQ"), 1.5f);
  Controller::KeyValueCodingMap none;
  f.set->linkCodingParams(source, Strings({"Nowhere"}), none, link);
  EXPECT_TRUE(none.empty());

  Controller::KeyValueCodingMap target;
  // A plain number stands in the place where the source has a parameter pointer. If the merge
  // overwrote it, the cast to int would throw.
  target[String("Gain")] = boost::any(7);
  TavroDSPSet::mergeMissingKeys(source, target);
  EXPECT_EQ(boost::any_cast<int>(target.at(String("Gain"))), 7);
  EXPECT_TRUE(target.count(String("Aux: Gain")));
}

// Widgets keep their proxies across a sample-rate change until they are
// bound again: whoever binds them for longer holds the generation it shows,
// by copies of what it reaches or by a hold of the generation.
TEST(ProductSet, OldProxiesSurviveAConfigurationChange) {
  ProductSetFixture f;
  Controller::FloatParam* old = f.Proxy("Gain");
  // The first generation is kept by copies of its objects and the second, further down, by a hold.
  // Both ways have to keep the old proxies usable through later changes.
  std::vector<boost::any> shown = f.set->CollectRetainedObjects();
  f.set->SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  Controller::FloatParam* retired = f.Proxy("Gain");
  Generation::Hold held = f.set->HoldGeneration();
  f.set->SetAudioConfiguration(96000.0f, kChannelConfigStereo);
  EXPECT_NE(f.Proxy("Gain"), old);
  // Writes back the value that is already there. The call goes through everything the proxy
  // reaches, yet changes no parameter, so the values checked at the end are not disturbed.
  old->setInOneGesture(old->get());
  retired->setInOneGesture(retired->get());
  f.set->ReleaseRetiredGeneration();
  old->setInOneGesture(old->get());
  retired->setInOneGesture(retired->get());
  f.Proxy("Gain")->setInOneGesture(-2.0f);
  EXPECT_FLOAT_EQ(f.Value("Gain"), -2.0f);
}

// A replaced generation goes as a whole with its last holder, never before:
// a holder's drop only lets it go, the next reclaim frees it. Unheld, it
// goes at the change itself, before the first element of its successor is
// made; one the set still holds (the chain manager) is no part of it.
TEST(ProductSet, AReplacedGenerationGoesWithItsLastHolder) {
  ProductSetFixture f;
  // Watches a generation through weak pointers, so that looking at it does not keep it alive. The
  // two answers are not opposites: if only one half had been freed, both would be false, and any
  // check here would fail.
  struct Shown {
    std::weak_ptr<Controller::KeyValueCodingMap> map;
    std::weak_ptr<Element> equalizer;
    bool gone() const { return map.expired() && equalizer.expired(); }
    bool alive() const { return !map.expired() && !equalizer.expired(); }
  };
  auto current = [&f]() { return Shown{f.set->controllerMap, f.set->GetElement(String("Equalizer"))}; };
  const std::shared_ptr<Element> chain = f.set->GetElement(String("ElementChain"));
  ASSERT_TRUE(chain);

  const Shown first = current();
  // Two holders of the same generation, the second made by copying the first. Letting go of one
  // must change nothing.
  Generation::Hold window = f.set->HoldGeneration(), engine = window;
  f.set->SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  EXPECT_TRUE(f.set->HasRetiredGeneration());
  EXPECT_TRUE(first.alive()) << "freed while two holders held it";
  window.reset();
  f.set->ReleaseRetiredGeneration();
  EXPECT_TRUE(first.alive()) << "freed while a holder still held it";
  engine.reset();
  // Dropping the last hold frees nothing by itself; the memory goes in the release that follows.
  // The caller thus decides when and on which thread the elements are destroyed.
  EXPECT_TRUE(first.alive()) << "freed by the holder's drop";
  f.set->ReleaseRetiredGeneration();
  EXPECT_TRUE(first.gone());
  EXPECT_FALSE(f.set->HasRetiredGeneration());

  // Unheld: every element of it is gone when the first new one is made.
  const Shown second = current();
  size_t made = 0;
  bool aliveAtFirst = true;
  for (const char* module : {"Equalizer", "Dynamic EQ"}) {
    DSPConstructor make = f.owner.registry->GetDSPConstructor(String(module));
    // The wrapper captures the counters by reference, which is enough as constructors run only
    // while this function does. The inner constructor is copied, because the loop variable is gone
    // by the time it is called.
    f.owner.registry->RegisterDSPConstructor(String(module), [&, make](float rate, ChannelConfig config) {
      if (made++ == 0) aliveAtFirst = !second.equalizer.expired() || !second.map.expired();
      return make(rate, config);
    });
  }
  f.set->SetAudioConfiguration(96000.0f, kChannelConfigStereo);
  EXPECT_GE(made, 2u);
  EXPECT_FALSE(aliveAtFirst) << "the replaced generation stood while its successor was made";
  EXPECT_TRUE(second.gone());
  EXPECT_FALSE(f.set->HasRetiredGeneration());
  // The same pointer as at the start, two changes later. The chain is kept by the set and is not
  // counted among what a generation takes with it.
  EXPECT_EQ(f.set->GetElement(String("ElementChain")), chain) << "the chain manager takes the new rate in place";

  // Copies of what it reaches hold it as well.
  const Shown third = current();
  std::vector<boost::any> shown = f.set->CollectRetainedObjects();
  // Two changes in a row, so the watched generation is no longer the one replaced last. The copies
  // must carry it through both.
  for (float rate : {44100.0f, 192000.0f}) f.set->SetAudioConfiguration(rate, kChannelConfigStereo);
  f.set->ReleaseRetiredGeneration();
  EXPECT_TRUE(third.alive()) << "the holder's generation went";
  // The set let go of its part in the release above, so here the last copies free the generation
  // directly, with no further call.
  shown.clear();
  EXPECT_TRUE(third.gone());
  f.Proxy("Gain")->setInOneGesture(-2.0f);
  EXPECT_FLOAT_EQ(f.Value("Gain"), -2.0f);
}

// A module the chain gained at run time stays the same element through
// configuration changes, and no part of the generations they replace;
// taken out and forgotten, it goes at once, while the replaced generation's
// proxies stay usable for the widgets that hold it.
TEST(ProductSet, AKeptChainModuleGoesOnceForgottenAfterConfigurationChanges) {
  ProductSetFixture f;
  const String name("Run-time Module");
  // The block below ends the test's own share of the module. From then on, only the set and what
  // belongs to it keep it alive, and the weak pointer shows when that ends.
  std::weak_ptr<Element> kept;
  {
    auto module = std::make_shared<OneClassModule>(&f.owner.host, name);
    kept = module;
    f.set->AddElementToChain(kUIThread, module);
  }
  Controller::FloatParam* old = nullptr;
  Generation::Hold shown;
  for (float rate : {48000.0f, 96000.0f}) {
    // Fetched anew in each pass: the proxy and the hold that replaces the previous one both belong
    // to the generation about to be retired. After the loop they are those of the 48000 Hz
    // generation.
    old = f.Proxy("Gain");
    shown = f.set->HoldGeneration();
    f.set->SetAudioConfiguration(rate, kChannelConfigStereo);
    ASSERT_FALSE(kept.expired());
    EXPECT_EQ(f.set->GetElement(name), kept.lock()) << rate;
  }
  // Three places refer to the module: the chain, the set's own maps and the snapshot of the preset
  // table. Each of these calls clears one of them, and a missing call would leave the module
  // alive.
  f.set->GetSerialChainController()->removeElement(kUIThread, name);
  f.set->ForgetElement(kUIThread, name);
  f.set->GetPresetDSPInterface()->RefreshElementTable();
  EXPECT_TRUE(kept.expired()) << "held by " << kept.use_count();
  // The old proxy must still work after the module has gone, since the hold covers its generation
  // and the module was no part of it.
  old->setInOneGesture(1.5f);
  EXPECT_FLOAT_EQ(old->get(), 1.5f);
}

}  // namespace

// The dynamic EQ's panel controller needs the module's band parameters: a
// module that exposes only a few gets no "dyneq" and keeps everything else.
TEST(ProductSet, DynamicEQControllerNeedsTheBandParameters) {
  ProductSetFixture f;
  EXPECT_FALSE(f.set->controllerMap->count(String("dyneq")));
  EXPECT_TRUE(f.set->controllerMap->count(String("DynamicEQ-Linked")));
  EXPECT_TRUE(f.set->controllerMap->count(String("DynamicEQ-AuxSelection")));
}

// A three-band element with two per-band parameters ("Band %1 Gain",
// "Band %1 Q") inside a parent, as a multiband wrapper holds its bands.
class ThreeBands : public ElementDispatcher, public MultibandParamMapper {
 public:
  explicit ThreeBands(ElementHost* host)
      : ElementDispatcher(host, String("Bands"), kChannelConfigStereo, 0, 0, 44100.0f, 1),
        MultibandParamMapper(3, 0, 2) {
    // Index, storage slot and name are all derived from the same band and parameter numbers. The
    // mapper is a base class, so it is already constructed when the body asks it for an index.
    // Names count bands from 1 and the mapper counts from 0.
    for (unsigned t = 0; t < 2; ++t)
      for (unsigned b = 0; b < 3; ++b)
        registerFloatParam(GetBandParamIndex(b, t), String(t ? "Band %1 Q" : "Band %1 Gain").Arg(b + 1),
                           value_range<float>(-100.0f, 100.0f), 0.0f, &values_[GetBandParamIndex(b, t)]);
    finishParamRegistration();
  }

 private:
  float values_[6] = {};
};

class BandsParent : public ElementDispatcher {
 public:
  explicit BandsParent(ElementHost* host)
      : ElementDispatcher(host, String("Parent"), kChannelConfigStereo, 0, 0, 44100.0f, 1), bands_(host) {
    // Makes the band element child 0, which is where the linking code looks for the per-band
    // layout. The bands element itself has no such child, which the last part of the test uses.
    AttachElement(&bands_);
    finishParamRegistration();
  }
  ThreeBands bands_;
};

// One band link per per-band parameter: with the switch on, moving one
// band's proxy moves that parameter in every band by the same difference.
TEST(ProductSet, BandLinksMoveEveryBand) {
  ProductSetFixture f;
  ChainTest::TestHost host;
  BandsParent parent(&host);
  Controller::KeyValueCodingMap source;
  std::vector<std::unique_ptr<Controller::FloatParamMemory>> params;
  for (const char* name : {"Band 1 Gain", "Band 2 Gain", "Band 3 Gain", "Band 1 Q", "Band 3 Q"}) {
    // The default is the number of parameters made so far: the three gains start at 0, 1 and 2,
    // and the two Q values at 3 and 4. The different starting points show that a link moves by a
    // difference.
    params.emplace_back(new Controller::FloatParamMemory(String(""), float(params.size()),
                                                         value_range<float>(-100.0f, 100.0f)));
    source[String(name)] = boost::any(static_cast<Controller::FloatParam*>(params.back().get()));
  }
  Controller::KeyValueCodingMap linked;
  Controller::BoolParamMemory allBands(true);
  f.set->linkMultibandBandParams(parent, source, linked, &allBands);
  EXPECT_EQ(linked.size(), 5u);  // "Band 2 Q" has no proxy in the source
  // From 1 to 11 is +10, so the other gains go from 0 to 10 and from 2 to 12. The Q move from 4 to
  // 5 is +1 and takes the other Q from 3 to 4.
  boost::any_cast<Controller::FloatParam*>(linked.at(String("Band 2 Gain")))->setInOneGesture(11.0f);
  EXPECT_FLOAT_EQ(params[0]->get(), 10.0f);
  EXPECT_FLOAT_EQ(params[1]->get(), 11.0f);
  EXPECT_FLOAT_EQ(params[2]->get(), 12.0f);
  EXPECT_FLOAT_EQ(params[3]->get(), 3.0f);  // the Q link is a link of its own
  boost::any_cast<Controller::FloatParam*>(linked.at(String("Band 3 Q")))->setInOneGesture(5.0f);
  EXPECT_FLOAT_EQ(params[3]->get(), 4.0f);

  // An element whose child 0 has no per-band layout links nothing.
  Controller::KeyValueCodingMap none;
  f.set->linkMultibandBandParams(parent.bands_, source, none, &allBands);
  EXPECT_TRUE(none.empty());
}

// One DC-offset switch under "DCOffset-Combination": with the maximizer
// alone it follows the maximizer's enable and writes to it while it is in the
// chain; configuration changes keep one connection to the chain order.
TEST(ProductSet, DCOffsetSwitchReachesTheMaximizer) {
  ProductSetFixture f;
  Controller::KeyValueCodingMap& combination = f.Published("DCOffset-Combination");
  ASSERT_TRUE(combination.count(String("DCOffset")));
  auto* dcSwitch = boost::any_cast<Controller::BoolParam*>(combination.at(String("DCOffset")));
  Element& maximizer = *f.set->GetElement(String("Maximizer"));
  dcSwitch->setInOneGesture(true);
  EXPECT_TRUE(maximizer.GetBoolParamValue(kUIThread, String("DCOffset Enable")));
  // The other direction: a change of the maximizer's own enable has to show on the switch.
  maximizer.GetBoolController(String("DCOffset Enable"))->setInOneGesture(false);
  EXPECT_FALSE(dcSwitch->get());

  // Out of the chain, the switch reaches nothing.
  f.set->SetChainOrder(Strings({"Equalizer"}));
  dcSwitch->setInOneGesture(true);
  EXPECT_FALSE(maximizer.GetBoolParamValue(kUIThread, String("DCOffset Enable")));

  // The map, the switch and the maximizer used above belong to the generation that this call
  // replaces. The check after it therefore fetches the published map again.
  f.set->SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  EXPECT_TRUE(f.Published("DCOffset-Combination").count(String("DCOffset")));
}

// Which curves are matched follows the enabled snapshots, and the snapshot
// views hear which ones take part.
TEST(ProductSet, MatchingFollowsTheEnabledSnapshots) {
  ProductSetFixture f;
  ASSERT_TRUE(f.set->matchingEQController);
  Controller::MatchingEQController& c = *f.set->matchingEQController;
  std::vector<std::pair<char, unsigned>> shown;
  c.snapshotUpdated.connect([&](unsigned i) { shown.push_back({'+', i}); });
  c.snapshotCleared.connect([&](unsigned i) { shown.push_back({'-', i}); });
  auto* composite = dynamic_cast<CompositeElement*>(f.set->GetElement(String("Spectrum")).get());
  auto* snapshot =
      dynamic_cast<Meter::Snapshot::Snapshot*>(composite->GetChildren().at(String("Snapshot")).element.get());
  ASSERT_NE(snapshot, nullptr);
  Meter::Snapshot::SnapshotCurve one;
  one.frequencies = {100.0f, 1000.0f};
  one.magnitudes = {-10.0f, -20.0f};
  snapshot->SetSnapshot(1, one);
  snapshot->GetBoolController(String("Snapshot 1 Enabled"))->setInOneGesture(true);
  // Setting the curve and the switch may already have sent notices. Clearing the list leaves just
  // those caused by the signal on the next line, which is sent by hand.
  shown.clear();
  snapshot->GetChangeSignal()();
  // Both snapshots are reported, in order: 0 is not enabled and is announced as cleared, 1 is
  // enabled and is announced as updated.
  const std::vector<std::pair<char, unsigned>> onlyOne{{'-', 0u}, {'+', 1u}};
  EXPECT_EQ(onlyOne, shown);
  Meter::Snapshot::SnapshotCurve out;
  c.getSnapshotCurve(1, out);
  EXPECT_EQ(one.magnitudes, out.magnitudes);
  c.getSnapshotCurve(5, out);  // ignored
  EXPECT_FALSE(c.isAnyGuideEnabled());

  // This group forwards none of the snapshot switches: the controller
  // switches the snapshot meter's own.
  EXPECT_EQ(snapshot, c.getSpectrumElement());
  c.setPinkNoiseGuideEnabled(true);
  // The guide is read on the snapshot meter and not on the controller, so this shows that the
  // request arrived there. Clearing the target then has to switch the enabled snapshot off in the
  // same place.
  EXPECT_TRUE(snapshot->GetBoolParamValue(kUIThread, String("Snapshot Guide 1 Enabled")));
  EXPECT_TRUE(c.isPinkNoiseGuideEnabled());
  c.clearTarget();
  EXPECT_FALSE(snapshot->GetBoolParamValue(kUIThread, String("Snapshot 1 Enabled")));
}

// Records which elements were sent a matching command.
class MatchingHost : public TestHost {
 public:
  // Calls the base first so that the count of posted commands stays right. Other commands fail the
  // cast and are ignored, and the set keeps an element once however often it is sent the command.
  void CommandPosted(Element* e, DSPCommand* command) override {
    TestHost::CommandPosted(e, command);
    if (dynamic_cast<Shared::EqualizerFIR::SetMatchingCommand*>(command)) matched.insert(e);
  }
  std::set<Element*> matched;
};

// The product names the post equalizer's main/aux child "Equalizer", as it
// does the equalizer's: the post equalizer's linked parameters are
// published, and matching reaches its engines as well as the equalizer's.
TEST(ProductSet, PostEqualizerIsLinkedAndMatchedWhateverItsChildIsNamed) {
  // Wired by hand and not through Owner, as the elements must be made with this recording host.
  MatchingHost host;
  IIRDesignSet iir;
  FirSet fir;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> published;
  auto registry = std::make_shared<DSPRegistry>();
  registerDSPConstructors(registry, &host, &iir, &fir, published, ExciterTestFolder(),
                          std::make_shared<Shared::Exciter::ExciterMemoryCache>(), SnapshotTestFolder(), true);
  std::vector<ElementDescription> descriptions = ShippedDescriptions();
  for (ElementDescription& d : descriptions) {
    if (d.Name != String("Equalizer")) continue;
    for (ElementDescription::Child& c : d.Children) {
      if (c.Name != String("Equalizer")) continue;
      for (const char* n : {"Band 1 Gain", "Aux: Band 1 Gain"}) {
        FloatParamConfig f;
        f.ID = String(n);
        f.ChildParamIDs.push_back(String(n));
        c.Params[String(n)] = f;
      }
    }
    // The copy is complete before it is appended, because growing the vector may move its elements
    // and leave both the reference and the loop's iterators invalid. The break right after the
    // append ends the loop for that reason. The copied child still bears the name \"Equalizer\".
    ElementDescription post = d;
    post.Name = String("Post Equalizer");
    descriptions.push_back(post);
    break;
  }
  TavroDSPSet set(&host, registry.get(), descriptions, 4);
  set.SetAudioConfiguration(44100.0f, kChannelConfigStereo);
  for (const char* module : {"Equalizer", "Post Equalizer"}) {
    const String key = String("%1-Linked").Arg(String(module));
    ASSERT_TRUE(set.controllerMap->count(key)) << module;
    auto* linked = static_cast<Controller::KeyValueCodingMap*>(
        boost::any_cast<Controller::KeyValueCoding*>(set.controllerMap->at(key)));
    EXPECT_TRUE(linked->count(String("Aux: Band 1 Gain"))) << module;
  }
  ASSERT_TRUE(set.matchingEQController);
  std::set<Element*> engines;
  for (const char* module : {"Equalizer", "Post Equalizer"}) {
    AuxProcessingElementWrapper* wrapper = TavroDSPSet::findMainAuxWrapper(set.GetElementPointer(String(module)));
    ASSERT_TRUE(wrapper) << module;
    // Two modules with a main and an auxiliary engine each. They are collected in a set, so the
    // size of 4 also proves that no engine is shared.
    for (unsigned i = 0; i < 2; ++i)
      engines.insert(&dynamic_cast<EqualizerCanopy*>(wrapper->GetAttachedElement(i))->fir());
  }
  ASSERT_EQ(4u, engines.size());
  // Building the set may have sent matching commands already. After the reset, what is recorded
  // comes from clearing the target alone.
  host.matched.clear();
  set.matchingEQController->clearTarget();
  EXPECT_EQ(engines, host.matched);
}

namespace {

// ---- The multiband modules of the registry ----

TEST(Registry, MultibandModulesNestTheirRealElements) {
  Owner owner;
  struct Row {
    const char* registered;
    const char* wrapper;
    const char* aux;  // empty: the band element is the module itself
    // Each row says by a cast which class must sit at the innermost level, so the loop below can
    // treat the three modules alike.
    std::function<bool(ElementDispatcher*)> isModule;
  };
  const Row rows[] = {
      {"Dynamics", "Dynamics Multiband Wrapper", "Dynamics Aux Processor",
       [](ElementDispatcher* e) { return dynamic_cast<Dynamics::Dynamics*>(e) != nullptr; }},
      {"Exciter", "Exciter Multiband Wrapper", "Exciter Aux Processor",
       [](ElementDispatcher* e) { return dynamic_cast<Shared::Exciter::Exciter*>(e) != nullptr; }},
      {"Stereo Imager", "Imager Multiband Wrapper", "",
       [](ElementDispatcher* e) { return dynamic_cast<Imager::Imager*>(e) != nullptr; }}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.registered);
    auto wrapper = std::dynamic_pointer_cast<CrossoverElementWrapper>(owner.Make(row.registered));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(String(row.wrapper), wrapper->GetName());
    EXPECT_EQ(4u, wrapper->GetNumBuses());
    auto* crossover = dynamic_cast<CrossOver::CrossOver*>(wrapper->GetCrossover().get());
    ASSERT_TRUE(crossover);
    EXPECT_EQ(4u, crossover->GetDefaultBandCount());
    EXPECT_EQ(4u, crossover->GetMaxBandCount());
    EXPECT_EQ(0u, crossover->GetFlags());
    EXPECT_EQ(0u, crossover->GetDefaultType());
    EXPECT_EQ(std::vector<float>({120.0f, 2000.0f, 10000.0f}),
              std::vector<float>(crossover->GetDefaultCutoffs(), crossover->GetDefaultCutoffs() + 3));
    // The wrapper's own defaults win over the crossover's.
    const float cutoffs[] = {1000.0f, 2000.0f, 5000.0f};
    for (unsigned i = 0; i < 3; ++i) {
      const String name = *wrapper->GetCrossoverParamName(i);
      EXPECT_FLOAT_EQ(cutoffs[i], wrapper->GetFloatParam(kUIThread, wrapper->GetParamIndexForID(name)));
    }
    ElementDispatcher* band = wrapper->GetMultibandWrapper()->GetChild(0);
    ASSERT_TRUE(band);
    // The imager's bands are the modules themselves, so its row has an empty name and skips this
    // step. For the other two the band is a main/aux wrapper, and its child 0 is the module to
    // check.
    if (*row.aux) {
      auto* aux = dynamic_cast<AuxProcessingElementWrapper*>(band);
      ASSERT_TRUE(aux);
      EXPECT_EQ(String(row.aux), aux->GetName());
      EXPECT_EQ(4u, aux->GetNumBuses());
      EXPECT_FALSE(aux->GetMainAuxParamNames().empty());
      band = aux->GetChild(0);
    }
    EXPECT_TRUE(row.isModule(band));
    // The band accessor hands out the crossover's own band outputs.
    Block io(2, 64, 0.5f);
    // One block is run before the outputs of the bands are asked for. Index 3 is the last of the
    // four bands.
    owner.host.ProcessBlock(*wrapper, 64, io.Channels());
    EXPECT_TRUE(crossover->GetBandChannels(3) != nullptr);
  }
  auto phase = std::dynamic_pointer_cast<Meter::Phase::Phase>(owner.Make("Phase"));
  ASSERT_TRUE(phase);
  EXPECT_EQ(String("Phase"), phase->GetName());
  auto pre = std::dynamic_pointer_cast<SimpleLevelMeter>(owner.Make("Simple Level Pre Element Meter"));
  ASSERT_TRUE(pre);
  EXPECT_EQ(String("Simple Level Meter Pre Element"), pre->GetName());
  EXPECT_EQ(1u, pre->GetEnumParam(kDSPThread, SimpleLevelMeter::kDetectionMode));
}

// ---- The suite's set ----

// The shipped description with the panels' parameters of the multiband
// modules exposed: crossovers, the dynamics' band thresholds main and aux,
// and the two link switches.
std::vector<ElementDescription> SuiteDescriptions() {
  std::vector<ElementDescription> descriptions = ShippedDescriptions();
  const auto addFloat = [](ElementDescription::Child& c, const String& id, float lo, float hi, float def) {
    FloatParamConfig f;
    f.ID = id;
    f.ChildParamIDs.push_back(id);
    f.Range = checked_value<value_range<float>>(value_range<float>(lo, hi));
    f.Default = def;
    c.Params[id] = f;
  };
  // An unbound switch gets no child parameter and so exists on the composite alone. \"Link All
  // Bands\" is made this way; the mode link is bound to the wrapper's own switch.
  const auto addBool = [](ElementDescription::Child& c, const char* id, bool bound) {
    BoolParamConfig b;
    b.ID = String(id);
    if (bound) b.ChildParamIDs.push_back(b.ID);
    c.Params[b.ID] = b;
  };
  for (ElementDescription& d : descriptions) {
    const bool dynamics = d.Name == String("Dynamics");
    if (!dynamics && d.Name != String("Exciter") && d.Name != String("Stereo Imager")) continue;
    for (ElementDescription::Child& c : d.Children) {
      if (c.Name != d.Name) continue;
      const float cutoffs[] = {1000.0f, 2000.0f, 5000.0f};
      for (int i = 0; i < 3; ++i)
        addFloat(c, String("Crossover Cutoff %1").Arg(i + 1), 20.0f, 20000.0f, cutoffs[i]);
      // The cutoffs are exposed for all three multiband modules, the rest for the dynamics only:
      // four bands with a main and an auxiliary threshold, eight in all, starting at -10.
      if (!dynamics) continue;
      for (int b = 1; b <= 4; ++b) {
        const String name = String("Band %1 Comp Threshold").Arg(b);
        addFloat(c, name, -130.0f, 0.0f, -10.0f);
        addFloat(c, String("Aux: ") + name, -130.0f, 0.0f, -10.0f);
      }
      addBool(c, "Link Processing Mode Controls", true);
      addBool(c, "Link All Bands", false);
    }
  }
  return descriptions;
}

// The suite's set with two ways to write a parameter. Proxy goes through a published map and so
// through links and constraints, while SetRaw uses the module's own controller and moves that one
// value. Tests set up with the second and act with the first.
struct SuiteFixture {
  Owner owner;
  DSPSet set{&owner.host, owner.registry.get(), SuiteDescriptions(), 4};
  SuiteFixture() { set.SetAudioConfiguration(44100.0f, kChannelConfigStereo); }
  Controller::KeyValueCoding* Published(const char* key) {
    return boost::any_cast<Controller::KeyValueCoding*>(set.controllerMap->at(String(key)));
  }
  Controller::FloatParam* Proxy(const char* key, const String& name) {
    return boost::any_cast<Controller::FloatParam*>(Published(key)->getValueForKey(name));
  }
  Element& Module(const char* name) { return *set.GetElement(String(name)); }
  float Value(const char* module, const String& name) {
    return boost::get<float>(Module(module).GetParamValue(kUIThread, name));
  }
  void SetRaw(const char* module, const String& name, float value) {
    Module(module).GetFloatController(name)->setInOneGesture(value);
  }
  void Switch(const char* name, bool on) { Module("Dynamics").GetBoolController(String(name))->setInOneGesture(on); }
};

String Cutoff(int i) { return String("Crossover Cutoff %1").Arg(i); }

TEST(SuiteSet, DisplayScaleOfTheConstraints) {
  const std::shared_ptr<UI::FreqScale> made = MakeCrossoverFreqScale();
  const UI::FreqScale& scale = *made;
  EXPECT_EQ(UI::FreqScaleType::Log, scale.scaleType);
  // A length of 837 gives the pixels 0 to 836. With the second argument true, values outside are
  // held at the ends: 5 Hz gives pixel 0 and 30000 Hz gives 836. With false, the result is empty
  // instead.
  EXPECT_EQ(837, scale.getLength());
  EXPECT_EQ(value_range<float>(20.0f, 20000.0f), scale.getRange());
  EXPECT_EQ(value_range<float>(20.0f, 20000.0f), scale.getLimits());
  EXPECT_EQ(362, scale.getPixelForFreq(0, true, 1000.0).get());
  EXPECT_NEAR(59.4914, scale.getFreqAtPixel(0, true, 46.0), 1e-3);
  EXPECT_EQ(0, scale.getPixelForFreq(0, true, 5.0).get());
  EXPECT_EQ(836, scale.getPixelForFreq(0, true, 30000.0).get());
  EXPECT_FALSE(scale.getPixelForFreq(0, false, 30000.0).valid());
  EXPECT_DOUBLE_EQ(20000.0, scale.getFreqAtPixel(0, true, 900.0));
}

TEST(SuiteSet, PublishesLinksAndConstraintsAndProcessesWithoutAllocating) {
  SuiteFixture f;
  for (const char* key : {"Dynamics-Linked", "Exciter-Linked", "Dynamics Crossover Constraint",
                          "Exciter Crossover Constraint", "Imager Crossover Constraint", "VintageCompressor-Linked",
                          "VintageEQ-Linked", "Equalizer-Linked"})
    EXPECT_EQ(1u, f.set.controllerMap->count(String(key))) << key;
  EXPECT_EQ(std::set<String>({String("Param 0"), String("Param 1"), String("Param 2")}),
            f.Published("Imager Crossover Constraint")->getAllKeys());
  EXPECT_FALSE(f.Published("VintageEQ-Linked")->getAllKeys().empty());
  EXPECT_FALSE(f.Published("VintageCompressor-Linked")->getAllKeys().empty());
  EXPECT_TRUE(f.Published("Dynamics-Linked")->getAllKeys().count(String("Aux: Band 3 Comp Threshold")));

  // The chain holds the description's modules, then the vintage modules.
  const auto order = f.set.GetSerialChainController()->getOrderedElements(kUIThread);
  // Needed before the next line, which steps back four places from the end of the order.
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(Strings({"Vintage Limiter", "Vintage Tape", "Vintage EQ", "Vintage Compressor"}),
            std::vector<String>(order.end() - 4, order.end()));
  EXPECT_TRUE(f.set.GetElements().count(String("Codec Preview")));
  EXPECT_FALSE(f.set.GetChainManager()->HasNode(kUIThread, String("Codec Preview")));
  f.set.SetMeteringEnabled(true);
  for (const char* n : {"Vintage Limiter", "Vintage Tape", "Vintage EQ", "Vintage Compressor"})
    EXPECT_TRUE(dynamic_cast<ElementImpl&>(f.Module(n)).IsBypassCrossfadeEnabled()) << n;
  EXPECT_FALSE(dynamic_cast<ElementImpl&>(f.Module("Codec Preview")).IsBypassCrossfadeEnabled());

  // The real multiband modules and vintage modules run on the audio path
  // without touching the heap.
  f.set.SetChainOrder(Strings({"Dynamics", "Exciter", "Stereo Imager", "Vintage EQ", "Vintage Compressor"}));
  for (auto& e : f.set.GetElements()) e.second->Reset();
  std::vector<Element*> path;
  for (const char* n : {"Gain Input", "ElementChain", "Gain Output", "Level Meter Output"})
    path.push_back(f.set.GetElementPointer(String(n)));
  Block io(2, 256);
  double phase = 0.0;
  // The sine is generated outside the counted stretch, and its phase runs on from one call to the
  // next, so the counted run begins without a jump in the signal.
  const auto run = [&](bool count) {
    unsigned allocations = 0;
    for (int b = 0; b < 16; ++b) {
      for (unsigned i = 0; i < 256; ++i, phase += 2.0 * M_PI * 440.0 / 44100.0)
        io.data[0][i] = io.data[1][i] = 0.25f * static_cast<float>(std::sin(phase));
      if (count) TestSupport::HeapCounter::Begin();
      for (Element* e : path) f.owner.host.ProcessBlock(*e, 256, io.Channels());
      if (count) allocations += TestSupport::HeapCounter::End();
      else f.set.Idle();
    }
    return allocations;
  };
  run(false);
  EXPECT_EQ(0u, run(true));
  float peak = 0.0f;
  // The block still holds the last output. A peak above 0.01 shows that audio came through, since
  // a silent path would also have passed the check on allocations.
  for (float v : io.data[0]) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.01f);
  EXPECT_TRUE(std::isfinite(peak));
}

TEST(SuiteSet, CrossoverConstraintPushesNeighboursByTheDisplaySpacing) {
  SuiteFixture f;
  const char* key = "Dynamics Crossover Constraint";
  const UI::FreqScale& scale = *f.set.freqScale;
  // The distance is computed as a frequency, the one at pixel 46, about 59.49, and then used as a
  // number of pixels. For 1000 Hz at pixel 362 the neighbour belongs at pixel 421.49, which is
  // 1486.6 Hz.
  const float spacing = static_cast<float>(scale.getFreqAtPixel(0, true, 46.0));
  const auto above = [&](float hz) {
    return static_cast<float>(scale.getFreqAtPixel(0, true, float(scale.getPixelForFreq(0, true, hz).get()) + spacing));
  };
  f.SetRaw("Dynamics", Cutoff(1), 500.0f);
  f.SetRaw("Dynamics", Cutoff(2), 1100.0f);
  f.SetRaw("Dynamics", Cutoff(3), 1200.0f);
  // The push travels on: the second cutoff, at 1100 Hz, is too close and goes to 1486.6, which now
  // lies above the third at 1200, so the third moves by one more spacing.
  f.Proxy(key, String("Param 0"))->setInOneGesture(1000.0f);
  EXPECT_FLOAT_EQ(1000.0f, f.Value("Dynamics", Cutoff(1)));
  EXPECT_NEAR(1486.6f, f.Value("Dynamics", Cutoff(2)), 0.5f);
  EXPECT_NEAR(above(f.Value("Dynamics", Cutoff(2))), f.Value("Dynamics", Cutoff(3)), 0.5f);

  f.SetRaw("Dynamics", Cutoff(1), 900.0f);
  f.SetRaw("Dynamics", Cutoff(2), 3000.0f);
  // Downwards it works the same way: the first cutoff, at 900 Hz, is less than a spacing below
  // 1000 Hz and is moved to 666.1. The cutoff that was dragged keeps the value it was given.
  f.Proxy(key, String("Param 1"))->setInOneGesture(1000.0f);
  EXPECT_FLOAT_EQ(1000.0f, f.Value("Dynamics", Cutoff(2)));
  EXPECT_NEAR(666.1f, f.Value("Dynamics", Cutoff(1)), 0.5f);

  // Neighbours already far enough apart stay where they are.
  f.SetRaw("Dynamics", Cutoff(3), 9000.0f);
  f.Proxy(key, String("Param 1"))->setInOneGesture(2000.0f);
  EXPECT_FLOAT_EQ(666.1f, std::round(f.Value("Dynamics", Cutoff(1)) * 10.0f) / 10.0f);
  EXPECT_FLOAT_EQ(9000.0f, f.Value("Dynamics", Cutoff(3)));
}

TEST(SuiteSet, DynamicsBandLinksFollowBothSwitches) {
  SuiteFixture f;
  const auto threshold = [](int band, bool aux) {
    return String(aux ? "Aux: Band %1 Comp Threshold" : "Band %1 Comp Threshold").Arg(band);
  };
  // Both switches are set explicitly, so the first part tests the bands alone: one threshold goes
  // from -10 to -16 and takes the other main bands along, while the auxiliary ones stay at -10.
  f.Switch("Link All Bands", true);
  f.Switch("Link Processing Mode Controls", false);
  f.Proxy("Dynamics-Linked", threshold(2, false))->setInOneGesture(-16.0f);
  for (int b = 1; b <= 4; ++b) {
    EXPECT_FLOAT_EQ(-16.0f, f.Value("Dynamics", threshold(b, false))) << b;
    EXPECT_FLOAT_EQ(-10.0f, f.Value("Dynamics", threshold(b, true))) << b;
  }
  f.Switch("Link Processing Mode Controls", true);
  // With both links on, the step from -16 to -20 is -4 and reaches all eight thresholds. The
  // auxiliary ones go from -10 to -14 and keep their distance from the main ones.
  f.Proxy("Dynamics-Linked", threshold(3, false))->setInOneGesture(-20.0f);
  for (int b = 1; b <= 4; ++b) {
    EXPECT_FLOAT_EQ(-20.0f, f.Value("Dynamics", threshold(b, false))) << b;
    EXPECT_FLOAT_EQ(-14.0f, f.Value("Dynamics", threshold(b, true))) << b;
  }
  f.Switch("Link All Bands", false);
  // Now only the pair of band 1 is linked: -20 to -30 is -10, so its auxiliary threshold goes from
  // -14 to -24, and band 2 stays where it was.
  f.Proxy("Dynamics-Linked", threshold(1, false))->setInOneGesture(-30.0f);
  EXPECT_FLOAT_EQ(-30.0f, f.Value("Dynamics", threshold(1, false)));
  EXPECT_FLOAT_EQ(-24.0f, f.Value("Dynamics", threshold(1, true)));
  EXPECT_FLOAT_EQ(-20.0f, f.Value("Dynamics", threshold(2, false)));
}

TEST(SuiteSet, NewConfigurationReannouncesTheVintageModulesAndKeepsOldProxiesAlive) {
  SuiteFixture f;
  f.set.SetChainOrder(Strings({"Vintage Tape", "Dynamics", "Vintage Compressor"}));
  Controller::FloatParam* oldCrossover = f.Proxy("Dynamics Crossover Constraint", String("Param 0"));
  Controller::FloatParam* oldThreshold = f.Proxy("Dynamics-Linked", String("Band 1 Comp Threshold"));
  auto* oldVintageEQ = f.Published("VintageEQ-Linked");
  // Keeping the old elements alive prevents a new one from getting the same address, which would
  // spoil the comparison after the change.
  const auto oldTape = f.set.GetElement(String("Vintage Tape"));
  const auto oldPreview = f.set.GetElement(String("Codec Preview"));

  std::vector<std::pair<std::string, std::string>> events;
  f.set.ElementRemoved().connect(
      [&](const String& n, const std::shared_ptr<Element>&) { events.push_back({"removed", n.StdString()}); });
  f.set.ElementAdded().connect(
      [&](const String& n, const std::shared_ptr<Element>&) { events.push_back({"added", n.StdString()}); });
  int modified = 0;
  // The widgets that show the standing generation hold it.
  const Generation::Hold shown = f.set.HoldGeneration();
  f.set.SetAudioConfiguration(48000.0f, kChannelConfigStereo);

  // Gives the position of the first such event, or -1 if there was none. The removal must be
  // checked against 0 before the comparison, since a missing one would count as earlier than
  // anything.
  const auto at = [&](const char* kind, const char* name) {
    auto it = std::find(events.begin(), events.end(), std::make_pair(std::string(kind), std::string(name)));
    return it == events.end() ? -1 : int(it - events.begin());
  };
  // Each replaced element, the codec preview too, is announced gone before
  // its successor.
  for (const char* n : {"Vintage Limiter", "Vintage Tape", "Vintage EQ", "Vintage Compressor", "Codec Preview"}) {
    SCOPED_TRACE(n);
    ASSERT_GE(at("removed", n), 0);
    EXPECT_LT(at("removed", n), at("added", n));
  }
  EXPECT_NE(oldTape, f.set.GetElement(String("Vintage Tape")));
  EXPECT_NE(oldPreview, f.set.GetElement(String("Codec Preview")));
  EXPECT_EQ(f.set.vintageTape, f.set.GetElement(String("Vintage Tape")));
  EXPECT_EQ(Strings({"Vintage Tape", "Dynamics", "Vintage Compressor"}),
            f.set.GetSerialChainController()->getOrderedElements(kUIThread));
  EXPECT_NE(oldVintageEQ, f.Published("VintageEQ-Linked"));

  // Widgets may still hold the proxies of the replaced generation.
  oldCrossover->setInOneGesture(800.0f);
  oldThreshold->setInOneGesture(-12.0f);
  EXPECT_EQ(1u, oldVintageEQ->getAllKeys().count(*oldVintageEQ->getAllKeys().begin()));

  // Chain edits reach the global element as preset changes.
  auto& global = dynamic_cast<CompositeElement&>(f.Module("Global"));
  auto* g = dynamic_cast<GlobalBase::GlobalBase*>(global.GetChildren().at(String("Global")).element.get());
  ASSERT_TRUE(g);
  g->PresetModified().connect([&modified]() { ++modified; });
  int edits = 0;
  f.set.GetChainManager()->UIChainChanged().connect([&edits]() { ++edits; });
  f.set.SetChainOrder(Strings({"Dynamics", "Vintage Tape"}));
  EXPECT_GT(edits, 0);
  EXPECT_EQ(edits, modified);  // one forwarding, not one per configuration

  // Each call makes a new object that the caller owns, so the two pointers must differ.
  std::unique_ptr<Preset::PresetMetadataBase> a(f.set.CreatePresetMetadata());
  std::unique_ptr<Preset::PresetMetadataBase> b(f.set.CreatePresetMetadata());
  EXPECT_TRUE(a && b && a != b);
}

}  // namespace

// The preset table names the modules of the chain too (they live in the
// set's chain map, not its element map): a preset then saves their
// parameters under their categories.
TEST(SuiteSet, ThePresetTableCoversTheChainModulesParameters) {
  SuiteFixture f;
  std::unique_ptr<Preset::PresetMetadataBase> table(f.set.CreatePresetMetadata());
  ASSERT_TRUE(table);
  const struct {
    const char* element;
    const char* param;
    const char* category;
  } cases[] = {{"Dynamics", "Bypass", "Dynamics"},
               {"Vintage Tape", "Bypass", "VintageTape"},
               {"Vintage Compressor", "Bypass", "VintageCompressor"},
               {"Global", "Global Bypass", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_TRUE(f.set.GetElement(String(c.element)));
    const Preset::PresetMetadataBase::OptionalCategory category =
        table->getParamCategory(String(c.element), String(c.param));
    // A row without a category names a parameter that presets leave out; for it the table must
    // return nothing, and there is no state category to check.
    if (!c.category) {
      EXPECT_FALSE(category) << "an excluded parameter";
      continue;
    }
    ASSERT_TRUE(category) << c.param;
    EXPECT_EQ(String(c.category), *category);
    const Preset::PresetMetadataBase::OptionalCategory state = table->getElementCategory(String(c.element));
    ASSERT_TRUE(state);
    EXPECT_EQ(String(c.category), *state);
  }
}

// The suite's signal path on the processing side: blocks with commands
// queued from the UI side before each make no lock call that can wait, only
// tries. The counts per block are recorded as test properties.
TEST(SuiteSet, ProcessingSideMakesNoBlockingLockCall) {
  // Returns false from both sides, so the command has no effect and what remains is the cost of
  // passing it through the mailbox.
  struct NoOp : DSPCommand {
    bool ExecuteDSP() override { return false; }
    bool ExecuteUI() override { return false; }
  };
  SuiteFixture f;
  f.set.SetMeteringEnabled(true);
  for (auto& e : f.set.GetElements()) e.second->Reset();
  std::vector<Element*> path;
  for (const char* n : {"Gain Input", "ElementChain", "Gain Output", "Level Meter Output"})
    path.push_back(f.set.GetElementPointer(String(n)));
  const auto order = f.set.GetSerialChainController()->getOrderedElements(kUIThread);
  Block io(2, 512);
  double phase = 0.0;
  const auto run = [&](int blocks, bool count) {
    TestSupport::LockCounts total;
    for (int b = 0; b < blocks; ++b) {
      for (unsigned i = 0; i < 512; ++i, phase += 2.0 * M_PI * 440.0 / 44100.0)
        io.data[0][i] = io.data[1][i] = 0.25f * static_cast<float>(std::sin(phase));
      // Commands are queued for the elements of the path and for the modules in the chain before
      // counting begins, so each counted block has some to collect. The mailbox takes over the
      // pointer, and the test does not delete it.
      for (Element* e : path) dynamic_cast<DSPCommandMailbox&>(*e).PostCommand(new NoOp);
      for (const String& name : order) dynamic_cast<DSPCommandMailbox&>(*f.set.GetElement(name)).PostCommand(new NoOp);
      // The engine's own hold of the processing mutex around its block is
      // not counted: the plug-in's entry only tries it.
      Atomic::ScopedLock engine(f.owner.host.GetProcessingMutex());
      if (count) TestSupport::LockCounter::Begin();
      // Calls the elements directly and not through the host's ProcessBlock, as the processing
      // mutex is already held here and its own locking is not to be counted.
      for (Element* e : path) e->Process(512, io.Channels());
      if (count) {
        const TestSupport::LockCounts c = TestSupport::LockCounter::End();
        total.blocking += c.blocking;
        total.tries += c.tries;
        total.failedTries += c.failedTries;
      }
      f.set.Idle();
    }
    return total;
  };
  f.owner.host.forceProcessing = true;  // commands wait for the processing side
  // The first four blocks are uncounted and take the set past its start. The count then covers 16
  // blocks and is divided by that number for the report.
  run(4, false);
  const int kBlocks = 16;
  const TestSupport::LockCounts total = run(kBlocks, true);
  ::testing::Test::RecordProperty("ChainModules", int(order.size()));
  ::testing::Test::RecordProperty("BlockingPerBlock", int(total.blocking / kBlocks));
  ::testing::Test::RecordProperty("TriesPerBlock", int(total.tries / kBlocks));
  std::printf("suite path, %d chain modules: %.1f blocking and %.1f try lock calls per block\n", int(order.size()),
              double(total.blocking) / kBlocks, double(total.tries) / kBlocks);
  EXPECT_EQ(0u, total.blocking);
  // No attempt may fail either, as a failed attempt would mean that the block skipped whatever the
  // lock guards.
  EXPECT_EQ(0u, total.failedTries);
}

namespace {

// ---- A configuration change in pieces ----

// What a set announces about its elements, in order.
class Announcements {
 public:
  explicit Announcements(DSPSetImpl& set) {
    // Makes one slot per kind of event, each putting its kind in front of the element's name. The
    // slots capture this, so the object must not be moved, and the scoped connections end with it,
    // before the list they write to is destroyed.
    auto record = [this](const char* kind) {
      return [this, kind](const String& name, const std::shared_ptr<Element>&) {
        events.push_back(std::string(kind) + " " + name.StdString());
      };
    };
    held_.emplace_back(set.ElementRemoved().connect(record("removed")));
    held_.emplace_back(set.ElementAdded().connect(record("added")));
    held_.emplace_back(set.ElementRegistered().connect(record("registered")));
  }
  std::vector<std::string> events;

 private:
  std::vector<ScopedConnection> held_;
};

// A flag that the description does not mention counts as false, so the value is read only after it
// is known to be there.
bool IsSetFlag(const checked_value<bool>& flag) { return flag.valid() && flag.get(); }

// Every constructor of the registry counts the elements it makes.
void CountConstructions(DSPRegistry& registry, int& made) {
  for (const String& name : registry.GetNames()) {
    // Each constructor is copied and then replaced, under the same name, by one that counts and
    // forwards. The counter is kept by reference and must live as long as the registry makes
    // elements.
    const DSPConstructor inner = registry.GetDSPConstructor(name);
    registry.RegisterDSPConstructor(name, [inner, &made](float rate, ChannelConfig config) {
      ++made;
      return inner(rate, config);
    });
  }
}

std::vector<String> OrderOf(AutoDSPSet& set) { return set.GetSerialChainController()->getOrderedElements(kUIThread); }

// The parameters of every element; the extra bytes, which hold identities
// of their own in some elements, are left out.
std::string StateOf(AutoDSPSet& set) {
  Util::JSONDictionaryWriter writer;
  set.WriteState(writer);
  std::string text(writer.GetText());
  const std::string key = "\"Extra Bytes\"";
  // Cuts from the key through the next closing brace and searches on from the same place, as the
  // text behind it has moved up. The result is meant for comparison and is not parsed again.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
    const size_t end = text.find('}', at);
    text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  return text;
}

// The elements the set holds, by name, in both of its maps.
std::map<String, Element*> ElementsOf(AutoDSPSet& set) {
  // Values are addresses, so two of these maps are equal only if the set holds the very same
  // elements, not just elements of the same names.
  std::map<String, Element*> all;
  for (const auto& e : set.GetElements()) all[e.first] = e.second.get();
  for (const auto& e : set.GetChainElements()) all[e.first] = e.second.get();
  return all;
}

// Children made when the set is installed: those of the modules that size
// themselves by the new chain.
int ChildrenMadeWithTheChain(AutoDSPSet& set) {
  int children = 0;
  for (const ElementDescription& d : set.GetDescriptions())
    if ((IsSetFlag(d.IsPreChain) || IsSetFlag(d.IsPostChain)) && CompositeElement::UsesChainWhenMade(d))
      children += int(d.Children.size());
  return children;
}

template <class Fixture>
void ExpectPiecesEndAsOneCall(const char* what) {
  SCOPED_TRACE(what);
  // Two equal fixtures take the same change, one in a single call and one in pieces. The order is
  // set before the listeners and counters are attached, so these see nothing but the change
  // itself.
  Fixture whole, pieces;
  for (Fixture* f : {&whole, &pieces}) f->set.SetChainOrder(Strings({"Dynamics", "Equalizer"}));
  Announcements wholeEvents(whole.set), piecesEvents(pieces.set);
  int wholeMade = 0, piecesMade = 0;
  CountConstructions(*whole.owner.registry, wholeMade);
  CountConstructions(*pieces.owner.registry, piecesMade);

  whole.set.SetAudioConfiguration(48000.0f, kChannelConfigStereo);

  const std::map<String, Element*> standing = ElementsOf(pieces.set);
  std::unique_ptr<AudioConfigurationChange> change = pieces.set.BeginAudioConfiguration(48000.0f, kChannelConfigStereo);
  const size_t pieceCount = change->GetPendingPieces();
  size_t steps = 0;
  // A step that makes a piece returns false, and the one that installs the result returns true and
  // ends the loop. With n pieces there are n + 1 calls, and the counter ends at n. The limit
  // inside keeps a change that does not finish from looping for ever.
  while (!change->Step()) {
    ++steps;
    ASSERT_LE(steps, pieceCount) << "more steps than pieces";
    // A piece is made aside: the set stands as it stood, announcing nothing.
    ASSERT_TRUE(piecesEvents.events.empty()) << piecesEvents.events.front();
    ASSERT_FLOAT_EQ(44100.0f, pieces.set.GetSampleRate());
    ASSERT_EQ(standing, ElementsOf(pieces.set));
  }
  EXPECT_EQ(pieceCount, steps);
  EXPECT_GT(pieceCount, 3u);
  EXPECT_TRUE(change->IsFinished());

  // The installation announces what the change in one call announces, in
  // its order, and takes the pieces instead of making the modules again.
  EXPECT_EQ(wholeEvents.events, piecesEvents.events);
  // Equal counts mean that the pieces were used when the set was installed. Modules made a second
  // time would raise the number for the change in pieces.
  EXPECT_EQ(wholeMade, piecesMade);
  EXPECT_FLOAT_EQ(48000.0f, pieces.set.GetSampleRate());
  EXPECT_FLOAT_EQ(48000.0f, pieces.set.GetElement(String("Equalizer"))->GetSampleRate());
  EXPECT_EQ(Strings({"Dynamics", "Equalizer"}), OrderOf(pieces.set));
  EXPECT_EQ(OrderOf(whole.set), OrderOf(pieces.set));
  EXPECT_EQ(StateOf(whole.set), StateOf(pieces.set));
  for (const auto& e : ElementsOf(pieces.set)) EXPECT_FLOAT_EQ(48000.0f, e.second->GetSampleRate()) << e.first.StdString();
  EXPECT_TRUE(change->Step());  // a finished change does nothing more
  EXPECT_EQ(wholeEvents.events, piecesEvents.events);
}

TEST(ConfigurationInPieces, EndsWhereTheChangeInOneCallEnds) {
  ExpectPiecesEndAsOneCall<SetFixture>("the automatic set of the shipped description");
  ExpectPiecesEndAsOneCall<SuiteFixture>("the suite's set with its own vintage modules");
}

// The installation makes only the modules that size themselves by the new
// chain; every other module is one a piece made.
TEST(ConfigurationInPieces, TheInstallationMakesOnlyTheModulesThatNeedTheNewChain) {
  SetFixture f;
  int made = 0;
  CountConstructions(*f.owner.registry, made);
  std::unique_ptr<AudioConfigurationChange> change = f.set.BeginAudioConfiguration(96000.0f, kChannelConfigStereo);
  while (change->GetPendingPieces() > 0) change->Step();
  // Taken when no piece is pending and nothing is installed yet, so the constructions of the final
  // step can be told apart by subtraction.
  const int madeByPieces = made;
  ASSERT_TRUE(change->Step());
  EXPECT_GT(madeByPieces, 0);
  EXPECT_EQ(ChildrenMadeWithTheChain(f.set), made - madeByPieces);
  f.BypassDynamics();
  // Counts alone would not show a module that was left unconnected, so audio has to pass at unity
  // through the installed set.
  EXPECT_NEAR(1.0f, f.Run(1.0f), 1e-5f);
}

// A change dropped before its end leaves the set as it stood, and a later
// change starts afresh.
TEST(ConfigurationInPieces, ADroppedChangeLeavesTheSetAsItStood) {
  // Drops the change at three points: before any work, after one piece and after five. The check
  // on each step confirms that the installation has not been reached.
  for (size_t stepsTaken : {size_t(0), size_t(1), size_t(5)}) {
    SCOPED_TRACE(stepsTaken);
    SetFixture f;
    f.set.SetChainOrder(Strings({"Maximizer", "Equalizer"}));
    const std::map<String, Element*> standing = ElementsOf(f.set);
    const std::string state = StateOf(f.set);
    Announcements events(f.set);
    {
      // Destroyed at the end of this block, and the pieces made so far go with it. The listeners
      // outside the block would record an announcement made by that.
      std::unique_ptr<AudioConfigurationChange> change = f.set.BeginAudioConfiguration(96000.0f, kChannelConfigStereo);
      for (size_t i = 0; i < stepsTaken; ++i) ASSERT_FALSE(change->Step());
    }
    EXPECT_TRUE(events.events.empty());
    EXPECT_FLOAT_EQ(44100.0f, f.set.GetSampleRate());
    EXPECT_EQ(standing, ElementsOf(f.set));
    EXPECT_EQ(state, StateOf(f.set));
    EXPECT_EQ(Strings({"Maximizer", "Equalizer"}), f.Order());
    f.BypassDynamics();
    EXPECT_NEAR(1.0f, f.Run(1.0f), 1e-5f);

    std::unique_ptr<AudioConfigurationChange> next = f.set.BeginAudioConfiguration(88200.0f, kChannelConfigStereo);
    // The loop has no body because the step in the condition does the work. The new rate differs
    // from that of the dropped change, so pieces left over from it would be noticed.
    while (!next->Step()) {
    }
    EXPECT_FLOAT_EQ(88200.0f, f.set.GetElement(String("Equalizer"))->GetSampleRate());
    EXPECT_EQ(Strings({"Maximizer", "Equalizer"}), f.Order());
  }
}

}  // namespace
