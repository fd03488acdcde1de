// Parameter-bound widgets outliving their parameter: the widget forgets it,
// keeps what it shows and goes on working on its own stand-alone value.
#include <functional>
#include <memory>
#include <string>

#include "controller/ParamMemory.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ParamView.h"
#include "ui/widgets/saffron/ContainerVisibleOnEnum.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"
#include "ui/widgets/saffron/SaffronProperSliderGroup.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/saffron/tests/SaffronTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using saffron_test::texts;

// A module's parameters, on the heap so that a test can end them while
// widgets are still bound to them. None holds its type's stand-alone value.
struct ModuleParams {
  std::unique_ptr<Controller::FloatParamMemory> gain{
      new Controller::FloatParamMemory(String("dB"), 6.0f, value_range<float>(-24.0f, 12.0f))};
  // The check box and the on/off button both bind to this parameter; gain serves the slider group
  // and the scrub text, and mode the combo box and the container.
  std::unique_ptr<Controller::BoolParamMemory> link{new Controller::BoolParamMemory(true)};
  std::unique_ptr<Controller::EnumParamMemory> mode{
      new Controller::EnumParamMemory(2u, value_range<unsigned int>(0u, 3u), texts({"Off", "Low", "Mid", "High"}))};
  // Destroys all three parameters, whichever one the widget is bound to, so the test needs no
  // knowledge of the kind. A second call finds null pointers and does nothing.
  void end() {
    gain.reset();
    link.reset();
    mode.reset();
  }
};

// Exact comparison with no tolerance: one differing channel in one pixel makes it false. Sizes are
// compared too, because buffers of equal length can have different shapes.
bool samePixels(const golden::Pixels& a, const golden::Pixels& b) {
  return a.width == b.width && a.height == b.height && a.argb == b.argb;
}

// The parameter-view part of a widget, whichever value type it shows.
struct ViewPart {
  // A failed cast leaves its pointer null, so the view's value type is told by which pointer is
  // set. The pointers do not own the widget and must not be used after it is deleted.
  UI::ParamView<float>* f = nullptr;
  UI::ParamView<bool>* b = nullptr;
  UI::ParamView<unsigned int>* e = nullptr;
  explicit ViewPart(UI::Window* w)
      : f(dynamic_cast<UI::ParamView<float>*>(w)),
        b(dynamic_cast<UI::ParamView<bool>*>(w)),
        e(dynamic_cast<UI::ParamView<unsigned int>*>(w)) {}
  bool found() const { return f || b || e; }
  // Needs found() to be true: when f and b are null, e is dereferenced without a check.
  bool standsAlone() const {
    return f ? f->hasDefaultController() : b ? b->hasDefaultController() : e->hasDefaultController();
  }
  void refresh() const {
    if (f) f->updateFromParam();
    if (b) b->updateFromParam();
    if (e) e->updateFromParam();
  }
  // Each grab is ended at once, so no gesture is left open for the steps that follow.
  void gesture() const {
    if (f) f->beginGrab(), f->endGrab();
    if (b) b->beginGrab(), b->endGrab();
    if (e) e->beginGrab(), e->endGrab();
  }
};

// One row of the test table. The use function casts statically to its own class, so it must be
// given a widget that the make function of the same row returned.
struct Kind {
  const char* name;
  // Builds the widget already bound to one of the given parameters. The caller gets a raw pointer
  // and deletes the widget itself.
  std::function<UI::Window*(ModuleParams&, UI::Frame*, UI::Window*)> make;
  // The kind's own user actions and property changes.
  std::function<void(UI::Window*)> use;
  // A box or button paints its parameter's value, so its next paint shows
  // the stand-alone value; the others keep the look they had.
  bool paintsTheValue = false;
};

