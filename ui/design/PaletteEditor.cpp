#include "ui/design/PaletteEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "TsBase/Util/ConfigFile.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/Palette.h"
#include "ui/core/Screenshots.h"
#include "ui/core/SimpleTimer.h"
#include "ui/design/ToolPanel.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace UI {

namespace {

const unsigned int kBackground = 0xFFBBBBBBu;
const unsigned int kListBackground = 0xFFFFFFFFu;
const unsigned int kBlack = 0xFF000000u;

int roundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

String hexByte(unsigned int v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", v & 0xFFu);
  return String(text);
}

SimplePushButton* makeButton(Frame* frame, Window* parent, const char* name, const char* caption,
                             const char* toolTip) {
  auto* button = new SimplePushButton(frame, parent, name, String(caption), checked_value<String>());
  button->setProperty<String>("ToolTip", String(toolTip));
  return button;
}

}  // namespace

// ---- Entries ------------------------------------------------------------------------

PaletteEditor::Entry::Entry(const String& entryName, unsigned int value)
    : kind(Color), name(entryName), color(value) {}

PaletteEditor::Entry::Entry(EntryKind entryKind, const String& entryName, int value)
    : kind(entryKind), name(entryName) {
  switch (kind) {
    case Alpha:
      alpha = static_cast<unsigned char>(std::clamp(value, 0, 255));
      break;
    case Bool:
      boolValue = value != 0;
      break;
    case Int:
      intValue = value;
      break;
    case Color:
      color = static_cast<unsigned int>(value);
      break;
  }
  createParam();
}

void PaletteEditor::Entry::createParam() {
  switch (kind) {
    case Alpha:
      floatParam = std::make_shared<Controller::FloatParamMemory>(
          String(""), static_cast<float>(alpha.value_or(0)), value_range<float>(0.0f, 255.0f));
      break;
    case Int:
      floatParam = std::make_shared<Controller::FloatParamMemory>(
          String(""), static_cast<float>(intValue.value_or(0)), value_range<float>(-8388607.0f, 8388607.0f));
      break;
    case Bool:
      boolParam = std::make_shared<Controller::BoolParamMemory>(boolValue.value_or(false));
      break;
    case Color:
      break;
  }
}

// ---- Construction -------------------------------------------------------------------

