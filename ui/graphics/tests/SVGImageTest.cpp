/*
 * Tests loading SVG documents into path sets and drawing them. The fixture writes each document
 * body to a scratch file inside a common svg root and loads it from there; tests then read the
 * parsed attributes, the transformed vertices, the bounds or the pixels of a rendered bitmap.
 * Error cases compare the complete message of the exception that ends the load. The later tests
 * feed extreme coordinates and watch two counters that record when a limit was applied; those
 * outlive a single image, so they are compared with a value taken beforehand.
 */
#include "ui/graphics/SVGImage.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/AGGRasterizer.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/tests/FontTestSupport.h"

namespace {

// Holds the scratch folder and a file counter, so several documents loaded in one test get
// different names.
class SVGImageTest : public ::testing::Test {
 protected:
  // Writes the document (wrapped in an svg root) and loads it.
  std::unique_ptr<UI::SVGImage> load(const std::string& body) {
    const std::string path = m_folder.path() + "/image" + std::to_string(m_count++) + ".svg";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the image opens the file. A named stream would still be open then.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"999\" "
                           "height=\"999\" viewBox=\"0 0 5 5\">"
                        << body << "</svg>\n";
    return std::unique_ptr<UI::SVGImage>(new UI::SVGImage(String(path)));
  }
  // Returns the empty string when the document loads without error. Only the SVG parser's
  // exception is caught; another type passes on to the test.
  std::string errorOf(const std::string& body) {
    try {
      load(body);
    } catch (const agg::svg::exception& e) {
      return e.msg();
    }
    return "";
  }
  // The vertices of one path, through its transform.
  static std::vector<std::pair<unsigned, std::pair<double, double>>> vertices(UI::SVGImage& image, unsigned path) {
    std::vector<std::pair<unsigned, std::pair<double, double>>> out;
    agg::svg::svg_path_set& set = image.getPathSet();
    // A shape that parsed to nothing still has an entry in the list but no vertices of its own, so
    // the storage must not be read for it.
    if (set.paths()[path].empty) return out;
    agg::trans_affine t = set.paths()[path].transform;
    agg::path_storage& s = set.storage();
    // All paths share one storage. Reading starts at this path's index and runs to the stop
    // command, and rewinding moves the storage's read position.
    s.rewind(set.paths()[path].index);
    double x, y;
    unsigned cmd;
    while (!agg::is_stop(cmd = s.vertex(&x, &y))) {
      t.transform(&x, &y);
      // Commands that close a polygon are listed too, so a closed triangle gives four entries.
      out.push_back({cmd, {x, y}});
    }
    return out;
  }
  // Draws the image into a white bitmap.
  static std::shared_ptr<UI::DIBits> render(UI::SVGImage& image, int w = 60, int h = 60) {
    // The white background lets a test recognise untouched pixels as 0xFFFFFFFF.
    std::shared_ptr<UI::DIBits> bitmap = UI::DIBits::create(UI::Size(w, h), 0xFFFFFFFFu);
    UI::AGGInlineRenderer renderer(String("SVG Test"), *bitmap, checked_value<UI::Rect>());
    image.draw(renderer);
    return bitmap;
  }

  font_test::ScratchFolder m_folder;
  int m_count = 0;
};

}  // namespace

TEST_F(SVGImageTest, DocumentErrorsEndTheLoadWithTheirMessage) {
  struct Case {
    const char* body;
    const char* message;
  } cases[] = {
      {"<path d=\"M 0 0\"><path d=\"M 1 1\"/></path>", "start_element: Nested path"},
      {"<rect width=\"-2\" height=\"3\"/>", "parse_rect: Invalid width: -2.000000"},
      {"<rect width=\"2\" height=\"-3\"/>", "parse_rect: Invalid height: -3.000000"},
      {"<polygon points=\"5\"/>", "parse_poly: Too few coordinates"},
      {"<polygon points=\"0,0 10\"/>", "parse_poly: Odd number of coordinates"},
      {"<path fill=\"Red\" d=\"M0 0\"/>", "parse_color: Invalid color name 'Red'"},
      {"<path fill=\"averyveryverylongcolorname\" d=\"M0 0\"/>",
       "parse_color: Invalid color name 'averyveryverylongcolorname'"},
      {"<g transform=\"matrix(1 0 0 1 0)\"/>", "parse_matrix: Invalid number of arguments"},
      {"<g transform=\"rotate(1 2)\"/>", "parse_rotate: Invalid number of arguments"},
      {"<g transform=\"scale 2\"/>", "parse_transform_args: Invalid syntax"},
      {"<g transform=\"translate(1 2 3)\"/>", "parse_transform_args: Too many arguments"},
      {"<path d=\"M 0 0 F 1 1\"/>", "parse_path: Invalid Command F"},
      {"<path d=\"M 0 0 L 1\"/>", "parse_path: Unexpected end of path"},
      {"<path d=\"M 0 L 1 1\"/>", "parse_path: Command M: bad or missing parameters"},
      {"<path d=\"M 0 0 # 1 1\"/>", "path_tokenizer::next : Invalid Character #"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.body), c.message) << c.body;
  // A missing file fails in the XML reader with a different exception type, which errorOf() would
  // not catch.
  EXPECT_THROW(UI::SVGImage(String(m_folder.path() + "/missing.svg")), Util::Exception::XMLReader);
}

