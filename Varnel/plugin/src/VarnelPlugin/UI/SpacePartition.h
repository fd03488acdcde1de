#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PartitionPanel.h"

namespace Controller {
class FloatParam;
}

namespace UI {

// Where a partition puts its second child: beside the first (the axis is x,
// the splitter a vertical bar) or below it (the axis is y, a horizontal bar).
enum PartitionOrientation { PartitionSideBySide = 0, PartitionStacked = 1 };

// The bar between a partition's children. It draws nothing and moves
// nothing: during a drag it reports where its centre line is to go, in its
// parent's coordinates.
class PartitionSplitter : public Window {
 public:
  PartitionSplitter(Frame* frame, Window* parent, String name, int orientation, int halfThickness);
  ~PartitionSplitter() override;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // Moves the splitter so that its centre line lies at p along the axis.
  void setPosition(int p);
  int getOrientation() const { return m_nOrientation; }
  int getHalfThickness() const { return m_nHalfThickness; }

  // The splitter and the centre line's new position, on every move of a drag.
  Signal<PartitionSplitter*, int> dragged;
  // Emitted right after every emission of dragged.
  Signal<> moved;

 private:
  int m_nOrientation;
  int m_nHalfThickness;
  checked_value<Point> m_pressPoint;  // frame coordinates
  checked_value<int> m_startPosition;
};

// Two panels side by side or stacked, divided at a split position that the
// user drags and that a float parameter keeps as a share (0 to 1) of the
// partition's extent. A child whose shown flag is clear is hidden and the
// other gets the whole area; the partition is shown while a child is. The
// partition shares its children with its owner and never deletes them
// through the window tree.
class SpacePartition : public PartitionPanel {
 public:
  static constexpr int kSplitterHalfThickness = 3;
  static constexpr int kSplitterThickness = 2 * kSplitterHalfThickness + 1;
  // A split closer than this to the partner's snaps to it.
  static constexpr int kSnapDistance = 8;

  // The ratio parameter is not owned; its every change re-lays the partition.
  // Destroyed first, it is forgotten and the split stays where it is.
  SpacePartition(Frame* frame, Window* parent, String name, int orientation, std::shared_ptr<PartitionPanel> first,
                 std::shared_ptr<PartitionPanel> second, Controller::FloatParam* ratio);
  ~SpacePartition() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  // Not handled: the owner takes the double click.
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  checked_value<int> getMinimumWidth() override;
  checked_value<int> getMinimumHeight() override;
  void setSplittersVisible(bool visible) override;

  // Clamps p to the children's minimum sizes, snaps it to the partner's split
  // and stores it; storeRatio writes it to the parameter as a share.
  void setSplitPosition(int p, bool relayout, bool storeRatio);
  int getSplitPosition() const { return m_nSplitPosition; }
  // Writes r, clamped to 0..1, to the parameter and moves the split there.
  void setRatio(float r);
  void resetRatio();
  // Shows the children whose flag is set and the splitter while both are.
  void updateChildren();
  // Inclusive, in the partition's coordinates.
  Rect getSplitterRect() const;

  int getOrientation() const { return m_nOrientation; }
  // The width when side by side, the height when stacked.
  int getExtent() const;
  PartitionSplitter* getSplitter() const { return m_pSplitter; }
  const std::shared_ptr<PartitionPanel>& getFirst() const { return m_spFirst; }
  const std::shared_ptr<PartitionPanel>& getSecond() const { return m_spSecond; }
  Controller::FloatParam* getRatioParam() const { return m_pRatio; }

  // Emitted after a drag moved the split.
  Signal<> splitMoved;
  // Set by the owner; the split snaps to the partner's. Not owned.
  SpacePartition* partner = nullptr;

 private:
  void onSplitterDragged(PartitionSplitter* splitter, int p);
  void onChildShownChanged();
  void writeRatio(float r);
  checked_value<int> childMinimum(const std::shared_ptr<PartitionPanel>& child);

  int m_nOrientation;
  int m_nSplitPosition = 0;
  Controller::FloatParam* m_pRatio;
  PartitionSplitter* m_pSplitter = nullptr;
  std::shared_ptr<PartitionPanel> m_spFirst;
  std::shared_ptr<PartitionPanel> m_spSecond;
};

}  // namespace UI
