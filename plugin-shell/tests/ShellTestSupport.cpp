/*
 * Gives the shell tests their fixtures: a table of deliverables with their factories, plugin
 * instances driven through the dispatch entry, temporary user folders, and readers for saved state
 * and published controllers. A test picks a row with Find and builds an Instance from it, which
 * puts the row's factory in a file-wide pointer before creating the core. Dispatch calls then
 * reach that factory through Lookup, so the pointer holds the factory of the instance made last.
 */
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include <zlib.h>

#include "DynEq/plugin/DynEqPlugin.h"
#include "Dynamics/plugin/DynamicsPlugin.h"
#include "Equalizer/plugin/EqualizerPlugin.h"
#include "Exciter/plugin/ExciterPlugin.h"
#include "Maximizer/plugin/MaximizerPlugin.h"
#include "StereoImager/plugin/StereoImagerPlugin.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "VintageCompressor/plugin/VintageCompressorPlugin.h"
#include "VintageEQ/plugin/VintageEQPlugin.h"
#include "VintageLimiter/plugin/VintageLimiterPlugin.h"
#include "VintageTape/plugin/VintageTapePlugin.h"
#include "TsBase/Util/Dictionary.h"

namespace ShellTest {

namespace {

// Lets the getters, each returning its own factory class, share one signature; F must convert
// implicitly to PluginFactory.
template <class F>
PluginFactory* As(F* (*get)()) {
  return get();
}

// The factory that the entry's descriptor and create operations look up:
// the one of the instance being made.
PluginFactory* currentFactory = nullptr;
PluginFactory* Lookup(const PluginLaunchOptions&) { return currentFactory; }

}  // namespace

const std::vector<Deliverable>& Deliverables() {
  // Built once on the first call and kept until the program ends, so references that Find hands
  // out stay valid. The suite's row has an empty element and list name.
  static const std::vector<Deliverable> all = {
      {"TsTavro7Equalizer", [] { return As(&EqualizerPlugin::getPluginFactory); }, "Equalizer",
       "AutomatableParamList_EQ.txt"},
      {"TsTavro7Dynamics", [] { return As(&DynamicsPlugin::getPluginFactory); }, "Dynamics",
       "AutomatableParamList_Dynamics.txt"},
      {"TsTavro7Imager", [] { return As(&ImagerPlugin::getPluginFactory); }, "Stereo Imager",
       "AutomatableParamList_Imager.txt"},
      {"TsTavro7VintageCompressor", [] { return As(&VintageCompressorPlugin::getPluginFactory); },
       "Vintage Compressor", "AutomatableParamList_VintageCompressor.txt"},
      {"TsTavro7Maximizer", [] { return As(&MaximizerPlugin::getPluginFactory); }, "Maximizer",
       "AutomatableParamList_Maximizer.txt"},
      {"TsTavro7DynEq", [] { return As(&DynEqPlugin::getPluginFactory); }, "Dynamic EQ",
       "AutomatableParamList_DynamicEQ.txt"},
      {"TsTavro7VintageLimiter", [] { return As(&VintageLimiterPlugin::getPluginFactory); }, "Vintage Limiter",
       "AutomatableParamList_VintageLimiter.txt"},
      {"TsTavro7Exciter", [] { return As(&ExciterPlugin::getPluginFactory); }, "Exciter",
       "AutomatableParamList_Exciter.txt"},
      {"TsTavro7VintageEQ", [] { return As(&VintageEQPlugin::getPluginFactory); }, "Vintage EQ",
       "AutomatableParamList_VintageEQ.txt"},
      {"TsTavro7VintageTape", [] { return As(&VintageTapePlugin::getPluginFactory); }, "Vintage Tape",
       "AutomatableParamList_VintageTape.txt"},
      {"TsTavro7", [] { return As(&SuitePlugin::getPluginFactory); }, "", ""},
  };
  return all;
}

const Deliverable& Find(const std::string& file) {
  for (const Deliverable& d : Deliverables())
    if (d.file == file) return d;
  // Records a non-fatal failure, so the test goes on with the first row and the returned reference
  // still refers to a real entry.
  ADD_FAILURE() << "no deliverable " << file;
  return Deliverables().front();
}

Instance::Instance(const Deliverable& d, float sampleRate, int32_t channelConfig) : deliverable(d) {
  currentFactory = d.factory();
  Create(d.file, sampleRate, channelConfig);
}

int32_t Instance::Entry(uint32_t op, uint32_t slot, PluginCore* instance, void* block) {
  return PluginCoreDispatch(&Lookup, kPluginInterfaceMagic, op, slot, instance, block, 0);
}

PrivateUserFolders::PrivateUserFolders() {
  // A writable array, because mkdtemp replaces the six X characters in place.
  char pattern[] = "/tmp/tavro-shell-test-XXXXXX";
  if (mkdtemp(pattern)) path_ = pattern;
  const char* data = getenv("XDG_DATA_HOME");
  const char* config = getenv("XDG_CONFIG_HOME");
  // Copied before the setenv calls below, which may invalidate the pointers getenv returned.
  previousData_ = data ? data : "";
  previousConfig_ = config ? config : "";
  setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
}

PrivateUserFolders::~PrivateUserFolders() {
  // A variable that was unset comes back as an empty string, which the XDG convention treats like
  // unset.
  setenv("XDG_DATA_HOME", previousData_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", previousConfig_.c_str(), 1);
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::vector<DSP::ElementParamData> Records(const std::vector<uint8_t>& state) {
  uint32_t length = 0;
  // State is a four-byte length of the unpacked text in host byte order, then a zlib stream. With
  // a length of 1000, the stream starts at byte 4 and unpacks into a 1000-byte buffer; a longer
  // text makes uncompress fail the expectation.
  std::memcpy(&length, state.data(), 4);
  std::vector<uint8_t> text(length);
  uLongf produced = length;
  EXPECT_EQ(uncompress(text.data(), &produced, state.data() + 4, uLong(state.size() - 4)), Z_OK);
  auto actions = std::make_shared<DSP::DSPSetDictionaryActions>();
  Util::DictionaryReaderJSON().Read(actions, text);
  return actions->GetParamData();
}

Controller::KeyValueCoding* Published(DSP::TavroDSPSet& set, const char* key) {
  auto found = set.controllerMap->find(String(key));
  // An unknown key gives null, but an entry holding another type makes any_cast throw.
  return found == set.controllerMap->end() ? nullptr : boost::any_cast<Controller::KeyValueCoding*>(found->second);
}

}  // namespace ShellTest