TEST_F(SVGImageTest, ShapesBecomePaths) {
  auto image = load(
      "<rect width=\"0\" height=\"5\"/><rect x=\"1\" width=\"-4\" height=\"0\"/>"
      "<polygon points=\"0,0 10,0 10,10\"/><line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>"
      "<circle cx=\"5\" cy=\"5\" r=\"50\"/><ellipse rx=\"3\" ry=\"4\"/><text>ignored</text>");
  agg::svg::svg_path_set& set = image->getPathSet();
  // The two rectangles without area keep their entries, followed by the polygon and the line.
  // Circle, ellipse and text add none. A width of -4 is no error here because the height is 0,
  // whereas -2 by 3 is rejected.
  ASSERT_EQ(set.path_count(), 4u);
  EXPECT_TRUE(vertices(*image, 0).empty());
  EXPECT_TRUE(vertices(*image, 1).empty());
  auto triangle = vertices(*image, 2);
  ASSERT_EQ(triangle.size(), 4u);
  EXPECT_TRUE(agg::is_close(triangle.back().first));
  auto line = vertices(*image, 3);
  // The line stays open, so it has its two ends and no closing command.
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[1].second, std::make_pair(3.0, 4.0));
  // Circles and the root's size play no part in the bounds.
  double x1, y1, x2, y2;
  // The triangle spans 0 to 10 and the line lies inside that. The circle would reach 55 and the
  // root claims 999.
  image->getBounds(x1, y1, x2, y2);
  EXPECT_EQ(x1, 0.0);
  EXPECT_EQ(y1, 0.0);
  EXPECT_EQ(x2, 10.0);
  EXPECT_EQ(y2, 10.0);
  auto none = load("<circle r=\"3\"/>");
  // With no paths the bounds come back inverted, x1 = 1 above x2 = 0, so a caller must check the
  // order before using them as a size.
  none->getBounds(x1, y1, x2, y2);
  EXPECT_EQ(x1, 1.0);
  EXPECT_EQ(x2, 0.0);
}

TEST_F(SVGImageTest, RelativeCoordinatesAfterACloseAreAbsolute) {
  auto image = load("<path d=\"m 10 10 l 5 0 z m 1 1 h 2 v 3\"/>");
  auto v = vertices(*image, 0);
  ASSERT_GE(v.size(), 6u);
  // The first l is relative to (10, 10) and ends at (15, 10).
  EXPECT_EQ(v[1].second, std::make_pair(15.0, 10.0));
  EXPECT_TRUE(agg::is_end_poly(v[2].first));
  EXPECT_TRUE(agg::is_move_to(v[3].first));
  // After z the relative m 1 1 starts at (1, 1), not at (11, 11). From there h 2 leads to (3, 1)
  // and v 3 to (3, 4).
  EXPECT_EQ(v[3].second, std::make_pair(1.0, 1.0));
  EXPECT_EQ(v[4].second, std::make_pair(3.0, 1.0));
  EXPECT_EQ(v[5].second, std::make_pair(3.0, 4.0));
}

