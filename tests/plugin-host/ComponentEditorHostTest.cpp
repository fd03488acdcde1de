// The single-module deliverables' editors in our host, through
// PluginCoreCallback only, headless: opened into a made-up parent window at
// the descriptor's size, resized, painted, clicked (through the entry's mouse
// operation), keyed, closed and reopened.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "devtools/AutomationWire.h"

using namespace HostTest;

namespace {

typedef std::map<std::string, std::string> Reply;

class Editor {
 public:
  explicit Editor(Instance& instance) : instance_(instance) {}
  ~Editor() { Close(); }

  bool Open() {
    PluginUIRequest r{};
    r.subOperation = 0;
    r.parentView = reinterpret_cast<void*>(0x5a5a);
    open_ = instance_.Call(28, 1, &r) == kPluginDone;
    if (open_) instance_.Pump();
    return open_;
  }
  void Close() {
    if (!open_) return;
    PluginUIRequest r{};
    r.subOperation = 1;
    instance_.Call(28, 1, &r);
    instance_.Pump();
    open_ = false;
  }
  // The size the plug-in makes of a requested one.
  std::pair<int32_t, int32_t> Constrain(int32_t width, int32_t height) {
    PluginUIRequest r{};
    r.subOperation = 10;
    r.width = width;
    r.height = height;
    instance_.Call(28, 1, &r);
    return {r.width, r.height};
  }
  void Resize(int32_t width, int32_t height) {
    PluginUIRequest r{};
    r.subOperation = 9;
    r.width = width;
    r.height = height;
    instance_.Call(28, 1, &r);
  }
  Reply Ask(const std::string& request) {
    char reply[4096] = {};
    TestAutomation::HostAutomationBlock block{request.c_str(), reply, sizeof reply, 0};
    PluginPropertyRequest p{TestAutomation::kHostMessageAutomationRequest, sizeof block, &block};
    Reply values;
    if (instance_.Call(39, 1, &p) != kPluginDone) return values;
    std::istringstream lines(reply);
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
  }
  // A press and a release at the named window's centre, through the entry.
  bool Click(const std::string& window) {
    const Reply where = Ask("Where " + window);
    if (where.count("Visible") == 0 || where.at("Visible") != "1") return false;
    const int x = std::stoi(where.at("X")) + std::stoi(where.at("Width")) / 2;
    const int y = std::stoi(where.at("Y")) + std::stoi(where.at("Height")) / 2;
    for (uint32_t type : {0u, 1u}) {
      PluginMouseEvent e{};
      e.x = x;
      e.y = y;
      e.type = type;
      if (instance_.Call(30, 1, &e) != kPluginDone) return false;
    }
    instance_.Pump();
    return true;
  }

 private:
  Instance& instance_;
  bool open_ = false;
};

unsigned Number(const Reply& values, const char* key) {
  auto it = values.find(key);
  EXPECT_NE(it, values.end()) << key;
  return it == values.end() ? 0u : unsigned(std::stoul(it->second));
}

std::pair<uint32_t, uint32_t> DescriptorSize(Library& library) {
  std::vector<uint8_t> bytes(sizeof(PluginDescriptor), 0);
  PluginDescriptorRequest request{};
  request.descriptor = reinterpret_cast<PluginDescriptor*>(bytes.data());
  EXPECT_EQ(library.Call(0, 0, nullptr, &request), kPluginDone);
  return {request.descriptor->editorWidth, request.descriptor->editorHeight};
}

std::vector<std::string> SingleModuleDeliverables() {
  std::vector<std::string> out;
  for (const std::string& name : DeliverableNames())
    if (name != "TsTavro7") out.push_back(name);
  return out;
}

class EachComponentEditor : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { setenv("TAVRO_NO_HELP_VIEWER", "1", 1); }
};

