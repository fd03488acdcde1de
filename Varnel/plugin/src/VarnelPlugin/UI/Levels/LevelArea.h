#pragma once

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "ui/core/Window.h"

class Plugin;
namespace DSP {
class ElementDispatcher;
}
namespace Controller {
class BoolParam;
}
namespace Ormelin {
namespace DSP {
namespace Meter {
namespace Level {
class Level;
}
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin

namespace UI {

class Bitmap;
class OnOffButton;
class PixmapButton;
class SaffronScrubText;
class Text;

inline namespace Varnel {

class MultiLevelMeter;

// The levels panel's content: the multichannel meter of the input stream,
// the pause, follow-transport and reset buttons and the targets box. The
// pause and manual-reset states live in the root's parameters and are
// mirrored into the level element's flags; a reset marks the element's
// stream 0 so that the processing side resets at its next block.
class LevelArea : public Window {
 public:
  static constexpr unsigned int kBoxColor = 0xFF25331Au;
  static constexpr unsigned int kCaptionColor = 0xFFBFFF80u;
  static constexpr unsigned char kCaptionAlpha = 191;

  LevelArea(Frame* frame, Window* parent, String name, Plugin* plugin);
  LevelArea(Frame* frame, Window* parent, String name, ::DSP::ElementDispatcher* global,
            Ormelin::DSP::Meter::Level::Level* level);
  ~LevelArea() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;

  void refreshMeter();
  void updatePauseState();
  void updateManualResetState();
  void onResetClicked();

  MultiLevelMeter* getMeter() const { return m_pMeter; }
  OnOffButton* getPauseButton() const { return m_pPause; }
  OnOffButton* getFollowTransportButton() const { return m_pFollow; }
  PixmapButton* getResetButton() const { return m_pReset; }
  SaffronScrubText* getLoudnessTargetScrub() const { return m_pLoudnessScrub; }
  SaffronScrubText* getPeakTargetScrub() const { return m_pPeakScrub; }
  // 0 targets caption, 1 loudness caption, 2 peak caption, 3 "dB", 4 "LU".
  Text* getText(unsigned index) const { return index < 5 ? m_texts[index] : nullptr; }
  // 0 left arrow, 1 right arrow, 2 targets box, 3 button plate.
  Bitmap* getBitmap(unsigned index) const { return index < 4 ? m_bitmaps[index] : nullptr; }
  unsigned getMeterRefreshCount() const { return m_uRefreshes; }

  Signal<> reset;

 private:
  void construct();
  Controller::BoolParam* globalBool(const char* name) const;

  Plugin* m_pPlugin = nullptr;
  ::DSP::ElementDispatcher* m_pGlobal;
  Ormelin::DSP::Meter::Level::Level* m_pLevel;
  MultiLevelMeter* m_pMeter = nullptr;
  OnOffButton* m_pPause = nullptr;
  OnOffButton* m_pFollow = nullptr;
  PixmapButton* m_pReset = nullptr;
  SaffronScrubText* m_pLoudnessScrub = nullptr;
  SaffronScrubText* m_pPeakScrub = nullptr;
  Text* m_texts[5] = {};
  Bitmap* m_bitmaps[4] = {};
  unsigned m_uRefreshes = 0;
};

// The "Levels" panel of the metering overview.
class LevelPanel : public Panel {
 public:
  // Without a plug-in (or a DSP set without the level elements) the panel
  // stays empty.
  LevelPanel(Frame* frame, Window* parent, String name, Plugin* plugin);
  ~LevelPanel() override;

  void onIdle() override;
  LevelArea* getArea() const { return m_pArea; }

  // Emitted after each reset click of the area.
  Signal<> reset;

 private:
  LevelArea* m_pArea = nullptr;
};

}  // namespace Varnel
}  // namespace UI