PaletteEditor::PaletteEditor(Frame* frame, Window* parent, Util::ConfigFile* config,
                             const checked_value<String>& enable, const checked_value<String>& prefix)
    : Window(frame, parent, "PaletteEditor"),
      configFile(config),
      enableKey(enable.value_or(String("Palette/CustomPaletteEnable"))),
      keyPrefix(prefix.value_or(String("Palette"))),
      referencePalette(new Palette) {
  Canvas* canvas = getCanvas();
  if (canvas) {
    std::vector<String> names;
    canvas->getPaletteColorNames(names);
    for (const String& n : names) referencePalette->setColor(n, canvas->getPaletteColor(n).value_or(0u));
    names.clear();
    canvas->getPaletteAlphaNames(names);
    for (const String& n : names) referencePalette->setAlpha(n, canvas->getPaletteAlpha(n).value_or(0));
    names.clear();
    canvas->getPaletteBoolNames(names);
    for (const String& n : names) referencePalette->setBool(n, canvas->getPaletteBool(n));
    names.clear();
    canvas->getPaletteIntNames(names);
    for (const String& n : names) referencePalette->setInt(n, canvas->getPaletteInt(n));
  }

  colorList = new ListBox(frame, this, "Color ListBox", kBlack, kBlack, kBackground, kBlack, nullptr, nullptr,
                          kListBackground, kBackground);
  colorList->setMultipleSelection(true);
  colorList->setProperty<unsigned int>("Color", kListBackground);
  searchEdit = new SimpleEdit(frame, this, "Search Edit", String(""));
  searchLabel = makeToolLabel(frame, this, "Search Label", String("Show palette entries containing:"));
  setColorButton = makeButton(frame, this, "Color Set PushButton", "Set color",
                              "Shows a dialog for setting selected palette entries");
  resetItemButton = makeButton(frame, this, "Color Reset PushButton", "Reset item",
                               "Resets selected palette entries to their default colors");
  findColorButton = makeButton(frame, this, "Color Find PushButton", "Find color",
                               "Click on this button and drag over the screen, to select palette entries matching "
                               "the color under the cursor");
  findColorButton->setMode(Button::MODE_EMITONMOUSEPRESS);
  grabColorButton = makeButton(frame, this, "Color Grab PushButton", "Grab color",
                               "Click on this button and drag over the screen, to set selected palette entries to "
                               "the color under the cursor");
  grabColorButton->setMode(Button::MODE_EMITONMOUSEPRESS);
  eyedropperSwatch = new Box(frame, this, "Eyedropper Swatch", false, LayoutCodeMade);
  eyedropperSwatch->setFixedSize(25, 25);
  auto* border = new Box(frame, eyedropperSwatch, "Swatch Border", true, LayoutCodeMade, kBlack);
  border->setFixedSize(25, 25);
  eyedropperColorText = makeToolLabel(frame, this, "Eyedropper Color Text", String(""));
  eyedropperSwatch->hide();
  numColorsLabel = makeToolLabel(frame, this, "Num Colors Label", String(""));
  resetAllButton = makeButton(frame, this, "Reset PushButton", "Reset all",
                              "Resets all colors to their default values and clears any saved palette entries");
  saveButton = makeButton(frame, this, "Save PushButton", "Save",
                          "Saves all palette entries, they will be automatically loaded at startup time in the future");
  saveButton->rightClickEnabled = true;
  loadButton = makeButton(frame, this, "Load PushButton", "Load", "Reverts to currently saved palette entries");
  m_autoSelectParam = std::make_shared<Controller::BoolParamMemory>(true);
  autoSelectCheckBox = new CheckBox(frame, this, "Auto-Select Similar CheckBox",
                                    String("Automatically select identical colors"), m_autoSelectParam.get());
  autoSelectCheckBox->setProperty<String>(
      "ToolTip",
      String("When checked, automatically selects palette entries with the colors matching the current selection"));
  autoSelectCheckBox->setProperty<unsigned int>("Color", kBlack);
  autoSelectCheckBox->setFixedSize(14, 14);

  colorList->selectionChanged.connect(this, [this](const checked_value<unsigned int>&) { onSelectionChanged(); });
  colorList->itemDoubleClicked.connect(this, [this](unsigned int) { showColorPicker(); });
  searchEdit->editCommitted.connect(this, [this]() { onSearchTextChanged(); });
  setColorButton->clicked.connect(this, [this]() { showColorPicker(); });
  resetItemButton->clicked.connect(this, [this]() { onResetItemClicked(); });
  findColorButton->clicked.connect(this, [this]() { onFindColorPressed(); });
  grabColorButton->clicked.connect(this, [this]() { onGrabColorPressed(); });
  resetAllButton->clicked.connect(this, [this]() { onResetAllClicked(); });
  saveButton->clicked.connect(this, [this]() { onSaveClicked(); });
  saveButton->alternateClicked.connect(this, [this]() { onSaveRightClicked(); });
  loadButton->clicked.connect(this, [this]() { onLoadClicked(); });
  m_autoSelectParam->valueChanged.connect(this, [this](const bool&) { onSelectionChanged(); });

  buildEntries();

  std::map<unsigned int, unsigned int> counts;
  for (const Entry& e : entries)
    if (e.kind == Color && e.color.valid()) ++counts[e.color.get()];
  std::vector<ColorPicker::Swatch> swatches(counts.begin(), counts.end());
  std::stable_sort(swatches.begin(), swatches.end(),
                   [](const ColorPicker::Swatch& a, const ColorPicker::Swatch& b) { return a.second > b.second; });
  Native::HostWindow* host = nullptr;
  if (canvas) {
    ColorPicker::createWindow(canvas, swatches, host, colorPicker);
    colorPickerHost.reset(host);
    if (host) host->hide();
  }
  if (colorPicker) {
    colorPicker->colorChanged.connect(this, [this](unsigned int c) {
      if (!m_bSettingPicker) setSelectedColors(c);
    });
    colorPicker->accepted.connect(this, [this]() { forgetCancelColors(); });
    colorPicker->rejected.connect(this, [this]() { restoreCancelColors(); });
  }
  if (host) host->closeRequested.connect(this, [this]() { forgetCancelColors(); });

  refreshTimer = std::make_shared<SimpleTimer>([this]() { onRefreshTimer(); }, 250);
  onSelectionChanged();
}

