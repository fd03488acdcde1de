#include <gtest/gtest.h>

#include <cmath>

#include "ChainTestSupport.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/ResourceManager.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/ElementStateDictionary.h"

using namespace DSP;
using ChainTest::AffineElement;
using ChainTest::Block;
using ChainTest::TestHost;

namespace {

const char* const kLabelsCBA[] = {"C", "B", "A"};

// A child with an enumeration labelled "C", "B", "A", a float "Level" and no
// "Bypass"; counts its blocks and scales by 1 + Level.
class PlainChild : public ElementDispatcher {
 public:
  PlainChild(ElementHost* host, const String& name, float rate, ChannelConfig config)
      : ElementDispatcher(host, name, config, 0, 0, rate, 1) {
    registerEnumParam(0, "Mode", value_range<unsigned>(0, 2), 0, kLabelsCBA, &mode_);
    registerFloatParam(1, "Level", value_range<float>(0.0f, 10.0f), 0.0f, &level_);
    registerFloatParam(2, "Latency", value_range<float>(0.0f, 100.0f), 0.0f, &latency_);
    finishParamRegistration();
  }
  bool SupportsAudioConfigurationChange() const override { return true; }
  int blocks = 0;

 protected:
  unsigned ComputeLatency(ElementThreadID) override { return static_cast<unsigned>(latency_); }
  void ProcessDSP(unsigned frames, float** channels) override {
    ++blocks;
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] *= 1.0f + level_;
  }

 private:
  unsigned mode_ = 0;
  float level_ = 0.0f;
  float latency_ = 0.0f;
};

template <typename P>
ParamConfig Param(const char* id, std::vector<const char*> children, std::function<void(P&)> more = {}) {
  P p;
  p.ID = String(id);
  for (const char* c : children) p.ChildParamIDs.push_back(String(c));
  if (more) more(p);
  return p;
}

