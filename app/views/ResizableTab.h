#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "ui/widgets/Tab.h"

namespace UI {

class DIBits;
class DrawContext;
class TileBits;

// A tab drawn from three images, a left cap, a middle part repeated side by
// side to fill the width and a right cap, each in an active and an inactive
// form, with its caption over them. The images come from the image
// properties "Left Active Image" ... "Mid Inactive Image"; a set that lacks
// any of its three parts draws only the caption.
class ResizableTab : public Tab {
 public:
  static constexpr int kDefaultWidth = 125;

  ResizableTab(Frame* frame, Window* parent, String name, const String& caption,
               const checked_value<unsigned int>& font);
  ~ResizableTab() override;

  void draw(DrawContext& dc) override;
  // Emits clicked and declines, so that the strip behind sees the press too.
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;

  // Resizes keeping position and height and tiles the middle images to the
  // room between the active caps; nothing for the present width.
  virtual void setWidth(int width);

  // The "Color" of the caption text.
  void setCaptionColor(unsigned int color);

  int getTabWidth() const { return m_nWidth; }
  const String& getFullCaption() const { return m_fullCaption; }
  const std::shared_ptr<DIBits>& getLeftImage(bool active) const {
    return active ? m_leftActive : m_leftInactive;
  }
  const std::shared_ptr<DIBits>& getRightImage(bool active) const {
    return active ? m_rightActive : m_rightInactive;
  }
  TileBits* getMidTiling(bool active) const { return active ? m_midActive.get() : m_midInactive.get(); }

 protected:
  // The width of the middle tilings for a tab width: the room between the
  // active caps.
  virtual int midTilingWidth(int width) const;
  // Where the right cap of the set in use starts; the middle tiling fills
  // the columns between the left cap and it. Here: right after the tiling.
  virtual int rightCapColumn(const DIBits& left, const DIBits& right, const TileBits& mid) const;
  // True when both middle tilings and both active caps are there.
  bool hasTilingsAndActiveCaps() const;
  // The images of the set in use; false when one of the three is missing.
  bool currentSet(DIBits*& left, DIBits*& right, TileBits*& mid) const;
  void storeWidth(int width);

  std::shared_ptr<DIBits> m_leftActive;
  std::shared_ptr<DIBits> m_leftInactive;
  std::shared_ptr<DIBits> m_rightActive;
  std::shared_ptr<DIBits> m_rightInactive;
  std::unique_ptr<TileBits> m_midActive;
  std::unique_ptr<TileBits> m_midInactive;
  int m_nWidth = kDefaultWidth;
  int m_nNumberXOffset = 10;
  int m_nNumberYOffset = 5;
  String m_fullCaption;

 private:
  void onImageChanged(const String& property);
};

}  // namespace UI
