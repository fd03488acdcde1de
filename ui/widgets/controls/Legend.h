#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "controller/ParamMemory.h"
#include "ui/core/Window.h"

namespace UI {

class Text;

// A one-row legend: items of a coloured swatch and a text label, each with
// an active flag that decides whether its swatch is filled. The flags are
// the legend's own parameters unless an outside one is given; an outside
// parameter that goes first is replaced by the legend's own again.
class Legend : public Window {
 public:
  struct Item {
    Controller::BoolParam* param = nullptr;
    std::vector<unsigned> colors;
    Text* label = nullptr;
    Rect swatch{0, -1, 0, -1};
    checked_value<float> fillFraction;
  };

  Legend(Frame* frame, Window* parent, String name);
  ~Legend() override;

  void addItem(unsigned color, const String& text,
               const checked_value<unsigned>& textColor = checked_value<unsigned>());
  // Deletes the items and their labels; the legend's own flags stay.
  void clear();
  void setItemParam(Controller::BoolParam* param, unsigned index);
  void setItemActive(unsigned index, bool active);
  void setItemColors(unsigned index, const std::vector<unsigned>& colors);
  void setItemFillFraction(unsigned index, const checked_value<float>& fraction);
  void setRightAligned(bool rightAligned) { m_bRightAligned = rightAligned; }
  void layout();

  unsigned getItemCount() const { return static_cast<unsigned>(m_items.size()); }
  const Item& getItem(unsigned index) const { return m_items[index]; }
  int getContentWidth() const { return m_nContentWidth; }

  int swatchWidth = 15;
  int swatchHeight = 4;
  int gap = 8;
  unsigned backgroundColor = 0;

  void draw(DrawContext& dc) override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  Signal<unsigned int> itemClicked;

 private:
  Controller::BoolParam* ownParam(unsigned index);
  bool textOnLeft() const;
  int defaultFontHeight() const;

  bool m_bRightAligned = true;
  std::vector<std::shared_ptr<Controller::BoolParamMemory>> m_params;
  std::vector<Item> m_items;
  // One per item index given an outside parameter: its destruction and
  // change signals.
  std::vector<ScopedConnection> m_outsideGone, m_outsideChanged;
  int m_nContentWidth = 0;
};

}  // namespace UI
