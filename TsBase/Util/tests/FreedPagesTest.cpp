// Where freed pages go back: on the main thread for every occasion, off it
// only for an export's own thread and a plug-in's UI turn.

#include <gtest/gtest.h>

#include <thread>

#include "TsBase/Util/FreedPages.h"
#include "TsBase/Util/HeapTrim.h"

using Util::FreedPages;

TEST(FreedPages, PagesGoBackOnlyWhereTheOccasionAllows) {
  const struct {
    FreedPages occasion;
    bool offTheMainThread;
  } cases[] = {{FreedPages::ReplacedGenerationFreed, false}, {FreedPages::PluginConfigurationChanged, false},
               {FreedPages::PluginUITurnAfterChange, true},  {FreedPages::ProgramRateChanged, false},
               {FreedPages::ShownGenerationsFreed, false},   {FreedPages::TrackRemoved, false},
               {FreedPages::ExportEnded, true},              {FreedPages::ProgramRateChangeFailed, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.occasion));
    uint64_t before = Util::FreedHeapMemoryReturns();
    EXPECT_TRUE(Util::ReturnFreedPagesAfter(c.occasion));
    EXPECT_EQ(Util::FreedHeapMemoryReturns(), before + 1);
    before = Util::FreedHeapMemoryReturns();
    bool returned = !c.offTheMainThread;
    std::thread([&] { returned = Util::ReturnFreedPagesAfter(c.occasion); }).join();
    EXPECT_EQ(returned, c.offTheMainThread);
    EXPECT_EQ(Util::FreedHeapMemoryReturns(), before + (c.offTheMainThread ? 1 : 0));
  }
}