class ParamLifetimes : public widget_test::HostedFixture {
 protected:
  // The palette and the popup hook are in place before a test creates a widget. The hook matters
  // to the combo box row, which opens its list and then asks for the popup.
  ParamLifetimes() {
    useTestFonts();
    saffron_test::loadResources();
    canvas->setPalette(new UI::SaffronPalette());
    canvas->getCreationHooks()->setComboBoxPopupCreator(
        [](UI::Native::HostWindow* host, UI::ComboBox* owner) { return new UI::SaffronProperComboBoxPopup(host, owner); });
  }
  // Points are in the frame's coordinates, unlike those handed straight to a widget's
  // onMouseLeftPress.
  bool mouse(unsigned type, const UI::Point& p) { return frame->handleMouseEvent(type, p, 0, 0); }
  // Modifiers are set on the platform for both halves of the click and cleared afterwards;
  // otherwise the drag and the keys that follow would run with Option still held.
  void click(const UI::Point& p, unsigned modifiers = 0) {
    platform().setModifiers(modifiers);
    mouse(UI::MouseLeftDown, p);
    mouse(UI::MouseLeftUp, p);
    platform().setModifiers(0);
  }
  // Moves to (+3, -3), (+9, -9) and (-6, +6) from p, so the drag changes direction and passes its
  // start. The release is at the last of these points.
  void drag(const UI::Point& p) {
    mouse(UI::MouseLeftDown, p);
    for (int d : {3, 9, -6}) mouse(UI::MouseMove, UI::Point(p.x + d, p.y - d));
    mouse(UI::MouseLeftUp, UI::Point(p.x - 6, p.y + 6));
  }
  // What a user and a layout do to any widget.
  void useAnyWidget(UI::Window* w, const UI::Point& centre) {
    click(centre);
    click(centre, 0x40);  // Option-click: back to the default
    drag(centre);
    frame->handleMouseEvent(UI::MouseWheel, centre, 0, 3);
    // Keys go directly to the widget and to its focus proxy, so they arrive whether or not either
    // has the focus. A widget may have no proxy, hence the null check.
    for (UI::Window* target : {w, w->getFocusProxy()}) {
      if (!target) continue;
      for (unsigned key : {unsigned(UI::KEY_UP), unsigned(UI::KEY_DOWN), unsigned(UI::KEY_SPACE)}) {
        target->onKeyDown(key, 0, false);
        target->onKeyUp(key, 0);
      }
    }
    // The refresh is sent to the root and not to the widget, the way a change of palette for the
    // whole tree would arrive.
    canvas->setPalette(new UI::SaffronPalette());
    root->notifyPaletteChanged(true);
    w->setProperty<unsigned int>("Color", 0xFF336699u);
    w->setEnabled(false);
    w->setEnabled(true);
    w->hide();
    w->show();
    // The text is dropped; the step is there to run the call while no parameter is bound.
    w->getAccessibilityText();
    saffron_test::render(w, 0xFF000000u);
    // With the parameter gone, the refresh and the grabs have just the widget's own stand-alone
    // value to work on.
    ViewPart(w).refresh();
    ViewPart(w).gesture();
  }
};

// Every row must bind its widget in make, since the test asserts that the widget does not stand
// alone at first. Rows that leave out the last member get false for paintsTheValue and are held to
// the pixel comparison.
const Kind kinds[] = {
    {"slider group",
     [](ModuleParams& p, UI::Frame* f, UI::Window* parent) -> UI::Window* {
       return new UI::SaffronProperSliderGroup(f, parent, "Gain", String("Gain"), UI::OrientationHorizontal,
                                               p.gain.get());
     },
     [](UI::Window* w) {
       auto* g = static_cast<UI::SaffronProperSliderGroup*>(w);
       g->setValueFromText(String("3"));
       g->resetToDefault();
       // An empty checked_value, so the key adjustment runs without a number supplied by the
       // caller.
       g->onKeyAdjust(true, checked_value<unsigned int>());
       g->onKeyAdjustEnd();
       g->setLabel(String("Trim"));
       g->setProperty<String>("UndoPrefix", String("Gain"));
     }},
    {"check box",
     [](ModuleParams& p, UI::Frame* f, UI::Window* parent) -> UI::Window* {
       return new UI::SaffronProperCheckBox(f, parent, "Link", String("Link"), p.link.get(),
                                            UI::SaffronProperCheckBox::Traits());
     },
     [](UI::Window* w) {
       auto* c = static_cast<UI::SaffronProperCheckBox*>(w);
       c->toggle();
       c->resetToDefault();
       c->setLabel(String("Linked"));
     },
     true},
    {"combo box",
     [](ModuleParams& p, UI::Frame* f, UI::Window* parent) -> UI::Window* {
       auto* c = new UI::SaffronProperComboBox(f, parent, "Mode", String("Mode"), p.mode.get());
       c->setStepButtons(true, false);
       return c;
     },
     [](UI::Window* w) {
       auto* c = static_cast<UI::SaffronProperComboBox*>(w);
       c->selectByUser(1u);
       c->resetToDefault();
       c->accessibilityPress();
       // The arrow is pressed at the middle of its hit area, in the combo box's own coordinates,
       // because the events skip the frame.
       const UI::Rect up = c->getStepUpHitArea();
       const UI::Point onUp((up.left + up.right) / 2, (up.top + up.bottom) / 2);
       c->onMouseLeftPress(onUp, 0);
       c->onMouseLeftRelease(onUp, 0);
       // Open the list and pick the last row.
       c->onMouseLeftPress(UI::Point(5, 5), 0);
       c->onMouseLeftRelease(UI::Point(10, 21 + 2 * 23 + 10), 0);
       // The release may already have closed the list. If not, it is closed here so that no open
       // popup is left when the test deletes the combo box.
       if (c->getPopup()->isShown()) c->getPopup()->closePopup();
       UI::Native::processPendingEvents();
     }},
    {"on/off button",
     [](ModuleParams& p, UI::Frame* f, UI::Window* parent) -> UI::Window* {
       return new UI::SaffronProperOnOffButton(f, parent, "Solo", String("Solo"), p.link.get());
     },
     [](UI::Window* w) {
       auto* b = static_cast<UI::SaffronProperOnOffButton*>(w);
       b->click();
       // Puts the button in a known off state, so the second click starts from off whatever the
       // first one did.
       b->setOn(false);
       b->setProperty<String>("UndoPrefix", String("Solo"));
       b->click();
     },
     true},
    {"scrub text",
     [](ModuleParams& p, UI::Frame* f, UI::Window* parent) -> UI::Window* {
       return new UI::SaffronScrubText(f, parent, "Gain", p.gain.get());
     },
     [](UI::Window* w) {
       auto* s = static_cast<UI::SaffronScrubText*>(w);
       s->changeValueBy(1.0f);
       s->applyEditedText(String("-3"));
       s->resetToDefault();
       s->setValue(2.0f);
       s->setProperty<String>("Units", String("dB"));
       s->setProperty<bool>("Abbreviate Thousands", true);
     }},
    {"styled container",
     [](ModuleParams& p, UI::Frame* f, UI::Window* parent) -> UI::Window* {
       auto* c = new UI::ContainerVisibleOnEnum(f, parent, "Panel");
       c->setBounds(0, 0, 60, 40);
       // The value to match is set before the parameter is bound, and mode starts at 2, so the two
       // are equal from the moment of binding.
       c->setProperty<int>("Visible When Equal To", 2);
       c->setParam(p.mode.get());
       return c;
     },
     [](UI::Window* w) {
       w->setProperty<int>("Visible When Equal To", 1);
       w->setProperty<int>("Visible When Equal To", 0);
     }},
};