class Composite : public ::testing::Test {
 protected:
  ElementDescription::Child Plain(const char* name) {
    ElementDescription::Child c;
    c.Name = String(name);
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
  child.Params[String("Zeta")] = Param<FloatParamConfig>("Zeta", {"Level"}, [](FloatParamConfig& f) {
    f.Range = checked_value<value_range<float>>(value_range<float>(0.0f, 10.0f));
    f.Invert = checked_value<bool>(true);
  });
  child.Params[String("")] = Param<FloatParamConfig>("", {"Level"});
  child.Params[String("Alpha")] = Param<EnumParamConfig>("Alpha", {"Mode"}, [](EnumParamConfig& e) {
    for (const char* c : {"A", "B", "C"}) e.Values.push_back(EnumValueConfig{String(c), checked_value<String>()});
    e.Default = checked_value<int>(0);
  });
  d.Children.push_back(child);
  CompositeElement composite(&host, kChannelConfigStereo, d, nullptr, 44100.0f);

  const char* expected[] = {"Alpha", "Zeta", "Composite Global Bypass", "Preset Changing Bypass"};
  ASSERT_EQ(4u, composite.GetNumParams());
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(i, composite.GetParamIndexForID(String(expected[i]))) << expected[i];

  PlainChild* x = plain["X"];
  composite.SetFloatParam(kUIThread, 1, 2.0f);
  EXPECT_FLOAT_EQ(8.0f, x->GetFloatParam(kUIThread, 1));  // mirrored within [0, 10]
  const unsigned mapped[] = {2, 1, 0};
  for (unsigned v = 0; v < 3; ++v) {
    composite.SetEnumParam(kUIThread, 0, v);
    EXPECT_EQ(mapped[v], x->GetEnumParam(kUIThread, 0)) << v;
  }
}

TEST_F(Composite, BypassSkipsOnlyChildrenWithoutTheirOwnBypass) {
  ElementDescription d;
  d.Name = String("Module");
  d.HasBypass = checked_value<bool>(true);
  d.HasSoloMute = checked_value<bool>(true);
  d.Children = {Affine("Own", 2.0f), Plain("Plain")};
  CompositeElement composite(&host, kChannelConfigStereo, d, nullptr, 44100.0f);
  affine["Own"]->SetFloatParam(kUIThread, 2, 10.0f);
  plain["Plain"]->SetFloatParam(kUIThread, 2, 5.0f);
  plain["Plain"]->SetFloatParam(kUIThread, 1, 1.0f);
  EXPECT_FLOAT_EQ(4.0f, Run(composite, 1.0f));
  EXPECT_EQ(15u, composite.GetLatency(kDSPThread));

  // "Solo Mute" stops no child while input capture is off: the latency
  // reported stays the latency that runs.
  composite.SetBoolParam(kUIThread, composite.GetParamIndexForID(String("Solo Mute")), true);
  EXPECT_FALSE(composite.IsActive(kUIThread));
  EXPECT_FLOAT_EQ(4.0f, Run(composite, 1.0f));
  EXPECT_EQ(15u, composite.GetLatency(kDSPThread));
  EXPECT_EQ(15u, composite.GetLatency(kUIThread));
  composite.SetBoolParam(kUIThread, composite.GetParamIndexForID(String("Solo Mute")), false);

  const int plainBlocks = plain["Plain"]->blocks;
  composite.SetBoolParam(kUIThread, composite.GetParamIndexForID(String("Bypass")), true);
  EXPECT_FLOAT_EQ(1.0f, Run(composite, 1.0f));
  EXPECT_TRUE(affine["Own"]->GetBoolParam(kDSPThread, 3));  // the child's own bypass follows
  EXPECT_EQ(plainBlocks, plain["Plain"]->blocks);
  EXPECT_EQ(10u, composite.GetLatency(kDSPThread));  // the skipped child adds nothing
}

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

struct Owner {
  TestHost host;
  IIRDesignSet iir;
  FirSet fir;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> spectrum;
  std::shared_ptr<DSPRegistry> registry = std::make_shared<DSPRegistry>();
  explicit Owner(bool presetSlots = true) {
    registerDSPConstructors(registry, &host, &iir, &fir, spectrum, String("cache"),
                            std::make_shared<Shared::Exciter::ExciterMemoryCache>(), Util::FolderPath("/tmp"),
                            presetSlots);
  }
  std::shared_ptr<Element> Make(const char* name, float rate = 44100.0f) {
    return registry->GetDSPConstructor(String(name))(rate, kChannelConfigStereo);
  }
};

TEST(Registry, NamesLookupsAndSharedInputs) {
  Owner owner;
  EXPECT_EQ(29u, owner.registry->GetNames().size());
  for (const String& n : GetPlaceholderElementNames()) EXPECT_TRUE(owner.Make(n.CStr())) << n.StdString();
  EXPECT_FALSE(owner.Make("Nothing"));
  EXPECT_EQ(29u, owner.registry->GetNames().size());

  struct Named {
    const char* registered;
    const char* element;
  };
  const Named names[] = {{"Preset State", "PresetState"},
                         {"Simple Level Pre Element Meter", "Simple Level Meter Pre Element"},
                         {"Level Meter Input", "InputLevel"},
                         {"Gain Output", "Gain"},
                         {"Dynamics", "Dynamics Multiband Wrapper"}};
  for (const Named& n : names) EXPECT_EQ(String(n.element), owner.Make(n.registered)->GetName()) << n.registered;

  const std::pair<float, int> bounds[] = {{44100.0f, 705}, {48000.0f, 768}, {88200.0f, 1411}, {192000.0f, 3072}};
  for (const auto& b : bounds) {
    auto s = std::dynamic_pointer_cast<Meter::SpectrumMeter::Spectrum>(owner.Make("PreExciterSpectrum", b.first));
    EXPECT_EQ(b.second, s->GetOptions().preSpectrumDelayBound);
  }
  Owner fresh;
  auto early = std::dynamic_pointer_cast<Meter::Snapshot::Snapshot>(fresh.Make("Snapshot"));
  EXPECT_FALSE(early->GetSpectrum());
  auto spectrum = fresh.Make("Spectrum");
  auto late = std::dynamic_pointer_cast<Meter::Snapshot::Snapshot>(fresh.Make("Snapshot"));
  EXPECT_EQ(spectrum, late->GetSpectrum());
  auto second = fresh.Make("Spectrum");
  EXPECT_EQ(second, fresh.spectrum);
  EXPECT_EQ(spectrum, late->GetSpectrum());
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

  owner.registry->RegisterDSPConstructor(String("Dither"), [](float, ChannelConfig) { return nullptr; });
  EXPECT_FALSE(owner.Make("Dither"));
}

// ---- The automatic set from the shipped description ----

std::vector<ElementDescription> ShippedDescriptions() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String("DSP/DSPSet.xml"));
  return readDSPSetDescription(std::string(reinterpret_cast<const char*>(r.data), r.size).c_str());
}

