#pragma once

// The least form of the plug-in window base that some widgets carry beside
// UI::Window: it remembers the window it is part of. The main window's own
// stage replaces it.
namespace UI {

class Window;

class PluginWindow {
 public:
  explicit PluginWindow(Window* window = nullptr) : pluginWindow_(window) {}
  Window* getPluginWindow() const { return pluginWindow_; }

 private:
  Window* pluginWindow_;
};

}  // namespace UI
