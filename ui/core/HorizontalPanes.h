#pragma once

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class Splitter;

// Two windows side by side with a vertical splitter between them, the
// split kept as the fraction of the width given to the left window. The
// windows become its children; the splitter is drawn above the other two.
class HorizontalPanes : public Window {
 public:
  static constexpr float kInitialSplit = 0.5f;

  HorizontalPanes(Frame* frame, Window* parent, const String& name, Splitter* splitter, Window* left,
                  Window* right);
  ~HorizontalPanes() override;

  // Ignored outside 0 to 1 and for a value that is not a number; otherwise
  // stores it, emits splitChanged and lays out.
  void setSplit(float fraction);
  float getSplit() const { return m_fSplit; }
  // The splitter asks to move its left edge to a position of this window.
  void onSplitterMoved(Splitter* splitter, int position);

  void layoutChildren() override;

  Splitter* getSplitter() const { return m_pSplitter; }
  Window* getLeftWindow() const { return m_pLeft; }
  Window* getRightWindow() const { return m_pRight; }

  Signal<float> splitChanged;

 private:
  Splitter* m_pSplitter;
  Window* m_pLeft;
  Window* m_pRight;
  float m_fSplit = kInitialSplit;
};

}  // namespace UI