std::vector<String> Strings(std::initializer_list<const char*> names) {
  std::vector<String> out;
  for (const char* n : names) out.push_back(String(n));
  return out;
}

struct SetFixture {
  Owner owner;
  AutoDSPSet set{&owner.host, owner.registry.get(), ShippedDescriptions(), 4};
  SetFixture() {
    set.SetAudioConfiguration(44100.0f, kChannelConfigStereo);
    set.SetMeteringEnabled(true);
    set.SetChainOrder(Strings({"Equalizer", "Dynamics", "Maximizer"}));
  }
  std::vector<String> Order() { return set.GetSerialChainController()->getOrderedElements(kUIThread); }
  CompositeElement& Composite(const char* name) { return dynamic_cast<CompositeElement&>(*set.GetElement(String(name))); }
  // Runs the set's signal path: before the chain, the chain, after it.
  float Run(float input, int blocks = 8) {
    Block io(2, 256, input);
    for (int b = 0; b < blocks; ++b) {
      io.Fill(input);
      for (const char* n : {"Gain Input", "ElementChain", "Gain Output", "Dither"})
        owner.host.ProcessBlock(*set.GetElement(String(n)), 256, io.Channels());
      set.Idle();
    }
    return io.data[1][255];
  }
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
  EXPECT_NEAR(1.0f, f.Run(1.0f), 1e-5f);
  CompositeElement& out = f.Composite("Gain Output");
  out.SetFloatParam(kUIThread, out.GetParamIndexForID(String("Output Gain")), -20.0f * std::log10(2.0f));
  EXPECT_NEAR(0.5f, f.Run(1.0f), 1e-4f);

  // The set's signal path touches no heap once running.
  Block io(2, 256, 1.0f);
  std::vector<Element*> path;
  for (const char* n : {"Gain Input", "Level Meter Input", "ElementChain", "Gain Output", "Level Meter Output"})
    path.push_back(f.set.GetElementPointer(String(n)));
  ChainTest::AllocationCounter::Begin();
  for (int b = 0; b < 4; ++b)
    for (Element* e : path) f.owner.host.ProcessBlock(*e, 256, io.Channels());
  EXPECT_EQ(0u, ChainTest::AllocationCounter::End());

  // Widgets bind by key path to the persistent parameters of a holder.
  EXPECT_FALSE(f.set.getValueForKeyPath(String("Gain Output.Output Gain")).empty());
  EXPECT_EQ(String("Equalizer 1"), f.set.GetUniqueElementName(String("Equalizer")));
  EXPECT_EQ(String("Reverb"), f.set.GetUniqueElementName(String("Reverb")));
}

TEST(AutomaticSet, NewConfigurationKeepsTheOrderAndTheElementsThatCanFollow) {
  SetFixture f;
  f.set.SetChainOrder(Strings({"Dynamics", "Equalizer"}));
  const auto gainOut = f.set.GetElement(String("Gain Output"));
  const auto meterOut = f.set.GetElement(String("Level Meter Output"));
  const auto chain = f.set.GetElement(String("ElementChain"));
  f.set.SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  EXPECT_EQ(Strings({"Dynamics", "Equalizer"}), f.Order());
  EXPECT_EQ(gainOut, f.set.GetElement(String("Gain Output")));
  EXPECT_NE(meterOut, f.set.GetElement(String("Level Meter Output")));
  EXPECT_EQ(chain, f.set.GetElement(String("ElementChain")));
  EXPECT_FLOAT_EQ(48000.0f, f.set.GetElement(String("Equalizer"))->GetSampleRate());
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

  SetFixture b;
  Util::DictionaryReaderJSON reader;
  EXPECT_EQ(std::make_pair(false, true), b.set.CompareState(reader, state, 1e-4f));
  b.set.ReadState(reader, state);
  EXPECT_EQ(std::make_pair(true, true), b.set.CompareState(reader, state, 1e-4f));
  EXPECT_EQ(Strings({"Dynamics", "Maximizer", "Equalizer"}), b.Order());
  EXPECT_TRUE(b.Composite("Equalizer").GetBoolParam(kUIThread, b.Composite("Equalizer").GetParamIndexForID(String("Bypass"))));
  EXPECT_EQ(a.State(), b.State());
}