PaletteEditor::~PaletteEditor() {
  refreshTimer.reset();
  // The check box shows a parameter of the editor's: it goes first.
  delete autoSelectCheckBox;
  autoSelectCheckBox = nullptr;
  cancelColors.clear();
  entries.clear();
  colorPicker = nullptr;
  colorPickerHost.reset();
  referencePalette.reset();
}

// ---- Entries and list ---------------------------------------------------------------

void PaletteEditor::buildEntries() {
  entries.clear();
  Canvas* canvas = getCanvas();
  if (canvas) {
    std::vector<String> names;
    canvas->getPaletteColorNames(names);
    for (const String& n : names) {
      Entry e(n, 0u);
      e.color = canvas->getPaletteColor(n);
      entries.push_back(e);
    }
    names.clear();
    canvas->getPaletteAlphaNames(names);
    for (const String& n : names) entries.emplace_back(Alpha, n, canvas->getPaletteAlpha(n).value_or(0));
    names.clear();
    canvas->getPaletteBoolNames(names);
    for (const String& n : names) entries.emplace_back(Bool, n, canvas->getPaletteBool(n).value_or(false) ? 1 : 0);
    names.clear();
    canvas->getPaletteIntNames(names);
    for (const String& n : names) entries.emplace_back(Int, n, canvas->getPaletteInt(n).value_or(0));
  }
  removeDuplicateEntries();
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (unsigned int i = 0; i < entries.size(); ++i) {
    if (entries[i].floatParam)
      entries[i].floatParam->valueChanged.connect(this, [this, i](const float&) { onEntryParamChanged(i); });
    if (entries[i].boolParam)
      entries[i].boolParam->valueChanged.connect(this, [this, i](const bool&) { onEntryParamChanged(i); });
  }
  refillList();
}

void PaletteEditor::removeDuplicateEntries() {
  std::set<String> seen;
  std::vector<Entry> kept;
  kept.reserve(entries.size());
  for (Entry& e : entries)
    if (seen.insert(e.name).second) kept.push_back(std::move(e));
  entries = std::move(kept);
}

void PaletteEditor::refillList() {
  colorList->clear();
  m_rows.clear();
  const String search = searchEdit->getText().ToLower();
  for (const Entry& e : entries) {
    if (!e.name.ToLower().Find(search, 0).valid()) continue;
    colorList->addItem(e.name);
    const unsigned int index = colorList->getItemCount() - 1;
    m_rows.emplace(e.name, index);
    if (e.kind == Color && e.color.valid()) colorList->setItemColorSwatch(index, e.color);
    ListBoxItem* item = colorList->getItem(index);
    if (!item) continue;
    if (e.floatParam) item->attachScrubText(e.floatParam);
    if (e.boolParam) item->attachCheckBox(e.boolParam);
  }
}

checked_value<unsigned int> PaletteEditor::shownIndex(const Entry& entry) const {
  // The rows change only in refillList, which keeps this map of them.
  const auto it = m_rows.find(entry.name);
  return it == m_rows.end() ? checked_value<unsigned int>() : checked_value<unsigned int>(it->second);
}

bool PaletteEditor::isSelected(const Entry& entry) const {
  const checked_value<unsigned int> i = shownIndex(entry);
  return i.valid() && colorList->isItemSelected(i.get());
}

void PaletteEditor::setRowColor(const Entry& entry) {
  const checked_value<unsigned int> i = shownIndex(entry);
  if (i.valid()) colorList->setItemColorSwatch(i.get(), entry.color);
}

