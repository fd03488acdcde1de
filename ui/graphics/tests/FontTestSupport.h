/*
 * Supplies descriptions of the test fonts, throwaway folders, a fixture with a canvas made on
 * demand, and helpers that turn drawn bitmaps into numbers. SetUp points XDG_CONFIG_HOME at the
 * fixture's own folder before a test can create a canvas, and TearDown drops the canvas before
 * restoring the variable. The pixel helpers work in raw target pixels, not logical ones, and the
 * two that look for ink ignore the alpha byte.
 */
#pragma once

// A canvas whose preferences live in a scratch folder, and the test fonts.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/Font.h"

namespace font_test {

// TAVRO_TEST_FONT_DIR is a string macro that the build has to define.
inline std::string fontPath(const char* file) { return std::string(TAVRO_TEST_FONT_DIR) + "/" + file; }

inline UI::FontDescription testFont(const char* file = "DejaVuSans.ttf", float size = 12.0f) {
  UI::FontDescription d;
  d.fontFile = Util::FilePath(String(fontPath(file)));
  // The face name stays the same whichever file is asked for; a test that uses another family sets
  // the name itself.
  d.faceName = "DejaVu Sans";
  d.size = size;
  d.antialias = 1;
  return d;
}

// A scratch folder removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp fills in the X characters in place, so the template must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/tavro-font-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "/tmp";
  }
  ~ScratchFolder() {
    // With an error code passed in, file system errors do not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Preferences go to a scratch configuration folder for the fixture's life.
class FontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Remembered apart from the value, so that a variable that was unset is removed again and not
    // left behind empty. The value is copied because setenv may invalidate the pointer from
    // getenv.
    m_hadConfig = old != nullptr;
    if (old) m_oldConfig = old;
    setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
  }
  void TearDown() override {
    m_canvas.reset();
    if (m_hadConfig)
      setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  UI::Canvas& canvas() {
    // Made on first use, which lets a test place its own canvas in m_canvas beforehand.
    if (!m_canvas) m_canvas.reset(new UI::Canvas("Font Test", 1, 1, "", ""));
    return *m_canvas;
  }
  void setForceSystemRenderer(bool on) {
    Util::ConfigFile preferences(String("com.tessaly"));
    preferences.SetBool(String("ForceSystemFontRenderer"), on);
    preferences.Synchronize();
  }

  // Declared before the canvas, so it is destroyed after it and the folder outlives its user.
  ScratchFolder m_config;
  std::unique_ptr<UI::Canvas> m_canvas;
  bool m_hadConfig = false;
  std::string m_oldConfig;
};

// Counts pixels whose colour bytes differ from `background`.
inline int inkedPixels(const UI::Native::DIBSection& s, uint32_t background) {
  int n = 0;
  for (int y = 0; y < s.getHeight(); ++y)
    for (int x = 0; x < s.getWidth(); ++x)
      if ((s.row(y)[x] & 0xFFFFFF) != (background & 0xFFFFFF)) ++n;
  return n;
}

// Bounding box of the pixels that differ from `background`; empty when none.
inline UI::Rect inkBounds(const UI::Native::DIBSection& s, uint32_t background) {
  UI::Rect r(0, -1, 0, -1);
  bool any = false;
  for (int y = 0; y < s.getHeight(); ++y)
    for (int x = 0; x < s.getWidth(); ++x)
      if ((s.row(y)[x] & 0xFFFFFF) != (background & 0xFFFFFF)) {
        // The first hit seeds the rectangle; taking minima from the empty one would pin left and
        // top at 0.
        if (!any) r = UI::Rect(x, x, y, y);
        r.left = std::min(r.left, x);
        r.right = std::max(r.right, x);
        r.top = std::min(r.top, y);
        r.bottom = std::max(r.bottom, y);
        any = true;
      }
  return r;
}

inline void fill(UI::Native::DIBSection& s, uint32_t color) {
  for (int y = 0; y < s.getHeight(); ++y)
    for (int x = 0; x < s.getWidth(); ++x) s.row(y)[x] = color;
}

}  // namespace font_test
