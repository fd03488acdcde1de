// The scan states of the test plug-ins, examined in this process by the
// one-plug-in scan task.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/ScanOnePluginTask.h"
#include "Vodove/Hosting/tests/HostingTestSupport.h"

namespace {

using Vodove::PluginID;
using Vodove::PluginInfo;

class FormatScan : public ::testing::Test {
 protected:
  // Runs one examination on the calling thread. The record goes in with only its identity and
  // path, and the result is read from the task, not from the local record. A task that does not
  // run fails the test, but its record is still returned. The filtered set is the deny list, empty
  // unless a test gives one.
  Vodove::PluginRecord scan(const PluginID& id, const char* path, std::set<PluginID> filtered = {}) {
    Vodove::PluginRecord record;
    record.id = id;
    record.path = Util::FilePath(path);
    auto task = std::make_shared<Vodove::ScanOnePluginTask>(record, &instantiator, String("Vendor"),
                                                            String("Product"), filtered);
    EXPECT_TRUE(task->runNow());
    return task->getRecord();
  }

  Vodove::Test::NowInstantiator instantiator;

 private:
  Vodove::Test::TestLV2Path lv2Path_;
};

TEST_F(FormatScan, StatesOfTheTestPlugins) {
  struct Case {
    PluginID id;
    const char* path;
    PluginInfo::State state;
  };
  // A scan sorts more finely than a load: the LV2 instrument loads in the plug-in host element,
  // yet is NotAnEffect here.
  const Case cases[] = {
      {PluginID::makeLV2("urn:tavro:test:lv2-gain"), TAVRO_TEST_LV2_GAIN_LIBRARY, PluginInfo::Usable},
      {PluginID::makeLV2("urn:tavro:test:lv2-instrument"), TAVRO_TEST_LV2_INSTRUMENT_LIBRARY,
       PluginInfo::NotAnEffect},
      {PluginID::makeVST(TAVRO_TEST_SEAMEFFECT, 0), TAVRO_TEST_SEAMEFFECT, PluginInfo::Usable},
      {PluginID::makeVST(TAVRO_TEST_SEAMSYNTH, 0), TAVRO_TEST_SEAMSYNTH, PluginInfo::NotAnEffect},
      {PluginID::makeVST(TAVRO_TEST_SEAMCOREONLY, 0), TAVRO_TEST_SEAMCOREONLY, PluginInfo::OwnPluginRefused},
      {PluginID::makeVST(TAVRO_TEST_SEAMNOEDITOR, 0), TAVRO_TEST_SEAMNOEDITOR, PluginInfo::NoEditor},
      {PluginID::makeVST(TAVRO_TEST_SEAMSHELL, 0), TAVRO_TEST_SEAMSHELL, PluginInfo::ShellPlugin},
      {PluginID::makeVST(TAVRO_TEST_SEAMWRONGABI, 0), TAVRO_TEST_SEAMWRONGABI, PluginInfo::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(scan(c.id, c.path).state, c.state);
  }
}

TEST_F(FormatScan, ASeamEffectIsKnownByItsUniqueIDAfterTheScan) {
  // The identity goes in with a unique ID of 0; the scan puts the plug-in's own in its place and
  // fills in the name.
  Vodove::PluginRecord done = scan(PluginID::makeVST(TAVRO_TEST_SEAMEFFECT, 0), TAVRO_TEST_SEAMEFFECT);
  EXPECT_EQ(done.id.vstUniqueID, 0x66457354u);
  EXPECT_EQ(done.text, String("Seam Effect"));
  // The deny list matches the identity the scan learnt; a refused own plug-in is never filtered.
  EXPECT_EQ(scan(PluginID::makeVST(TAVRO_TEST_SEAMEFFECT, 0), TAVRO_TEST_SEAMEFFECT,
                 {PluginID::makeVST(TAVRO_TEST_SEAMEFFECT, 0x66457354u)})
                .state,
            PluginInfo::Filtered);
  // The list names the very identity that is scanned, and the refusal still comes first.
  EXPECT_EQ(scan(PluginID::makeVST(TAVRO_TEST_SEAMCOREONLY, 0), TAVRO_TEST_SEAMCOREONLY,
                 {PluginID::makeVST(TAVRO_TEST_SEAMCOREONLY, 0)})
                .state,
            PluginInfo::OwnPluginRefused);
}

}  // namespace
