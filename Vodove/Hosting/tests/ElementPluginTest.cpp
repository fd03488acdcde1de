/*
 * Drives ElementPlugin, which presents a DSP element through the plug-in interface, over a
 * three-parameter test element and over one made by a loaded bundle. Parameter tests write plain
 * floats and read back what the element made of them. State tests build the expected bytes
 * separately with stateBlock, then compare or restore them. The later tests cover rendering,
 * attaching and who destroys the element, for which the bundle is asked for its own count.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "TsBase/Util/ByteStream.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/ElementPlugin.h"
#include "Vodove/Hosting/tests/ThreeParamElement.h"

namespace {

using hosting_test::ThreeParamElement;
using Vodove::ElementPlugin;

// Members are built in this order and destroyed in reverse, so the host exists before the element
// and plug-in that take its address and outlives the plug-in. The raw element pointer is kept to
// reach the test element's own fields; the fixture does not delete it.
struct Wrapped : ::testing::Test {
  Wrapped() : element(new ThreeParamElement(&host)), plugin(element, &host) {}
  Vodove::ElementHostImpl host;
  ThreeParamElement* element;
  ElementPlugin plugin;
};

// Writes the values in parameter order, little-endian on any machine: a 4-byte float, one byte and
// a 4-byte integer, 9 bytes in all. A null extra stops there, while a non-null one adds a 32-bit
// count and its bytes, so an empty vector still adds a count of zero.
std::vector<uint8_t> stateBlock(float gain, uint8_t on, uint32_t mode, const std::vector<uint8_t>* extra) {
  Util::ByteStream s;
  s.SetByteOrder(Util::DataStream::LittleEndian);
  s.WriteValue(gain);
  s.WriteValue(on);
  s.WriteValue(mode);
  if (extra) {
    s.WriteValue(uint32_t(extra->size()));
    if (!extra->empty()) s.WriteBytes(unsigned(extra->size()), extra->data());
  }
  return s.GetBuffer();
}

TEST_F(Wrapped, ParametersInNameOrderWithTheirDescriptions) {
  EXPECT_TRUE(plugin.isLoaded());
  EXPECT_EQ(plugin.getKind(), 0u);
  EXPECT_EQ(plugin.getPluginID().kind, Vodove::PluginID::None);
  EXPECT_EQ(plugin.getName(), String("Three"));
  EXPECT_EQ(plugin.getNumChannels(), 2u);
  EXPECT_FALSE(plugin.hasEditor().get());
  ASSERT_EQ(plugin.getNumParameters(), 3u);
  EXPECT_EQ(plugin.getParameterName(0), String("A Gain"));
  EXPECT_EQ(plugin.getParameterName(2), String("C Mode"));
  EXPECT_TRUE(plugin.getParameterName(3).IsNull());

  struct Case {
    uint32_t index;
    uint32_t kind;
    float min, max, def;
  };
  // Kind 0 keeps fractions, kind 1 is on or off and kind 2 takes whole numbers, as the next test
  // shows. Index 9 does not exist and answers an empty range, with its minimum above its maximum.
  for (const Case& c : {Case{0, 0, 0.0f, 4.0f, 1.0f}, Case{1, 1, 0.0f, 1.0f, 1.0f}, Case{2, 2, 0.0f, 3.0f, 1.0f},
                        Case{9, 0, 1.0f, 0.0f, 0.0f}}) {
    const Vodove::PluginParamInfo info = plugin.getParameterInfo(c.index);
    EXPECT_EQ(info.kind, c.kind) << c.index;
    EXPECT_EQ(info.minimum, c.min) << c.index;
    EXPECT_EQ(info.maximum, c.max) << c.index;
    EXPECT_EQ(info.defaultValue, c.def) << c.index;
  }
  EXPECT_EQ(plugin.getParameterLabel(0), String("x"));
  EXPECT_TRUE(plugin.getParameterFlag(0));
  EXPECT_TRUE(plugin.getParameterLabel(2).IsNull());
  EXPECT_FALSE(plugin.getParameterFlag(1));
  EXPECT_EQ(plugin.getParameterValueName(2, 3), String("High"));
  EXPECT_TRUE(plugin.getParameterValueName(0, 0).IsNull());
}

TEST_F(Wrapped, SettingValuesRoundsAndThresholds) {
  struct Case {
    uint32_t index;
    float set;
    float read;
  };
  // The switch turns on from 0.5 upwards. The mode rounds to the nearest whole number, with 2.5
  // going up to 3, and is held to its range, so -2 reads as 0.
  for (const Case& c : {Case{0, 2.5f, 2.5f}, Case{1, 0.49f, 0.0f}, Case{1, 0.5f, 1.0f}, Case{2, 2.5f, 3.0f},
                        Case{2, 1.49f, 1.0f}, Case{2, -2.0f, 0.0f}}) {
    plugin.setParameterValue(DSP::kUIThread, c.index, c.set);
    EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, c.index), c.read) << c.index << " " << c.set;
  }
  // An index past the last parameter takes nothing and reads 0, even right after 1 was written to
  // it.
  plugin.setParameterValue(DSP::kUIThread, 7, 1.0f);
  EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, 7), 0.0f);
}

// An element whose gain is bound to an inner element's, as a wrapper binds
// its parameters to the elements inside it.
class BoundGainElement : public DSP::ElementDispatcher {
 public:
  explicit BoundGainElement(DSP::ElementHost* host)
      : ElementDispatcher(host, String("Bound"), 1, 0, 0, 48000.0f, 1), inner(host) {
    // The constructor body runs after the members are built, so inner already has its own
    // parameters when this one is bound to its parameter 0.
    registerFloatParam(0, "A Gain", value_range<float>(0.0f, 4.0f), 1.0f, &gain).Bind(&inner, 0);
    finishParamRegistration();
  }
  ThreeParamElement inner;
  float gain = 1.0f;

 protected:
  void ProcessDSP(unsigned, float**) override {}
};

// A value set or restored on the UI side reaches the UI side of what it is
// bound to, as one set by the element's own panel does.
TEST(ElementPluginBinding, ValuesSetOnASideReachThatSideOfTheBoundParameters) {
  Vodove::ElementHostImpl host;
  auto* element = new BoundGainElement(&host);
  ElementPlugin plugin(element, &host);
  plugin.setParameterValue(DSP::kUIThread, 0, 2.5f);
  EXPECT_EQ(element->inner.GetFloatParam(DSP::kUIThread, 0), 2.5f) << "set";
  Util::ByteStream s;
  s.SetByteOrder(Util::DataStream::LittleEndian);
  // The element has a single float parameter, so its state is 4 bytes of value and then a count of
  // zero extra bytes.
  s.WriteValue(3.25f);
  s.WriteValue(uint32_t(0));
  ASSERT_TRUE(plugin.restoreState(DSP::kUIThread, uint32_t(s.GetBuffer().size()), s.GetBuffer().data()));
  EXPECT_EQ(element->inner.GetFloatParam(DSP::kUIThread, 0), 3.25f) << "restored";
}

TEST_F(Wrapped, StateIsTheValuesThenTheExtraBytes) {
  element->extra = {0xDE, 0xAD};
  plugin.setParameterValue(DSP::kUIThread, 0, 3.0f);
  plugin.setParameterValue(DSP::kUIThread, 1, 0.0f);
  plugin.setParameterValue(DSP::kUIThread, 2, 2.0f);
  // Starts with other bytes to show that saveState replaces the contents instead of appending to
  // them.
  std::vector<uint8_t> saved{1, 2, 3};
  plugin.saveState(DSP::kUIThread, saved);
  const std::vector<uint8_t> extra{0xDE, 0xAD};
  EXPECT_EQ(saved, stateBlock(3.0f, 0, 2, &extra));
  // Gain, switch, mode, the count and the two extra bytes make 15.
  ASSERT_EQ(saved.size(), 4u + 1u + 4u + 4u + 2u);

  // A state of the right length restores every value; one byte short sets none.
  const std::vector<uint8_t> other{7};
  const std::vector<uint8_t> block = stateBlock(0.5f, 1, 3, &other);
  // Eight bytes hold the gain and the switch but cut the mode short. The gain still reading 3.0
  // shows that nothing was applied before the length was found wanting.
  EXPECT_FALSE(plugin.restoreState(DSP::kUIThread, 8, block.data()));
  EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, 0), 3.0f);
  ASSERT_TRUE(plugin.restoreState(DSP::kUIThread, unsigned(block.size()), block.data()));
  EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, 0), 0.5f);
  EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, 1), 1.0f);
  EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, 2), 3.0f);
  EXPECT_EQ(element->extra, other);

  // Exactly the values: the element gets its default extra bytes.
  element->defaultExtra = {0x11, 0x22, 0x33};
  const std::vector<uint8_t> valuesOnly = stateBlock(1.5f, 0, 0, nullptr);
  ASSERT_TRUE(plugin.restoreState(DSP::kUIThread, unsigned(valuesOnly.size()), valuesOnly.data()));
  EXPECT_EQ(element->extra, element->defaultExtra);
  EXPECT_EQ(plugin.getParameterValue(DSP::kUIThread, 0), 1.5f);

  // A count that claims more bytes than follow fails.
  std::vector<uint8_t> truncated = stateBlock(1.0f, 1, 1, &other);
  // Byte 9 is the low byte of the count, right after the 4 + 1 + 4 bytes of values. It now claims
  // 50 extra bytes where one follows.
  truncated[9] = 50;
  EXPECT_FALSE(plugin.restoreState(DSP::kUIThread, unsigned(truncated.size()), truncated.data()));
}

TEST_F(Wrapped, FixedSizeExtraBytesMustMatch) {
  element->variableExtra = false;
  // Both are two bytes long, so the mismatches below come from the state blocks alone.
  element->extra = {1, 2};
  element->defaultExtra = {9, 9};
  const std::vector<uint8_t> two{5, 6}, three{5, 6, 7};
  const std::vector<uint8_t> good = stateBlock(1.0f, 1, 1, &two);
  ASSERT_TRUE(plugin.restoreState(DSP::kUIThread, unsigned(good.size()), good.data()));
  EXPECT_EQ(element->extra, two);
  const std::vector<uint8_t> valuesOnly = stateBlock(1.0f, 1, 1, nullptr);
  // With a variable size this block would bring in the default bytes; with a fixed size it is
  // refused, although defaultExtra has the right length.
  EXPECT_FALSE(plugin.restoreState(DSP::kUIThread, unsigned(valuesOnly.size()), valuesOnly.data()));
  const std::vector<uint8_t> longer = stateBlock(1.0f, 1, 1, &three);
  EXPECT_FALSE(plugin.restoreState(DSP::kUIThread, unsigned(longer.size()), longer.data()));
}

TEST_F(Wrapped, RendersTheElementAndFeedsTheEngineTransport) {
  // Set on the processing side, the one that renders. 0.25 times 2 gives 0.5 in both channels,
  // written into the same buffers.
  plugin.setParameterValue(DSP::kDSPThread, 0, 2.0f);
  Vodove::TransportInfo t;
  t.running = 1u;
  t.position = uint64_t(4096);
  // Nothing here calls host.setTransport: process itself hands the transport to the host.
  plugin.process(t);
  EXPECT_EQ(host.getTransport().position.get(), 4096u);
  std::vector<float> l(32, 0.25f), r(32, 0.25f);
  float* ch[2] = {l.data(), r.data()};
  plugin.render(32, 2, ch);
  EXPECT_EQ(l, std::vector<float>(32, 0.5f));
  EXPECT_EQ(r, std::vector<float>(32, 0.5f));
}

TEST(ElementPluginAttach, AttachesOnceAndHonoursOwnership) {
  Vodove::ElementHostImpl host;
  // Declared outside the inner scope so that it outlives the plug-in it is attached to.
  ThreeParamElement kept(&host);
  {
    // Built without an element, the plug-in is not loaded, has no parameters and saves an empty
    // state, clearing the byte already in the vector.
    ElementPlugin p(1, &host, 44100.0f);
    EXPECT_FALSE(p.isLoaded());
    EXPECT_EQ(p.getNumParameters(), 0u);
    std::vector<uint8_t> out{1};
    p.saveState(DSP::kUIThread, out);
    EXPECT_TRUE(out.empty());
    // False leaves ownership with the test; kept is a local object, which must not be deleted.
    p.attachElement(&kept, false);
    auto* second = new ThreeParamElement(&host);
    p.attachElement(second, true);
    EXPECT_EQ(p.getElement(), &kept);
    // The second attach was turned down although it offered ownership, so the element still
    // belongs to the test. Had the plug-in taken it, this would free it twice.
    delete second;
    EXPECT_EQ(p.getNumParameters(), 3u);
  }
  // Not owned: still alive and usable.
  EXPECT_EQ(kept.GetName(), String("Three"));
}

// The bundle's count of elements it destroyed; 0 while it is not loaded. The
// bundle may stay loaded from an earlier run in this process.
int destroyedByTheBundle() {
  // RTLD_NOLOAD gives a handle only when the bundle is already loaded, so asking for the count
  // never loads it. The handle still adds a reference, which dlclose gives back.
  void* handle = dlopen(TAVRO_TEST_ELEMENT_BUNDLE, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return 0;
  auto count = reinterpret_cast<int (*)()>(dlsym(handle, "ElementBundle_DestroyedCount"));
  // -1 means a loaded bundle without the counting function, which the caller's ASSERT_GE tells
  // apart from a count of zero.
  const int n = count ? count() : -1;
  dlclose(handle);
  return n;
}

TEST(ElementPluginBundle, MadeAndDestroyedByTheBundle) {
  Vodove::ElementHostImpl host;
  const int destroyedBefore = destroyedByTheBundle();
  ASSERT_GE(destroyedBefore, 0);
  {
    ElementPlugin p(Util::FilePath(TAVRO_TEST_ELEMENT_BUNDLE), 0, 1, &host, 48000.0f);
    ASSERT_TRUE(p.isLoaded());
    EXPECT_EQ(p.getName(), String("Three"));
    EXPECT_EQ(p.getNumParameters(), 3u);
    std::vector<uint8_t> state;
    p.saveState(DSP::kUIThread, state);
    // 9 bytes of values and a 4-byte count of zero.
    EXPECT_EQ(state.size(), 13u);
  }
  // The plug-in has been destroyed by now. If that unloaded the bundle there is no count left to
  // read; otherwise it must have grown by exactly one.
  void* handle = dlopen(TAVRO_TEST_ELEMENT_BUNDLE, RTLD_NOW | RTLD_NOLOAD);
  if (handle) {
    auto count = reinterpret_cast<int (*)()>(dlsym(handle, "ElementBundle_DestroyedCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), destroyedBefore + 1);
    dlclose(handle);
  }
  // Another index makes nothing; a bundle without the destroy entry, or none at all, loads nothing.
  EXPECT_FALSE(ElementPlugin(Util::FilePath(TAVRO_TEST_ELEMENT_BUNDLE), 1, 1, &host, 48000.0f).isLoaded());
  EXPECT_FALSE(ElementPlugin(Util::FilePath(TAVRO_TEST_CREATE_ONLY_BUNDLE), 0, 1, &host, 48000.0f).isLoaded());
  EXPECT_FALSE(ElementPlugin(Util::FilePath("/nonexistent/bundle.so"), 0, 1, &host, 48000.0f).isLoaded());
}

}  // namespace
