#pragma once

#include <memory>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/UIGeometry.h"

namespace Util {
class ConfigFile;
}

namespace UI {
class Frame;
class PresetWindowBase;
namespace Dialog {
class Preset;
}
namespace Native {
class HostWindow;
struct HostWindowStyle;
}  // namespace Native

// Owns one preset manager and decides where it shows: attached, inside the
// main window's canvas in a UI::Dialog::Preset, or undocked, as the root
// window of a floating utility panel of its own. Keeps the panel's place
// in the preferences and passes the window's notifications on. UI thread.
class PresetGroupBase : public Trackable {
 public:
  // True when the undocked panel opens, false when it is hidden or closed.
  Signal<bool> visibilityChanged;
  Signal<const String&> presetLoaded;
  Signal<const String&, const String&> presetLoadedFromFolder;
  Signal<unsigned> helpRequested;
  Signal<const String&> presetFileRenamed;
  // The panel's close request, or the window's Close.
  Signal<> closed;
  Signal<bool> modifiedChanged;

  // Stores both; nothing is made until createWindows.
  PresetGroupBase(Frame* frame, Util::ConfigFile* preferences);
  PresetGroupBase(const PresetGroupBase&) = delete;
  PresetGroupBase& operator=(const PresetGroupBase&) = delete;

  // ---- Virtual operations, in slot order --------------------------------
  virtual ~PresetGroupBase();
  // The window selects the row after (before) the current one, wrapping.
  virtual void selectNextPreset();
  virtual void selectPreviousPreset();
  virtual String getHostWindowName();  // "PresetTool HostWindow"
  virtual String getGeometryKey();     // "PresetManagerGeometry"
  virtual String getPositionXKey();    // "PresetManagerX"
  virtual String getPositionYKey();    // "PresetManagerY"
  // Makes the window as a child of the host window's frame.
  virtual PresetWindowBase* createPresetWindow() = 0;
  virtual String getWindowTitle() = 0;
  // The panel's minimum size; also its maximum for a fixed-size group.
  virtual Size getMinimumSize() = 0;

  // Called once by the concrete group's constructor.
  void createWindows(bool fixedSize);

  void togglePresetWindow();
  void openHostWindow();
  // Hides, saving the panel's rectangle and its offset from the main window.
  void hideHostWindow();
  // hideHostWindow, then the panel's deferred close.
  void closeHostWindow();
  // Attached: the dialog is visible; undocked: the panel is shown.
  bool isPresetWindowVisible() const;
  // Moves the dialog, keeping its size.
  void setWindowPosition(const Point& p);
  // The selected preset's file name without extension; empty without one.
  String getCurrentPresetName() const;
  void refreshPresetList();
  bool isShowAtStartup() const;
  // Re-parents the window into the dialog (true) or into the panel's frame
  // (false); shows and hides nothing.
  void setAttachedMode(bool attached);

  Frame* getFrame() const { return m_pFrame; }
  Util::ConfigFile* getPreferences() const { return m_pPreferences; }
  Native::HostWindow* getHostWindow() const { return m_pHostWindow.get(); }
  Dialog::Preset* getDialog() const { return m_pDialog; }
  PresetWindowBase* getPresetWindow() const { return m_pWindow; }
  const Native::HostWindowStyle& getPanelStyle() const { return *m_pPanelStyle; }

 protected:
  // The window's Dock/Undock request.
  void onAttachRequested(bool attach);
  void onCloseRequested();
  // The user closed the panel with its close button.
  void onHostWindowClosing();

 private:
  // The panel's screen position minus the main window's.
  Point mainWindowOrigin() const;
  void moveWindowToPanel();

  std::unique_ptr<Native::HostWindow> m_pHostWindow;
  Frame* m_pFrame;
  Util::ConfigFile* m_pPreferences;
  Dialog::Preset* m_pDialog = nullptr;
  PresetWindowBase* m_pWindow = nullptr;
  std::unique_ptr<Native::HostWindowStyle> m_pPanelStyle;
};

}  // namespace UI