void PaletteEditor::onSelectionChanged() {
  cancelColors.clear();
  if (m_autoSelectParam->get()) {
    std::set<unsigned int> colors;
    for (const Entry& e : entries)
      if (e.kind == Color && e.color.valid() && isSelected(e)) colors.insert(e.color.get());
    for (const Entry& e : entries) {
      if (e.kind != Color || !e.color.valid() || !colors.count(e.color.get())) continue;
      const checked_value<unsigned int> i = shownIndex(e);
      if (i.valid()) colorList->setItemSelectedFlag(i.get(), true);
    }
  }
  unsigned int selected = 0, selectedColors = 0;
  for (unsigned int i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!isSelected(e)) continue;
    ++selected;
    if (e.kind != Color) continue;
    const unsigned int c = e.color.value_or(0u);
    cancelColors[i] = c;
    setPickerColor(c);
    ++selectedColors;
  }
  setColorButton->setEnabled(selectedColors > 0);
  grabColorButton->setEnabled(selectedColors > 0);
  resetItemButton->setEnabled(selected > 0);
  numColorsLabel->setText(selectedColors >= 2 ? String("%1 colors selected").Arg(selectedColors) : String(""));
  layoutChildren();
}

// ---- Colour picker ------------------------------------------------------------------

void PaletteEditor::setPickerColor(unsigned int c) {
  if (!colorPicker) return;
  // The picker reports its own changes too; only the user's reach the entries.
  m_bSettingPicker = true;
  colorPicker->setColor(c);
  m_bSettingPicker = false;
}

void PaletteEditor::showColorPicker() {
  for (const Entry& e : entries) {
    if (e.kind != Color || !isSelected(e)) continue;
    setPickerColor(e.color.value_or(0u));
    if (colorPickerHost) colorPickerHost->show(true);
    return;
  }
}

void PaletteEditor::setSelectedColors(unsigned int c) {
  Canvas* canvas = getCanvas();
  for (Entry& e : entries) {
    if (e.kind != Color || !isSelected(e)) continue;
    e.color = c;
    setRowColor(e);
    if (canvas) canvas->setPaletteColor(e.name, c);
  }
  paletteDirty = true;
}

void PaletteEditor::forgetCancelColors() { cancelColors.clear(); }

void PaletteEditor::restoreCancelColors() {
  Canvas* canvas = getCanvas();
  for (const auto& [index, c] : cancelColors) {
    if (index >= entries.size()) continue;
    Entry& e = entries[index];
    e.color = c;
    setRowColor(e);
    if (canvas) canvas->setPaletteColor(e.name, c);
  }
  paletteDirty = true;
}

void PaletteEditor::onEntryParamChanged(unsigned int index) {
  if (index >= entries.size()) return;
  Entry& e = entries[index];
  Canvas* canvas = getCanvas();
  switch (e.kind) {
    case Alpha: {
      const unsigned char a = static_cast<unsigned char>(std::clamp(roundHalfAway(e.floatParam->get()), 0, 255));
      e.alpha = a;
      if (canvas) canvas->setPaletteAlpha(e.name, a);
      break;
    }
    case Int: {
      const int v = roundHalfAway(e.floatParam->get());
      e.intValue = v;
      if (canvas) canvas->setPaletteInt(e.name, v);
      break;
    }
    case Bool:
      e.boolValue = e.boolParam->get();
      if (canvas) canvas->setPaletteBool(e.name, e.boolParam->get());
      break;
    case Color:
      return;
  }
  // Load repaints at once.
  if (!m_bLoading) paletteDirty = true;
}

void PaletteEditor::resetEntries(bool selectedOnly) {
  Canvas* canvas = getCanvas();
  for (unsigned int i = 0; i < entries.size(); ++i) {
    if (selectedOnly && !isSelected(entries[i])) continue;
    if (entries[i].floatParam) {
      entries[i].floatParam->setInOneGesture(entries[i].floatParam->getDefault());
    } else if (entries[i].boolParam) {
      entries[i].boolParam->setInOneGesture(entries[i].boolParam->getDefault());
    } else if (entries[i].kind == Color) {
      Entry& e = entries[i];
      e.color = referencePalette->getColor(e.name);
      setRowColor(e);
      if (canvas && e.color.valid()) canvas->setPaletteColor(e.name, e.color.get());
    }
  }
  if (colorPickerHost && colorPickerHost->isVisible()) showColorPicker();
  paletteDirty = true;
}

// ---- Buttons ------------------------------------------------------------------------

void PaletteEditor::reportFailure(const String& title, const String& text) {
  failureReported(title, text);
  Native::showMessage(getFrame() ? getFrame()->getNativeView() : nullptr, title, text, 0, 1);
}

