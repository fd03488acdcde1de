#pragma once

#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Orientation.h"
#include "ui/core/Window.h"

namespace UI {

class Text;

// The bare slider: a thumb at an integer position 0..N on a track N pixels
// long, with a readout text beside it (a sibling of the slider, or of its
// group). It knows no value: presses, drags, keys and double clicks become
// thumb moves and signals, and its owner maps positions to values and sets
// the readout text. Skins override drawing and the geometry operations.
class Slider : public Window {
 public:
  enum DragState { Idle = 0, Dragging = 1, PageDelay = 2, PageRepeat = 3, ArrowDelay = 4, ArrowRepeat = 5 };

  Slider(Frame* frame, Window* parent, String name, Orientation orientation);
  ~Slider() override;

  // ---- Operations skins override ---------------------------------------------
  // Clamped to N; re-places the readout; signals and repaints on a change.
  virtual void setPosition(unsigned int position);
  virtual void setReadoutWidth(checked_value<int> width);
  virtual Point getMouseCoordForValue(float value);
  virtual float getAutomationValue();
  virtual bool isShiftPassThrough();
  virtual void setShiftPassThrough(bool passThrough);
  virtual void editInline();
  virtual void updateTrackLength();
  virtual bool pressAt(const Point& pt, unsigned modifiers);
  virtual void onOrientationChanged();
  virtual Rect getTrackRect();
  virtual Rect getTrackHitRect();
  virtual std::pair<int, int> getThumbMargins();
  virtual bool isOnThumb(const Point& pt);
  virtual bool acceptThumbHit(const Point& pt, int low, int high);
  virtual Rect getLowArrowRect();
  virtual Rect getHighArrowRect();
  virtual Rect getReadoutRectHorizontal();
  virtual Rect getReadoutRectVertical();
  // Width and centre (slider coordinates) of the inline editor.
  virtual std::pair<int, Point> getInlineEditorPlacement();
  virtual int positionFromPoint(const Point& pt, bool clamp);
  virtual void placeReadoutVertical();
  virtual void placeReadoutHorizontal();
  virtual void placeReadout();
  virtual int getDisabledAlpha();

  // ---- Plain operations --------------------------------------------------------
  Orientation getOrientation() const { return m_eOrientation; }
  bool isVertical() const { return m_eOrientation == OrientationVertical; }
  void setOrientation(Orientation orientation);
  unsigned int getPosition() const { return m_uPosition; }
  unsigned int getTrackLength() const { return m_uTrackLength; }
  int getThumbLength() const { return m_nThumbLength; }
  void setReadoutPlacement(int placement);
  int getReadoutPlacement() const { return m_nReadoutPlacement; }
  void setReadoutXOffset(int offset);
  void setReadoutYOffset(int offset);
  int getReadoutXOffset() const { return m_nReadoutXOffset; }
  int getReadoutYOffset() const { return m_nReadoutYOffset; }
  int getReadoutWidth() const;
  void setReadoutText(const String& text);
  String getReadoutText() const;
  void setInlineEditText(const String& text);
  void setReadoutTextColor(unsigned int color);
  void setReadoutFont(unsigned int font);
  void setReadoutVisible(bool visible);
  bool isReadoutVisible() const;
  Text* getReadout() const { return m_pReadout; }
  bool hitTest(const Point& pt);
  void moveToPoint(const Point& pt);
  // Moves the thumb as a user's press on the track released at once: the
  // owner hears the gesture begin, the press, the move, the user's position
  // (also when it stays), the release and the gesture end, so it writes and
  // records the change as it does for the mouse.
  void setPositionFromUser(unsigned int position);
  DragState getDragState() const { return m_eDragState; }
  const Size& getPreferredSize() const { return m_preferredSize; }
  // The characters the inline editor refuses: of code points 0..254 the
  // white space and every letter, punctuation mark, symbol and separator
  // but ',', '-' and '.'.
  static const std::vector<char>& rejectedEditCharacters();

  // ---- Window operations ---------------------------------------------------------
  void draw(DrawContext& dc) override;
  Rect getFocusRect() override;
  bool usesArrowKeys() override;
  String getTypeName() override;
  String getAccessibilityText() override;
  bool isAccessibilityIgnored() override;
  bool handleAutomationRequest(const String& request, TestAutomation::RPCRequest& args,
                               TestAutomation::RPCResponse& result) override;
  void onHide() override;
  void onEnabledChanged(bool enabled) override;
  void layoutChildren() override;
  void onAlphaChanged(unsigned char ownAlpha) override;
  void onFocusGained() override;
  void onFocusLost() override;
  void onTimer(unsigned timerId) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onKeyDown(unsigned key, unsigned modifiers, bool isRepeat) override;
  bool onKeyUp(unsigned key, unsigned modifiers) override;

  // ---- Signals -------------------------------------------------------------------
  Signal<unsigned int> positionChanged;
  Signal<unsigned int> positionJumped;
  Signal<unsigned int, int> fineStep;
  Signal<> released;
  Signal<> editRequested;
  Signal<String> textEntered;
  Signal<> gestureBegin;
  Signal<> gestureEnd;
  Signal<> rightPressed;
  Signal<bool, int, bool> arrowStep;
  Signal<bool, int, bool> pageStep;
  Signal<bool, checked_value<unsigned int>, bool> keyAdjust;
  Signal<> keyAdjustEnd;
  Signal<> doubleClicked;
  Signal<> resetClicked;
  Signal<> focusRequested;
  Signal<> focusGained;
  Signal<> focusLost;
  Signal<> pressed;
  Signal<> pressFinished;

  // ---- Settings that owners and skins write directly ------------------------------
  bool takesFocusOnPress = true;
  // Off: an inline edit leaves the keyboard focus where it is.
  bool takesFocusAfterEdit = true;
  checked_value<unsigned int> editorAlignment;
  bool inlineEditing = true;
  bool homeEndReversed;
  bool pageMode = false;
  bool editOnDoubleClick = true;
  bool rightPressJumps = false;
  bool consumeOutsidePresses = true;
  checked_value<int> readoutHeightHorizontal;
  checked_value<int> readoutHeightVertical;
  checked_value<unsigned int> markerPosition;
  // The position a skin fills from (to the thumb) instead of the start.
  checked_value<unsigned int> originPosition;
  bool skinFlag = false;
  std::vector<int> detents;

 protected:
  void takeFocusOrRequest();
  // Ends a press that the slider holds: capture, timer, drag state and the
  // released and gesture-end signals. Nothing when no press is held.
  void finishPress();
  bool holdsCapture() const;
  // The readout's rectangle, in slider coordinates, moved into the readout's parent.
  void setReadoutLocalBounds(int x, int y);

  Orientation m_eOrientation;
  unsigned int m_uPosition = 0;
  unsigned int m_uTrackLength = 1;
  int m_nThumbLength = 15;
  Text* m_pReadout = nullptr;
  int m_nReadoutPlacement = 1;
  bool m_bShiftPassThrough = false;
  int m_nReadoutAreaWidth = 1;
  int m_nReadoutAreaHeight = 1;
  checked_value<int> m_readoutWidth;
  int m_nReadoutXOffset = 5;
  int m_nReadoutYOffset = 0;
  DragState m_eDragState = Idle;
  checked_value<unsigned int> m_repeatTimer;
  bool m_bPressHeld = false;
  int m_nGrabOffset = 0;
  checked_value<unsigned int> m_startPosition;
  checked_value<String> m_inlineEditText;
  Size m_preferredSize{15, 15};
};

}  // namespace UI
