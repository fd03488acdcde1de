#pragma once

// AGG's scanline rasterizer, with its scanline sweep defined here for the
// scanline types the toolkit renders through: the library's own sweep
// shifts negative coverage values left, which is undefined behaviour; this
// one multiplies. Include this header instead of agg_rasterizer_scanline_aa.h
// wherever a rasterizer is swept.

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

#include <atomic>
#include <cmath>
#include <cstdint>

namespace agg {

namespace tavro_detail {
constexpr int kCoverScale = 1 << (poly_subpixel_shift + 1);
}

#define TAVRO_AGG_SAFE_SWEEP(ScanlineType)                                                   \
  template <>                                                                                \
  template <>                                                                                \
  inline bool rasterizer_scanline_aa<rasterizer_sl_clip_int>::sweep_scanline<ScanlineType>( \
      ScanlineType & sl) {                                                                   \
    for (;;) {                                                                               \
      if (m_scan_y > m_outline.max_y()) return false;                                        \
      sl.reset_spans();                                                                      \
      unsigned num_cells = m_outline.scanline_num_cells(m_scan_y);                           \
      const cell_aa* const* cells = m_outline.scanline_cells(m_scan_y);                      \
      int cover = 0;                                                                         \
      while (num_cells) {                                                                    \
        const cell_aa* cur_cell = *cells;                                                    \
        int x = cur_cell->x;                                                                 \
        int area = cur_cell->area;                                                           \
        unsigned alpha;                                                                      \
        cover += cur_cell->cover;                                                            \
        while (--num_cells) {                                                                \
          cur_cell = *++cells;                                                               \
          if (cur_cell->x != x) break;                                                       \
          area += cur_cell->area;                                                            \
          cover += cur_cell->cover;                                                          \
        }                                                                                    \
        if (area) {                                                                          \
          alpha = calculate_alpha(cover * tavro_detail::kCoverScale - area);                 \
          if (alpha) sl.add_cell(x, alpha);                                                  \
          x++;                                                                               \
        }                                                                                    \
        if (num_cells && cur_cell->x > x) {                                                  \
          alpha = calculate_alpha(cover * tavro_detail::kCoverScale);                        \
          if (alpha) sl.add_span(x, cur_cell->x - x, alpha);                                 \
        }                                                                                    \
      }                                                                                      \
      if (sl.num_spans()) break;                                                             \
      ++m_scan_y;                                                                            \
    }                                                                                        \
    sl.finalize(m_scan_y);                                                                   \
    ++m_scan_y;                                                                              \
    return true;                                                                             \
  }

TAVRO_AGG_SAFE_SWEEP(scanline_p8)
TAVRO_AGG_SAFE_SWEEP(scanline_u8)
TAVRO_AGG_SAFE_SWEEP(scanline32_p8)
TAVRO_AGG_SAFE_SWEEP(scanline32_u8)

#undef TAVRO_AGG_SAFE_SWEEP

// The rasterizer turns device coordinates into 24.8 fixed point and works on
// their differences in int: a coordinate past about 2^22 pixels overflows,
// and NaN has no integer at all. Vertices reach the rasterizer through this
// adaptor, which limits them to +-2^20 pixels (far outside any clip box) and
// counts each vertex it had to move.
constexpr double kSafeCoordinate = double(1 << 20);

inline std::atomic<uint64_t>& ClampedVertexCount() {
  static std::atomic<uint64_t> count{0};
  return count;
}

template <class VertexSource>
class conv_safe_coordinates {
 public:
  explicit conv_safe_coordinates(VertexSource& source) : m_source(source) {}
  void rewind(unsigned id) { m_source.rewind(id); }
  // A command that is no vertex leaves the coordinates zero, never unwritten.
  unsigned vertex(double* x, double* y) {
    const unsigned cmd = m_source.vertex(x, y);
    if (!is_vertex(cmd)) {
      *x = *y = 0.0;
      return cmd;
    }
    // Both are limited, whichever had to move.
    const bool xInRange = Limit(*x), yInRange = Limit(*y);
    if (!xInRange || !yInRange) ClampedVertexCount().fetch_add(1, std::memory_order_relaxed);
    return cmd;
  }

 private:
  // False when v had to be moved into the safe range.
  static bool Limit(double& v) {
    if (std::fabs(v) <= kSafeCoordinate) return true;
    v = std::isnan(v) ? 0.0 : (v < 0 ? -kSafeCoordinate : kSafeCoordinate);
    return false;
  }
  VertexSource& m_source;
};

}  // namespace agg