void PaletteEditor::onSaveClicked() {
  if (!configFile) {
    reportFailure(String("Palette Not Saved"), String("The palette could not be saved: there is no preference store."));
    return;
  }
  const bool saved = saveCustomPalette(getCanvas(), configFile, enableKey, keyPrefix);
  // The store writes to disk only when asked or when it ends: a crash or a
  // kill after the click would lose what was saved.
  configFile->Synchronize();
  if (!saved)
    reportFailure(String("Palette Not Saved"),
                  String("The preference store refused some palette entries under \"%1\".").Arg(keyPrefix));
}

void PaletteEditor::onLoadClicked() {
  Canvas* canvas = getCanvas();
  LoadReport report;
  if (!configFile) {
    reportFailure(String("Palette Not Loaded"),
                  String("The palette could not be loaded: there is no preference store."));
  } else {
    loadCustomPalette(canvas, configFile, enableKey, keyPrefix, &report);
  }
  m_bLoading = true;
  for (Entry& e : entries) {
    switch (e.kind) {
      case Color:
        if (canvas) e.color = canvas->getPaletteColor(e.name);
        break;
      case Alpha:
        if (canvas && e.floatParam) e.floatParam->set(static_cast<float>(canvas->getPaletteAlpha(e.name).value_or(0)));
        break;
      case Int:
        if (canvas && e.floatParam) e.floatParam->set(static_cast<float>(canvas->getPaletteInt(e.name).value_or(0)));
        break;
      case Bool:
        if (canvas && e.boolParam) e.boolParam->set(canvas->getPaletteBool(e.name).value_or(false));
        break;
    }
  }
  m_bLoading = false;
  refillList();
  notifyPaletteChangedEverywhere();
  if (!report.unreadable.empty()) {
    String names;
    for (const String& n : report.unreadable) names += (names.IsEmpty() ? String("") : String(", ")) + n;
    reportFailure(String("Palette Not Fully Loaded"),
                  String("These saved colors could not be read and were left as they were: %1").Arg(names));
  }
}

void PaletteEditor::onResetAllClicked() {
  resetEntries(false);
  if (!configFile) return;
  clearCustomPalette(configFile, enableKey, keyPrefix);
  configFile->Synchronize();
}

void PaletteEditor::onSaveRightClicked() {
  if (isControlKeyDown() && isShiftKeyDown() && isAltKeyDown()) copyPaletteCodeToClipboard();
}

// ---- Repainting ---------------------------------------------------------------------

void PaletteEditor::onRefreshTimer() {
  if (!paletteDirty) return;
  notifyPaletteChangedEverywhere();
  paletteDirty = false;
}

void PaletteEditor::notifyPaletteChangedEverywhere() {
  Canvas* canvas = getCanvas();
  if (!canvas) return;
  // A window's palette handler may open or close frames: walk a copy.
  const std::vector<Frame*> frames = canvas->getFrames();
  for (Frame* f : frames) {
    if (!canvas->hasFrame(f)) continue;
    const std::vector<Window*> tops = f->getTopLevelWindows();
    for (Window* w : tops)
      if (w) w->notifyPaletteChanged(true);
  }
}

// ---- Eyedropper ---------------------------------------------------------------------

void PaletteEditor::startEyedropper(EyedropperMode mode) {
  Frame* frame = getFrame();
  if (eyedropperMode != None || !frame || frame->getCaptureWindow()) return;
  eyedropperMode = mode;
  (mode == Find ? findColorButton : grabColorButton)->setPressed(true);
  frame->setMouseCapture(this);
  setCursor(Cursor(Cursor::Crosshair));
}

