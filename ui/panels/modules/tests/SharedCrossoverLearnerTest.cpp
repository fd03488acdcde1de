/*
 * Checks that a page takes the shared learner back when it is shown again. Each test sets a band
 * count, builds its page, hides it, then builds the two-band imager page, which leaves the learner
 * on one cutoff. Showing the first page and running a block must bring back that page's own cutoff
 * count, which is one less than its bands.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include <memory>
#include <string>
#include "dsp/modules/CrossoverLearning.h"
#include "ui/core/LayoutFile.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/modules/ExciterPanel.h"
#include "ui/panels/modules/StereoImagerPanel.h"
#include "ui/panels/modules/tests/ModulePageRig.h"

namespace {

using module_page_test::ModulePageRig;

// "Crossover Learn" is one element for every multiband page. Each page
// points it at its own crossover when built; the page shown learns, so a
// page shown after another page was built takes the learner back.
class SharedCrossoverLearnerTest : public ModulePageRig {
 protected:
  // Tries the element itself, then a child of the same name, since a failed cast gives null. The
  // result is null if neither is the learner, so the tests assert on it before use.
  DSP::CrossoverAdaptation::CrossoverAdaptation* learner() {
    auto* l = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(element("Crossover Learn"));
    if (!l) l = dynamic_cast<DSP::CrossoverAdaptation::CrossoverAdaptation*>(element("Crossover Learn/Crossover Learn"));
    return l;
  }
  void setBands(const char* module, unsigned bands) {
    element(module)->GetEnumController(String("Num Bands"))->setInOneGesture(bands);
  }
  // The imager page, built after the page under test, with two bands.
  void buildImagerAfter() {
    setBands("Stereo Imager", 2u);
    imager.reset(new UI::Panel::StereoImager(frame, root, static_cast<DSP::AutoDSPSet*>(set()),
                                             static_cast<UI::HistoryWindow*>(&history), pulse.get(),
                                             static_cast<Util::ConfigFile*>(&preferences),
                                             UI::Panel::StereoImager::kPanelIndex));
    imager->setBounds(0, 0, kWidth, kHeight);
    ASSERT_TRUE(UI::LayoutFile::loadLayout(
        Util::FolderPath(), String(module_page_test::layoutResource("Stereo Imager Panel").c_str()), frame,
        imager.get()));
    imager->hide();
    runBlock("Crossover Learn");
    // Two bands give one cutoff, which differs from the 3 and 2 expected later, so those checks
    // cannot pass on a count left from here.
    ASSERT_EQ(1u, learner()->GetCutoffCount()) << "the page built last took the learner";
  }
  // As a member of the derived fixture, it is destroyed before the base fixture's members.
  std::unique_ptr<UI::Panel::StereoImager> imager;
};

TEST_F(SharedCrossoverLearnerTest, ShowingTheDynamicsPageLearnsItsOwnCrossover) {
  setBands("Dynamics", 4u);
  auto* page = makePanel<UI::Panel::Dynamics>(UI::Panel::Dynamics::kPanelIndex);
  ASSERT_TRUE(loadLayout("Dynamics Panel"));
  ASSERT_NE(nullptr, learner());
  page->hide();
  buildImagerAfter();
  // Taken after both pages are built, so the comparison covers only the show and the block after
  // it.
  const size_t failures = UI::Panel::bindingFailureCount();
  page->show();
  runBlock("Crossover Learn");
  // Four bands meet at three crossover points.
  EXPECT_EQ(3u, learner()->GetCutoffCount());
  EXPECT_EQ(failures, UI::Panel::bindingFailureCount());
}

TEST_F(SharedCrossoverLearnerTest, ShowingTheExciterPageLearnsItsOwnCrossover) {
  setBands("Exciter", 3u);
  auto* page = makePage<UI::Panel::Exciter>(static_cast<DSP::AutoDSPSet*>(set()),
                                            static_cast<UI::HistoryWindow*>(&history), pulse.get(),
                                            static_cast<Util::ConfigFile*>(&preferences), 4u,
                                            UI::Panel::Exciter::kPanelIndex);
  ASSERT_TRUE(loadLayout("Exciter Panel"));
  ASSERT_NE(nullptr, learner());
  page->hide();
  buildImagerAfter();
  const size_t failures = UI::Panel::bindingFailureCount();
  page->show();
  runBlock("Crossover Learn");
  // Three bands give two cutoffs, against the imager's one.
  EXPECT_EQ(2u, learner()->GetCutoffCount());
  EXPECT_EQ(failures, UI::Panel::bindingFailureCount());
}

}  // namespace
