#pragma once

// The system's DejaVu fonts, as the benchmarks' canvases use them.
#include <string>

#include "TsBase/Util/Path.h"
#include "ui/graphics/Font.h"

namespace bench_fonts {

// A DejaVu Sans face of the system's font folder, antialiased.
inline UI::FontDescription dejaVu(float size, const std::string& file = "DejaVuSans.ttf") {
  UI::FontDescription d;
  d.fontFile = Util::FilePath(String(("/usr/share/fonts/truetype/dejavu/" + file).c_str()));
  d.faceName = "DejaVu Sans";
  d.size = size;
  d.antialias = 1;
  return d;
}

}  // namespace bench_fonts
