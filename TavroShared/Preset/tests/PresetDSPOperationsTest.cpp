/*
 * Runs the preset operations on a small live element set and checks the records they produce and
 * what those records do when put back. SetFixture builds a tone and a meter element, files both in
 * a metadata table and exposes them through TestInterface. Tests then capture a PresetData from
 * the elements, edit it in place and pass it to apply, merge, compare or bind. Values are read
 * back from the elements or from a second capture. The last part of the PresetStateElement tests
 * works without that fixture, checking how preset names are laid out in a byte block and restored
 * from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "controller/Param.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/chain/PresetState.h"
#include "dsp/element/tests/ElementTestSupport.h"

namespace {

String S(const char* t) { return String(t); }

// Gain (float), Enable (bool), Mode (enum), a preference-backed float and a
// four-byte state block.
class ToneElement : public DSP::ElementDispatcher {
 public:
  // The ids 0 to 3 are the handles used by SetFloatParam, while the names form the keys of
  // captured records. Tests rely on the defaults: Gain 0 is what the default-data test expects
  // after the live value was moved to 9.
  explicit ToneElement(DSP::ElementHost* host)
      : ElementDispatcher(host, S("Tone"), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    registerFloatParam(0, S("Gain"), value_range<float>(-24.0f, 24.0f), 0.0f, &gain_);
    registerBoolParam(1, S("Enable"), false, &enable_);
    registerEnumParam(2, S("Mode"), value_range<unsigned>(0, 3), 1, nullptr, &mode_);
    // SerializeToConfig is what sets this parameter apart: capture makes no record for it and
    // connectParamSignals makes no connection, which is why the tests count four parameters and
    // not five.
    registerFloatParam(3, S("Remembered"), value_range<float>(0.0f, 1.0f), 0.5f, &remembered_).SerializeToConfig();
    finishParamRegistration();
  }
  // The size has to agree with the four bytes that the two getters write, since they fill the
  // caller's buffer without being told its length.
  unsigned GetExtraBytesSize() override { return 4; }
  // Sevens differ from the live bytes 1, 2, 3, 4, so a test can tell whether a record came from
  // the defaults or from the running element.
  void GetDefaultExtraBytes(uint8_t* b) override { std::memset(b, 7, 4); }
  void GetExtraBytes(uint8_t* b) override { std::memcpy(b, state, 4); }
  // Only a block of exactly four bytes is copied; with any other length the state stays as it was.
  void SetExtraBytes(const uint8_t* b, unsigned size) override {
    ++stateWrites;
    if (size == 4) std::memcpy(state, b, 4);
  }
  uint8_t state[4] = {1, 2, 3, 4};
  int stateWrites = 0;

 private:
  // These start at the same values that the constructor registers as defaults. Their addresses are
  // handed to the registration calls, so the fields must live as long as the element.
  float gain_ = 0.0f;
  bool enable_ = false;
  unsigned mode_ = 1;
  float remembered_ = 0.5f;
};

// A second element in another category, with one parameter and no state block of its own. Tests
// use it to show that work limited to one category or element leaves the other alone, and that an
// element without state gets no extraBytes record.
class MeterElement : public DSP::ElementDispatcher {
 public:
  explicit MeterElement(DSP::ElementHost* host)
      : ElementDispatcher(host, S("Meter"), DSP::kChannelConfigStereo, 0, 0, 48000.0f, 1) {
    registerFloatParam(0, S("Hold"), value_range<float>(0.0f, 10.0f), 2.0f, &hold_);
    finishParamRegistration();
  }

 private:
  float hold_ = 2.0f;
};

// Stands between the preset functions and the elements. It serves two tables: the current
// elements, and a snapshot that may hold more. Default data takes its parameters from the
// snapshot, which a test shows by adding an element there only.
class TestInterface : public Preset::PresetDSPInterfaceBase {
 public:
  TestInterface(Preset::PresetMetadataBase* table, bool lenient) : PresetDSPInterfaceBase(table, lenient) {}
  Preset::PresetElementTable GetElementTable() override { return elements; }
  Preset::PresetElementTable GetElementTableSnapshot() override { return all; }
  void PrepareApply(const Preset::PresetDSPData& d) override {
    // The count shows which form of applyPresetData ran the hook: the form without a category map
    // does, the form with one does not.
    ++prepared;
    lastOrder = d;
  }
  Preset::PresetElementTable elements, all;
  int prepared = 0;
  Preset::PresetDSPData lastOrder;
};

// Member order matters here: host comes before the elements that point to it, and table before
// dsp, which takes its address in the initializer list. Destruction runs the other way, so dsp
// goes before the table and the fixture's host goes last.
struct SetFixture {
  explicit SetFixture(bool lenient = false) : dsp(&table, lenient) {
    table.addCategory(S("EQ"));
    table.addCategory(S("Meters"));
    table.assignElementCategory(tone.get(), S("Tone"), S("EQ"));
    table.assignElementCategory(meter.get(), S("Meter"), S("Meters"));
    table.setElementCategory(S("Meter"), boost::none);
    dsp.elements = {{S("Tone"), tone}, {S("Meter"), meter}};
    dsp.all = dsp.elements;
  }
  ElementTest::TestHost host;
  std::shared_ptr<ToneElement> tone = std::make_shared<ToneElement>(&host);
  std::shared_ptr<MeterElement> meter = std::make_shared<MeterElement>(&host);
  Preset::PresetMetadataBase table;
  TestInterface dsp;

  // Reads by name while SetGain writes by id 0; both reach the same parameter, so the two must be
  // kept in step with the registration in ToneElement.
  float Gain() { return tone->GetFloatParamValue(DSP::kUIThread, S("Gain")); }
  void SetGain(float v) { tone->SetFloatParam(DSP::kUIThread, 0, v); }
};

// Returns a reference into the map, so assigning to value, changed or sliderID edits the preset
// data itself. A missing key throws from at(), and a record of another type throws from
// boost::get.
Preset::FloatParamRecord& FloatAt(Preset::PresetData& d, const char* e, const char* p) {
  return boost::get<Preset::FloatParamRecord>(d.params.at(Preset::ParamKey(S(e), S(p))));
}

}  // namespace

TEST(PresetDSPOperations, CaptureCoversOnlyStoredParamsAndRoundTrips) {
  SetFixture f;
  f.SetGain(3.0f);
  Preset::PresetData captured = Preset::capturePresetData(f.dsp);
  EXPECT_EQ(4u, captured.params.size());  // Gain, Enable, Mode, Hold: never the preference-backed one
  EXPECT_FALSE(captured.params.count(Preset::ParamKey(S("Tone"), S("Remembered"))));
  EXPECT_FLOAT_EQ(3.0f, FloatAt(captured, "Tone", "Gain").value);
  EXPECT_TRUE(FloatAt(captured, "Tone", "Gain").changed);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), captured.extraBytes.at(S("Tone")).bytes);
  EXPECT_FALSE(captured.extraBytes.count(S("Meter")));
  EXPECT_TRUE(Preset::isPresetDataComplete(f.dsp, captured, 0));

  // Change everything, apply the capture, capture again: equal.
  f.SetGain(-5.0f);
  f.tone->state[0] = 99;
  Preset::applyPresetData(f.dsp, captured);
  EXPECT_FLOAT_EQ(3.0f, f.Gain());
  EXPECT_EQ(1, f.tone->state[0]);
  EXPECT_EQ(1, f.dsp.prepared);
  // The last argument, enabledOnly, is false, so disabled categories would count as well.
  EXPECT_TRUE(Preset::arePresetDataEqual(f.dsp, captured, Preset::capturePresetData(f.dsp), false));

  // One category only.
  Preset::PresetData eqOnly = Preset::capturePresetData(f.dsp, S("EQ"));
  // A capture limited to one category still lists the others, marked as disabled, so the flags
  // tell which part of the data was asked for.
  EXPECT_TRUE(eqOnly.categories.at(S("EQ")));
  EXPECT_FALSE(eqOnly.categories.at(S("Meters")));
  Preset::PresetData meterOnly = Preset::capturePresetData(f.dsp, boost::none, S("Meter"));
  // The third argument limits the capture to one element: only Hold remains of the four stored
  // parameters.
  EXPECT_EQ(1u, meterOnly.params.size());
}

TEST(PresetDSPOperations, DefaultDataUsesDefaultsOfAllElements) {
  SetFixture f;
  f.SetGain(9.0f);
  ElementTest::TestHost host;
  auto hidden = std::make_shared<ToneElement>(&host);
  f.table.assignElementCategory(hidden.get(), S("Hidden"), S("EQ"));
  // Added to the snapshot only, not to elements. The parameter record expected below can therefore
  // come from nowhere but the snapshot.
  f.dsp.all[S("Hidden")] = hidden;
  Preset::PresetData d = Preset::getDefaultPresetData(f.dsp);
  // The live gain is 9, so a zero here proves that the registered default was used.
  EXPECT_FLOAT_EQ(0.0f, FloatAt(d, "Tone", "Gain").value);
  EXPECT_TRUE(d.params.count(Preset::ParamKey(S("Hidden"), S("Gain"))));
  // The records are variants of several types; the generic lambda is instantiated for each type,
  // so the changed flag is checked on every record whatever it holds.
  for (const auto& p : d.params) EXPECT_TRUE(boost::apply_visitor([](const auto& r) { return r.changed; }, p.second));
  for (const auto& c : d.categories) EXPECT_TRUE(c.second);
  EXPECT_EQ((std::vector<uint8_t>{7, 7, 7, 7}), d.extraBytes.at(S("Tone")).bytes);
  // Not among the preset elements: its record keeps the zero bytes it was built with.
  EXPECT_EQ(std::vector<uint8_t>(4, 0), d.extraBytes.at(S("Hidden")).bytes);
}

TEST(PresetDSPOperations, ApplyRespectsCategories) {
  SetFixture f;
  Preset::PresetData d = Preset::capturePresetData(f.dsp);
  // The edited record differs from the live element in both parts, 6 against 0 and nines against
  // 1, 2, 3, 4, so each apply below shows which part got through.
  FloatAt(d, "Tone", "Gain").value = 6.0f;
  d.extraBytes.at(S("Tone")).bytes = {9, 9, 9, 9};

  // A disabled category still sets its parameters but not its state.
  d.categories[S("EQ")] = false;
  Preset::applyPresetData(f.dsp, d);
  EXPECT_FLOAT_EQ(6.0f, f.Gain());
  EXPECT_EQ(1, f.tone->state[0]);

  // With a map that disables it, neither.
  FloatAt(d, "Tone", "Gain").value = 12.0f;
  Preset::applyPresetData(f.dsp, d, {{S("EQ"), false}});
  // The record now asks for 12, so a reading of 6 means that this apply wrote nothing and the
  // value is left from the one before.
  EXPECT_FLOAT_EQ(6.0f, f.Gain());
  // A category absent from a non-empty map is not applied.
  Preset::applyPresetData(f.dsp, d, {{S("Meters"), true}});
  EXPECT_FLOAT_EQ(6.0f, f.Gain());
  // An empty map restricts nothing, and the map form does not run the order hook.
  Preset::applyPresetData(f.dsp, d, {});
  EXPECT_FLOAT_EQ(12.0f, f.Gain());
  // The data still marks EQ as disabled, and the first apply held the state back for that reason.
  // With the map form that flag no longer blocks it, so the nines arrive.
  EXPECT_EQ(9, f.tone->state[0]);
  // Four applies have run by now, but only the first was the form without a map.
  EXPECT_EQ(1, f.dsp.prepared);
}

TEST(PresetDSPOperations, MergeModes) {
  SetFixture f;
  Preset::PresetData source = Preset::capturePresetData(f.dsp);
  FloatAt(source, "Tone", "Gain").value = 4.0f;
  boost::get<Preset::FloatParamRecord>(source.params.at(Preset::ParamKey(S("Meter"), S("Hold")))).value = 8.0f;
  source.extraBytes.at(S("Tone")).bytes = {5, 5, 5, 5};
  source.categories[S("Meters")] = false;

  struct Case {
    int mode;
    float gain, hold;
    uint8_t state;
  };
  // A fresh destination has gain 0, hold 2 and state 1, and Meters is disabled in the source. Mode
  // 0 copies parameters of all categories but no state (4, 8, 1). Mode 1 copies parameters and
  // state of enabled categories only, so hold stays at 2 (4, 2, 5). Mode 2 copies both regardless
  // of the flag (4, 8, 5).
  for (const Case& c : {Case{0, 4.0f, 8.0f, 1}, Case{1, 4.0f, 2.0f, 5}, Case{2, 4.0f, 8.0f, 5}}) {
    // Captured anew in each round, because the merge changes the destination and one mode's result
    // would otherwise leak into the next.
    Preset::PresetData destination = Preset::capturePresetData(f.dsp);
    Preset::mergePresetData(source, destination, c.mode);
    EXPECT_FLOAT_EQ(c.gain, FloatAt(destination, "Tone", "Gain").value) << c.mode;
    EXPECT_FLOAT_EQ(c.hold, FloatAt(destination, "Meter", "Hold").value) << c.mode;
    EXPECT_EQ(c.state, destination.extraBytes.at(S("Tone")).bytes[0]) << c.mode;
  }

  // A destination bound to a slider keeps its value.
  Preset::PresetData bound = Preset::capturePresetData(f.dsp);
  FloatAt(bound, "Tone", "Gain").sliderID = 2;
  Preset::mergePresetData(source, bound, 0);
  // Without the slider binding, mode 0 would have brought the source's 4 here, as the first case
  // above shows.
  EXPECT_FLOAT_EQ(0.0f, FloatAt(bound, "Tone", "Gain").value);
}

TEST(PresetDSPOperations, CompletenessAndEquality) {
  SetFixture f;
  const Preset::PresetData full = Preset::capturePresetData(f.dsp);

  Preset::PresetData missing = full;
  missing.params.erase(Preset::ParamKey(S("Tone"), S("Enable")));
  EXPECT_FALSE(Preset::isPresetDataComplete(f.dsp, missing, 0));
  SetFixture lenient(true);
  // The same data that the strict interface refuses is complete for the lenient one: a missing
  // parameter record is tolerated there.
  EXPECT_TRUE(Preset::isPresetDataComplete(lenient.dsp, missing, 0));

  Preset::PresetData shortState = full;
  // Three bytes against the four that GetExtraBytesSize reports: a state record of the wrong
  // length makes the data incomplete.
  shortState.extraBytes.at(S("Tone")).bytes.resize(3);
  EXPECT_FALSE(Preset::isPresetDataComplete(f.dsp, shortState, 0));
  Preset::PresetData noCategories = full;
  noCategories.categories.clear();
  EXPECT_FALSE(Preset::isPresetDataComplete(f.dsp, noCategories, 0));

  Preset::PresetData nudged = full;
  // The smallest float above zero. That it counts as a difference shows that values are compared
  // exactly, with no tolerance.
  FloatAt(nudged, "Tone", "Gain").value = std::nextafter(0.0f, 1.0f);
  EXPECT_FALSE(Preset::arePresetDataEqual(f.dsp, full, nudged, false));
  Preset::PresetData unchanged = full;
  // The value stays equal here; the changed flag alone makes the two unequal.
  FloatAt(unchanged, "Tone", "Gain").changed = false;
  EXPECT_FALSE(Preset::arePresetDataEqual(f.dsp, full, unchanged, false));

  // Differences in a disabled category count only without enabledOnly.
  Preset::PresetData a = full;
  // EQ is switched off in a only, while b keeps it enabled. With enabledOnly that is enough to
  // leave out both the gain and the state difference, and the differing flag itself.
  a.categories[S("EQ")] = false;
  Preset::PresetData b = nudged;
  b.extraBytes.at(S("Tone")).bytes[0] = 42;
  EXPECT_TRUE(Preset::arePresetDataEqual(f.dsp, a, b, true));
  EXPECT_FALSE(Preset::arePresetDataEqual(f.dsp, a, b, false));
  // This interface is strict, so a record that one side lacks is a difference. The lenient fixture
  // in EqualityComparesTheKeysBothHold treats it otherwise.
  EXPECT_FALSE(Preset::arePresetDataEqual(f.dsp, full, missing, false));
}

TEST(PresetDSPOperations, ParamSignalsFireForCoveredParamsOnly) {
  SetFixture f;
  Signal<void> changed;
  int count = 0;
  changed.connect([&count]() { ++count; });
  std::vector<SignalConnection> connections = Preset::connectParamSignals(f.dsp, changed);
  EXPECT_EQ(4u, connections.size());
  // Going through the controller is what raises the signal; Gain is covered and Remembered is not,
  // so the count stops at 1.
  f.tone->GetFloatController(S("Gain"))->set(2.0f);
  EXPECT_EQ(1, count);
  f.tone->GetFloatController(S("Remembered"))->set(0.9f);
  EXPECT_EQ(1, count);
  // changed is declared after the fixture and so is destroyed before it. Cutting the connections
  // here keeps the elements' controllers from being tied to a signal that is gone.
  for (auto& c : connections) c.disconnect();
}

TEST(PresetStateElement, NamesTravelInFixedBlocks) {
  ElementTest::TestHost host;
  DSP::PresetState::PresetState withSlots(&host, DSP::kChannelConfigStereo, 11, 1024, 1024, 1024, 44100.0f);
  DSP::PresetState::PresetState plain(&host, DSP::kChannelConfigStereo, 0, 1024, 1024, 1024, 44100.0f);
  // Two name blocks plus one for each module slot: 1024 + 1024 + 11 * 1024 = 13312. With no slots
  // only the first two remain, 2048.
  EXPECT_EQ(13312u, withSlots.GetExtraBytesSize());
  EXPECT_EQ(2048u, plain.GetExtraBytesSize());
  EXPECT_EQ(0u, withSlots.GetNumParams());

  withSlots.globalPresetName = String(std::string(1500, 'g'));
  withSlots.secondaryPresetName = S("Second");
  withSlots.setModulePresetName(10, S("Last slot"));
  // With 11 slots the valid indexes are 0 to 10, so 11 is one past the end and the write is
  // dropped.
  withSlots.setModulePresetName(11, S("Ignored"));
  EXPECT_EQ(S(""), withSlots.getModulePresetName(11));
  // Filling with 0xFF first means that a zero found later was really written by GetExtraBytes.
  std::vector<uint8_t> bytes(withSlots.GetExtraBytesSize(), 0xFF);
  withSlots.GetExtraBytes(bytes.data());
  // The 1500 characters are cut to 1023, leaving the last byte of the block for the terminating
  // zero. The secondary name starts right after it, and slot n starts at 2048 + 1024 * n.
  EXPECT_EQ(0, bytes[1023]);
  EXPECT_EQ('S', bytes[1024]);
  EXPECT_EQ('L', bytes[2048 + 1024 * 10]);

  DSP::PresetState::PresetState restored(&host, DSP::kChannelConfigStereo, 11, 1024, 1024, 1024, 44100.0f);
  int emitted = 0;
  restored.namesChangedSignal.connect([&emitted]() { ++emitted; });
  restored.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_EQ(std::string(1023, 'g'), restored.globalPresetName.StdString());
  EXPECT_EQ(S("Second"), restored.secondaryPresetName);
  EXPECT_EQ(S("Last slot"), restored.getModulePresetName(10));
  restored.SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_EQ(2, emitted);  // once per restore, even when nothing changed

  // A block of the wrong length is ignored and announces nothing.
  restored.SetExtraBytes(bytes.data(), 2048);
  EXPECT_EQ(2, emitted);
  EXPECT_EQ(S("Second"), restored.secondaryPresetName);
}

TEST(PresetStateElement, DefaultBlockHoldsOnlyTheDefaultName) {
  ElementTest::TestHost host;
  DSP::PresetState::PresetState state(&host, DSP::kChannelConfigStereo, 2, 8, 8, 8, 44100.0f);
  state.globalPresetName = S("Live");
  state.secondaryPresetName = S("Other");
  std::vector<uint8_t> bytes(state.GetExtraBytesSize(), 0xFF);
  state.GetDefaultExtraBytes(bytes.data());
  // With the default state not enabled, the block of 8 + 8 + 2 * 8 = 32 bytes is all zeros,
  // although both live names are set.
  EXPECT_EQ(std::vector<uint8_t>(32, 0), bytes);
  state.defaultStateName = S("My Default Setting");
  state.defaultStateEnabled = true;
  state.GetDefaultExtraBytes(bytes.data());
  // A block of eight holds seven characters and a zero. Byte 8 starts the secondary name, which
  // stays blank: the live "Other" does not reach the default block.
  EXPECT_EQ(std::string("My Defa"), std::string(bytes.begin(), bytes.begin() + 7));
  EXPECT_EQ(0, bytes[7]);
  EXPECT_EQ(0, bytes[8]);
}

// Equality compares the keys both sides hold, whichever side lacks the
// others and wherever they fall in key order.
TEST(PresetDSPOperations, EqualityComparesTheKeysBothHold) {
  // Lenient, so that a key held by one side only does not by itself make the two unequal.
  SetFixture f(true);
  const Preset::PresetData full = Preset::capturePresetData(f.dsp);
  struct Case {
    std::vector<const char*> dropFromA, dropFromB;
    const char* changedElement;
    const char* changedParam;
    bool equal;
  };
  const Case cases[] = {
      {{}, {"Tone/Enable"}, "Tone", "Gain", false},
      {{"Meter/Hold", "Tone/Enable"}, {}, "Tone", "Gain", false},
      {{}, {"Tone/Enable", "Tone/Mode"}, "Meter", "Hold", false},
      {{"Tone/Enable"}, {"Meter/Hold", "Tone/Mode"}, "Tone", "Gain", false},
      {{}, {"Tone/Gain"}, "Tone", "Gain", true},
      {{"Tone/Gain"}, {"Meter/Hold"}, "Tone", "Gain", true},
      {{"Meter/Hold"}, {}, "Meter", "Hold", true},
  };
  auto drop = [](Preset::PresetData& d, const char* key) {
    const std::string k(key);
    const size_t slash = k.find('/');
    // The ASSERT leaves only this lambda, not the test. It catches a misspelled key, which would
    // erase nothing and weaken the case unnoticed.
    ASSERT_EQ(d.params.erase(Preset::ParamKey(S(k.substr(0, slash).c_str()), S(k.substr(slash + 1).c_str()))), 1u) << key;
  };
  for (const Case& c : cases) {
    Preset::PresetData a = full, b = full;
    for (const char* key : c.dropFromA) drop(a, key);
    for (const char* key : c.dropFromB) drop(b, key);
    // The change goes to whichever side still has the key, b if it does. In the fifth case b lacks
    // Tone/Gain, so a is changed, no shared key differs and the result is equal.
    Preset::PresetData& changed = b.params.count(Preset::ParamKey(S(c.changedElement), S(c.changedParam))) ? b : a;
    FloatAt(changed, c.changedElement, c.changedParam).value += 1.0f;
    const std::string where = std::string("changed ") + c.changedElement + "/" + c.changedParam + ", a lacks " +
                              std::to_string(c.dropFromA.size()) + ", b lacks " + std::to_string(c.dropFromB.size());
    EXPECT_EQ(Preset::arePresetDataEqual(f.dsp, a, b, false), c.equal) << where;
    EXPECT_EQ(Preset::arePresetDataEqual(f.dsp, b, a, false), c.equal) << where << ", swapped";
  }
}

// Records read from one set and bound to a rebuilt one that lacks some of
// their parameters: those are dropped, so none reaches an element the old
// set held.
TEST(PresetDSPOperations, BindingToARebuiltSetDropsTheRecordsItHasNoParameterFor) {
  Preset::PresetData captured;
  {
    // The inner scope destroys the old elements while the capture lives on, so the data must be
    // bound to the new set before it is applied.
    SetFixture old;
    old.SetGain(3.0f);
    old.meter->SetFloatParam(DSP::kUIThread, 0, 7.0f);
    captured = Preset::capturePresetData(old.dsp);
  }
  SetFixture rebuilt;
  // The tone element still exists in the fixture but is no longer in the table. Its gain staying
  // at 0 shows that the captured 3 did not reach it.
  rebuilt.dsp.elements = {{S("Meter"), rebuilt.meter}};
  Preset::bindPresetData(rebuilt.dsp, captured);
  EXPECT_FALSE(captured.params.count(Preset::ParamKey(S("Tone"), S("Gain"))));
  ASSERT_TRUE(captured.params.count(Preset::ParamKey(S("Meter"), S("Hold"))));
  Preset::applyPresetData(rebuilt.dsp, captured, captured.categories);
  EXPECT_FLOAT_EQ(7.0f, rebuilt.meter->GetFloatParamValue(DSP::kUIThread, S("Hold")));
  EXPECT_FLOAT_EQ(0.0f, rebuilt.Gain());
}
