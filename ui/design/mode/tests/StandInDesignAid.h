/*
 * Implements the design aid interface without a user interface: calls are turned into public
 * fields that a test reads back or, like force, sets beforehand. The base class holds the live
 * frame, the selection and the signals. The two setters here update that state first and emit
 * afterwards, so that a listener reads the new values.
 */
#pragma once

#include <string>
#include <vector>

#include "ui/design/mode/DesignAidBase.h"

namespace UI {
class Frame;
class Window;
}  // namespace UI

// A design aid for tests: keeps what design mode, the frames and the canvas
// tell it and counts the calls the tests look at.
class StandInDesignAid : public UI::DesignAidBase {
 public:
  // An unchanged frame returns before the selection is touched; a new one drops the old frame's
  // windows before the signal goes out.
  void setLiveFrame(UI::Frame* f) override {
    if (f == m_pLiveFrame) return;
    m_pLiveFrame = f;
    m_selection.clear();
    liveFrameChanged();
  }
  void setSelection(const std::vector<UI::Window*>& s) override {
    m_selection = s;
    selectionChanged();
  }
  void refresh() override { ++refreshes; }
  void setStatusText(const String& t) override { status = t.StdString(); }
  void showAidWindow() override {
    shown = true;
    ++showCalls;
  }
  void hideAidWindow() override { shown = false; }
  void hideAllWindows() override {
    shown = false;
    ++hideAllCalls;
  }
  bool isAidWindowShown() const override { return shown; }
  bool isSnapToGuidesOn() const override { return snap; }
  void toggleSnapToGuides() override { snap = !snap; }
  bool isForceDesignOn() const override { return force; }
  void toggleForceDesign() override { force = !force; }
  // False hands the key back as not taken, so recording it does not change what the frame does
  // next.
  bool handleKey(unsigned, unsigned uKey, signed char, unsigned) override {
    keys.push_back(uKey);
    return false;
  }
  void togglePropertyEditor() override {}
  void showPropertyEditor() override {}
  void restorePropertyEditor() override {}
  void showWindowMaker() override {}
  void showWindowTree() override {}
  void showMoreOptionsMenu() override {}
  void selectNextInWindowTree(bool) override {}
  void showChildrenInWindowTree(bool) override {}
  UI::Frame* getPixelZoomTargetFrame() const override { return zoomTarget; }
  UI::Frame* getPixelZoomPendingFrame() const override { return nullptr; }
  void setPixelZoomTargetFrame(UI::Frame* f) override { zoomTarget = f; }
  void clearPixelZoomPendingFrame() override {}
  void togglePixelZoomFreeze() override { ++freezeToggles; }

  std::string status;
  bool shown = false;
  bool snap = false;
  bool force = false;
  int refreshes = 0;
  int showCalls = 0;
  int hideAllCalls = 0;
  int freezeToggles = 0;
  std::vector<unsigned> keys;
  UI::Frame* zoomTarget = nullptr;
};
