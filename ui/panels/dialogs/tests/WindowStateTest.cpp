/*
 * Tests how UIState keeps named window states and carries them through typed JSON. Text comes from
 * the state's own write(), or is pieced together by small helpers that nest: a typed value, a
 * window made of such values, and a document made of windows. It then reaches another state
 * through a JSON reader. The tests cover the round trip, the form of the written dictionary,
 * entries that are passed over, the order of reading, and duplicate names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/dialogs/WindowState.h"

namespace {

using Tavro::UIState;
using WindowState = UIState::WindowState;

// Positions are checked values: a plain number converts to a set one, while a default-constructed
// value stands for no position.
WindowState Make(const char* name, checked_value<int> x, checked_value<int> y, bool visible) {
  WindowState s;
  s.name = String(name);
  s.x = x;
  s.y = y;
  s.visible = visible;
  return s;
}

std::string WrittenText(const UIState& state) {
  Util::JSONDictionaryWriter writer;
  state.write(writer);
  return writer.GetText();
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Reads a typed JSON text into state the way the project does: the reader
// holds the document, the state replays it.
void ReadText(UIState& state, const std::string& text) {
  Util::DictionaryReaderJSON reader;
  reader.Read(nullptr, Bytes(text));
  state.read(reader);
}

// boost::get throws when the entry holds another type, which fails the test at that point. The
// result refers into d, so d must outlive it.
const Util::Dictionary& Dict(const Util::Dictionary& d, const char* key) {
  return boost::get<Util::Dictionary>(d.at(String(key)));
}

// The value goes in as it stands, so a string must bring its own quotes: Entry("UInt", "5") gives
// {"Type":"UInt","Value":5}, and Entry("String", "\"W\"") gives {"Type":"String","Value":"W"}.
std::string Entry(const char* type, const std::string& value) {
  return std::string("{\"Type\":\"") + type + "\",\"Value\":" + value + "}";
}

// Adds no comma, so a caller joining several windows or entries puts the commas in itself.
std::string Window(const std::string& key, const std::string& entries) {
  return "\"" + key + "\":" + Entry("Dictionary", "{" + entries + "}");
}

std::string Document(const std::string& windows) {
  return "{\"Window State\":" + Entry("Dictionary", "{" + windows + "}") + "}";
}

TEST(WindowStateTest, WrittenStatesComeBackWithTheirPositionsAndVisibility) {
  struct Case {
    const char* name;
    checked_value<int> x, y;
    bool visible;
  } cases[] = {
      {"Off Screen", -100, -20, true},
      {"Hidden", 300, 40, false},
      {"Nowhere", checked_value<int>(), checked_value<int>(), true},
      {"Only X", 7, checked_value<int>(), false},
      {"Extremes", INT32_MIN, INT32_MAX, true},
  };
  UIState written;
  for (const Case& c : cases) written.addWindowState(Make(c.name, c.x, c.y, c.visible));
  UIState read;
  int loads = 0;
  // Connected before the read, since the signal is raised during it.
  read.loaded.connect([&] { ++loads; });
  ReadText(read, WrittenText(written));
  // Five windows are read but the signal comes once, for the document as a whole.
  EXPECT_EQ(1, loads);
  ASSERT_EQ(std::size(cases), read.getWindowStates().size());
  // Looked up by name, because reading follows the order of the keys and not the order in which
  // the windows were added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowState* s = read.findWindowState(String(c.name));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.x, s->x);
    EXPECT_EQ(c.y, s->y);
    EXPECT_EQ(c.visible, s->visible);
  }
}

TEST(WindowStateTest, TheDictionaryHasTheTypedFormWithUnsignedPositions) {
  UIState state;
  state.addWindowState(Make("Ravora Vaver Host Window - Echo", -100, -20, false));
  state.addWindowState(Make("Plain", checked_value<int>(), checked_value<int>(), true));
  const checked_value<Util::Dictionary> parsed = Util::DictionaryFromJSON(Bytes(WrittenText(state)));
  ASSERT_TRUE(parsed.valid());
  ASSERT_EQ(1u, parsed->size());
  const Util::Dictionary& windows = Dict(*parsed, "Window State");
  ASSERT_EQ(2u, windows.size());
  const Util::Dictionary& w = Dict(windows, "Ravora Vaver Host Window - Echo");
  // The four entries are the name, the two positions and the visibility.
  EXPECT_EQ(4u, w.size());
  EXPECT_EQ("Ravora Vaver Host Window - Echo", boost::get<String>(w.at(String("Window Name"))).StdString());
  // A negative position is written as its 32-bit unsigned value: 4294967296 - 100 = 4294967196,
  // and likewise 4294967276 for -20.
  EXPECT_EQ(4294967196u, boost::get<unsigned int>(w.at(String("XPos"))));
  EXPECT_EQ(4294967276u, boost::get<unsigned int>(w.at(String("YPos"))));
  EXPECT_FALSE(boost::get<bool>(w.at(String("Visible"))));

  const Util::Dictionary& plain = Dict(windows, "Plain");
  // An unset position is left out rather than written as 0, so that it comes back unset.
  EXPECT_EQ(0u, plain.count(String("XPos")));
  EXPECT_EQ(0u, plain.count(String("YPos")));
  EXPECT_TRUE(boost::get<bool>(plain.at(String("Visible"))));
}

TEST(WindowStateTest, ReadingTakesOnlyTheKnownEntriesOfTheirTypes) {
  const std::string name = "\"Window Name\":" + Entry("String", "\"W\"");
  // x, y and visible are compared only where added is true. In the last case the inner 9, false
  // and "Other" must not leak into the window, and reading must go on to YPos, where 4294967295
  // becomes -1.
  struct Case {
    const char* what;
    std::string entries;
    bool added;
    checked_value<int> x, y;
    bool visible;
  } cases[] = {
      {"no Visible reads as visible", name + ",\"XPos\":" + Entry("UInt", "5"), true, 5, checked_value<int>(), true},
      {"no name is dropped", "\"XPos\":" + Entry("UInt", "5"), false, {}, {}, true},
      {"an empty name is dropped", "\"Window Name\":" + Entry("String", "\"\""), false, {}, {}, true},
      {"Int positions are ignored", name + ",\"XPos\":" + Entry("Int", "-3") + ",\"YPos\":" + Entry("Int", "4"), true,
       checked_value<int>(), checked_value<int>(), true},
      {"a Bool name and a UInt Visible are ignored",
       name + ",\"Visible\":" + Entry("UInt", "0") + ",\"Window Name \":" + Entry("Bool", "true"), true, {}, {}, true},
      {"a nested dictionary is passed over",
       name + ",\"Inner\":" + Entry("Dictionary", "{\"XPos\":" + Entry("UInt", "9") +
                                                      ",\"Visible\":" + Entry("Bool", "false") +
                                                      ",\"Window Name\":" + Entry("String", "\"Other\"") + "}") +
           ",\"YPos\":" + Entry("UInt", "4294967295"),
       true, checked_value<int>(), -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UIState state;
    // The outer key differs from the name, so "W" can only have come from the "Window Name" entry.
    ReadText(state, Document(Window("key not used", c.entries)));
    // An assertion rather than an expectation, as the first element is taken below.
    ASSERT_EQ(c.added ? 1u : 0u, state.getWindowStates().size());
    if (!c.added) continue;
    const WindowState& s = state.getWindowStates()[0];
    EXPECT_EQ("W", s.name.StdString());
    EXPECT_EQ(c.x, s.x);
    EXPECT_EQ(c.y, s.y);
    EXPECT_EQ(c.visible, s.visible);
  }
}

TEST(WindowStateTest, ReadAppendsInTheByteOrderOfTheKeysAndAlwaysSignalsLoaded) {
  UIState state;
  int loads = 0;
  state.loaded.connect([&] { ++loads; });
  // A state held before the reads shows that they append to the list and do not replace it.
  state.addWindowState(Make("Kept", 1, 2, true));

  // An empty window dictionary adds nothing and still raises the signal.
  ReadText(state, Document(""));
  EXPECT_EQ(1, loads);
  EXPECT_EQ(1u, state.getWindowStates().size());

  // The keys are given as b, B, a. By byte value B is 0x42, a is 0x61 and b is 0x62, so the
  // windows arrive as B, a, b behind "Kept".
  ReadText(state, Document(Window("b", "\"Window Name\":" + Entry("String", "\"b\"")) + "," +
                           Window("B", "\"Window Name\":" + Entry("String", "\"B\"")) + "," +
                           Window("a", "\"Window Name\":" + Entry("String", "\"a\""))));
  EXPECT_EQ(2, loads);
  std::vector<std::string> names;
  for (const WindowState& s : state.getWindowStates()) names.push_back(s.name.StdString());
  EXPECT_EQ((std::vector<std::string>{"Kept", "B", "a", "b"}), names);

  state.clear();
  EXPECT_TRUE(state.getWindowStates().empty());
  // Clearing the list does not count as loading.
  EXPECT_EQ(2, loads);
}

TEST(WindowStateTest, LookUpsAndRemovalTakeTheFirstOfTwoNamesakes) {
  UIState state;
  state.addWindowState(Make("Same", 1, 1, true));
  state.addWindowState(Make("Other", 2, 2, true));
  state.addWindowState(Make("Same", 3, 3, false));

  WindowState* found = state.findWindowState(String("Same"));
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(1, found->x.get());
  // The pointer leads to the stored state itself, so changes made through it must show in the
  // list.
  found->x = 50;
  found->visible = false;
  EXPECT_EQ(50, state.getWindowStates()[0].x.get());
  EXPECT_FALSE(state.getWindowStates()[0].visible);
  // The look-up tells upper from lower case.
  EXPECT_EQ(nullptr, state.findWindowState(String("same")));

  state.removeWindowState(String("Same"));
  ASSERT_EQ(2u, state.getWindowStates().size());
  EXPECT_EQ("Other", state.getWindowStates()[0].name.StdString());
  // The value 3 shows that the later namesake is the one left, now behind "Other".
  EXPECT_EQ(3, state.getWindowStates()[1].x.get());
  state.removeWindowState(String("Missing"));
  EXPECT_EQ(2u, state.getWindowStates().size());
}

}  // namespace