TEST_F(ParamLifetimes, AWidgetWhoseParameterEndsKeepsItsLookAndWorksOnItsOwnValue) {
  for (const Kind& kind : kinds) {
    // Each kind runs twice with fresh parameters: once idle, and once with the mouse button held
    // down across the parameter's end.
    for (bool pressed : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (pressed ? ", ended during a press" : ", ended while idle"));
      ModuleParams params;
      UI::Window* w = kind.make(params, frame, root);
      w->setPosition(120, 100);
      // These stop the test early: standsAlone() would dereference null for a widget without a
      // parameter view, and a widget that was never bound would pass the later checks for no
      // reason.
      ASSERT_TRUE(ViewPart(w).found());
      ASSERT_FALSE(ViewPart(w).standsAlone());
      // The centre in frame coordinates, from the position just set: a 60 by 40 widget gives (150,
      // 120).
      const UI::Point centre(120 + w->getWidth() / 2, 100 + w->getHeight() / 2);
      if (pressed) mouse(UI::MouseLeftDown, centre);
      // Taken after the press, so a pressed look is part of what has to stay unchanged.
      const golden::Pixels shown = saffron_test::render(w, 0xFF000000u);
      const bool visible = w->isVisible();

      params.end();
      EXPECT_TRUE(ViewPart(w).standsAlone()) << "the widget forgot its parameter";
      EXPECT_EQ(visible, w->isVisible());
      if (!kind.paintsTheValue) {
        EXPECT_TRUE(samePixels(shown, saffron_test::render(w, 0xFF000000u))) << "the parameter's end changes nothing on screen";
      }

      // The press began with the parameter alive and is finished without it, so the move and the
      // release run on the stand-alone value.
      if (pressed) {
        mouse(UI::MouseMove, UI::Point(centre.x + 8, centre.y - 8));
        mouse(UI::MouseLeftUp, UI::Point(centre.x + 8, centre.y - 8));
      }
      useAnyWidget(w, centre);
      kind.use(w);
      EXPECT_TRUE(ViewPart(w).standsAlone());
      // A later parameter binds as before.
      ModuleParams next;
      // Binds whichever view the widget has to a new parameter, which proves that losing the first
      // one did not leave it unable to bind.
      ViewPart part(w);
      if (part.f) part.f->setParam(next.gain.get());
      if (part.b) part.b->setParam(next.link.get());
      if (part.e) part.e->setParam(next.mode.get());
      EXPECT_FALSE(part.standsAlone());
      // Deleted while next is still alive, so here the widget goes before its parameter, the
      // reverse of the case above. The part pointers dangle from here on.
      delete w;
    }
  }
}

}  // namespace
