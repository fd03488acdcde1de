// The descriptions a deliverable keeps carry its marks: kept by the plug-in,
// and the global element's as such; a transform that keeps every
// description marks none. Neither mark makes a description a hosted plug-in.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "Vessaron/plugin/VessaronPlugin.h"
#include "dsp/chain/DSPSetDescription.h"

using namespace ShellTest;

TEST(DescriptionFlags, EveryKeptDescriptionIsMarkedAndTheGlobalOneAsGlobal) {
  for (const Deliverable& d : Deliverables()) {
    SCOPED_TRACE(d.file);
    Instance i(d);
    ASSERT_NE(i.core, nullptr);
    const std::vector<DSP::ElementDescription>& kept = i.transform().getElementDescriptions();
    ASSERT_FALSE(kept.empty());
    unsigned globals = 0;
    for (const DSP::ElementDescription& e : kept) {
      SCOPED_TRACE(e.Name.StdString());
      EXPECT_TRUE(e.KeptByPlugin);
      EXPECT_EQ(e.IsGlobalElement, e.Name == String("Global"));
      EXPECT_FALSE(e.IsPluginElement.valid() && e.IsPluginElement.get());
      globals += e.IsGlobalElement ? 1 : 0;
    }
    EXPECT_EQ(globals, 1u);
  }
}

TEST(DescriptionFlags, KeepingEveryDescriptionMarksNone) {
  Instance suite(Find("TsTavro7"));
  DSP::TransformOptions options = suite.transform().getOptions();
  options.elementNames.clear();
  DSP::SuitePlugin::Transform all(&suite.plugin(), options);
  const std::vector<DSP::ElementDescription>& kept = all.getElementDescriptions();
  std::ifstream in(std::string(TAVRO_SHARED_RESOURCES) + "/DSP/DSPSet.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(kept.size(), DSP::readDSPSetDescription(text.str().c_str()).size());
  for (const DSP::ElementDescription& e : kept) {
    EXPECT_FALSE(e.KeptByPlugin) << e.Name.StdString();
    EXPECT_FALSE(e.IsGlobalElement) << e.Name.StdString();
  }
}
