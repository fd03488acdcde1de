#pragma once

#include <memory>

#include "ui/core/Window.h"

namespace UI {

class DIBits;
class StretchableBits;

// An embedded image stretched to the widget's size while its four border
// strips keep their widths (a nine-slice image). Hollow, it draws only the
// border strips and lets what lies behind show through the centre.
class StretchableBitmap : public Window {
 public:
  StretchableBitmap(Frame* frame, Window* parent, String name, const String& imageName, int left, int right, int top,
                    int bottom, DynamicLayout layout);
  ~StretchableBitmap() override;

  // Stretches again to the current stretched size, then repaints.
  void setScaleFactor(float scale);
  // Tints the source and the stretched image, keeping the alpha; no repaint.
  void setTintColor(const unsigned int& color);
  bool isHollow() const;
  // Takes effect at the next stretch and paint.
  void setHollow(bool hollow);
  StretchableBits* getBits() const { return m_pBits.get(); }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;

 private:
  std::unique_ptr<StretchableBits> m_pBits;
  int m_nLeft, m_nRight, m_nTop, m_nBottom;
};

// An embedded image and a bitmap of any size filled by repeating it.
class TileBits {
 public:
  explicit TileBits(const String& imageName);
  virtual ~TileBits();
  TileBits(const TileBits&) = delete;
  TileBits& operator=(const TileBits&) = delete;

  // A new tiled bitmap for a new size; nothing for the current one.
  void setSize(int width, int height);
  DIBits* getBits() const { return m_tiled.get(); }
  Rect getRect() const { return Rect(0, m_nWidth - 1, 0, m_nHeight - 1); }
  Size getSize() const { return Size(m_nWidth, m_nHeight); }
  int getWidth() const { return m_nWidth; }
  int getHeight() const { return m_nHeight; }
  Size getSourceSize() const;

 private:
  std::shared_ptr<DIBits> m_source;
  std::shared_ptr<DIBits> m_tiled;
  int m_nWidth = -1;
  int m_nHeight = -1;
  bool m_bHasSize = false;
};

}  // namespace UI