bool PaletteEditor::onMouseMove(const Point&, unsigned) {
  if (eyedropperMode == None) {
    eyedropperSwatch->hide();
    eyedropperColorText->setText(String(""));
    return false;
  }
  const Point p = UI::getMouseScreenPosition();
  const unsigned int c = getScreenPixelColor(p);
  unsigned int shown = c;
  if (eyedropperMode == Grab) {
    setSelectedColors(c);
    if (colorPickerHost && colorPickerHost->isVisible()) setPickerColor(c);
  } else {
    const Point offsets[9] = {Point(0, 0),  Point(-1, -1), Point(-1, 0), Point(-1, 1), Point(0, -1),
                              Point(0, 1),  Point(1, -1),  Point(1, 0),  Point(1, 1)};
    unsigned int samples[9];
    samples[0] = c;
    for (int k = 1; k < 9; ++k) samples[k] = getScreenPixelColor(Point(p.x + offsets[k].x, p.y + offsets[k].y));
    checked_value<unsigned int> target;
    for (unsigned int s : samples) {
      const unsigned int key = s | 0xFF000000u;
      for (const Entry& e : entries) {
        const checked_value<unsigned int> i = shownIndex(e);
        if (e.kind == Color && e.color.valid() && (e.color.get() | 0xFF000000u) == key) {
          if (i.valid()) {
            colorList->setItemSelected(i.get(), true, false, false);
            if (!target.valid()) target = i;
          }
          shown = key;
        } else if (i.valid()) {
          colorList->setItemSelected(i.get(), false, false, false);
        }
      }
      if (target.valid()) break;
    }
    colorList->scrollToItem(target.valid() ? target.get() : 0u);
  }
  eyedropperSwatch->setProperty<unsigned int>("Color", shown);
  eyedropperColorText->setText(
      String("0x%1%2%3").Arg(hexByte(shown >> 16)).Arg(hexByte(shown >> 8)).Arg(hexByte(shown)));
  eyedropperSwatch->show();
  layoutChildren();
  return true;
}

bool PaletteEditor::onMouseLeftRelease(const Point&, unsigned) {
  if (eyedropperMode == None) return false;
  eyedropperMode = None;
  findColorButton->setPressed(false);
  grabColorButton->setPressed(false);
  eyedropperSwatch->hide();
  eyedropperColorText->setText(String(""));
  if (Frame* frame = getFrame()) {
    if (frame->getCaptureWindow() == this) frame->clearMouseCapture();
  }
  setCursor(Cursor());
  return true;
}

// ---- Look ---------------------------------------------------------------------------

void PaletteEditor::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 1, kBackground, getEffectiveAlpha());
  Window::draw(dc);
}

void PaletteEditor::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  auto right = [](const Window* w) { return w->getRect().right; };
  auto bottom = [](const Window* w) { return w->getRect().bottom; };
  colorList->setBounds(10, 10, std::max(0, W - 20), std::max(0, H - 120));
  searchLabel->setBounds(colorList->getRect().left, bottom(colorList) + 8, searchLabel->getWidth(),
                         searchLabel->getHeight());
  searchEdit->setBounds(right(searchLabel) + 5, searchLabel->getRect().top - 3, 108, 20);
  setColorButton->setBounds(colorList->getRect().left, bottom(searchEdit) + 6, 70, 20);
  const int top = setColorButton->getRect().top;
  resetItemButton->setBounds(right(setColorButton) + 6, top, 70, 20);
  findColorButton->setBounds(right(resetItemButton) + 6, top, 70, 20);
  grabColorButton->setBounds(right(findColorButton) + 6, top, 70, 20);
  eyedropperSwatch->setBounds(right(grabColorButton) + 6, top + grabColorButton->getHeight() / 2 - 25 / 2, 25, 25);
  eyedropperColorText->setBounds(right(eyedropperSwatch) + 6,
                                 eyedropperSwatch->getRect().top + 25 / 2 - eyedropperColorText->getHeight() / 2,
                                 eyedropperSwatch->getWidth(), eyedropperColorText->getHeight());
  autoSelectCheckBox->setBounds(colorList->getRect().left, bottom(setColorButton) + 11, 14, 14);
  numColorsLabel->setBounds(autoSelectCheckBox->getRect().left, bottom(autoSelectCheckBox) + 16,
                            autoSelectCheckBox->getWidth(), autoSelectCheckBox->getHeight());
  loadButton->setBounds(W - 80, H - 25, 70, 20);
  saveButton->setBounds(loadButton->getRect().left - 75, loadButton->getRect().top, 70, 20);
  resetAllButton->setBounds(saveButton->getRect().left - 75, saveButton->getRect().top, 70, 20);
}

}  // namespace UI
