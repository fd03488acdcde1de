#pragma once

#include <memory>

#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class DIBits;

// A picture of the resource archive cut into nine slices by four border
// widths and stretched to any size at least as large as the borders: the
// corners keep their size, the edges stretch along their length and the
// centre both ways (left out when hollow).
class StretchableBits {
 public:
  StretchableBits(const String& name, int left, int right, int top, int bottom);
  virtual ~StretchableBits();
  StretchableBits(const StretchableBits&) = delete;
  StretchableBits& operator=(const StretchableBits&) = delete;

  void setSize(int width, int height);
  void setWidth(int width);
  void setBrightness(float brightness);
  // Tints this object's pictures only, never the shared cached picture.
  void tint(unsigned int color, bool multiplyAlpha);
  void stretch(int width, int height);
  void setHollow(bool hollow) { m_bHollow = hollow; }
  bool isHollow() const { return m_bHollow; }

  DIBits* getBits() const { return m_spStretched.get(); }
  std::shared_ptr<DIBits> getImage() const { return m_spStretched; }
  Rect getRect() const;
  Size getSize() const;
  int getWidth() const;
  int getHeight() const;
  Size getSourceSize() const;
  Size getMinimumSize() const { return Size(m_iLeft + m_iRight, m_iTop + m_iBottom); }

 private:
  std::shared_ptr<DIBits> m_spSource;
  std::shared_ptr<DIBits> m_spStretched;
  String m_strName;
  int m_iLeft, m_iRight, m_iTop, m_iBottom;
  bool m_bHollow = false;
  int m_iWidth = -1;
  int m_iHeight = -1;
  bool m_bSized = false;
  // Set once the source is a private copy instead of the cached picture.
  bool m_bOwnSource = false;
};

}  // namespace UI