TEST_F(SVGImageTest, ColoursOpacitiesAndGroups) {
  struct Case {
    const char* attrs;
    agg::rgba8 fill;
  } cases[] = {
      {"style=\"fill: #ff0000 ; fill-opacity:0.5\"", agg::rgba8(255, 0, 0, 128)},
      {"style=\"fill-opacity:0.5;fill:#ff0000\"", agg::rgba8(255, 0, 0, 255)},
      {"fill=\"red\"", agg::rgba8(255, 0, 0, 255)},
      {"fill=\"#f00\"", agg::rgba8(255, 0, 0, 255)},
      {"fill=\"#0a0\"", agg::rgba8(0, 0xAA, 0, 255)},
      {"fill=\"#123456\"", agg::rgba8(0x12, 0x34, 0x56, 255)},
      {"fill=\"lightgoldenrodyellow\" fill-opacity=\"7\"", agg::rgba8(250, 250, 210, 255)},
      {"fill=\"navy\" fill-opacity=\"-1\"", agg::rgba8(0, 0, 128, 0)},
  };
  // Style declarations act in their written order: an opacity of 0.5 after the fill gives alpha
  // 128, but a fill after the opacity sets alpha back to 255. Opacities are limited to 0 to 1, so
  // 7 gives 255 and -1 gives 0. A three digit colour doubles each digit, turning #0a0 into green
  // 0xAA.
  for (const Case& c : cases) {
    auto image = load(std::string("<path ") + c.attrs + " d=\"M0 0 L 1 1\"/>");
    const agg::rgba8 f = image->getPathSet().paths()[0].fill_color;
    EXPECT_TRUE(f.r == c.fill.r && f.g == c.fill.g && f.b == c.fill.b && f.a == c.fill.a)
        << c.attrs << ": " << int(f.r) << "," << int(f.g) << "," << int(f.b) << "," << int(f.a);
  }
  auto group = load(
      "<g fill=\"none\" stroke=\"blue\" stroke-width=\"3\" stroke-linejoin=\"round\"><path d=\"M0 0 L 1 1\"/></g>"
      "<path d=\"M0 0 L 1 1\"/>");
  // The path has no attributes of its own and takes all of these from the group.
  const auto& inside = group->getPathSet().paths()[0];
  EXPECT_FALSE(inside.fill_flag);
  EXPECT_TRUE(inside.stroke_flag);
  EXPECT_EQ(inside.stroke_width, 3.0);
  EXPECT_EQ(inside.line_join, agg::round_join);
  // The group's settings end with it, so the next path is back to a fill and no stroke.
  const auto& outside = group->getPathSet().paths()[1];
  EXPECT_TRUE(outside.fill_flag);
  EXPECT_FALSE(outside.stroke_flag);
}

TEST_F(SVGImageTest, TransformsComposeAsWritten) {
  auto image = load(
      "<path transform=\"translate(10) scale(2)\" d=\"M 1 1\"/>"
      "<g transform=\"translate(100,0)\"><path transform=\"scale(3)\" d=\"M 1 1\"/></g>"
      "<path transform=\"rotate(90 5 5)\" d=\"M 5 0\"/>");
  auto a = vertices(*image, 0), b = vertices(*image, 1), c = vertices(*image, 2);
  // The transform written last acts first: (1, 1) is scaled to (2, 2) and then moved to (12, 2). A
  // translate with one number leaves y alone.
  EXPECT_EQ(a[0].second, std::make_pair(12.0, 2.0));
  // The path's own scale acts before the group's translation: (3, 3) becomes (103, 3).
  EXPECT_EQ(b[0].second, std::make_pair(103.0, 3.0));
  // A quarter turn about (5, 5) takes (5, 0) to (10, 5). The sine and cosine aren't exact, so a
  // small tolerance is needed.
  EXPECT_NEAR(c[0].second.first, 10.0, 1e-9);
  EXPECT_NEAR(c[0].second.second, 5.0, 1e-9);
}

TEST_F(SVGImageTest, DrawsWhereItIsPlacedAndEachPathOnce) {
  // An empty shape before it must not lend it its colour.
  auto image = load(
      "<rect width=\"0\" height=\"3\" fill=\"red\"/>"
      "<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" fill=\"#000\" fill-opacity=\"0.5\"/>");
  auto bitmap = render(*image);
  // Half-transparent black over white, drawn once: mid grey, not darker.
  const uint32_t inside = bitmap->getPixel(15, 15);
  EXPECT_NEAR(static_cast<int>(inside & 0xFF), 127, 2);
  EXPECT_EQ(inside & 0xFF, (inside >> 16) & 0xFF);  // grey, not red
  EXPECT_EQ(bitmap->getPixel(15, 45), 0xFFFFFFFFu);  // nothing 30 pixels lower
  EXPECT_EQ(bitmap->getPixel(5, 5), 0xFFFFFFFFu);

  // The offset moves the square from 10..20 to 30..40 across and 15..25 down, so its old centre
  // turns white and (35, 20) is the new centre.
  image->setOffset(20, 5);
  bitmap = render(*image);
  EXPECT_EQ(bitmap->getPixel(15, 15), 0xFFFFFFFFu);
  EXPECT_NEAR(static_cast<int>(bitmap->getPixel(35, 20) & 0xFF), 127, 2);
}

TEST_F(SVGImageTest, CoordinatesBeyondTheRasterizersRangeAreLimited) {
  // Ordinary images never need the limit.
  const uint64_t before = agg::ClampedVertexCount().load();
  render(*load("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\" fill=\"#000\"/>"));
  EXPECT_EQ(agg::ClampedVertexCount().load(), before);
  // 8888880 pixels overflow the rasterizer's 24.8 fixed point.
  auto image = load("<path d=\"M0 0 l8888880 2 l0 5 z\" fill=\"#000\"/><path d=\"l-8888880 -2\" stroke=\"#000\"/>");
  auto bitmap = render(*image);
  EXPECT_GT(agg::ClampedVertexCount().load(), before);
  // The filled sliver stays near the top of the bitmap, so the bottom right pixel must remain
  // white; coordinates that wrapped round could spread the shape over it.
  EXPECT_EQ(bitmap->getPixel(59, 59), 0xFFFFFFFFu);
}

