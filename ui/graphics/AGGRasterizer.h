#pragma once

// AGG's scanline rasterizer, with its scanline sweep defined here for the
// scanline types the toolkit renders through: the library's own sweep
// shifts negative coverage values left, which is undefined behaviour; this
// one multiplies. Include this header instead of agg_rasterizer_scanline_aa.h
// wherever a rasterizer is swept.

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>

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

}  // namespace agg
