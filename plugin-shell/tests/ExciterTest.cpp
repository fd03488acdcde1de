// The exciters of the exciter plug-in and of the suite keep their tube
// models in the user's cache folder, where they find the ones made before;
// and the exciter plug-in's transform follows its spectra when the exciter is
// rebuilt.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Exciter/plugin/ExciterPlugin.h"
#include "ShellTestSupport.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/chain/wrappers/MultibandElementWrapper.h"
#include "dsp/modules/ExciterElement.h"

using namespace ShellTest;

namespace {

// Every band processor (main and aux) of the set's "Exciter" element.
std::vector<DSP::Shared::Exciter::Exciter*> BandExciters(DSP::AutoDSPSet& set) {
  std::vector<DSP::Shared::Exciter::Exciter*> out;
  auto* composite = dynamic_cast<DSP::CompositeElement*>(set.GetElementPointer(String("Exciter")));
  if (!composite) return out;
  auto child = composite->GetChildren().find(String("Exciter"));
  if (child == composite->GetChildren().end()) return out;
  auto* crossover = dynamic_cast<DSP::CrossoverElementWrapper*>(child->second.element.get());
  if (!crossover || !crossover->GetMultibandWrapper()) return out;
  for (const auto& band : crossover->GetMultibandWrapper()->GetBandElements()) {
    auto* aux = dynamic_cast<DSP::AuxProcessingElementWrapper*>(band.get());
    for (unsigned k = 0; aux && k < 2; ++k)
      if (auto* e = dynamic_cast<DSP::Shared::Exciter::Exciter*>(aux->GetChild(k))) out.push_back(e);
  }
  return out;
}

}  // namespace

TEST(ExciterCache, TheUsersCacheFolderHoldsTheModelsTheExcitersLoad) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  ASSERT_TRUE(cache && *cache);
  const std::string folder = std::string(cache) + "/Tessaly/Tavro 7/Exciter Cache/";
  for (const char* file : {"TsTavro7Exciter", "TsTavro7"}) {
    SCOPED_TRACE(file);
    Instance i(Find(file), 48000.0f);
    ASSERT_NE(i.core, nullptr);
    EXPECT_EQ(i.transform().getOptions().exciterCacheFolder.StdString(), folder);
    const std::vector<DSP::Shared::Exciter::Exciter*> exciters = BandExciters(i.set());
    ASSERT_FALSE(exciters.empty());
    // The test home's cache holds the models of this rate: each exciter has
    // them from the start and builds none.
    for (DSP::Shared::Exciter::Exciter* e : exciters) EXPECT_TRUE(e->AreModelsReady());
  }
}

TEST(ExciterSpectra, TheTransformHoldsTheRebuiltExcitersMetersAfterARateChange) {
  Instance i(Find("TsTavro7Exciter"), 44100.0f);
  auto& t = dynamic_cast<DSP::ExciterPlugin::Transform&>(i.transform());
  auto* composite = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Exciter")));
  ASSERT_TRUE(composite);
  EXPECT_EQ(t.getPreExciterSpectrum(), composite->GetChildren().at(String("PreExciterSpectrum")).element);
  EXPECT_EQ(t.getPostExciterSpectrum(), composite->GetChildren().at(String("PostExciterSpectrum")).element);
  i.SetRate(48000.0f);
  composite = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Exciter")));
  EXPECT_EQ(t.getPreExciterSpectrum(), composite->GetChildren().at(String("PreExciterSpectrum")).element)
      << "the meters of the rebuilt exciter";
  EXPECT_EQ(t.getPostExciterSpectrum(), composite->GetChildren().at(String("PostExciterSpectrum")).element);
}
