/*
 * Checks the segment lookup, the run search and the loop made by a click. The first three tests
 * call the static functions on small hand-made lists and need no engine. The walk test takes the
 * single lookup as its reference, so it proves agreement only, while the first test pins the
 * lookup's own answers. The last test sends clicks through a time scale and an engine with an
 * imported track.
 */
#include <gtest/gtest.h>

#include "app/project/tests/ProjectTestSupport.h"
#include "app/views/SegmentationController.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace {

using UI::SegmentRunSelector;

std::vector<Segment> segments(std::initializer_list<std::tuple<float, float, const char*>> list) {
  std::vector<Segment> out;
  for (const auto& s : list) out.push_back(Segment{std::get<0>(s), std::get<1>(s), String(std::get<2>(s))});
  return out;
}

TEST(SegmentRunSelector, FindsTheSegmentUnderASample) {
  // The first list has no holes; the second has one before 0.5 s and one between 1 s and 2 s.
  const auto list = segments({{0.0f, 10.0f, "A"}, {10.0f, 20.0f, "A"}, {20.0f, 30.0f, "B"}});
  const auto gap = segments({{0.5f, 1.0f, "A"}, {2.0f, 3.0f, "B"}});
  struct Case {
    const std::vector<Segment>* list;
    uint64_t position;
    unsigned expected;
  };
  // At 44100 the first list's boundaries are 441000, 882000 and 1323000, and the second's are
  // 22050, 44100, 88200 and 132300. Position 22049 lies before the first segment and gets the
  // fallback 0, the same answer as the real hit at 22050.
  const Case cases[] = {
      {&list, 0, 0},       {&list, 440999, 0}, {&list, 441000, 1}, {&list, 1322999, 2},
      {&list, 1323000, 2},  // the end of the last segment belongs to it
      {&list, 1323001, 0},  // beyond it
      {&gap, 22049, 0},    {&gap, 22050, 0},   {&gap, 50000, 0},   // between: none, 0
      {&gap, 88200, 1},    {&gap, 132300, 1},
      {&list, uint64_t(1) << 40, 0},  // 64-bit positions
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(c.expected, SegmentRunSelector::segmentIndexAt(*c.list, c.position, 44100.0f));
  }
}

