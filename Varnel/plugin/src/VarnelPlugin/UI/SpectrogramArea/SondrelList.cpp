/*
 * Builds the table in which a user picks, for each spectrogram plane, a source, visibility, focus
 * and colour. The spectrogram and the HUD state hold the real values: user actions are written
 * there, and refresh() then rereads the model and the spectrogram into the rows. Each SondrelEntry
 * turns its widgets' events into signals, and SondrelList ties these to a plane number and acts on
 * them. Colour editing is the one operation with state of its own: onColorClicked() opens it,
 * picker changes are applied live, and acceptColor() or cancelColor() ends it.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/SpectrogramArea/SondrelList.h"

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrogram/ScrollingSpectrogram.h"
#include "controller/Param.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronColorPicker.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperPushButton.h"

namespace UI {
inline namespace Varnel {

namespace {

constexpr int kEntryWidth = 400;
constexpr int kColorWidth = 60;
constexpr int kColorHeight = 13;
// Opaque magenta, the button's face until the first setColor(). The list's constructor ends with a
// refresh() that replaces it.
constexpr unsigned kUnsetColor = 0xFFFF00FF;
// Without its background the list keeps the size its layout's two columns
// of four rows under their headers take.
constexpr int kFallbackWidth = 2 * 340 + 10;
constexpr int kFallbackHeight = 16 + 4 * 25;
// One column header. The name is a pattern filled with the column set's number, so the two sets
// get distinct window names such as "Focus 0" and "Focus 1", while the caption is the same in
// both.
struct Header {
  const char* name;
  const char* caption;
};
constexpr Header kHeaders[] = {{"Sondrel %1", "Sondrel"}, {"Show %1", "Show"}, {"Focus %1", "Focus"},
                               {"Color %1", "Color"}};

void tip(Window* w, const char* text) { w->setProperty<String>("ToolTip", String(text)); }

String planeKey(const char* format, unsigned plane) { return String(format).Arg(int(plane)); }

// Yields null when there is no state or the state has no controller set. Callers have to allow for
// that: the list tests the result before connecting to it.
Controller::BoolParam* boolParam(::DSP::HudState::HudState* state, const String& key) {
  Controller::ControllerSet* cs = state ? state->GetControllerSet() : nullptr;
  return cs ? cs->getBoolController(key) : nullptr;
}

}  // namespace

// The push button with the plane's colour as its face.
class SondrelEntry::ColorButton : public SaffronProperPushButton {
 public:
  ColorButton(Frame* frame, Window* parent)
      : SaffronProperPushButton(frame, parent, String("Color Picker Button"), String()) {}
  // The base button draws first and the colour goes over it, inset by one pixel so that the
  // button's edge stays visible.
  void draw(DrawContext& dc) override {
    SaffronProperPushButton::draw(dc);
    const Rect r = getLocalRect();
    const Rect face(r.left + 1, r.right - 1, r.top + 1, r.bottom - 1);
    // Colour and opacity are passed separately: the fill colour is forced opaque and the original
    // top byte becomes the alpha. For 0x80FF0000 that is 0xFFFF0000 drawn with alpha 128.
    dc.fillRect(face, 1, color | 0xFF000000u, static_cast<unsigned char>(color >> 24));
  }
  unsigned color = kUnsetColor;
};

// The widgets are created and named before loadLayout() runs at the end. The two check boxes are
// bound to the plane's HUD parameters here, whereas the combo box starts without one and gets its
// items from SondrelList::refresh().
SondrelEntry::SondrelEntry(Frame* frame, Window* parent, String name, ::DSP::HudState::HudState* state,
                           unsigned plane)
    : Window(frame, parent, std::move(name)), m_uPlane(plane) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);

  m_spSource = std::make_shared<SaffronProperComboBox>(frame, this, String("Taps Combo Box"), String(),
                                                       static_cast<Controller::EnumParam*>(nullptr));
  m_spSource->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spSource->setFont(14u);
  m_spSource->setFramed(true);
  tip(m_spSource.get(), "Chooses a source for the spectrogram");
  m_spSource->userSelectedIndex.connect(this, [this](const unsigned& index) { sourceChosen(index); });

  const SaffronProperCheckBox::Traits plain;
  // No toggle signal is forwarded for this box, unlike the focus box: the list listens to the
  // visibility parameter itself, so changes made elsewhere reach it too.
  m_spVisible = std::make_shared<SaffronProperCheckBox>(
      frame, this, String("Slot Visible CheckBox"), String(), boolParam(state, planeKey("Plane %1 Is Visible", plane)),
      plain);
  m_spVisible->setDynamicLayout(LayoutCodeMadeNoGeometry);
  tip(m_spVisible.get(), "Toggles the visibility");

  m_spFocus = std::make_shared<SaffronProperCheckBox>(frame, this, String("Slot Saturation Solo CheckBox"), String(),
                                                      boolParam(state, planeKey("Plane %1 Is Focus", plane)), plain);
  m_spFocus->setDynamicLayout(LayoutCodeMadeNoGeometry);
  tip(m_spFocus.get(),
      "Toggles whether or not this spectrogram should be colored while others are gray");
  m_spFocus->userToggled.connect(this, [this]() { focusToggled(); });

  m_spColor = std::make_shared<ColorButton>(frame, this);
  m_spColor->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spColor->setFixedSize(kColorWidth, kColorHeight);
  m_spColor->invalidate();
  tip(m_spColor.get(), "Picks the color for the spectrogram");
  m_spColor->clicked.connect(this, [this]() { colorClicked(); });
  m_spColor->alternateClicked.connect(this, [this]() { colorAltClicked(); });

  setFixedHeight(kHeight);
  setBounds(getRect().left, getRect().top, kEntryWidth, kHeight);
  setLayoutName(String("Layout_SondrelEntry"));
  loadLayout();
}

SondrelEntry::~SondrelEntry() = default;

SaffronProperPushButton* SondrelEntry::getColorButton() const { return m_spColor.get(); }

// The colour is stored on the button only for display. The spectrogram's own plane colour has to
// be set separately, as the list does.
void SondrelEntry::setColor(unsigned color) {
  m_spColor->color = color;
  m_spColor->invalidate();
}

unsigned SondrelEntry::getColor() const { return m_spColor->color; }

// The picker's modal shell: a mouse-exclusive in-canvas dialog whose
// content, the picker, is 400 x 300 under its title; Escape cancels like
// the picker's Cancel. No loop waits while it shows; the picker's buttons
// end the edit.
class SondrelList::PickerShell : public Dialog::Base {
 public:
  static constexpr int kPickerWidth = 400, kPickerHeight = 300, kCaptionHeight = 40;
  // The extra pixels leave a one-pixel border at the left, right and bottom of the picker: 402 x
  // 341 in all, with the picker placed at (1, 40).
  static constexpr int kWidth = kPickerWidth + 2, kHeight = kCaptionHeight + kPickerHeight + 1;

  PickerShell(Frame* frame, Window* parent, SondrelList* list)
      : Base(frame, parent, String("SondrelList ColorPicker Shell"), String("Color Picker"), Immediate, true, false),
        list_(list) {
    // A provisional position; onColorClicked() centres the shell each time before presenting it.
    setBounds(100, 100, kWidth, kHeight);
  }
  void layoutChildren() override {
    Base::layoutChildren();
    if (picker) picker->setBounds(1, kCaptionHeight, kPickerWidth, kPickerHeight);
  }
  // The picker's text field, when it shows.
  void collectTabOrder(std::vector<Window*>& order) override {
    if (picker && picker->getColorEdit()->isVisible()) order.push_back(picker->getColorEdit());
  }
  void cancel() override { list_->cancelColor(); }

  // Not owned. It is null until the list has built the picker, and the list clears it before
  // destroying the picker, hence the null tests above.
  SaffronColorPicker* picker = nullptr;

 private:
  SondrelList* list_;
};

// What the model asks of the spectrogram.
class SondrelList::Planes : public SondrelListModel::Planes {
 public:
  explicit Planes(ScrollingSpectrogram* s) : s_(s) {}
  unsigned getPlaneSourceType(unsigned plane) override { return s_->getPlaneSourceType(plane); }
  // Converts between the spectrogram's signed ids and the model's unsigned ones. An invalid id
  // stays invalid and is not turned into a number.
  checked_value<unsigned> getPlaneSourceId(unsigned plane) override {
    const checked_value<int> id = s_->getPlaneSourceId(plane);
    return id.valid() ? checked_value<unsigned>(static_cast<unsigned>(id.get())) : checked_value<unsigned>();
  }
  // A source without a known name still gets a readable label: id 7 gives "Sondrel [7]".
  String getSourceName(unsigned id) override {
    const checked_value<String> name = s_->getSourceName(id);
    return name.valid() ? name.get() : String("Sondrel [%1]").Arg(int(id));
  }
  void setPlaneSource(unsigned plane, unsigned type, unsigned id) override { s_->setPlaneSource(plane, type, id); }

 private:
  ScrollingSpectrogram* s_;
};

// The spectrogram must not be null, since it is used at once, and it is kept as a plain pointer
// that every later refresh() follows. The global object may be null. The model is built from
// *m_planes, so m_planes has to be declared before m_model in the class.
SondrelList::SondrelList(Frame* frame, Window* parent, String name, ::DSP::Varnel::Varnel* global,
                         ::DSP::HudState::HudState* state, ScrollingSpectrogram* spectrogram)
    : Window(frame, parent, std::move(name)),
      m_pSpectrogram(spectrogram),
      m_planes(new Planes(spectrogram)),
      m_model(spectrogram->getRegistry(), *m_planes) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  // A tinted copy: the loaded bitmap is shared with its other holders.
  const std::shared_ptr<DIBits> image = loadEmbeddedImage("UI/png/Sondrel-List-Background.png");
  if (image && !image->isEmpty()) m_spBackground = image->tinted(backgroundColor(), false);
  for (unsigned plane = 0; plane < kPlanes; ++plane) {
    auto entry = std::make_shared<SondrelEntry>(frame, this, String("Sondrel Entry %1").Arg(int(plane)), state, plane);
    entry->setBounds(entry->getRect().left, entry->getRect().top, kEntryWidth, SondrelEntry::kHeight);
    // The plane number is captured by value, because the loop variable is gone by the time a
    // signal arrives.
    entry->sourceChosen.connect(this, [this, plane](const unsigned& index) { onSourceChosen(plane, index); });
    entry->focusToggled.connect(this, [this, plane]() { onFocusToggled(plane); });
    entry->colorClicked.connect(this, [this, plane]() { onColorClicked(plane); });
    entry->colorAltClicked.connect(this, [this, plane]() { onColorReset(plane); });
    if (Controller::BoolParam* v = boolParam(state, planeKey("Plane %1 Is Visible", plane)))
      v->valueChanged.connect(this, [this](const bool&) { refresh(); });
    m_entries[plane] = std::move(entry);
  }
  // The shell lies over the root window; the picker's own buttons end the edit.
  Window* shellParent = frame && frame->getRootWindow() ? frame->getRootWindow() : this;
  // Both are the list's own: a root window destroyed first lets them go.
  m_spShell = std::make_shared<PickerShell>(frame, shellParent, this);
  m_spShell->setDeleteWithParent(false);
  m_spShell->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spPicker = std::make_shared<SaffronColorPicker>(frame, m_spShell.get(), String("Color Picker"));
  m_spPicker->setDeleteWithParent(false);
  m_spPicker->setDynamicLayout(LayoutCodeMadeNoGeometry);
  m_spShell->picker = m_spPicker.get();
  m_spShell->addFadeRoot(m_spPicker.get());
  m_spPicker->setColor(0xFFFF0000);
  m_spPicker->setCompact();
  m_spPicker->hide();
  // The picker's colour is made opaque before it is used: 0x00336699 becomes 0xFF336699.
  m_spPicker->colorChanged.connect(this, [this](const unsigned& c) { onPickerColorChanged(c | 0xFF000000u); });
  m_spPicker->accepted.connect(this, [this]() { acceptColor(); });
  m_spPicker->rejected.connect(this, [this]() { cancelColor(); });

  // A loaded state brings its own plane colours.
  if (global) global->PlaneColoursRestored().connect(this, [this]() { refresh(); });
  // Each of these events can change the item lists, selections or colours, so all of them lead to
  // the same full rebuild of the rows.
  spectrogram->sourcesChanged.connect(this, [this]() { refresh(); });
  spectrogram->planesChanged.connect(this, [this]() { refresh(); });
  spectrogram->rendererCreated.connect(this, [this]() { refresh(); });
  spectrogram->sourceAdded.connect(this, [this](const int&) { refresh(); });
  spectrogram->sourceRemoved.connect(this, [this](const int&) { refresh(); });
  // Two sets of four labels, one set for each column of entries.
  for (int set = 0; set < 2; ++set)
    for (const Header& h : kHeaders) {
      auto t = std::make_shared<Text>(frame, this, String(h.name).Arg(set), String(h.caption),
                                      checked_value<unsigned int>(), LayoutCodeMadeNoGeometry,
                                      checked_value<Point>(), checked_value<unsigned int>(),
                                      checked_value<String>(String("TextColor")), true);
      m_headers.push_back(std::move(t));
    }
  if (m_spBackground)
    setFixedSize(m_spBackground->getWidth(), m_spBackground->getHeight());
  else
    setFixedSize(kFallbackWidth, kFallbackHeight);
  setLayoutName(String("Layout_SondrelList"));
  loadLayout();
  // Comes last because it fills the rows and needs every entry to exist.
  refresh();
}

// Without a palette entry this gives 0, whose alpha is also 0, so draw() then passes a zero alpha
// for the background.
unsigned SondrelList::backgroundColor() const {
  const checked_value<unsigned> c = getPaletteColor(String("FrameBackgroundColor"));
  return c.valid() ? c.get() : 0u;
}

void SondrelList::draw(DrawContext& dc) {
  if (m_spBackground) {
    // Scales the palette colour's alpha by the window's own: 128 and 128 give 128 * 128 / 255 =
    // 64.
    const unsigned alpha = (backgroundColor() >> 24) * getEffectiveAlpha() / 255u;
    dc.drawDIBits(m_spBackground.get(), m_spBackground->getRect(), Point(0, 0), static_cast<unsigned char>(alpha));
  }
  Window::draw(dc);
}

SondrelList::~SondrelList() {
  // The combo boxes hold plain pointers to parameters owned by m_items, so they are detached
  // before those are released.
  for (auto& e : m_entries) e->getSourceBox()->setParam(nullptr);
  if (m_bEditing) m_spShell->dismiss(false);
  // The picker goes with its shell; the shell leaves its parent (if that
  // still stands) as it is destroyed.
  m_spShell->picker = nullptr;
  m_spPicker.reset();
  m_spShell.reset();
}

Window* SondrelList::getPickerShell() const { return m_spShell.get(); }

// Copies the model's rows and the spectrogram's colours into the widgets. It builds new item
// parameters each time, so no pointer to an earlier one may be kept across a call.
void SondrelList::refresh() {
  m_model.refresh();
  for (unsigned plane = 0; plane < kPlanes; ++plane) {
    const SondrelListModel::Row& row = m_model.getRow(plane);
    SondrelEntry* entry = m_entries[plane].get();
    auto items = std::make_shared<Controller::EnumParamMemory>(0u, row.items);
    // The box is moved to the new parameter before the assignment below frees the old one. In the
    // reverse order it would briefly point at a destroyed object.
    entry->getSourceBox()->setParam(items.get());
    m_items[plane] = std::move(items);
    // The new parameter was created with 0, so only another selection has to be set.
    if (row.selected != 0) m_items[plane]->setInOneGesture(row.selected);
    entry->getVisibleBox()->setEnabled(row.boxesEnabled);
    entry->getFocusBox()->setEnabled(row.boxesEnabled);
    entry->setColor(m_pSpectrogram->getPlaneColor(plane));
  }
}

void SondrelList::onSourceChosen(unsigned plane, unsigned index) {
  // "[Missing]" picked again changes nothing.
  if (m_model.onSourceChosen(plane, index)) refresh();
}

// Uses the value the check box's parameter holds after the toggle; a missing parameter counts as
// not focused. A held modifier key is passed on as the request to leave the other planes' focus
// alone.
void SondrelList::onFocusToggled(unsigned plane) {
  if (plane >= kPlanes) return;
  // Ctrl is reported as Command here: either answers "Control held".
  const bool keepOthers = Native::isShiftKeyDown() || Native::isControlKeyDown() || Native::isCommandKeyDown();
  Controller::BoolParam* focus = m_entries[plane]->getFocusBox()->getParam();
  m_pSpectrogram->setPlaneFocus(plane, focus ? focus->get() : false, keepOthers);
  refresh();
}

void SondrelList::onColorReset(unsigned plane) {
  // An empty value clears the plane's chosen colour; the refresh then shows whatever colour the
  // spectrogram reports in its place.
  m_pSpectrogram->setPlaneColor(plane, checked_value<unsigned>());
  refresh();
}

void SondrelList::onColorClicked(unsigned plane) {
  if (plane >= kPlanes) return;
  // An edit still open is cancelled first, while m_uSavedColor and m_uEditedPlane still belong to
  // it. Otherwise the earlier plane could not get its colour back.
  if (m_bEditing) cancelColor();
  m_uSavedColor = m_pSpectrogram->getPlaneColor(plane);
  Window* parent = m_spShell->getParent();
  const Rect area = parent ? parent->getLocalRect() : Rect(0, PickerShell::kWidth - 1, 0, PickerShell::kHeight - 1);
  // Centres the shell on its parent. A local rect of 0 to 999 by 0 to 699 gives 499 - 201 = 298
  // and 349 - 170 = 179 as the top left corner.
  m_spShell->setBounds((area.left + area.right) / 2 - PickerShell::kWidth / 2,
                       (area.top + area.bottom) / 2 - PickerShell::kHeight / 2, PickerShell::kWidth,
                       PickerShell::kHeight);
  m_spPicker->show();
  m_spShell->present();
  // Set once laid out (the markers need the picker's size) and before the
  // edit opens: a colour from code is no user change.
  m_spPicker->setColor(m_uSavedColor);
  m_uEditedPlane = plane;
  m_bEditing = true;
}

// Live preview: the spectrogram and the row's button follow the picker at once. Reports outside an
// edit are dropped, so setting the picker from code cannot recolour a plane.
void SondrelList::onPickerColorChanged(unsigned color) {
  if (!m_bEditing) return;
  m_pSpectrogram->setPlaneColor(m_uEditedPlane, checked_value<unsigned>(color));
  m_entries[m_uEditedPlane]->setColor(color);
}

// Nothing is written here because the preview has already applied the colour. The edit is closed
// before the windows are, so a colour reported during closing is ignored.
void SondrelList::acceptColor() {
  m_uEditedPlane = 0;
  m_bEditing = false;
  m_spPicker->hide();
  m_spShell->dismiss(false);
}

// Reached from the picker's reject signal, from the shell's cancel and from a click that starts
// another edit. The saved colour is put back before acceptColor() resets the plane number; with no
// edit open, it only closes the windows.
void SondrelList::cancelColor() {
  if (m_bEditing) {
    m_pSpectrogram->setPlaneColor(m_uEditedPlane, checked_value<unsigned>(m_uSavedColor));
    m_entries[m_uEditedPlane]->setColor(m_uSavedColor);
  }
  acceptColor();
}

}  // namespace Varnel
}  // namespace UI
