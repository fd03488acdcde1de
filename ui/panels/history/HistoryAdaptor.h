#pragma once

#include "TsBase/Util/String.h"

namespace DSP {
class ElementDispatcher;
}

namespace UI {

class Canvas;
class Frame;
class ListBox;
class Window;

// What an undo history window asks of its product: the widgets it shows,
// two dialog colours and the depth the history may grow to.
class HistoryAdaptor {
 public:
  virtual ~HistoryAdaptor() = default;

  // A new push button, a child of parent (which owns it).
  virtual Window* createButton(Frame* frame, Window* parent, const String& name, const String& caption) = 0;
  // A new list box named "History ListBox", a child of parent.
  virtual ListBox* createListBox(Frame* frame, Window* parent) = 0;
  // ARGB palette colours "DialogForegroundColor" / "DialogBackgroundColor";
  // 0 when the canvas has no such entry.
  virtual unsigned int getForegroundColor(Canvas* canvas) = 0;
  virtual unsigned int getBackgroundColor(Canvas* canvas) = 0;
  // The selected depth choice; the window compares it with the count first.
  virtual unsigned int getHistoryDepthIndex() = 0;
  virtual unsigned int getHistoryDepthCount() = 0;
  // The entry limit of a choice; 0 means no limit.
  virtual unsigned int getHistoryDepth(unsigned int index) = 0;
};

// The framework's adaptor: styled widgets, depth from the "Global" element's
// "Global History Depth" choice.
class HistoryAdaptorImpl : public HistoryAdaptor {
 public:
  // Choices 0..3 of "Global History Depth" and their limits.
  static constexpr unsigned int kDepthCount = 4;
  static constexpr unsigned int kDepthLimits[kDepthCount] = {50, 100, 500, 0};

  explicit HistoryAdaptorImpl(DSP::ElementDispatcher* global);
  ~HistoryAdaptorImpl() override;

  Window* createButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  ListBox* createListBox(Frame* frame, Window* parent) override;
  unsigned int getForegroundColor(Canvas* canvas) override;
  unsigned int getBackgroundColor(Canvas* canvas) override;
  // Read from the parameter at every call. Without the element or the
  // parameter it answers kDepthCount (no choice: nothing is trimmed) and
  // counts the answer in getMissingDepthReads.
  unsigned int getHistoryDepthIndex() override;
  unsigned int getHistoryDepthCount() override { return kDepthCount; }
  // 0 (no limit) for an index past the table.
  unsigned int getHistoryDepth(unsigned int index) override;

  DSP::ElementDispatcher* getGlobalElement() const { return global_; }
  unsigned int getMissingDepthReads() const { return missingDepthReads_; }

  // The fixed scroll-bar colours of the framework list.
  static constexpr unsigned int kScrollTrackColor = 0xFF595959u;
  static constexpr unsigned int kScrollFillColor = 0xFFCCCCCCu;
  static constexpr unsigned int kScrollOutlineColor = 0xFFCCCCCCu;

 private:
  DSP::ElementDispatcher* global_;
  unsigned int missingDepthReads_ = 0;
};

// The product's adaptor: the product's push button and list box.
class TavroHistoryAdaptor : public HistoryAdaptorImpl {
 public:
  explicit TavroHistoryAdaptor(DSP::ElementDispatcher* global);
  ~TavroHistoryAdaptor() override;

  Window* createButton(Frame* frame, Window* parent, const String& name, const String& caption) override;
  ListBox* createListBox(Frame* frame, Window* parent) override;
};

}  // namespace UI