TEST(SegmentRunSelector, ARunStopsAtTheFirstOtherLabel) {
  // Label A returns after other labels, so a search by label alone would wrongly join 4-5 to 0-1.
  const auto list = segments({{0, 1, "A"}, {1, 2, "A"}, {2, 3, "B"}, {3, 4, "silence"}, {4, 5, "A"}, {5, 6, "A"}});
  struct Case {
    unsigned index, first, last;
  };
  // Starting from either end of a run must give the same pair, which exercises both search
  // directions.
  const Case cases[] = {{0, 0, 1}, {1, 0, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 5}, {5, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(std::make_pair(c.first, c.last), SegmentRunSelector::labelRunAround(list, c.index));
  }
}

// The walk over many positions must answer exactly as the lookup does
// one position at a time, for ordered lists and for the lists it cannot
// walk (overlaps, reversed order, positions that go back).
TEST(SegmentRunSelector, TheWalkAnswersAsTheLookupDoes) {
  const float rate = 100.0f;
  // Steps of 3 land on some boundaries, such as 300, and pass on either side of others, such as
  // 198 and 201 around 200. The extra 1200s test repeated positions. The largest value is clamped
  // to INT64_MAX, which is also where the 1e30 s end saturates, so there the rule for the last
  // segment's end answers 1.
  const std::vector<uint64_t> ascending = [] {
    std::vector<uint64_t> p;
    for (uint64_t i = 0; i <= 1200; i += 3) p.push_back(i);
    p.insert(p.end(), {1200, 1200, uint64_t(1) << 40, ~uint64_t(0)});
    return p;
  }();
  const std::vector<uint64_t> descending(ascending.rbegin(), ascending.rend());
  // Overlap alone does not stop the walk. The row with starts 0, 200, 500 and ends 400, 600, 900
  // is walked, and position 300 gives 0, the first of its two holders. In the row with the long
  // segment the ends run 1000, 300, 1200, so each position is looked up singly.
  struct Case {
    const char* name;
    std::vector<Segment> list;
    const std::vector<uint64_t>* positions;
  } cases[] = {
      {"adjacent", segments({{0, 2, "A"}, {2, 5, "B"}, {5, 12, "C"}}), &ascending},
      {"gaps and a start after 0", segments({{0.5f, 1, "A"}, {3, 4, "B"}, {4.5f, 9, "A"}}), &ascending},
      {"empty and equal segments", segments({{1, 1, "A"}, {1, 3, "B"}, {1, 3, "C"}, {3, 3, "D"}, {3, 6, "E"}}),
       &ascending},
      {"overlaps with ascending bounds", segments({{0, 4, "A"}, {2, 6, "B"}, {5, 9, "C"}}), &ascending},
      {"a long one over a short one", segments({{0, 10, "A"}, {2, 3, "B"}, {4, 12, "C"}}), &ascending},
      {"reversed order", segments({{6, 9, "C"}, {3, 6, "B"}, {0, 3, "A"}}), &ascending},
      {"negative and huge times", segments({{-2, 1, "A"}, {1, 1e30f, "B"}}), &ascending},
      {"positions going back", segments({{0, 2, "A"}, {2, 5, "B"}, {5, 12, "C"}}), &descending},
      {"one segment", segments({{2, 7, "A"}}), &ascending},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned> walked;
    SegmentRunSelector::segmentIndicesAt(c.list, *c.positions, rate, walked);
    // Asserted before the loop, which indexes both vectors by the same k.
    ASSERT_EQ(walked.size(), c.positions->size());
    for (size_t k = 0; k < walked.size(); ++k)
      ASSERT_EQ(walked[k], SegmentRunSelector::segmentIndexAt(c.list, (*c.positions)[k], rate))
          << "position " << (*c.positions)[k];
  }
  // The stale 7 shows that the output is cleared even when there are no positions.
  std::vector<unsigned> none{7u};
  SegmentRunSelector::segmentIndicesAt(segments({{0, 1, "A"}}), {}, rate, none);
  EXPECT_TRUE(none.empty());
}

class SelectRunTest : public project_test::Fixture {};

TEST_F(SelectRunTest, AClickLoopsItsRunAndSeeksToItsStart) {
  UI::TimeScale scale(String("Time"), 0, 0, false);
  SegmentRunSelector selector(&scale, engine.get());
  selector.selectRunAt(10);  // no track: nothing
  EXPECT_FALSE(engine->isLoopEnabled());

  makeProject();
  const std::string path = sources + "/long.wav";
  // The audio runs one second past the last segment's end at 30 s.
  project_test::writeWav(path, 1, 44100, 44100 * 31);
  importAndWait({Util::FilePath(String(path.c_str()))}, 1);
  project->selectTrack(0, true);
  // The next statement dereferences the current track, so the test waits until there is one.
  ASSERT_TRUE(pumpUntil([&] { return engine->getCurrentTrack() != nullptr; }));
  // Assigns through the returned reference, so selectRunAt reads this list from the track.
  engine->getCurrentTrack()->getSegments() = segments({{0.0f, 10.0f, "A"}, {10.0f, 20.0f, "A"}, {20.0f, 30.0f, "B"}});

  // One pixel per second.
  scale.setPixelLength(31);
  scale.setLength(44100 * 31);
  scale.setViewRange(UI::TimeScale::SampleRange(0, 44100 * 31 - 1), true);
  struct Case {
    int x;
    unsigned long long start, end;
  };
  // Pixel 15 falls in the second A, whose run also takes in the first, so the loop is 0 to 20 s,
  // or 882000 samples. Pixel 25 falls in B, which stands alone.
  const Case cases[] = {{15, 0, 882000}, {3, 0, 882000}, {25, 882000, 1323000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    selector.selectRunAt(c.x);
    EXPECT_TRUE(engine->isLoopEnabled());
    EXPECT_EQ(AudioEngine::AudioEngine::SampleRange(c.start, c.end), engine->getLoopRange());
    // The seek is observed through the anchor sample, which must equal the loop's start.
    EXPECT_EQ(c.start, engine->getAnchorSample());
  }
}

}  // namespace
