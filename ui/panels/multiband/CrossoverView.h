#pragma once

// The crossover editor of the multiband modules: over a 20 Hz to 20 kHz
// axis, each active band's response curve and bypass/solo buttons, each
// active crossover's divider with its readout, grid lines with labels, and
// hover buttons that add and remove a band and start crossover learning.
// It keeps no crossover state: it reads and writes the module through its
// controller and redraws whenever the controller reports a change.
// Dragging, nudging and typing a cutoff and the context menu live in
// CrossoverViewEditing.cpp. UI thread only.
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/core/Window.h"

namespace UIControllers {
class MultibandElementViewController;
}

namespace UI {

class BandView;
class Bitmap;
class CrossoverDivider;
class DIBits;
class FilterFrequencyCurve;
class FreqScale;
class PixmapButton;
class SaffronProperMenu;
class TavroOnOffButton;
class Text;

class CrossoverView : public Window {
 public:
  using ViewController = UIControllers::MultibandElementViewController;

  // Height of the label row above the band area.
  static constexpr int kLabelRowHeight = 16;

  // A null controller gives a view without bands or dividers.
  CrossoverView(Frame* frame, Window* parent, const String& name, std::shared_ptr<ViewController> controller);
  ~CrossoverView() override;

  // Put before every undo description the view makes, the band views'
  // buttons' ("DYN Band 2 Bypass", "DYN Band 2 Solo") included.
  void setUndoPrefix(const String& prefix);
  const String& getUndoPrefix() const { return undoPrefix; }
  // Each band view's "Bypass Button" and "Solo Button" in band order, every
  // divider, then "Remove Band Button", "Add Band Button", "Crossover Learn Button".
  void appendFocusChain(std::vector<Window*>& chain);

  // ---- Window operations --------------------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;

  // ---- Reactions to the controller -----------------------------------------------------
  void onCrossoverChanged();
  void onBandCountChanged();
  void onBandSelected(unsigned int band);

  // ---- Inner operations (public for the panels and tests) ------------------------------
  // 0 below 0, the centre of divider k for active k, the view's width above.
  int getBandEdge(int k) const;
  // The first visible divider whose grab zone holds the point's x.
  checked_value<unsigned int> findDividerAt(const Point& pt) const;
  // Emits "<prefix>: <text><units>" on the undo signal unless prefix is empty.
  void addUndoStep(const String& prefix, const String& text, const String& units);
  void showHoverControls();
  void hideHoverControls();
  void updateAddRemoveButtons();
  void setupDividerFrequencyFunction(CrossoverDivider* divider);
  // "1.5k", "2 kHz", "250hz", "99.9" -> whole hertz (1500, 2000, 250, 99);
  // text that is not a number gives 0.
  static float parseFrequency(const String& text);

  // ---- Parts -----------------------------------------------------------------------------
  const std::shared_ptr<ViewController>& getController() const { return controller; }
  const std::vector<std::shared_ptr<CrossoverDivider>>& getDividers() const { return dividers; }
  const std::vector<std::shared_ptr<BandView>>& getBandViews() const { return bandViews; }
  const std::vector<std::shared_ptr<Bitmap>>& getFrequencyMasks() const { return frequencyMasks; }
  const std::vector<FilterFrequencyCurve*>& getBandCurves() const { return bandCurves; }
  const std::vector<std::pair<Text*, float>>& getFrequencyMarkers() const { return frequencyMarkers; }
  FreqScale* getFreqScale() const { return freqScale.get(); }
  PixmapButton* getAddBandButton() const { return addBandButton.get(); }
  PixmapButton* getRemoveBandButton() const { return removeBandButton.get(); }
  TavroOnOffButton* getLearnButton() const { return learnButton; }
  SaffronProperMenu* getContextMenu() const { return contextMenu; }
  const std::shared_ptr<DIBits>& getAddDisabledImage() const { return addDisabledImage; }
  const std::shared_ptr<DIBits>& getRemoveDisabledImage() const { return removeDisabledImage; }
  const String& getSmallMaskImage() const { return smallMaskImage; }
  const String& getLargeMaskImage() const { return largeMaskImage; }
  int getDividerSpacing() const { return dividerSpacing; }
  int getGrabMargin() const { return grabMargin; }
  bool isDragging() const { return dragging; }
  int getDraggedDivider() const { return draggedDivider; }
  int getMenuClickX() const { return menuClickX; }
  unsigned int getCopiedBand() const { return copiedBand; }

  // An options page of the module (1: spectrum options).
  Signal<unsigned int> optionsRequested;
  Signal<unsigned int> bandDoubleClicked;
  Signal<> crossoverOptionsRequested;
  Signal<unsigned int> bandCopyRequested;
  // (copied band, target band).
  Signal<unsigned int, unsigned int> bandPasteRequested;

 private:
  void createFrequencyMarkers();
  void addFrequencyMarker(const String& label, float hz);
  void layoutFrequencyMarkers();
  void setBandViewColor(unsigned int band);
  void revealNewBand();
  void onAddBandClicked();
  void onRemoveBandClicked();
  void onLearnClicked();
  void onFrequencyTyped(unsigned int index, const String& text);
  void onInsertBandChosen();
  void onRemoveBandChosen();
  void addDividerUndoStep(unsigned int index);
  void addButtonUndoStep(Window* button, const String& text);
  unsigned int numBands() const;
  bool isActiveDivider(int index) const;
  // The band whose columns hold x; unset when none.
  checked_value<unsigned int> bandAt(int x) const;
  float freqAtPixel(float x) const;
  void centreOn(Window* window, int x);
  void addImageProperty(const char* name, const String& fallback, std::shared_ptr<DIBits>* image,
                        void (CrossoverView::*after)());
  void applyAddImages();
  void applyRemoveImages();

  SaffronProperMenu* contextMenu = nullptr;
  std::vector<std::shared_ptr<CrossoverDivider>> dividers;
  std::vector<std::shared_ptr<BandView>> bandViews;
  std::vector<std::shared_ptr<Bitmap>> frequencyMasks;
  std::unique_ptr<FreqScale> freqScale;
  int draggedDivider = 0;
  bool dragging = false;
  int menuClickX = 0;
  int dividerSpacing = 50;
  int grabMargin = 14;
  std::shared_ptr<ViewController> controller;
  std::vector<std::pair<Text*, float>> frequencyMarkers;
  std::unique_ptr<PixmapButton> addBandButton;
  std::unique_ptr<PixmapButton> removeBandButton;
  TavroOnOffButton* learnButton = nullptr;
  std::shared_ptr<DIBits> addNormalImage, addClickedImage, addDisabledImage;
  std::shared_ptr<DIBits> removeNormalImage, removeClickedImage, removeDisabledImage;
  String smallMaskImage;
  String largeMaskImage;
  std::vector<FilterFrequencyCurve*> bandCurves;
  unsigned int copiedBand = 0;
  String undoPrefix;
};

}  // namespace UI
