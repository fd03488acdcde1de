#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PartitionPanel.h"

namespace UI {

class PixmapButton;
class StretchableBits;
class Text;

// A framed meter panel: a frame image with a title and a maximise and a
// minimise button in its top edge, one content window, and a header and a
// footer that show only while the panel is maximised. Content, header and
// footer may each be null.
class Panel : public PartitionPanel {
 public:
  // The frame image's borders.
  static constexpr int kFrameLeft = 5;
  static constexpr int kFrameRight = 5;
  static constexpr int kFrameTop = 16;
  static constexpr int kFrameBottom = 5;
  // Heights reserved in the maximised state for a header and a shown footer.
  static constexpr int kHeaderHeight = 30;
  static constexpr int kFooterHeight = 129;

  Panel(Frame* frame, Window* parent, String name, const String& title, Window* content, Window* footer,
        checked_value<int> minimumWidth, checked_value<int> minimumHeight, checked_value<int> maximumContentWidth,
        checked_value<int> maximumContentHeight);
  ~Panel() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  checked_value<int> getMinimumWidth() override;
  checked_value<int> getMinimumHeight() override;

  // ---- Panel operations, in slot order ---------------------------------------
  // Called by the overview on every idle tick.
  virtual void onIdle();
  // Whether the footer is shown, with room reserved for it, while maximised.
  virtual bool showsFooterWhenMaximized();
  // Shows or hides header and footer by the maximised flag and enables the
  // maximise button only while not maximised.
  virtual void updateMaximizeState();

  // The content becomes a child of the panel; header and footer are hidden
  // until the maximised state shows them.
  void setContent(Window* content, Window* footer, Window* header);
  void setMaximized(bool maximized);
  bool isMaximized() const { return m_bMaximized; }

  Window* getContent() const { return m_pContent; }
  Window* getFooter() const { return m_pFooter; }
  Window* getHeader() const { return m_pHeader; }
  Text* getTitleText() const { return m_pTitle; }
  PixmapButton* getMaximizeButton() const { return m_pMaximizeButton; }
  PixmapButton* getMinimizeButton() const { return m_pMinimizeButton; }
  const std::shared_ptr<StretchableBits>& getFrameImage() const { return m_spFrameImage; }

  // The content and footer rectangles of the maximised state at the panel's
  // size; the footer's is empty when no footer is shown.
  void getMaximizedRects(Rect& content, Rect& footer);
  // Shrinks r, centred, to the maximum content size.
  Rect fitToMaximumSize(const Rect& r) const;

  Signal<> maximizeRequested;
  Signal<> minimizeRequested;

 private:
  Window* m_pContent;
  Window* m_pFooter;
  Window* m_pHeader = nullptr;
  std::shared_ptr<StretchableBits> m_spFrameImage;
  bool m_bMaximized = false;
  checked_value<int> m_minimumWidth;
  checked_value<int> m_minimumHeight;
  checked_value<int> m_maximumContentWidth;
  checked_value<int> m_maximumContentHeight;
  Text* m_pTitle = nullptr;
  PixmapButton* m_pMaximizeButton = nullptr;
  PixmapButton* m_pMinimizeButton = nullptr;
};

}  // namespace UI
