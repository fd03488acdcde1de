#pragma once

#include <cstdint>

#include "TsBase/Util/UIGeometry.h"

namespace UI {

// Solid shapes drawn straight into 32-bit pixel buffers in device pixels.
// Every function takes (pixels, stride in pixels) and changes no pixel
// outside its clip.

// Fills the intersection of a and b; alpha 255 writes, other alphas blend
// (alpha 0 only sets the top byte).
void fillPixels(uint32_t* pixels, unsigned int stride, const Rect& a, const Rect& b, uint32_t color,
                unsigned char alpha);
// Sets the intersection of a and b to the raw value.
void setPixels(uint32_t* pixels, unsigned int stride, const Rect& a, const Rect& b, uint32_t value);
// One-pixel frame of rect; edges the clip cuts away are not drawn on the
// clip's border. Every frame pixel is composited exactly once.
void framePixels(uint32_t* pixels, unsigned int stride, const Rect& clip, const Rect& rect, uint32_t color,
                 unsigned char alpha);
void roundRectPixels(uint32_t* pixels, unsigned int stride, const Rect& clip, const Rect& rect, int radius,
                     bool filled, uint32_t color, unsigned char alpha);
void roundFramePixels(uint32_t* pixels, unsigned int stride, const Rect& clip, const Rect& rect, int radius,
                      int thickness, uint32_t color, unsigned char alpha);

struct LineJob {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  // 0 plain, 1 anti-aliased, 2 distance map, above 2 values from `values`.
  int32_t mode = 0;
  uint32_t color = 0;
  const uint32_t* values = nullptr;
  unsigned char alpha = 255;
  uint32_t* pixels = nullptr;
  unsigned int stride = 0;
  int clipLeft = 0;
  int clipTop = 0;
  int clipRight = -1;
  int clipBottom = -1;
};

void rasterLine(const LineJob& job);
void drawLinePixels(uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2, int y2,
                    uint32_t color, unsigned char alpha);
void drawLinePixelsAntialiased(uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2,
                               int y2, uint32_t color, unsigned char alpha);
void drawLineDistanceMap(uint32_t* pixels, unsigned int stride, const Rect& clip, int x1, int y1, int x2, int y2,
                         uint32_t color, unsigned char alpha);

}  // namespace UI
