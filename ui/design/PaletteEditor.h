#pragma once

#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParamMemory;
class FloatParamMemory;
}  // namespace Controller

namespace Util {
class ConfigFile;
}

namespace UI {

class Box;
class Canvas;
class CheckBox;
class ColorPicker;
class ListBox;
class Palette;
class SimpleEdit;
class SimplePushButton;
class SimpleTimer;
class Text;

namespace Native {
class HostWindow;
}

// A developer window over the canvas's named-value palette: lists every
// colour, alpha, bool and integer, filters them by name, edits them in place
// or through the colour picker, finds or grabs colours from the screen,
// resets them, and saves, loads or exports the palette. Changes reach the
// palette at once; windows repaint from a 250 ms timer.
class PaletteEditor : public Window {
 public:
  enum EntryKind { Color = 0, Alpha = 1, Bool = 2, Int = 3 };
  enum EyedropperMode { None = 0, Find = 1, Grab = 2 };

  // One row of the editor.
  struct Entry {
    Entry(const String& entryName, unsigned int value);  // Color
    Entry(EntryKind entryKind, const String& entryName, int value);
    void createParam();

    EntryKind kind;
    String name;
    checked_value<unsigned int> color;
    checked_value<unsigned char> alpha;
    checked_value<bool> boolValue;
    checked_value<int> intValue;
    std::shared_ptr<Controller::FloatParamMemory> floatParam;
    std::shared_ptr<Controller::BoolParamMemory> boolParam;
  };

  // What a load found.
  struct LoadReport {
    // Saved entries of the four kinds found.
    unsigned found = 0;
    // Names of saved colours whose text does not read as a colour.
    std::vector<String> unreadable;
  };

  PaletteEditor(Frame* frame, Window* parent, Util::ConfigFile* configFile,
                const checked_value<String>& enableKey = checked_value<String>(),
                const checked_value<String>& keyPrefix = checked_value<String>());
  ~PaletteEditor() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // ---- Preferences and export ---------------------------------------------------
  // Writes the switch and every palette entry; false when there is no store
  // or the store refused a value.
  static bool saveCustomPalette(Canvas* canvas, Util::ConfigFile* configFile, const String& enableKey,
                                const String& keyPrefix);
  // Applies the saved entries when the switch is on; true when at least one
  // saved entry of the four kinds was found. The report, when given, names
  // the colour texts that were skipped.
  static bool loadCustomPalette(Canvas* canvas, Util::ConfigFile* configFile, const String& enableKey,
                                const String& keyPrefix, LoadReport* report = nullptr);
  // The start-up form: "Palette/CustomPaletteEnable" and "Palette". Whoever
  // gives a canvas its palette calls it right after, before any window draws
  // with it; it repaints nothing.
  static bool loadCustomPalette(Canvas* canvas, Util::ConfigFile* configFile);
  static void clearCustomPalette(Util::ConfigFile* configFile, const String& enableKey, const String& keyPrefix);
  // The palette as lines of code.
  static String paletteCode(const Canvas* canvas);
  void copyPaletteCodeToClipboard();

  // ---- Handlers -----------------------------------------------------------------
  void onSearchTextChanged() { refillList(); }
  void onResetItemClicked() { resetEntries(true); }
  void onFindColorPressed() { startEyedropper(Find); }
  void onGrabColorPressed() { startEyedropper(Grab); }
  void onResetAllClicked();
  void onSaveClicked();
  void onLoadClicked();
  void onSaveRightClicked();
  void onRefreshTimer();

  // ---- Access -------------------------------------------------------------------
  const std::vector<Entry>& getEntries() const { return entries; }
  const Palette* getReferencePalette() const { return referencePalette.get(); }
  ListBox* getColorList() const { return colorList; }
  ColorPicker* getColorPicker() const { return colorPicker; }
  Native::HostWindow* getColorPickerHost() const { return colorPickerHost.get(); }
  EyedropperMode getEyedropperMode() const { return eyedropperMode; }
  bool isPaletteDirty() const { return paletteDirty; }
  const std::map<unsigned int, unsigned int>& getCancelColors() const { return cancelColors; }
  const String& getEnableKey() const { return enableKey; }
  const String& getKeyPrefix() const { return keyPrefix; }

  // Title and text of every failure the editor reports, as it reports it.
  Signal<const String&, const String&> failureReported;

 private:
  void buildEntries();
  void removeDuplicateEntries();
  void refillList();
  void onSelectionChanged();
  void showColorPicker();
  void setPickerColor(unsigned int color);
  void setSelectedColors(unsigned int color);
  void forgetCancelColors();
  void restoreCancelColors();
  void onEntryParamChanged(unsigned int index);
  void resetEntries(bool selectedOnly);
  void notifyPaletteChangedEverywhere();
  void startEyedropper(EyedropperMode mode);
  void reportFailure(const String& title, const String& text);

  checked_value<unsigned int> shownIndex(const Entry& entry) const;
  bool isSelected(const Entry& entry) const;
  void setRowColor(const Entry& entry);

  Util::ConfigFile* configFile;
  String enableKey;
  String keyPrefix;
  std::unique_ptr<Palette> referencePalette;
  ListBox* colorList = nullptr;
  SimpleEdit* searchEdit = nullptr;
  Text* searchLabel = nullptr;
  SimplePushButton* setColorButton = nullptr;
  SimplePushButton* resetItemButton = nullptr;
  SimplePushButton* findColorButton = nullptr;
  SimplePushButton* grabColorButton = nullptr;
  SimplePushButton* resetAllButton = nullptr;
  SimplePushButton* saveButton = nullptr;
  SimplePushButton* loadButton = nullptr;
  CheckBox* autoSelectCheckBox = nullptr;
  Text* numColorsLabel = nullptr;
  ColorPicker* colorPicker = nullptr;
  std::unique_ptr<Native::HostWindow> colorPickerHost;
  std::vector<Entry> entries;
  std::map<unsigned int, unsigned int> cancelColors;
  bool paletteDirty = false;
  std::shared_ptr<SimpleTimer> refreshTimer;
  EyedropperMode eyedropperMode = None;
  Box* eyedropperSwatch = nullptr;
  Text* eyedropperColorText = nullptr;

  std::shared_ptr<Controller::BoolParamMemory> m_autoSelectParam;
  bool m_bSettingPicker = false;
  bool m_bLoading = false;
  // Row of each listed entry's name.
  std::map<String, unsigned int> m_rows;
};

}  // namespace UI
