// A disabled control, or one inside a disabled window, takes no key: every
// control kind that answers keys, focused before or after it is disabled.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroSliderGroup.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

// One control in its own container: the window that takes the focus, what
// it shows (a value, a position or a count of clicks) and the keys it
// answers.
struct Made {
  // The window to focus and, in two of the three ways, to disable; it belongs to the box it was
  // made in.
  UI::Window* focus = nullptr;
  // Reads the state afresh at each call, so the test compares the text from before the keys with
  // the text from after them.
  std::function<std::string()> state;
  // Together the keys must leave a changed state on an enabled control, or the first half of the
  // test fails.
  std::vector<unsigned> keys;
};

// The maker runs four times per kind, once enabled and once for each way of disabling, so no case
// inherits state from the one before.
struct Kind {
  const char* name;
  std::function<Made(UI::Frame*, UI::Window*)> make;
};

// Owns the parameters, counters and connections that the controls and their state readers point
// to. They live until the test ends, while each box is deleted inside the loop, so a control never
// outlasts its parameter.
class DisabledControls : public widget_test::WidgetFixture {
 protected:
  DisabledControls() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    canvas->setPalette(new UI::TavroPalette());
  }

  // The keys pressed and released on the focus; how many the frame took.
  int press(const std::vector<unsigned>& keys) {
    int taken = 0;
    // Press and release count separately, so one key can add two. An expected count of 0 therefore
    // also means that no release was taken.
    for (unsigned key : keys) {
      taken += frame->handleKeyEvent(UI::KeyDown, key, 0, 0, false) ? 1 : 0;
      taken += frame->handleKeyEvent(UI::KeyUp, key, 0, 0, false) ? 1 : 0;
    }
    return taken;
  }

  // Each control gets its own box, so disabling the box touches no other control. The caller
  // deletes it.
  UI::Window* container() {
    auto* box = new UI::Window(frame, root, "Box");
    box->setBounds(0, 0, 400, 300);
    return box;
  }

  // The vectors hold pointers, not objects: when a vector grows, the objects stay where they are
  // and the raw pointers already handed out remain valid.
  std::vector<std::unique_ptr<Controller::FloatParamMemory>> floats;
  std::vector<std::unique_ptr<Controller::EnumParamMemory>> enums;
  std::vector<std::unique_ptr<int>> counts;
  // Declared last and so destroyed first: the connected slots write to the counters above.
  std::vector<ScopedConnection> connections;

  Controller::FloatParamMemory* floatParam() {
    // Starting at 0 between -12 and 12 leaves room to move either way, so a key step is not lost
    // at a limit.
    floats.emplace_back(new Controller::FloatParamMemory(String("dB"), 0.0f, {-12.0f, 12.0f}));
    return floats.back().get();
  }
  Controller::EnumParamMemory* enumParam() {
    enums.emplace_back(new Controller::EnumParamMemory(0u, {String("A"), String("B"), String("C")}));
    return enums.back().get();
  }
  // A counter of a signal's emissions, as text.
  std::function<std::string()> counting(Signal<>& signal) {
    int* n = counter();
    // The connection is stored because a scoped connection ends when its object is destroyed.
    connections.emplace_back(signal.connect([n]() { ++*n; }));
    return [n]() { return std::to_string(*n); };
  }
  int* counter() {
    counts.emplace_back(new int(0));
    return counts.back().get();
  }

  // The makers capture this and copies of the two locals below, so the list may outlive the call
  // but not the fixture.
  std::vector<Kind> kinds() {
    using Maker = std::function<Made(UI::Frame*, UI::Window*)>;
    // The text has six decimals, so a smaller change of the parameter would not show as a
    // difference.
    const auto floatText = [](Controller::FloatParam* p) { return [p]() { return std::to_string(p->get()); }; };
    const std::vector<unsigned> steps = {UI::KEY_UP, UI::KEY_END};
    return {
        {"slider group",
         Maker([=](UI::Frame* f, UI::Window* in) {
           Controller::FloatParamMemory* p = floatParam();
           auto* g = new UI::TavroSliderGroup(f, in, "Band 2 Widening", "Widening", UI::OrientationHorizontal, p);
           g->setBounds(20, 20, 200, 30);
           return Made{g, floatText(p), steps};
         })},
        {"slider",
         Maker([=](UI::Frame* f, UI::Window* in) {
           auto* s = new UI::Slider(f, in, "Slider", UI::OrientationHorizontal);
           s->setBounds(20, 20, 200, 20);
           s->layoutChildren();
           // The slider asks its owner to move it.
           int* asked = counter();
           // The slider has no parameter here, so its state is the number of move requests,
           // whatever their arguments.
           connections.emplace_back(
               s->keyAdjust.connect([asked](bool, checked_value<unsigned int>, bool) { ++*asked; }));
           return Made{s, [asked]() { return std::to_string(*asked); }, steps};
         })},
        {"knob",
         Maker([=](UI::Frame* f, UI::Window* in) {
           Controller::FloatParamMemory* p = floatParam();
           auto* k = new UI::Knob(f, in, "Knob", "Drive", p, 1);
           k->setBounds(20, 20, 40, 40);
           return Made{k, floatText(p), steps};
         })},
        {"scrub text",
         Maker([=](UI::Frame* f, UI::Window* in) {
           Controller::FloatParamMemory* p = floatParam();
           auto* t = new UI::ScrubText(f, in, "Scrub", p);
           t->setBounds(20, 20, 60, 16);
           return Made{t, floatText(p), steps};
         })},
        {"radio button",
         Maker([=](UI::Frame* f, UI::Window* in) {
           Controller::EnumParamMemory* p = enumParam();
           // The parameter starts at 0, so choosing 2 is a visible change.
           auto* r = new UI::RadioButton(f, in, "Radio", p, 2);
           r->setBounds(20, 20, 60, 20);
           return Made{r, [p]() { return std::to_string(p->get()); }, {UI::KEY_NUMPAD_ENTER}};
         })},
        {"push button",
         Maker([=](UI::Frame* f, UI::Window* in) {
           auto* b = new UI::PushButton(f, in, "Button", checked_value<String>(String("Go")),
                                        checked_value<String>());
           b->setBounds(20, 20, 60, 20);
           return Made{b, counting(b->clicked), {UI::KEY_NUMPAD_ENTER}};
         })},
        {"check box",
         Maker([=](UI::Frame* f, UI::Window* in) {
           // The typed null picks the BoolParam constructor without supplying a parameter; the
           // state is then read from the box itself.
           auto* c = new UI::CheckBox(f, in, "Check", "Loop", static_cast<Controller::BoolParam*>(nullptr));
           c->setBounds(20, 20, 80, 20);
           return Made{c, [c]() { return std::string(c->isChecked() ? "on" : "off"); }, {UI::KEY_NUMPAD_ENTER}};
         })},
        {"combo box",
         Maker([=](UI::Frame* f, UI::Window* in) {
           Controller::EnumParamMemory* p = enumParam();
           auto* c = new UI::ComboBox(f, in, "Combo", "Mode", p);
           c->setBounds(20, 20, 100, 20);
           // An odd number of steps: if Left undoes Right, the index goes 0, 1, 0, 1 and still
           // ends away from its start.
           return Made{c, [p]() { return std::to_string(p->get()); }, {UI::KEY_RIGHT, UI::KEY_LEFT, UI::KEY_RIGHT}};
         })},
        {"tab",
         Maker([=](UI::Frame* f, UI::Window* in) {
           auto* t = new UI::Tab(f, in, "Tab", "Page", checked_value<unsigned int>(0u));
           t->setBounds(20, 20, 60, 20);
           return Made{t, counting(t->clicked), {UI::KEY_NUMPAD_ENTER}};
         })},
    };
  }
};