TEST(AutomaticSet, DamagedChainOrderInAStateKeepsTheChainAndLoadsTheRest) {
  SetFixture f;
  Util::JSONDictionaryWriter writer;
  writer.BeginDictionary(String("DSP Elements"));
  writer.BeginDictionary(String("ElementChain"));
  writer.WriteString(String("Element Name"), String("ElementChain"));
  writer.WriteUInt(String("Param Version"), 1);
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
  EXPECT_THROW(f.set.ReadState(reader, std::vector<uint8_t>(text.begin(), text.end())), ChainOrderError);
  EXPECT_EQ(Strings({"Equalizer", "Dynamics", "Maximizer"}), f.Order());
  CompositeElement& out = f.Composite("Gain Output");
  EXPECT_FLOAT_EQ(-3.0f, out.GetFloatParam(kUIThread, out.GetParamIndexForID(String("Output Gain"))));
}

// ---- The product's stored order ----

TEST(ProductOrderRecord, UpgradeOfAVersionZeroRecordAndAlwaysSavedOrders) {
  SetFixture f;
  TavroElementChainManager& manager = *f.set.GetChainManager();
  EXPECT_EQ(1u, manager.GetParamVersion());

  ElementParamData old(String("ElementChain"), checked_value<unsigned>(0u));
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
  f.set.AddElementToChain(kUIThread, std::make_shared<CompositeElement>(
                                         std::make_shared<AffineElement>(&f.owner.host, String("Lost")), hosted));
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
  EXPECT_EQ(String(), manager.GetPluginIdentity(String("Maximizer")));
  EXPECT_EQ(5u, manager.GetUIChain().GetNodeCount());

  // Identifiers of hosted plug-ins travel in the record.
  std::vector<TavroElementChainManager::Entry> withPlugin = {{String("Maximizer"), false, String()},
                                                             {String("Placeholder"), true, String("vst3:abc")}};
  const auto bytes = TavroElementChainManager::WriteRecord(withPlugin);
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
  auto solo = [&f](const char* name, bool on) { f.set.GetElement(String(name))->GetBoolController(String("Solo"))->set(on); };
  auto muted = [&f, &modules]() {
    std::string out;
    for (const char* m : modules)
      out += f.set.GetElement(String(m))->GetBoolController(String("Solo Mute"))->get() ? '1' : '0';
    return out;
  };
  struct Step {
    const char* module;
    bool on;
    const char* mutes;  // Equalizer, Dynamics, Maximizer
  };
  const Step steps[] = {{"Dynamics", true, "101"},  {"Equalizer", true, "011"}, {"Equalizer", false, "011"},
                        {"Dynamics", false, "000"}, {"Maximizer", true, "110"}, {"Maximizer", false, "000"}};
  for (const Step& s : steps) {
    solo(s.module, s.on);
    EXPECT_EQ(s.mutes, muted()) << s.module << (s.on ? " on" : " off");
  }
  // A composite before the chain never takes part.
  solo("Dynamics", true);
  EXPECT_FALSE(f.set.GetElement(String("Gain Output"))->GetBoolController(String("Solo Mute")));
  EXPECT_TRUE(f.set.GetElement(String("Exciter"))->GetBoolController(String("Solo Mute"))->get());  // pooled too
  EXPECT_FALSE(f.Composite("Equalizer").IsActive(kUIThread));
}

}  // namespace