TEST_F(SVGImageTest, CurvesAndStrokesOfAstronomicalSizeAreSplitOnlyAsFarAsTheDeviceNeeds) {
  const uint64_t before = UI::SVGImage::getLimitedPathCount();
  // A curve and stroke of normal size must not be counted as limited.
  render(*load("<path d=\"M 10 30 C 20 0 40 0 50 30 Z\" stroke=\"#000\" stroke-width=\"2\"/>"));
  EXPECT_EQ(UI::SVGImage::getLimitedPathCount(), before);
  // A curve a billion pixels across, and a stroke as wide, under a small
  // scale so that the view does not shrink them.
  render(*load("<g transform=\"scale(0.001)\"><path d=\"M0 0 Q 1e12 1e12 2e12 0 T 4e12 0\" fill=\"#000\"/>"
               "<path d=\"M0 0 L 1 1 L 2 0 L 3 1\" stroke=\"#000\" stroke-width=\"1e12\" stroke-linejoin=\"round\"/></g>"));
  // The count rises by one for each path, even though the first one contains two curves.
  EXPECT_EQ(UI::SVGImage::getLimitedPathCount(), before + 2);
}

TEST_F(SVGImageTest, PathsEndingAtAStorageBlockBoundaryAreRead) {
  // The path storage holds vertices in blocks of 256: a last polygon that
  // fills its block exactly has no command after it.
  for (int count : {255, 256, 512}) {
    std::string d = "M0 0";
    // M gives the first vertex and the loop count - 1 more. The small changing coordinates keep
    // neighbouring vertices different.
    for (int i = 1; i < count; ++i) d += " L" + std::to_string(i % 7) + " " + std::to_string(i % 5);
    auto image = load("<path d=\"" + d + "\"/>");
    // A count of 255 leaves one slot free in the block, while 256 and 512 fill theirs completely;
    // reading must stop after the last vertex in each case.
    EXPECT_EQ(vertices(*image, 0).size(), size_t(count)) << count;
  }
}

TEST_F(SVGImageTest, ArcsAreDrawn) {
  // The ends are 40 apart and the radius is 20, so this is a half circle around (30, 30), and the
  // sweep flag 1 sends it over the top.
  auto image = load("<path d=\"M 10 30 A 20 20 0 0 1 50 30 Z\" fill=\"#000\"/>");
  auto v = vertices(*image, 0);
  EXPECT_GT(v.size(), 4u);
  double x1, y1, x2, y2;
  image->getBounds(x1, y1, x2, y2);
  EXPECT_NEAR(y1, 10.0, 0.5);  // the half circle's top
  auto bitmap = render(*image);
  // Pixel (30, 15) is inside, five below the top, while (30, 40) is under the straight closing
  // edge at y 30.
  EXPECT_EQ(bitmap->getPixel(30, 15) & 0xFFFFFF, 0u);
  EXPECT_EQ(bitmap->getPixel(30, 40), 0xFFFFFFFFu);
}

TEST_F(SVGImageTest, NumbersOfManyDigitsAreBroughtIntoRange) {
  // Smooth quadratic curves through numbers of 80 digits: squared in the
  // curve splitting, they overflowed it into 2^32 pieces a curve.
  const std::string huge(80, '4');
  std::string d = "M7 0";
  // Each T mirrors the previous control point, so the huge values carry over from one curve to the
  // next and also reach the small coordinates between them.
  for (int i = 0; i < 8; ++i) d += " T" + huge + " " + std::to_string(i) + " T" + std::to_string(i) + " -" + huge;
  const uint64_t before = agg::ClampedVertexCount().load();
  auto image = load("<path d=\"" + d + "\" fill=\"#000\" stroke=\"#000\" stroke-width=\"" + huge + "\"/>");
  // Nothing has been drawn yet, so the limit must already have been applied while loading.
  EXPECT_GT(agg::ClampedVertexCount().load(), before);
  for (const auto& v : vertices(*image, 0)) {
    // Within 1e20 a squared coordinate is at most 1e40, far inside the range of a double.
    ASSERT_LE(std::fabs(v.second.first), 1e20);
    ASSERT_LE(std::fabs(v.second.second), 1e20);
  }
  // There is no pixel to check: drawing the fill and the equally huge stroke just has to finish.
  render(*image, 32, 32);
}
