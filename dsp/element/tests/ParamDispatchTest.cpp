/*
 * Checks how a parameter change travels between the UI side and the processing side of an element.
 * A UI set changes the UI value at once and posts a command; the next block runs it, and UpdateUI
 * then completes it. Changes made on the processing side reach the UI through PollParamChanges.
 * Tests that need a waiting command run one block first, because an idle host applies commands at
 * once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "dsp/element/DSPCommandFIFO.h"

using namespace ElementTest;

namespace {

// Reads its parameters inside processing, to see what the audio side sees.
class GainElement : public ProbeElement {
 public:
  // Passing false for seal lets the base register Gain at index 0 and leave registration open.
  // Mute and Mode must be added before the set is sealed, as a later registration throws.
  explicit GainElement(DSP::ElementHost* host) : ProbeElement(host, DSP::kChannelConfigStereo, 44100.0f, 1, false) {
    registerBoolParam(1, "Mute", false, &mute);
    registerEnumParam(2, "Mode", value_range<unsigned>(0, 3), 1, nullptr, &mode);
    finishParamRegistration();
  }
  std::vector<float> gainSeen;
  bool mute = false;
  unsigned mode = 0;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    gainSeen.push_back(gain);
    ProbeElement::ProcessDSP(frames, channels);
  }
};

}  // namespace

TEST(ParamDispatch, UIChangeReachesTheAudioThreadAtTheNextBlockAndIsFreedOnTheUISide) {
  TestHost host;
  GainElement e(&host);
  Buffers b(2, 64);
  host.ProcessBlock(e, 64, b.get());  // the host is now processing
  const int completedBefore = host.completed;

  // The two sides now differ: the UI reads 2 while processing still reads the default 1, until the
  // one command in the process FIFO runs.
  EXPECT_TRUE(e.SetFloatParam(DSP::kUIThread, 0, 2.0f));
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 2.0f);
  EXPECT_EQ(e.GetFloatParam(DSP::kDSPThread, 0), 1.0f);
  EXPECT_TRUE(e.HasPendingCommands(0));
  EXPECT_EQ(e.GetProcessFIFO().GetSize(), 512u);
  EXPECT_EQ(e.GetProcessFIFO().GetName(), String("Probe Process FIFO"));
  EXPECT_EQ(e.GetProcessFIFO().GetCount(), 1u);

  // Runs the block away from the test thread. The join comes before the checks, so the element's
  // plain vectors are read only after the writes to them have ended.
  std::thread audio([&]() { host.ProcessBlock(e, 64, b.get()); });
  audio.join();
  ASSERT_EQ(e.gainSeen.size(), 2u);
  EXPECT_EQ(e.gainSeen[1], 2.0f);  // applied before the module ran
  EXPECT_EQ(e.gainCallbacks.back(), 2.0f);
  // Running the command ends the pending state and moves it to the UI FIFO, but the host counts it
  // as completed only when UpdateUI empties that FIFO.
  EXPECT_FALSE(e.HasPendingCommands(0));
  EXPECT_EQ(host.completed, completedBefore);  // waiting in the UI FIFO
  EXPECT_EQ(e.GetProcessFIFO().GetCount(), 0u);
  EXPECT_EQ(e.GetUIFIFO().GetCount(), 1u);

  e.UpdateUI();
  EXPECT_EQ(host.completed, completedBefore + 1);
  EXPECT_EQ(e.GetUIFIFO().GetCount(), 0u);
}

TEST(ParamDispatch, NonFiniteValuesAreRefusedOnBothSides) {
  TestHost host;
  GainElement e(&host);
  int signals = 0;
  e.GetDispatchTable().GetChangedSignal<float>(0)->connect([&](const float&) { ++signals; });
  // Sealing has already run the callback with the default, so the later count is compared with
  // this baseline, not with zero.
  const size_t callbacks = e.gainCallbacks.size();
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float v : bad) {
    EXPECT_FALSE(e.SetFloatParam(DSP::kUIThread, 0, v));
    EXPECT_FALSE(e.SetFloatParam(DSP::kDSPThread, 0, v));
    e.SetFloatParamDSPValueQuietly(0, v);
    e.SetFloatParamUIValueQuietly(0, v);
  }
  EXPECT_EQ(e.gain, 1.0f);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 1.0f);
  EXPECT_EQ(signals, 0);
  EXPECT_EQ(e.gainCallbacks.size(), callbacks);
  EXPECT_EQ(host.posted, 0);
}

TEST(ParamDispatch, ValuesAreClampedAndUnchangedValuesPostNothing) {
  TestHost host;
  GainElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  // Out of range is not a failure: 9 is stored as 4, the top of Gain's range, and the call returns
  // true.
  EXPECT_TRUE(e.SetFloatParam(DSP::kUIThread, 0, 9.0f));
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 4.0f);
  const int posted = host.posted;
  // Equals the clamped value already stored, so the call succeeds without posting a command.
  EXPECT_TRUE(e.SetFloatParam(DSP::kUIThread, 0, 4.0f));
  EXPECT_EQ(host.posted, posted);
  EXPECT_TRUE(e.SetFloatParam(DSP::kDSPThread, 0, -3.0f));
  EXPECT_EQ(e.gain, 0.0f);
  EXPECT_TRUE(e.SetEnumParam(DSP::kDSPThread, 2, 7));
  EXPECT_EQ(e.mode, 3u);
}

TEST(ParamDispatch, ThreeChangesBeforeABlockApplyInOrder) {
  TestHost host;
  GainElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  e.gainCallbacks.clear();
  e.SetFloatParam(DSP::kUIThread, 0, 2.0f);
  e.SetFloatParam(DSP::kUIThread, 0, 3.0f);
  e.SetFloatParam(DSP::kUIThread, 0, 2.5f);
  // All three commands run in this one block and are not merged: the callback sees 2, 3 and 2.5,
  // not just the last value.
  host.ProcessBlock(e, 16, b.get());
  EXPECT_EQ(e.gainCallbacks, (std::vector<float>{2.0f, 3.0f, 2.5f}));
  EXPECT_EQ(e.gain, 2.5f);
  EXPECT_FALSE(e.HasPendingCommands(0));
  e.UpdateUI();
}

TEST(ParamDispatch, PollCopiesProcessingChangesOnlyWithoutCommandsInFlight) {
  TestHost host;
  GainElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  std::vector<float> seen;
  e.GetDispatchTable().GetChangedSignal<float>(0)->connect([&](const float& v) { seen.push_back(v); });

  e.SetFloatParam(DSP::kUIThread, 0, 2.0f);  // in flight
  e.SetFloatParam(DSP::kDSPThread, 0, 3.0f);  // processing side runs ahead
  // The poll must skip Gain here. Copying the processing value 3 would overwrite the UI's 2, whose
  // command has not run yet.
  e.PollParamChanges();
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 2.0f);
  host.ProcessBlock(e, 16, b.get());  // applies 2.0
  // The block has put processing back to 2 and ended the pending state, so 3.5 can now be copied.
  // The overwritten 3 is never signalled.
  e.SetFloatParam(DSP::kDSPThread, 0, 3.5f);
  e.PollParamChanges();
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 3.5f);
  EXPECT_EQ(seen, (std::vector<float>{2.0f, 3.5f}));
  e.PollParamChanges();
  EXPECT_EQ(seen.size(), 2u);
  e.UpdateUI();
}

TEST(ParamDispatch, HostChangesAreNotReportedBackToTheHost) {
  TestHost host;
  GainElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  auto& table = e.GetDispatchTable();
  table.SetValue(DSP::kUIThread, 0, DSP::ParamValue(2.0f), DSP::ParamValueSource(DSP::kSourceHost, 0));
  EXPECT_TRUE(host.changed.empty());
  // Mute changes on the processing side, so its host source has to be remembered until the poll,
  // or the poll would report the change back.
  table.SetValue(DSP::kDSPThread, 1, DSP::ParamValue(true), DSP::ParamValueSource(DSP::kSourceHost, 0));
  e.PollParamChanges();
  EXPECT_TRUE(host.changed.empty());
  EXPECT_TRUE(e.GetBoolParam(DSP::kUIThread, 1));
  // A set without a host source is reported, which shows that the list was not empty above merely
  // because nothing is ever recorded.
  e.SetFloatParam(DSP::kUIThread, 0, 3.0f);
  EXPECT_EQ(host.changed, std::vector<std::string>{"Gain"});
  host.ProcessBlock(e, 16, b.get());
  e.UpdateUI();
}

TEST(ParamDispatch, IdleHostAppliesTheProcessingValueBeforeTheSignal) {
  TestHost host;  // idle: commands run at once
  GainElement e(&host);
  // Lies outside Gain's range, so the check also fails if the signal never fires.
  float dspAtSignal = -1.0f;
  e.GetDispatchTable().GetChangedSignal<float>(0)->connect([&](const float&) { dspAtSignal = e.gain; });
  e.SetFloatParam(DSP::kUIThread, 0, 3.0f);
  EXPECT_EQ(dspAtSignal, 3.0f);
  EXPECT_FALSE(e.HasPendingCommands(0));
}

TEST(ParamDispatch, MismatchedTypesAndIndexesChangeNothing) {
  TestHost host;
  GainElement e(&host);
  // Index 0 is a float and index 9 is not registered. Sets on either return false, and mismatched
  // reads give false or zero.
  EXPECT_FALSE(e.SetBoolParam(DSP::kUIThread, 0, true));
  EXPECT_FALSE(e.SetFloatParam(DSP::kUIThread, 9, 1.0f));
  EXPECT_FALSE(e.GetBoolParam(DSP::kUIThread, 0));
  EXPECT_EQ(e.GetEnumParam(DSP::kUIThread, 9), 0u);
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 9), 0.0f);
  e.SetParamValue(DSP::kUIThread, "Gain", DSP::ParamValue(true));
  e.SetParamValue(DSP::kUIThread, "Nope", DSP::ParamValue(1.0f));
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 1.0f);
  EXPECT_EQ(boost::get<float>(e.GetParamValue(DSP::kUIThread, "Nope")), 0.0f);
  EXPECT_EQ(boost::get<unsigned>(e.GetParamValue(DSP::kUIThread, "Mode")), 1u);
}

TEST(QuietSets, CommandSetsBothSidesWithoutCallbacks) {
  TestHost host;
  GainElement e(&host);
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  int signals = 0;
  e.GetDispatchTable().GetChangedSignal<float>(0)->connect([&](const float&) { ++signals; });
  const size_t callbacks = e.gainCallbacks.size();
  host.changed.clear();
  // Only the registered callback is skipped; the changed signal and the host report still happen.
  // The UI side takes 6 as it is, while processing later clamps it to 4.
  e.PostCommand(new DSP::SetParamWithoutCallbacksCommand<float>(&e, 0, 6.0f));  // outside the range
  EXPECT_EQ(signals, 1);
  EXPECT_EQ(host.changed, std::vector<std::string>{"Gain"});
  EXPECT_TRUE(e.HasPendingCommands(0));
  host.ProcessBlock(e, 16, b.get());
  EXPECT_EQ(e.gain, 4.0f);  // clamped on the processing side
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 6.0f);
  EXPECT_EQ(e.gainCallbacks.size(), callbacks);
  e.UpdateUI();
  // No command is pending, so the poll takes over the processing value: the UI goes from 6 to 4,
  // which gives the second signal.
  e.PollParamChanges();
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 0), 4.0f);
  EXPECT_EQ(signals, 2);
  EXPECT_FALSE(e.HasPendingCommands(99));
  e.AddPendingCommand(99);
  EXPECT_FALSE(e.HasPendingCommands(99));
}

TEST(ValueSources, CallbacksPassTheTriggeringSourceOn) {
  TestHost host;
  struct SourceElement : DSP::ElementDispatcher {
    explicit SourceElement(DSP::ElementHost* h)
        : DSP::ElementDispatcher(h, String("S"), DSP::kChannelConfigMono, 0, 0, 48000.0f, 1) {
      // Setting A sets B from inside A's callback. The records hold the source before, during and
      // after that nested set; the last one shows that the outer source is still current
      // afterwards.
      registerFloatParam(0, "A", value_range<float>(0, 10), 0, &a, [this](float v) {
        inside = GetCurrentValueSource(DSP::kDSPThread);
        SetFloatParam(DSP::kDSPThread, 1, v);
        afterNested = GetCurrentValueSource(DSP::kDSPThread);
      });
      registerFloatParam(1, "B", value_range<float>(0, 10), 0, &b,
                         [this](float) { nested = GetCurrentValueSource(DSP::kDSPThread); });
      finishParamRegistration();
    }
    float a = 0, b = 0;
    checked_value<DSP::ParamValueSource> inside, nested, afterNested;
  } e(&host);
  EXPECT_FALSE(e.GetCurrentValueSource(DSP::kDSPThread).valid());
  e.GetDispatchTable().SetValue(DSP::kDSPThread, 0, DSP::ParamValue(5.0f), DSP::ParamValueSource(1, 1));
  EXPECT_EQ(e.inside.get(), DSP::ParamValueSource(1, 1));
  // The nested set names no source of its own, so B takes on the (1, 1) given for A.
  EXPECT_EQ(e.nested.get(), DSP::ParamValueSource(1, 1));
  EXPECT_EQ(e.afterNested.get(), DSP::ParamValueSource(1, 1));
  EXPECT_FALSE(e.GetCurrentValueSource(DSP::kDSPThread).valid());
  EXPECT_FALSE(e.GetCurrentValueSource(2).valid());
  e.PollParamChanges();
  EXPECT_TRUE(host.changed.empty());  // kind 1 carried to B: not reported
  EXPECT_EQ(e.GetFloatParam(DSP::kUIThread, 1), 5.0f);
}

TEST(ValueSources, CanActOnThreadFollowsTheHostState) {
  TestHost host;
  ProbeElement e(&host);
  EXPECT_TRUE(e.CanActOnThread(DSP::kUIThread));
  EXPECT_TRUE(e.CanActOnThread(DSP::kDSPThread));  // host idle
  Buffers b(2, 16);
  host.ProcessBlock(e, 16, b.get());
  // Once a block has run, the test thread may no longer act for the processing side, unless the
  // host is offline.
  EXPECT_FALSE(e.CanActOnThread(DSP::kDSPThread));
  host.offline = true;
  EXPECT_TRUE(e.CanActOnThread(DSP::kDSPThread));
}
