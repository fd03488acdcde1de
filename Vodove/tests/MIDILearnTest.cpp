/*
 * Checks the commands that change a MIDIAutomationState: one switches learning on or off, the
 * other edits the list of mappings. The tests hand a command a pointer to a state, call Execute
 * and then read the state's fields directly, so the state has to outlive the command. No thread is
 * started here, so the results depend on the order of calls alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Vodove/MIDI/MIDIEvent.h"
#include "Vodove/MIDILearnCommands.h"
#include "tests/support/HeapCounter.h"

namespace {

using Vodove::MIDIAutomationLearningCommand;
using Vodove::MIDIAutomationMappingCommand;
using Vodove::MIDIAutomationState;
using Vodove::MIDIMapping;

// The number goes into three fields, so an entry can be recognised after the list has shifted:
// Mapping(7) has messageB 7, value 7 and target "param-7".
MIDIMapping Mapping(int value) {
  MIDIMapping m;
  m.messageA = 0xB0;
  m.messageB = value;
  m.value = value;
  std::snprintf(reinterpret_cast<char*>(m.target), sizeof m.target, "param-%d", value);
  return m;
}

// Op 0 inserts before index, 1 replaces the entry at index and 2 erases it. An erase still takes a
// mapping, but the index alone chooses what goes.
bool Apply(MIDIAutomationState& state, uint32_t op, uint32_t index, const MIDIMapping& mapping) {
  MIDIAutomationMappingCommand command(&state, op, index, mapping);
  return command.Execute();
}

void Learn(MIDIAutomationState& state, bool on) {
  MIDIAutomationLearningCommand command(&state, on);
  EXPECT_FALSE(command.Execute());  // done at once, no completion
}

TEST(MIDIAutomationState, FreshStateHasRoomReserved) {
  MIDIAutomationState state;
  EXPECT_FALSE(state.learning);
  EXPECT_FALSE(state.learnedA.valid());
  EXPECT_TRUE(state.events.empty());
  EXPECT_GE(state.events.capacity(), 1024u);
  EXPECT_GE(state.mappings.capacity(), 128u);
}

// Switching on twice clears the learned message only the first time;
// switching off keeps it.
TEST(MIDIAutomationState, LearningClearsTheLearnedMessageOnlyWhenSwitchedOn) {
  MIDIAutomationState state;
  Learn(state, true);
  EXPECT_TRUE(state.learning);
  state.learnedA = 0x90;
  state.learnedB = 60;
  state.learnedC = 100;
  Learn(state, true);
  EXPECT_EQ(checked_value<int>(0x90), state.learnedA);
  Learn(state, false);
  EXPECT_FALSE(state.learning);
  EXPECT_EQ(checked_value<int>(60), state.learnedB);
  Learn(state, true);
  EXPECT_FALSE(state.learnedA.valid());
  EXPECT_FALSE(state.learnedB.valid());
  EXPECT_FALSE(state.learnedC.valid());
}

TEST(MIDIAutomationState, MappingOperations) {
  MIDIAutomationState state;
  // An index equal to the current size appends, so this builds 0, 1, 2.
  for (int i = 0; i < 3; ++i) Apply(state, 0, unsigned(i), Mapping(i));
  Apply(state, 0, 0, Mapping(9));  // insert before position 0
  ASSERT_EQ(4u, state.mappings.size());
  EXPECT_EQ(9, *state.mappings[0].value);
  Apply(state, 2, 0, Mapping(0));  // erase position 0: the rest move down
  ASSERT_EQ(3u, state.mappings.size());
  EXPECT_EQ(0, *state.mappings[0].value);
  Apply(state, 2, 0, Mapping(0));
  EXPECT_EQ(1, *state.mappings[0].value);
  EXPECT_EQ(2, *state.mappings[1].value);
  EXPECT_STREQ("param-2", reinterpret_cast<const char*>(state.mappings[1].target));

  Apply(state, 1, 1, Mapping(7));  // replace
  EXPECT_EQ(7, *state.mappings[1].value);
  EXPECT_EQ(7, *state.mappings[1].messageB);

  // Out-of-range positions and unknown operations change nothing.
  Apply(state, 0, 5, Mapping(5));
  // With two entries, position 2 is one past the end: an insert may use it, replace and erase may
  // not.
  Apply(state, 1, 2, Mapping(5));
  Apply(state, 2, 2, Mapping(5));
  Apply(state, 3, 0, Mapping(5));
  ASSERT_EQ(2u, state.mappings.size());
  EXPECT_EQ(1, *state.mappings[0].value);
  EXPECT_EQ(7, *state.mappings[1].value);
}

// The list never grows past 128, and inserting within the reserved room does
// not use the heap (it runs on the audio thread).
TEST(MIDIAutomationState, AtMost128MappingsWithoutHeapUse) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  MIDIAutomationState state;
  const MIDIMapping m = Mapping(1);
  MIDIAutomationMappingCommand command(&state, 0, 0, m);
  TestSupport::HeapCounter::Begin();
  // Inserting at position 0 makes the existing entries move up each time; the 129th call finds the
  // list full and adds nothing.
  for (int i = 0; i < 129; ++i) command.Execute();
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  EXPECT_EQ(128u, state.mappings.size());
}

}  // namespace