// For each kind, an enabled control first proves that its keys work; then a new control is
// disabled in each of the three ways and must ignore the same keys.
TEST_F(DisabledControls, TakeNoKeyWhetherDisabledThemselvesOrInsideADisabledWindow) {
  enum class Way { FocusedThenDisabled, DisabledThenFocused, FocusedThenContainerDisabled };
  const struct {
    Way way;
    const char* name;
  } ways[] = {{Way::FocusedThenDisabled, "focused, then disabled"},
              {Way::DisabledThenFocused, "disabled, then focused"},
              {Way::FocusedThenContainerDisabled, "focused, then its container disabled"}};
  for (const Kind& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    {
      // Enabled, the keys reach it: the case can fail.
      UI::Window* box = container();
      const Made m = kind.make(frame, box);
      frame->setFocus(m.focus);
      // Read after the focus is set, so only the keys can account for a difference.
      const std::string before = m.state();
      EXPECT_GT(press(m.keys), 0) << "takes no key even when enabled";
      EXPECT_NE(before, m.state()) << "the keys change nothing even when enabled";
      // The focus is dropped before the box goes, so the frame is not left focused on a deleted
      // window.
      frame->setFocus(nullptr);
      delete box;
    }
    for (const auto& w : ways) {
      SCOPED_TRACE(w.name);
      UI::Window* box = container();
      const Made m = kind.make(frame, box);
      // Read before disabling and focusing, so a state change caused by either of those would fail
      // the case too.
      const std::string before = m.state();
      UI::Window* disabled = w.way == Way::FocusedThenContainerDisabled ? box : m.focus;
      if (w.way == Way::DisabledThenFocused) disabled->setEnabled(false);
      frame->setFocus(m.focus);
      if (w.way != Way::DisabledThenFocused) {
        disabled->setEnabled(false);
        // A disabled container keeps its child's focus; code may set it again.
        if (w.way == Way::FocusedThenDisabled) frame->setFocus(m.focus);
      }
      EXPECT_EQ(0, press(m.keys));
      // Checked apart from the count, since a control could act on a key and still report it as
      // not taken.
      EXPECT_EQ(before, m.state());
      frame->setFocus(nullptr);
      delete box;
    }
  }
}

}  // namespace