// Opens at the descriptor's size and keeps it, paints, takes a click on its
// bypass and on its first control, closes; the reopened editor shows the
// same panel with the bypass still on.
TEST_P(EachComponentEditor, OpensPaintsTakesClicksAndReopensOnItsPanel) {
  Library& library = Load(GetParam());
  const auto size = DescriptorSize(library);
  Instance instance(library);
  ASSERT_NE(instance.core, nullptr);
  Editor editor(instance);
  ASSERT_TRUE(editor.Open());
  Reply state = editor.Ask("EditorState");
  ASSERT_EQ(state["Handled"], "1");
  EXPECT_EQ(Number(state, "Frame Width"), size.first);
  EXPECT_EQ(Number(state, "Frame Height"), size.second);
  EXPECT_GE(Number(state, "Panels"), 1u);
  EXPECT_EQ(Number(state, "Panel"), 0u);
  EXPECT_EQ(state["Preset Readout"], "Click an arrow to load a preset");

  // The editor's size is fixed: a larger request gives the descriptor's.
  EXPECT_EQ(editor.Constrain(int32_t(size.first) + 200, int32_t(size.second) + 100),
            std::make_pair(int32_t(size.first), int32_t(size.second)));
  editor.Resize(int32_t(size.first), int32_t(size.second));

  const Reply painted = editor.Ask("Paint 1");
  EXPECT_EQ(Number(painted, "Paint Width"), size.first);
  EXPECT_EQ(Number(painted, "Paint Height"), size.second);
  // More than the black background: the tools row, the panel, the meters.
  EXPECT_GT(Number(painted, "Lit Pixels"), size.first * size.second / 20);

  const std::string first = editor.Ask("FirstControl")["First Control"];
  ASSERT_FALSE(first.empty()) << "the panel has no focus chain";
  // A press at its centre reaches the control through the panel stack, not
  // a window beside or over it (looked at before the bypass dims the panel
  // under an overlay that lets presses through).
  const Reply where = editor.Ask("Where " + first);
  const auto field = [&where](const char* key) { return where.count(key) ? where.at(key) : std::string(); };
  EXPECT_EQ(field("Top Window"), "Panel Window Stack") << first;
  EXPECT_EQ(Number(where, "Hit Reaches"), 1u) << first << " lies under " << field("Hit Window");

  const unsigned entries = Number(state, "History Entries");
  ASSERT_TRUE(editor.Click("Bypass Button"));
  state = editor.Ask("EditorState");
  EXPECT_EQ(Number(state, "Bypass"), 1u) << "the click did not reach the bypass but "
                                         << editor.Ask("Where Bypass Button")["Top Window"];
  EXPECT_EQ(Number(state, "History Entries"), entries + 1) << "a bypass click is one undo step";

  ASSERT_TRUE(editor.Click(first)) << first;
  EXPECT_EQ(editor.Ask("EditorState")["Handled"], "1") << "the editor survived the click on " << first;

  // The maximizer's settings switch shows its dither panel.
  const bool twoPanels = Number(state, "Panels") == 2;
  if (twoPanels) {
    ASSERT_TRUE(editor.Click("Dither Settings Button"));
    EXPECT_EQ(Number(editor.Ask("EditorState"), "Panel"), 1u);
  }
  const Reply shown = editor.Ask("EditorState");
  editor.Close();

  ASSERT_TRUE(editor.Open());
  const Reply reopened = editor.Ask("EditorState");
  EXPECT_EQ(reopened.at("Panel"), shown.at("Panel"));
  EXPECT_EQ(reopened.at("Panel Name"), shown.at("Panel Name"));
  EXPECT_EQ(Number(reopened, "Bypass"), 1u);
  if (twoPanels) {
    EXPECT_EQ(Number(reopened, "Dither Settings On"), 1u);
  }
  EXPECT_GT(Number(editor.Ask("Paint 2"), "Paint Width"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EachComponentEditor, ::testing::ValuesIn(SingleModuleDeliverables()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

class ComponentEditorTest : public ::testing::Test {
 protected:
  ComponentEditorTest() : instance(Load("TsTavro7Equalizer")), editor(instance) {
    setenv("TAVRO_NO_HELP_VIEWER", "1", 1);
  }
  Instance instance;
  Editor editor;
};

// "Global FPS" sets the refresh interval, clamped to 5..60 frames per
// second, and the editor's timer follows it at once.
TEST_F(ComponentEditorTest, TheRefreshIntervalFollowsGlobalFps) {
  ASSERT_TRUE(editor.Open());
  const struct {
    float fps;
    unsigned ms;
  } cases[] = {{2.0f, 200}, {30.0f, 33}, {100.0f, 17}, {5.0f, 200}, {60.0f, 17}};
  for (const auto& c : cases) {
    const Reply state = editor.Ask("FPS " + std::to_string(c.fps));
    EXPECT_EQ(Number(state, "Refresh Interval"), c.ms) << c.fps;
    EXPECT_EQ(Number(state, "Idle Timer"), c.ms) << c.fps;
  }
  // A reopened editor starts its timer at the stored rate.
  editor.Close();
  ASSERT_TRUE(editor.Open());
  EXPECT_EQ(Number(editor.Ask("EditorState"), "Idle Timer"), 17u);
}

// "B" flips the bypass; twice is two undo steps, and undoing both walks
// back through each value.
TEST_F(ComponentEditorTest, BTwiceRestoresTheBypassInTwoUndoSteps) {
  ASSERT_TRUE(editor.Open());
  // With minimal support (the default) letters go to the host.
  editor.Ask("Keyboard 1");
  EXPECT_EQ(Number(editor.Ask("Key 66"), "Key Taken"), 0u);
  editor.Ask("Keyboard 2");
  const Reply start = editor.Ask("EditorState");
  ASSERT_EQ(Number(start, "Bypass"), 0u);
  const unsigned entries = Number(start, "History Entries");

  Reply state = editor.Ask("Key 66");
  EXPECT_EQ(Number(state, "Key Taken"), 1u);
  EXPECT_EQ(Number(state, "Bypass"), 1u);
  state = editor.Ask("Key 66");
  EXPECT_EQ(Number(state, "Bypass"), 0u);
  EXPECT_EQ(Number(state, "History Entries"), entries + 2);

  EXPECT_EQ(Number(editor.Ask("Undo"), "Bypass"), 1u);
  EXPECT_EQ(Number(editor.Ask("Undo"), "Bypass"), 0u);
  // A key the table does not bind is left to the host.
  EXPECT_EQ(Number(editor.Ask("Key 90"), "Key Taken"), 0u);
  editor.Ask("Keyboard 1");
}

// "G" switches every auto-gain switch together: the global one and the
// module's follow the button.
TEST_F(ComponentEditorTest, GSwitchesTheAutoGainLink) {
  ASSERT_TRUE(editor.Open());
  editor.Ask("Keyboard 2");
  const unsigned before = Number(editor.Ask("EditorState"), "Global Auto Gain");
  EXPECT_EQ(Number(editor.Ask("Key 71"), "Global Auto Gain"), 1u - before);
  EXPECT_EQ(Number(editor.Ask("Key 71"), "Global Auto Gain"), before);
  editor.Ask("Keyboard 1");
}

// The presets button opens and closes the preset manager, the help button
// asks for the help document, and the options button opens the options
// window on its general tab and shows pressed while it is open.
TEST_F(ComponentEditorTest, TheToolButtonsOpenTheirWindows) {
  ASSERT_TRUE(editor.Open());
  // The preset window stores its "show at startup" switch (on unless the
  // user turned it off) when it goes: a later editor may open with it.
  Reply state = editor.Ask("EditorState");
  const unsigned atStart = Number(state, "Preset Manager");
  EXPECT_EQ(Number(state, "Presets Pressed"), atStart);
  for (unsigned shown : {1u - atStart, atStart}) {
    ASSERT_TRUE(editor.Click("Presets PushButton"));
    state = editor.Ask("EditorState");
    EXPECT_EQ(Number(state, "Preset Manager"), shown);
    EXPECT_EQ(Number(state, "Presets Pressed"), shown);
  }

  ASSERT_TRUE(editor.Click("Help PushButton"));
  EXPECT_EQ(Number(editor.Ask("EditorState"), "Help Requests"), 1u);

  ASSERT_TRUE(editor.Click("Options PushButton"));
  state = editor.Ask("EditorState");
  EXPECT_EQ(Number(state, "Options Window"), 1u);
  EXPECT_EQ(Number(state, "Options Tab"), 0u);
  EXPECT_EQ(Number(state, "Options PushButton Pressed"), 1u);
}

// The imager shows its mono switch; "Audio.Sum to Mono" used twice leaves
// it as it was, one undo step each.
TEST(ComponentEditorExtras, TheImagersSumToMonoFlipsTheMonoSwitch) {
  Instance instance(Load("TsTavro7Imager"));
  Editor editor(instance);
  ASSERT_TRUE(editor.Open());
  Reply state = editor.Ask("EditorState");
  EXPECT_EQ(Number(state, "Mono Shown"), 1u);
  const unsigned mono = Number(state, "Mono");
  const unsigned entries = Number(state, "History Entries");
  state = editor.Ask("Command Audio.Sum to Mono");
  EXPECT_EQ(Number(state, "Command Taken"), 1u);
  EXPECT_EQ(Number(state, "Mono"), 1u - mono);
  state = editor.Ask("Command Audio.Sum to Mono");
  EXPECT_EQ(Number(state, "Mono"), mono);
  EXPECT_EQ(Number(state, "History Entries"), entries + 2);
  // Other modules have no such command and no mono switch shown.
  Instance eq(Load("TsTavro7Equalizer"));
  Editor other(eq);
  ASSERT_TRUE(other.Open());
  state = other.Ask("Command Audio.Sum to Mono");
  EXPECT_EQ(Number(state, "Command Taken"), 0u);
  EXPECT_EQ(Number(state, "Mono Shown"), 0u);
}

// The maximizer's dither switch is disabled while the global bypass is on;
// the settings switch shows the dither panel and stores its index, and off
// again the maximizer panel.
TEST(ComponentEditorExtras, TheMaximizersDitherSwitchesFollowTheBypassAndThePanel) {
  Instance instance(Load("TsTavro7Maximizer"));
  Editor editor(instance);
  ASSERT_TRUE(editor.Open());
  Reply state = editor.Ask("EditorState");
  EXPECT_EQ(Number(state, "Dither Shown"), 1u);
  EXPECT_EQ(Number(state, "Dither Enabled"), 1u);
  ASSERT_TRUE(editor.Click("Bypass Button"));
  EXPECT_EQ(Number(editor.Ask("EditorState"), "Dither Enabled"), 0u);
  ASSERT_TRUE(editor.Click("Bypass Button"));
  EXPECT_EQ(Number(editor.Ask("EditorState"), "Dither Enabled"), 1u);

  ASSERT_TRUE(editor.Click("Dither Settings Button"));
  state = editor.Ask("EditorState");
  EXPECT_EQ(Number(state, "Panel"), 1u);
  EXPECT_EQ(Number(state, "Stored Panel"), 1u);
  ASSERT_TRUE(editor.Click("Dither Settings Button"));
  state = editor.Ask("EditorState");
  EXPECT_EQ(Number(state, "Panel"), 0u);
  EXPECT_EQ(Number(state, "Stored Panel"), 0u);
  EXPECT_EQ(Number(state, "Dither Settings On"), 0u);
}

}  // namespace

namespace {

float Float(const Reply& values, const std::string& key) {
  auto it = values.find(key);
  EXPECT_NE(it, values.end()) << key;
  return it == values.end() ? 0.0f : std::stof(it->second);
}

// Plays noise of that level in blocks of 512, with a host's idle pump every
// tenth block; `burst` frames from the start are louder, past full scale.
void PlayNoise(Instance& instance, unsigned frames, unsigned seed, float level, unsigned burst = 0) {
  Audio audio = Noise(frames, seed, level);
  for (auto& c : audio)
    for (unsigned i = 0; i < burst && i < frames; ++i) c[i] *= 1.6f / level;
  for (unsigned at = 0, block = 0; at < frames; at += 512, ++block) {
    Audio part(2);
    for (unsigned c = 0; c < 2; ++c)
      part[c].assign(audio[c].begin() + at, audio[c].begin() + std::min(frames, at + 512));
    instance.Process(part);
    if (block % 10 == 9) instance.Pump();
  }
  instance.Pump();
}

}  // namespace

// A user who closes the editor after a clip and opens it again later: the
// input/output meters showed the clip, and what the meters measured is all
// still there when the editor comes back (closed, nothing is measured and
// nothing of it is lost).
class EditorMeters : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { setenv("TAVRO_NO_HELP_VIEWER", "1", 1); }
};

TEST_P(EditorMeters, AReopenedEditorFindsTheClipAndTheMaxima) {
  Instance instance(Load(GetParam()));
  ASSERT_NE(instance.core, nullptr);
  Editor editor(instance);
  ASSERT_TRUE(editor.Open());
  // 4 s: a clipping burst in its first 0.1 s, then noise at -14 dBFS peak.
  PlayNoise(instance, 192000, 5, 0.2f, 4800);
  const Reply shown = editor.Ask("IOMeters");
  // (a module's output may be limited: only the input surely clips)
  EXPECT_EQ(Number(shown, "Input 0 Clip"), 1u) << "the burst lit no clip indicator";
  ASSERT_EQ(Number(shown, "Input Meter 0 Clip"), 1u);
  ASSERT_GT(Float(shown, "Input Meter 0 Max Peak"), 1.0f);
  for (const char* meter : {"Input", "Output"})
    EXPECT_EQ(Float(shown, std::string(meter) + " 0 Max Peak"), Float(shown, std::string(meter) + " Meter 0 Max Peak"))
        << meter << ": the view shows what its meter measured";

  editor.Close();
  PlayNoise(instance, 96000, 6, 0.002f);
  ASSERT_TRUE(editor.Open());
  // 1 s, time for the new views to be delivered results a few times
  PlayNoise(instance, 48000, 7, 0.002f);
  const Reply reopened = editor.Ask("IOMeters");
  // Both the meters and the new editor's views of them hold what the first
  // session measured.
  for (const char* meter : {"Input", "Output"})
    for (const char* read : {" Meter ", " "})
      for (unsigned c = 0; c < 2; ++c) {
        const std::string m = std::string(meter) + read + std::to_string(c);
        const std::string was = std::string(meter) + " Meter " + std::to_string(c);
        SCOPED_TRACE(m);
        for (const char* number : {" Clip", " Clip Count"})
          EXPECT_EQ(Number(reopened, (m + number).c_str()), Number(shown, (was + number).c_str())) << number;
        for (const char* value : {" Max Peak", " Max True Peak", " Max RMS"})
          EXPECT_EQ(Float(reopened, m + value), Float(shown, was + value)) << value;
      }
}

// The editor's meters set their meter's loudness measurement from the display
// type as they lay out: on in a loudness display, off otherwise (the
// registry's default holds only until then), in every editor session.
TEST_P(EditorMeters, TheMetersMeasureLoudnessOnlyInALoudnessDisplay) {
  Instance instance(Load(GetParam()));
  ASSERT_NE(instance.core, nullptr);
  Editor editor(instance);
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session ? "reopened" : "first session");
    ASSERT_TRUE(editor.Open());
    PlayNoise(instance, 4800, 8, 0.2f);
    const Reply shown = editor.Ask("IOMeters");
    for (const char* meter : {"Input", "Output"}) {
      const std::string m = meter;
      const unsigned type = Number(shown, (m + " Meter Display Type").c_str());
      EXPECT_EQ(Number(shown, (m + " Display Type").c_str()), type) << m;
      EXPECT_EQ(Number(shown, (m + " Meter Enable LUFS").c_str()), type >= 4 && type <= 6 ? 1u : 0u)
          << m << ", display type " << type;
    }
    editor.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EditorMeters, ::testing::Values("TsTavro7Equalizer", "TsTavro7Maximizer"));
