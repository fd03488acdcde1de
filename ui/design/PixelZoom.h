#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParamConfigFile;
class BoolParamMemory;
class FloatParamConfigFile;
}  // namespace Controller

namespace Util {
class ConfigFile;
}

namespace UI {

class CheckBox;
class DIBits;
class MemoryDrawContext;
class SimpleSliderGroup;
class SimpleTimer;

// The magnifier of the design tools: an enlarged copy of the pixels around
// the mouse in another frame (the target), read from that frame's back
// buffer at every paint, with grid, rulers, a colour read-out and, while
// frozen, measuring by dragging.
class PixelZoom : public Window {
 public:
  PixelZoom(Frame* frame, std::shared_ptr<Util::ConfigFile> configFile);
  ~PixelZoom() override;

  // Null clears the target and the pending frame. While frozen a frame only
  // becomes the pending one, taken over when the freeze ends.
  void setTargetFrame(Frame* frame);
  Frame* getTargetFrame() const { return m_pTargetFrame; }
  Frame* getPendingFrame() const { return m_pPendingFrame; }
  void clearPendingFrame() { m_pPendingFrame = nullptr; }
  // The Option-F command.
  void toggleFreeze();
  bool isFrozen() const;
  void appendTabOrder(std::vector<Window*>& windows) const;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  // State of the last paint, for the design aid and tests.
  const Rect& getSourceRect() const { return m_sourceRect; }
  const Rect& getZoomRect() const { return m_zoomRect; }
  unsigned getSwatchColor() const { return m_uSwatchColor; }
  bool isCircleMode() const { return m_bCircleMode; }
  float getZoomFactor() const;
  Controller::FloatParamConfigFile& zoomFactorParam() { return *m_pZoomFactor; }
  Controller::FloatParamConfigFile& rulerSizeParam() { return *m_pRulerSize; }
  Controller::BoolParamConfigFile& showGridParam() { return *m_pShowGrid; }
  Controller::BoolParamConfigFile& showRulerParam() { return *m_pShowRuler; }

  // The texts of the colour-swatch menu's items for a colour, in order.
  static std::vector<String> colorTexts(unsigned color);

 private:
  void onFreezeChanged(bool value);
  void onTimer();
  // False when the window is too small for one cell.
  bool updateSourceArea(const DIBits& snapshot);
  void drawZoomedPixels(DrawContext& dc, const DIBits& snapshot);
  void drawGrid(DrawContext& dc);
  void drawRulers(DrawContext& dc);
  void drawMeasurement(DrawContext& dc);
  void drawReadouts(DrawContext& dc, const DIBits& snapshot);
  void executeColorSwatchContextMenu();
  void executeZoomAreaContextMenu();
  int cell() const;

  Frame* m_pTargetFrame = nullptr;
  Frame* m_pPendingFrame = nullptr;
  MemoryDrawContext* m_pTargetContext = nullptr;
  SimpleSliderGroup* m_pZoomFactorSlider = nullptr;
  std::unique_ptr<Controller::FloatParamConfigFile> m_pZoomFactor;
  SimpleSliderGroup* m_pRulerSizeSlider = nullptr;
  std::unique_ptr<Controller::FloatParamConfigFile> m_pRulerSize;
  CheckBox* m_pShowGridCheckBox = nullptr;
  std::unique_ptr<Controller::BoolParamConfigFile> m_pShowGrid;
  CheckBox* m_pShowRulerCheckBox = nullptr;
  std::unique_ptr<Controller::BoolParamConfigFile> m_pShowRuler;
  CheckBox* m_pFreezeCheckBox = nullptr;
  std::unique_ptr<Controller::BoolParamMemory> m_pFreeze;
  std::unique_ptr<SimpleTimer> m_pRefreshTimer;
  std::shared_ptr<DIBits> m_spZoomedImage;
  Rect m_sourceRect{0, -1, 0, -1};
  Rect m_zoomRect{0, -1, 0, -1};
  Point m_centerPoint{0, 0};
  Point m_pickPoint{0, 0};
  Point m_measurePoint{0, 0};
  unsigned m_uSwatchColor = 0;
  bool m_bCircleMode = false;
  int m_nCellSize = 0;
  std::shared_ptr<Util::ConfigFile> m_spConfigFile;
  ScopedConnection m_freezeConnection;
};

}  // namespace UI
