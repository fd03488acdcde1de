/*
 * Runs the plug-in against small test bundles and checks loading, failure, the editor, saved state
 * and creation through the plug-in host. The fixture supplies an element host, a headless canvas
 * and a probe that reads the bundle's counters. Most checks end by asking the probe for the number
 * of live objects, which shows whether destruction went through the bundle. Plug-ins are locals of
 * the test bodies, so they are gone before the fixture members they refer to.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "TsBase/Util/DynamicLibrary.h"
#include "Vodove/Hosting/ElementHostImpl.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/TestableDSP/TestableDSPPlugin.h"
#include "devtools/testable/TestableDSPHostElement.h"
#include "tests/support/HeadlessHost.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/ScreenPlacement.h"

namespace {

// The bundle's own counters, read through a second handle on the same library.
struct BundleProbe {
  // Besides giving access to the counters, this handle keeps the library mapped after a plug-in
  // has unloaded its own, so the counts can still be read then.
  explicit BundleProbe(const char* path) : handle(::dlopen(path, RTLD_NOW)) {}
  ~BundleProbe() {
    if (handle) ::dlclose(handle);
  }
  int liveObjects() const { return reinterpret_cast<int (*)()>(::dlsym(handle, "TestBundle_LiveObjects"))(); }
  // Copies the text at once, because the bundle's buffer changes with the next object it is asked
  // for.
  std::string lastArguments() const {
    return reinterpret_cast<const char* (*)()>(::dlsym(handle, "TestBundle_LastArguments"))();
  }
  void* handle;
};

// The index is a checked_value so that a test can also pass one that is unset.
Vodove::TestableDSPPluginID Id(const char* path, checked_value<uint32_t> index) {
  Vodove::TestableDSPPluginID id;
  id.path = Util::FilePath(path);
  id.index = index;
  return id;
}

class TestableDSPPluginTest : public ::testing::Test {
 protected:
  TestableDSPPluginTest() : host("TDSP Plug-in", 512), hosted(UI::DisplayInfo{1, 0, 0, 1920, 1080}) {
    hosted.canvas.reset(new UI::Canvas("TDSP Test", 1, 1, "", "UI/Layout"));
  }
  std::unique_ptr<Vodove::TestableDSPPlugin> Make(const Vodove::TestableDSPPluginID& id,
                                                   UI::Canvas* canvas = nullptr) {
    return std::unique_ptr<Vodove::TestableDSPPlugin>(
        new Vodove::TestableDSPPlugin(id, 44100.0f, DSP::kChannelConfigStereo, host, canvas));
  }
  TestSupport::TestElementHost host;
  headless_test::HostedCanvas hosted;
  BundleProbe probe{TAVRO_TEST_TDSP_BUNDLE};
};

}  // namespace

TEST_F(TestableDSPPluginTest, ABundleGivesALoadedPlugin) {
  // The probe's functions are looked up through this handle, so going on without it would be
  // pointless.
  ASSERT_NE(probe.handle, nullptr);
  {
    auto plugin = Make(Id(TAVRO_TEST_TDSP_BUNDLE, 0u));
    ASSERT_TRUE(plugin->isLoaded());
    // One object serves as the DSP side and one as the UI side.
    EXPECT_EQ(probe.liveObjects(), 2);
    // The rate and channel configuration arrive as two separate arguments; the bundle joins them
    // with a bar.
    EXPECT_EQ(probe.lastArguments(), "44100.000000|Stereo");
    EXPECT_EQ(plugin->getKind(), uint32_t(Vodove::PluginID::TDSP));
    EXPECT_EQ(plugin->getName(), "TestableDSPHostElement");
    EXPECT_TRUE(plugin->hasEditor().valid() && plugin->hasEditor().get());
    int w = 0, h = 0;
    plugin->getEditorSize(w, h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 450);
    // The element's parameters through the plug-in interface, by name order.
    ASSERT_EQ(plugin->getNumParameters(), 3u);  // the string parameter travels as extra bytes
    EXPECT_EQ(plugin->getParameterName(0), "Gain");
    // Parameter 1 is Mode, after Gain, and its value 1 carries the label Wide.
    EXPECT_EQ(plugin->getParameterValueName(1, 1), "Wide");
    ASSERT_NE(plugin->getTestableElement(), nullptr);
    EXPECT_EQ(plugin->getTestableElement()->GetUIObject()->GetVersion(), 1u);
  }
  // Both objects went through the bundle's destroy function before it unloaded.
  EXPECT_EQ(probe.liveObjects(), 0);
}

TEST_F(TestableDSPPluginTest, FailuresLeaveAPluginThatIsNotLoaded) {
  // The cases stop at successive stages: the first two before a library is opened, the third at
  // loading, the fourth at the version check, the last two when objects are requested. Index 1
  // yields one object and index 5 none.
  struct Case {
    const char* what;
    Vodove::TestableDSPPluginID id;
  } cases[] = {
      {"unset index", Id(TAVRO_TEST_TDSP_BUNDLE, checked_value<uint32_t>())},
      {"empty path", Id("", 0u)},
      {"missing library", Id("/nonexistent/bundle.so", 0u)},
      {"factory version 2", Id(TAVRO_TEST_TDSP_BUNDLE_V2, 0u)},
      {"second object refused", Id(TAVRO_TEST_TDSP_BUNDLE, 1u)},
      {"no object", Id(TAVRO_TEST_TDSP_BUNDLE, 5u)},
  };
  for (const Case& c : cases) {
    auto plugin = Make(c.id);
    EXPECT_FALSE(plugin->isLoaded()) << c.what;
    EXPECT_EQ(plugin->getName(), "Invalid Element") << c.what;
    EXPECT_EQ(plugin->getTestableElement(), nullptr) << c.what;
    // A lone first object is destroyed through the bundle at once.
    EXPECT_EQ(probe.liveObjects(), 0) << c.what;
    // With no element there is nothing to show, so opening must fail without creating a window.
    EXPECT_FALSE(plugin->openEditor(nullptr, 0, 0)) << c.what;
    EXPECT_FALSE(plugin->isEditorOpen()) << c.what;
  }
}

TEST_F(TestableDSPPluginTest, EditorOpensAgainAndClosesTwice) {
  auto plugin = Make(Id(TAVRO_TEST_TDSP_BUNDLE, 0u), hosted.canvas.get());
  ASSERT_TRUE(plugin->isLoaded());
  EXPECT_EQ(plugin->getCanvas(), hosted.canvas.get());
  EXPECT_FALSE(plugin->isEditorOpen());
  ASSERT_TRUE(plugin->openEditor(nullptr, 10, 20));
  EXPECT_TRUE(plugin->isEditorOpen());
  UI::Window* first = plugin->getPanel();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getName(), "TestableDSPHostElement TDSP UI");
  EXPECT_EQ(first->getFrame()->getRootWindow(), first);
  // Opening while open closes the old editor first, so first points to a destroyed panel from here
  // on. The new panel may get the same address, which is why the check below is only for non-null.
  ASSERT_TRUE(plugin->openEditor(nullptr, 10, 20));
  EXPECT_TRUE(plugin->isEditorOpen());
  EXPECT_NE(plugin->getPanel(), nullptr);
  plugin->closeEditor();
  EXPECT_FALSE(plugin->isEditorOpen());
  // The second close finds neither panel nor window and must be harmless.
  plugin->closeEditor();
  EXPECT_EQ(plugin->getPanel(), nullptr);
}

TEST_F(TestableDSPPluginTest, StateWithStringsOfAnyLengthRestores) {
  auto a = Make(Id(TAVRO_TEST_TDSP_BUNDLE, 0u));
  auto b = Make(Id(TAVRO_TEST_TDSP_BUNDLE, 0u));
  ASSERT_TRUE(a->isLoaded() && b->isLoaded());
  // A longer string than the other plug-in holds: the extra bytes grow.
  std::vector<uint8_t> blob = {0xFD, 0xEE, 0xFB, 0x1F, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0};
  for (char c : std::string("hello")) blob.push_back(uint8_t(c));
  a->getTestableElement()->SetExtraBytes(blob.data(), unsigned(blob.size()));
  a->setParameterValue(DSP::kUIThread, 0, 3.0f);
  std::vector<uint8_t> state;
  a->saveState(DSP::kUIThread, state);
  // b has received neither the string nor the gain directly, so matching values can only have come
  // through the state bytes.
  ASSERT_TRUE(b->restoreState(DSP::kUIThread, uint32_t(state.size()), state.data()));
  EXPECT_EQ(b->getTestableElement()->GetCurrentBlob(), blob);
  EXPECT_EQ(b->getParameterValue(DSP::kUIThread, 0), 3.0f);
}

TEST_F(TestableDSPPluginTest, DestroyedWithItsEditorOpen) {
  auto plugin = Make(Id(TAVRO_TEST_TDSP_BUNDLE, 0u), hosted.canvas.get());
  ASSERT_TRUE(plugin->openEditor(nullptr, 0, 0));
  // No closeEditor call comes first: the destructor has to drop the panel before the element the
  // panel shows. The canvas belongs to the fixture and outlives both.
  plugin.reset();
  EXPECT_EQ(probe.liveObjects(), 0);
}

TEST_F(TestableDSPPluginTest, WithoutACanvasItMakesItsOwn) {
  auto plugin = Make(Id(TAVRO_TEST_TDSP_BUNDLE, 0u));
  ASSERT_NE(plugin->getCanvas(), nullptr);
  EXPECT_NE(plugin->getCanvas(), hosted.canvas.get());
  // The canvas name starts with the element's name, so the constructor must settle the name before
  // it makes the canvas.
  EXPECT_EQ(plugin->getCanvas()->getName(), "TestableDSPHostElement TDSP Canvas");
}

namespace {

// Answers each request by calling the handler back before returning, so the test needs no message
// loop or waiting.
struct DirectInstantiator : Vodove::PluginInstantiator {
  void requestInstantiation(Vodove::PluginInstantiatorHandler* h) override { h->instantiate(this); }
  void requestRelease(Vodove::PluginInstantiatorHandler* h) override { h->releasePlugin(); }
  UI::Canvas* getCanvas() override { return canvas; }
  UI::Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(TestableDSPPluginTest, ThePluginHostMakesItThroughTheInstalledFactory) {
  Vodove::TestableDSPPlugin::installFactory();
  Vodove::ElementHostImpl engineHost;
  DirectInstantiator instantiator;
  instantiator.canvas = hosted.canvas.get();
  {
    Vodove::PluginHost element(&engineHost, DSP::kChannelConfigStereo, nullptr, &instantiator, "Vendor", 48000.0f,
                               "Product");
    element.setPluginID(Vodove::PluginID::makeTDSP(String(TAVRO_TEST_TDSP_BUNDLE), 0), true);
    auto* plugin = dynamic_cast<Vodove::TestableDSPPlugin*>(element.getPlugin());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->isLoaded());
    EXPECT_EQ(plugin->getCanvas(), hosted.canvas.get());
    // The rate given to the PluginHost reaches the bundle: 48000 here against 44100 in the
    // fixture's Make.
    EXPECT_EQ(probe.lastArguments(), "48000.000000|Stereo");
    bool valid = false;
    EXPECT_EQ(element.getLoadResult(valid), Vodove::Loaded);

    element.setPluginID(Vodove::PluginID::makeTDSP(String(TAVRO_TEST_TDSP_BUNDLE_V2), 0), true);
    EXPECT_EQ(element.getLoadResult(valid), Vodove::Failed);
    // A failed load is still a known result: valid tells whether there is an outcome, not whether
    // it was good.
    EXPECT_TRUE(valid);
  }
  EXPECT_EQ(probe.liveObjects(), 0);
  // The factory is set through a static function and would outlast this test, so it is taken out
  // again.
  Vodove::PluginHost::setTestableDSPPluginFactory(nullptr);
}
