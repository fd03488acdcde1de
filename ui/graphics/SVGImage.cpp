/*
 * Loads an SVG file into path data once and draws it with AGG at a chosen scale, rotation and
 * offset. The XML reader sends its events through svg_xml_handler to svg_parser, which turns
 * attributes and path text, split by path_tokenizer, into calls on svg_path_set. That set keeps
 * the vertices of all paths in one storage and, for each path, a record of its attributes and
 * start index. Geometry calls must stand between begin_path and end_path. Errors travel as
 * exceptions up to the SVGImage constructor, and draw later walks the records in their order.
 */
#include "ui/graphics/SVGImage.h"

#include <agg_bounding_rect.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/AGGRasterizer.h"

namespace agg {
namespace svg {

// ---------------------------------------------------------------------------
// exception

exception::exception() { m_msg[0] = 0; }

// Formats like printf; a message longer than the buffer is cut and still terminated.
exception::exception(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(m_msg, sizeof m_msg, format, args);
  va_end(args);
}

// ---------------------------------------------------------------------------
// path_tokenizer

const char path_tokenizer::s_commands[] = "+-MmZzLlHhVvCcSsQqTtAaFfPp";
// The signs are listed with the commands instead, so a sign also ends the number before it: 10-5
// reads as 10 and then -5.
const char path_tokenizer::s_numeric[] = ".Ee0123456789";
const char path_tokenizer::s_separators[] = " ,\t\n\r";

namespace {
// Curve splitting squares products of coordinates, so a number of 80 digits
// overflows it and a curve is split to the recursion limit (2^32 pieces).
// Numbers are brought into a range far beyond any image, where those squares
// stay finite; each one moved is counted with the clamped vertices. Infinite
// and NaN values stay as they are: a path holding one is not drawn.
constexpr double kLargestNumber = 1e15;

double limitedNumber(double v) {
  if (!std::isfinite(v) || std::fabs(v) <= kLargestNumber) return v;
  ClampedVertexCount().fetch_add(1, std::memory_order_relaxed);
  return v < 0 ? -kLargestNumber : kLargestNumber;
}
}  // namespace

path_tokenizer::path_tokenizer() : m_path(nullptr), m_last_number(0.0), m_last_command(0) {}

// strchr also finds the terminator of the set, so a zero character has to be ruled out first.
bool path_tokenizer::contains(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

// Keeps the pointer and not a copy: the text must stay alive until the last next(). Clearing the
// command makes a path that starts with a number fail in parse_path.
void path_tokenizer::set_path_str(const char* str) {
  m_path = str;
  m_last_command = 0;
  m_last_number = 0.0;
}

// Reads one number, together with the command letter if one stands before it. A number without a
// letter keeps the last command, so L 1 2 3 4 gives two lines. False means the end of the text.
bool path_tokenizer::next() {
  if (!m_path) return false;
  while (*m_path && !is_command(*m_path) && !is_numeric(*m_path)) {
    if (!is_separator(*m_path)) throw exception("path_tokenizer::next : Invalid Character %c", *m_path);
    ++m_path;
  }
  if (*m_path == 0) return false;
  if (is_command(*m_path)) {
    // Signs start numbers; other letters are commands.
    if (*m_path == '-' || *m_path == '+') return parse_number();
    m_last_command = *m_path++;
    while (*m_path && is_separator(*m_path)) ++m_path;
    // A letter at the very end, such as a closing z, is reported without a number. If another
    // letter follows instead, parse_number consumes nothing and that letter waits for the next
    // call.
    if (*m_path == 0) return true;
  }
  return parse_number();
}

// Fetches a further parameter of the running command. If the text ends or another command has
// begun, the parameter is missing and the parse fails.
double path_tokenizer::next(char cmd) {
  if (!next()) throw exception("parse_path: Unexpected end of path");
  if (last_command() != cmd) throw exception("parse_path: Command %c: bad or missing parameters", cmd);
  return last_number();
}

// Takes at most 255 characters, which leaves room for the terminator; what remains of a longer run
// is read as the next number.
bool path_tokenizer::parse_number() {
  char buffer[256];
  int n = 0;
  while (n < 255 && (*m_path == '-' || *m_path == '+')) buffer[n++] = *m_path++;
  while (n < 255 && is_numeric(*m_path)) buffer[n++] = *m_path++;
  buffer[n] = 0;
  m_last_number = limitedNumber(std::strtod(buffer, nullptr));
  return true;
}

// ---------------------------------------------------------------------------
// svg_path_set

void svg_path_set::push_attr() { m_stack.push_back(m_stack.empty() ? path_attributes() : m_stack.back()); }

// An empty stack means more pops than pushes; throwing here keeps the stack from being popped
// below its start.
void svg_path_set::pop_attr() {
  if (m_stack.empty()) throw exception("pop_attr : Attribute stack is empty");
  m_stack.pop_back();
}

// There is something to return only inside a g element or between begin_path and end_path, as
// those are what push.
path_attributes& svg_path_set::cur_attr() {
  if (m_stack.empty()) throw exception("cur_attr : Attribute stack is empty");
  return m_stack.back();
}

// Pushes a copy of the inherited attributes, so what the path sets for itself does not reach its
// siblings. The record added here fixes where the path's vertices start; end_path fills in the
// rest.
void svg_path_set::begin_path() {
  push_attr();
  const unsigned index = m_storage.start_new_path();
  path_attributes attr = cur_attr();
  attr.index = index;
  m_attr.push_back(attr);
}

void svg_path_set::end_path() {
  if (m_attr.empty()) throw exception("end_path : The path was not begun");
  const unsigned index = m_attr.back().index;
  // The attributes are read after begin_path, so the record takes their final state now. The stack
  // entry does not know this path's index, which is therefore saved and put back.
  m_attr.back() = cur_attr();
  m_attr.back().index = index;
  // An empty path shares its start index with the path that follows. Without this mark, drawing it
  // would draw that next path with the wrong attributes.
  m_attr.back().empty = m_storage.total_vertices() == index;
  pop_attr();
}

namespace {
// Relative coordinates count from the last stored entry only when it is a vertex.
void toAbsolute(const path_storage& s, double& x, double& y) {
  if (s.total_vertices() == 0) return;
  double lx, ly;
  if (is_vertex(s.last_vertex(&lx, &ly))) {
    x += lx;
    y += ly;
  }
}
}  // namespace

void svg_path_set::move_to(double x, double y, bool rel) {
  if (rel) toAbsolute(m_storage, x, y);
  m_storage.move_to(x, y);
}

void svg_path_set::line_to(double x, double y, bool rel) {
  if (rel) toAbsolute(m_storage, x, y);
  m_storage.line_to(x, y);
}

// With nothing stored there is no y to carry over, so the call does nothing.
void svg_path_set::hline_to(double x, bool rel) {
  if (m_storage.total_vertices() == 0) return;
  double lx, ly;
  m_storage.last_vertex(&lx, &ly);
  if (rel) x += lx;
  m_storage.line_to(x, ly);
}

void svg_path_set::vline_to(double y, bool rel) {
  if (m_storage.total_vertices() == 0) return;
  double lx, ly;
  m_storage.last_vertex(&lx, &ly);
  if (rel) y += ly;
  m_storage.line_to(lx, y);
}

// Both points count from the point before the curve, so they are converted before anything is
// stored.
void svg_path_set::curve3(double x1, double y1, double x, double y, bool rel) {
  if (rel) {
    toAbsolute(m_storage, x1, y1);
    toAbsolute(m_storage, x, y);
  }
  m_storage.curve3(x1, y1, x, y);
}

// AGG derives the missing control point by mirroring the previous curve's control point about the
// current point.
void svg_path_set::curve3(double x, double y, bool rel) {
  if (rel) toAbsolute(m_storage, x, y);
  m_storage.curve3(x, y);
}

void svg_path_set::curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel) {
  if (rel) {
    toAbsolute(m_storage, x1, y1);
    toAbsolute(m_storage, x2, y2);
    toAbsolute(m_storage, x, y);
  }
  m_storage.curve4(x1, y1, x2, y2, x, y);
}

// The first control point is again the mirrored one of the curve before; the two given points
// share the same origin when relative.
void svg_path_set::curve4(double x2, double y2, double x, double y, bool rel) {
  if (rel) {
    toAbsolute(m_storage, x2, y2);
    toAbsolute(m_storage, x, y);
  }
  m_storage.curve4(x2, y2, x, y);
}

void svg_path_set::arc_to(double rx, double ry, double angle, bool large, bool sweep, double x, double y,
                          bool rel) {
  if (rel) toAbsolute(m_storage, x, y);
  // Without a current point the arc has no start: it only moves there.
  double lx, ly;
  if (m_storage.total_vertices() == 0 || !is_vertex(m_storage.last_vertex(&lx, &ly))) {
    m_storage.move_to(x, y);
    return;
  }
  // SVG gives the angle in degrees and allows negative radii, of which the absolute value counts;
  // AGG expects radians.
  m_storage.arc_to(std::fabs(rx), std::fabs(ry), angle * pi / 180.0, large, sweep, x, y);
}

// Adds a marker to the storage and no vertex, so the last entry is then not a point from which
// relative coordinates can count.
void svg_path_set::close_subpath() { m_storage.end_poly(path_flags_close); }

// AGG's own walk over all paths reads the command after the last polygon
// even when there is none (past the end of its blocks when the vertex count
// is a multiple of the block size); this one stops at the end.
void svg_path_set::arrange_orientations() {
  const unsigned total = m_storage.total_vertices();
  unsigned start = 0;
  while (start < total) {
    start = m_storage.arrange_polygon_orientation(start, path_flags_ccw);
    if (start < total && is_stop(m_storage.command(start))) ++start;
  }
}

// Measures the stored vertices after each path's transform. Control points of curves count as they
// are and stroke widths do not, so the box may differ from what is painted. On false the four
// outputs are untouched.
bool svg_path_set::bounding_rect(double& x1, double& y1, double& x2, double& y2) {
  bool first = true;
  for (path_attributes& attr : m_attr) {
    if (attr.empty) continue;
    conv_transform<path_storage> transformed(m_storage, attr.transform);
    transformed.rewind(attr.index);
    double x, y;
    unsigned cmd;
    while (!is_stop(cmd = transformed.vertex(&x, &y))) {
      // Close markers carry no position and would pull the box towards meaningless coordinates.
      if (!is_vertex(cmd)) continue;
      if (first) {
        x1 = x2 = x;
        y1 = y2 = y;
        first = false;
      } else {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
      }
    }
  }
  return !first;
}

// ---------------------------------------------------------------------------
// svg_parser

namespace {

struct named_color {
  const char* name;
  uint8_t r, g, b, a;
};

// The colour keywords of SVG 1.1, sorted, and a last entry beyond them all.
const named_color kColors[] = {
    {"aliceblue", 240, 248, 255, 255},
    {"antiquewhite", 250, 235, 215, 255},
    {"aqua", 0, 255, 255, 255},
    {"aquamarine", 127, 255, 212, 255},
    {"azure", 240, 255, 255, 255},
    {"beige", 245, 245, 220, 255},
    {"bisque", 255, 228, 196, 255},
    {"black", 0, 0, 0, 255},
    {"blanchedalmond", 255, 235, 205, 255},
    {"blue", 0, 0, 255, 255},
    {"blueviolet", 138, 43, 226, 255},
    {"brown", 165, 42, 42, 255},
    {"burlywood", 222, 184, 135, 255},
    {"cadetblue", 95, 158, 160, 255},
    {"chartreuse", 127, 255, 0, 255},
    {"chocolate", 210, 105, 30, 255},
    {"coral", 255, 127, 80, 255},
    {"cornflowerblue", 100, 149, 237, 255},
    {"cornsilk", 255, 248, 220, 255},
    {"crimson", 220, 20, 60, 255},
    {"cyan", 0, 255, 255, 255},
    {"darkblue", 0, 0, 139, 255},
    {"darkcyan", 0, 139, 139, 255},
    {"darkgoldenrod", 184, 134, 11, 255},
    {"darkgray", 169, 169, 169, 255},
    {"darkgreen", 0, 100, 0, 255},
    {"darkgrey", 169, 169, 169, 255},
    {"darkkhaki", 189, 183, 107, 255},
    {"darkmagenta", 139, 0, 139, 255},
    {"darkolivegreen", 85, 107, 47, 255},
    {"darkorange", 255, 140, 0, 255},
    {"darkorchid", 153, 50, 204, 255},
    {"darkred", 139, 0, 0, 255},
    {"darksalmon", 233, 150, 122, 255},
    {"darkseagreen", 143, 188, 143, 255},
    {"darkslateblue", 72, 61, 139, 255},
    {"darkslategray", 47, 79, 79, 255},
    {"darkslategrey", 47, 79, 79, 255},
    {"darkturquoise", 0, 206, 209, 255},
    {"darkviolet", 148, 0, 211, 255},
    {"deeppink", 255, 20, 147, 255},
    {"deepskyblue", 0, 191, 255, 255},
    {"dimgray", 105, 105, 105, 255},
    {"dimgrey", 105, 105, 105, 255},
    {"dodgerblue", 30, 144, 255, 255},
    {"firebrick", 178, 34, 34, 255},
    {"floralwhite", 255, 250, 240, 255},
    {"forestgreen", 34, 139, 34, 255},
    {"fuchsia", 255, 0, 255, 255},
    {"gainsboro", 220, 220, 220, 255},
    {"ghostwhite", 248, 248, 255, 255},
    {"gold", 255, 215, 0, 255},
    {"goldenrod", 218, 165, 32, 255},
    {"gray", 128, 128, 128, 255},
    {"green", 0, 128, 0, 255},
    {"greenyellow", 173, 255, 47, 255},
    {"grey", 128, 128, 128, 255},
    {"honeydew", 240, 255, 240, 255},
    {"hotpink", 255, 105, 180, 255},
    {"indianred", 205, 92, 92, 255},
    {"indigo", 75, 0, 130, 255},
    {"ivory", 255, 255, 240, 255},
    {"khaki", 240, 230, 140, 255},
    {"lavender", 230, 230, 250, 255},
    {"lavenderblush", 255, 240, 245, 255},
    {"lawngreen", 124, 252, 0, 255},
    {"lemonchiffon", 255, 250, 205, 255},
    {"lightblue", 173, 216, 230, 255},
    {"lightcoral", 240, 128, 128, 255},
    {"lightcyan", 224, 255, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210, 255},
    {"lightgray", 211, 211, 211, 255},
    {"lightgreen", 144, 238, 144, 255},
    {"lightgrey", 211, 211, 211, 255},
    {"lightpink", 255, 182, 193, 255},
    {"lightsalmon", 255, 160, 122, 255},
    {"lightseagreen", 32, 178, 170, 255},
    {"lightskyblue", 135, 206, 250, 255},
    {"lightslategray", 119, 136, 153, 255},
    {"lightslategrey", 119, 136, 153, 255},
    {"lightsteelblue", 176, 196, 222, 255},
    {"lightyellow", 255, 255, 224, 255},
    {"lime", 0, 255, 0, 255},
    {"limegreen", 50, 205, 50, 255},
    {"linen", 250, 240, 230, 255},
    {"magenta", 255, 0, 255, 255},
    {"maroon", 128, 0, 0, 255},
    {"mediumaquamarine", 102, 205, 170, 255},
    {"mediumblue", 0, 0, 205, 255},
    {"mediumorchid", 186, 85, 211, 255},
    {"mediumpurple", 147, 112, 219, 255},
    {"mediumseagreen", 60, 179, 113, 255},
    {"mediumslateblue", 123, 104, 238, 255},
    {"mediumspringgreen", 0, 250, 154, 255},
    {"mediumturquoise", 72, 209, 204, 255},
    {"mediumvioletred", 199, 21, 133, 255},
    {"midnightblue", 25, 25, 112, 255},
    {"mintcream", 245, 255, 250, 255},
    {"mistyrose", 255, 228, 225, 255},
    {"moccasin", 255, 228, 181, 255},
    {"navajowhite", 255, 222, 173, 255},
    {"navy", 0, 0, 128, 255},
    {"oldlace", 253, 245, 230, 255},
    {"olive", 128, 128, 0, 255},
    {"olivedrab", 107, 142, 35, 255},
    {"orange", 255, 165, 0, 255},
    {"orangered", 255, 69, 0, 255},
    {"orchid", 218, 112, 214, 255},
    {"palegoldenrod", 238, 232, 170, 255},
    {"palegreen", 152, 251, 152, 255},
    {"paleturquoise", 175, 238, 238, 255},
    {"palevioletred", 219, 112, 147, 255},
    {"papayawhip", 255, 239, 213, 255},
    {"peachpuff", 255, 218, 185, 255},
    {"peru", 205, 133, 63, 255},
    {"pink", 255, 192, 203, 255},
    {"plum", 221, 160, 221, 255},
    {"powderblue", 176, 224, 230, 255},
    {"purple", 128, 0, 128, 255},
    {"red", 255, 0, 0, 255},
    {"rosybrown", 188, 143, 143, 255},
    {"royalblue", 65, 105, 225, 255},
    {"saddlebrown", 139, 69, 19, 255},
    {"salmon", 250, 128, 114, 255},
    {"sandybrown", 244, 164, 96, 255},
    {"seagreen", 46, 139, 87, 255},
    {"seashell", 255, 245, 238, 255},
    {"sienna", 160, 82, 45, 255},
    {"silver", 192, 192, 192, 255},
    {"skyblue", 135, 206, 235, 255},
    {"slateblue", 106, 90, 205, 255},
    {"slategray", 112, 128, 144, 255},
    {"slategrey", 112, 128, 144, 255},
    {"snow", 255, 250, 250, 255},
    {"springgreen", 0, 255, 127, 255},
    {"steelblue", 70, 130, 180, 255},
    {"tan", 210, 180, 140, 255},
    {"teal", 0, 128, 128, 255},
    {"thistle", 216, 191, 216, 255},
    {"tomato", 255, 99, 71, 255},
    {"turquoise", 64, 224, 208, 255},
    {"violet", 238, 130, 238, 255},
    {"wheat", 245, 222, 179, 255},
    {"white", 255, 255, 255, 255},
    {"whitesmoke", 245, 245, 245, 255},
    {"yellow", 255, 255, 0, 255},
    {"yellowgreen", 154, 205, 50, 255},
    {"zzzzzzzzzzz", 0, 0, 0, 0},
};
static_assert(sizeof(kColors) / sizeof(kColors[0]) == 148, "147 colour keywords and the end entry");

bool hasPrefix(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Reads the leading number and ignores what follows: 12px gives 12, and text without a number
// gives 0.
double toNumber(const char* s) {
  while (*s == ' ') ++s;
  return limitedNumber(std::strtod(s, nullptr));
}

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Rounds to the nearest step: 0.5 gives floor(127.5 + 0.5) = 128. Values above 1 leave early
// because their product would not fit into a byte; negative ones become 0.
uint8_t opacityToAlpha(double v) {
  if (v > 1.0) return 255;
  return static_cast<uint8_t>(std::floor(std::max(v, 0.0) * 255.0 + 0.5));
}

}  // namespace

// Accepts # with hexadecimal digits or a lower-case colour keyword that matches exactly; other
// forms throw. The alpha of a colour is 255, so opacity has to be applied afterwards.
rgba8 svg_parser::parse_color(const char* str) {
  while (*str == ' ') ++str;
  if (*str == '#') {
    ++str;
    // Stays 0 when no digit follows the #, which gives black.
    unsigned n = 0;
    std::sscanf(str, "%x", &n);
    size_t digits = 0;
    while (std::isxdigit(static_cast<unsigned char>(str[digits]))) ++digits;
    if (digits == 3) {
      // The short form: every digit stands for itself twice.
      const unsigned r = (n >> 8) & 0xF, g = (n >> 4) & 0xF, b = n & 0xF;
      // Multiplying by 17 repeats the digit: #f80 gives 15 * 17 = 255, 8 * 17 = 136 and 0. Every
      // other digit count is read as RRGGBB from the low 24 bits.
      return rgba8(r * 17, g * 17, b * 17, 255);
    }
    return rgba8((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF, 255);
  }
  const size_t length = std::strlen(str);
  // The longest keyword has 20 letters, so a text this long cannot match.
  if (length >= 22) throw exception("parse_color: Invalid color name '%s'", str);
  const named_color* begin = kColors;
  const named_color* end = kColors + sizeof(kColors) / sizeof(kColors[0]);
  // The binary search relies on the table being in strcmp order; a keyword added out of order
  // could be missed.
  const named_color* it = std::lower_bound(
      begin, end, str, [](const named_color& c, const char* name) { return std::strcmp(c.name, name) < 0; });
  if (it == end || std::strcmp(it->name, str) != 0) throw exception("parse_color: Invalid color name '%s'", str);
  return rgba8(it->r, it->g, it->b, it->a);
}

// Shapes are complete when this returns: their path is begun and ended here or in the parse
// function. A g element leaves its attributes on the stack until its end tag. Unknown elements are
// ignored, but their children are still handled.
void svg_parser::start_element(const char* name, const Util::XMLSAXAttributes& attributes) {
  if (std::strcmp(name, "title") == 0) {
    m_title_flag = true;
  } else if (std::strcmp(name, "g") == 0) {
    m_path.push_attr();
    parse_group_attributes(attributes);
  } else if (std::strcmp(name, "path") == 0) {
    if (m_path_flag) throw exception("start_element: Nested path");
    m_path.begin_path();
    for (const String& attr : attributes.GetAttributeNames()) {
      const String value = attributes.GetAttribute(attr.CStr());
      // The geometry is taken out here because parse_attr knows only presentation attributes.
      // Vertices are stored untransformed, so it does not matter whether d comes before or after
      // transform.
      if (attr == String("d"))
        parse_path(value.CStr());
      else
        parse_attr(attr.CStr(), value.CStr());
    }
    m_path.end_path();
    // Stays set until the end tag, so that a path inside a path is noticed.
    m_path_flag = true;
  } else if (std::strcmp(name, "rect") == 0) {
    parse_rect(attributes);
  } else if (std::strcmp(name, "line") == 0) {
    parse_line(attributes);
  } else if (std::strcmp(name, "polyline") == 0) {
    parse_poly(attributes, false);
  } else if (std::strcmp(name, "polygon") == 0) {
    parse_poly(attributes, true);
  }
}

// Only g has anything to pop, since the shapes have already dropped their own attributes in
// end_path.
void svg_parser::end_element(const char* name) {
  if (std::strcmp(name, "title") == 0) {
    m_title_flag = false;
  } else if (std::strcmp(name, "g") == 0) {
    m_path.pop_attr();
  } else if (std::strcmp(name, "path") == 0) {
    m_path_flag = false;
  }
}

// Appends, so a title that arrives in several pieces is joined. The length never exceeds the
// buffer size minus 1, which keeps room from wrapping below zero; text beyond it is cut.
void svg_parser::content(const char* text) {
  if (!m_title_flag) return;
  const size_t n = std::strlen(text);
  const size_t room = sizeof(m_title) - 1 - m_title_len;
  const size_t take = std::min(n, room);
  std::memcpy(m_title + m_title_len, text, take);
  m_title_len += static_cast<unsigned>(take);
  m_title[m_title_len] = 0;
}

// The order matters. Setting fill or stroke resets the alpha to 255, so the opacities must come
// later: red with fill-opacity 0.5 ends at alpha 128. As style comes first, separate attributes
// override it.
void svg_parser::parse_group_attributes(const Util::XMLSAXAttributes& attributes) {
  static const char* const kOrder[] = {"style",           "fill",          "fill-opacity",   "stroke",
                                       "stroke-width",    "stroke-linecap", "stroke-linejoin", "stroke-miterlimit",
                                       "stroke-opacity", "transform"};
  for (const char* name : kOrder)
    if (attributes.HasAttribute(name)) parse_attr(name, attributes.GetAttribute(name).CStr());
}

// Changes the attributes on top of the stack, those of the current group or shape. The result
// tells whether the name was known; the shape parsers use false to look for their own coordinates.
bool svg_parser::parse_attr(const char* name, const char* value) {
  path_attributes& attr = m_path.cur_attr();
  if (std::strcmp(name, "style") == 0) {
    parse_style(value);
  } else if (std::strcmp(name, "fill") == 0) {
    if (std::strcmp(value, "none") == 0) {
      // Only the flag changes; the inherited colour stays in place.
      attr.fill_flag = false;
    } else {
      attr.fill_color = parse_color(value);
      attr.fill_flag = true;
    }
  } else if (std::strcmp(name, "fill-opacity") == 0) {
    // Replaces the alpha alone, and a fill read after this sets it back to 255.
    attr.fill_color.a = opacityToAlpha(toNumber(value));
  } else if (std::strcmp(name, "stroke") == 0) {
    if (std::strcmp(value, "none") == 0) {
      attr.stroke_flag = false;
    } else {
      attr.stroke_color = parse_color(value);
      attr.stroke_flag = true;
    }
  } else if (std::strcmp(name, "stroke-width") == 0) {
    attr.stroke_width = toNumber(value);
  } else if (std::strcmp(name, "stroke-linecap") == 0) {
    // An unknown keyword matches none of these and keeps the inherited cap; the joins below work
    // the same way.
    if (std::strcmp(value, "butt") == 0) attr.line_cap = butt_cap;
    if (std::strcmp(value, "square") == 0) attr.line_cap = square_cap;
    if (std::strcmp(value, "round") == 0) attr.line_cap = round_cap;
  } else if (std::strcmp(name, "stroke-linejoin") == 0) {
    if (std::strcmp(value, "miter") == 0) attr.line_join = miter_join;
    if (std::strcmp(value, "round") == 0) attr.line_join = round_join;
    if (std::strcmp(value, "bevel") == 0) attr.line_join = bevel_join;
  } else if (std::strcmp(name, "stroke-miterlimit") == 0) {
    attr.miter_limit = toNumber(value);
  } else if (std::strcmp(name, "stroke-opacity") == 0) {
    attr.stroke_color.a = opacityToAlpha(toNumber(value));
  } else if (std::strcmp(name, "transform") == 0) {
    parse_transform(value);
  } else {
    return false;
  }
  return true;
}

// Splits declarations at semicolons and passes each to parse_attr as if it were an attribute. From
// " fill : red ; stroke:none" come fill with red and stroke with none. Pieces without a colon,
// such as the one after a final semicolon, are skipped.
void svg_parser::parse_style(const char* str) {
  std::string text(str);
  size_t start = 0;
  // The last piece ends at text.size(), so start becomes size + 1 and the loop ends; an empty text
  // passes once without effect.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string declaration = trimmed(text.substr(start, end - start));
    const size_t colon = declaration.find(':');
    if (colon != std::string::npos) {
      std::string name = declaration.substr(0, colon);
      std::string value = declaration.substr(colon + 1);
      while (!name.empty() && (std::isspace(static_cast<unsigned char>(name.back())) || name.back() == ':'))
        name.pop_back();
      size_t v = 0;
      while (v < value.size() && (std::isspace(static_cast<unsigned char>(value[v])) || value[v] == ':')) ++v;
      parse_attr(name.c_str(), value.c_str() + v);
    }
    start = end + 1;
  }
}

// Each next() yields a command and its first number, so the cases begin with last_number() and
// fetch the others with next(cmd). Because the tokenizer keeps the command, repeated parameter
// groups come round the loop as the same command. Lower-case letters mean relative coordinates.
void svg_parser::parse_path(const char* str) {
  m_tokenizer.set_path_str(str);
  while (m_tokenizer.next()) {
    double a[7];
    const char cmd = m_tokenizer.last_command();
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    switch (cmd) {
      case 'M':
      case 'm':
        a[0] = m_tokenizer.last_number();
        a[1] = m_tokenizer.next(cmd);
        m_path.move_to(a[0], a[1], rel);
        break;
      case 'L':
      case 'l':
        a[0] = m_tokenizer.last_number();
        a[1] = m_tokenizer.next(cmd);
        m_path.line_to(a[0], a[1], rel);
        break;
      case 'V':
      case 'v':
        m_path.vline_to(m_tokenizer.last_number(), rel);
        break;
      case 'H':
      case 'h':
        m_path.hline_to(m_tokenizer.last_number(), rel);
        break;
      case 'Q':
      case 'q':
        a[0] = m_tokenizer.last_number();
        // Fetched in a loop and not as call arguments, whose order of evaluation C++ does not fix.
        for (int i = 1; i < 4; ++i) a[i] = m_tokenizer.next(cmd);
        m_path.curve3(a[0], a[1], a[2], a[3], rel);
        break;
      case 'T':
      case 't':
        a[0] = m_tokenizer.last_number();
        a[1] = m_tokenizer.next(cmd);
        m_path.curve3(a[0], a[1], rel);
        break;
      case 'C':
      case 'c':
        a[0] = m_tokenizer.last_number();
        for (int i = 1; i < 6; ++i) a[i] = m_tokenizer.next(cmd);
        m_path.curve4(a[0], a[1], a[2], a[3], a[4], a[5], rel);
        break;
      case 'S':
      case 's':
        a[0] = m_tokenizer.last_number();
        for (int i = 1; i < 4; ++i) a[i] = m_tokenizer.next(cmd);
        m_path.curve4(a[0], a[1], a[2], a[3], rel);
        break;
      case 'A':
      case 'a':
        a[0] = m_tokenizer.last_number();
        for (int i = 1; i < 7; ++i) a[i] = m_tokenizer.next(cmd);
        // The parameters are two radii, the rotation in degrees, the large-arc and sweep flags,
        // and the end point.
        m_path.arc_to(a[0], a[1], a[2], a[3] != 0.0, a[4] != 0.0, a[5], a[6], rel);
        break;
      case 'Z':
      case 'z':
        m_path.close_subpath();
        break;
      default:
        // Reached by a number before any command, and by F and P, which the tokenizer accepts as
        // letters but which have no case here.
        throw exception("parse_path: Invalid Command %c", cmd);
    }
  }
}

// The path is begun first so that the fill, stroke and transform read in the loop belong to this
// rectangle alone.
void svg_parser::parse_rect(const Util::XMLSAXAttributes& attributes) {
  m_path.begin_path();
  double x = 0, y = 0, w = 0, h = 0;
  for (const String& name : attributes.GetAttributeNames()) {
    const String value = attributes.GetAttribute(name.CStr());
    if (parse_attr(name.CStr(), value.CStr())) continue;
    if (name == String("x")) x = toNumber(value.CStr());
    if (name == String("y")) y = toNumber(value.CStr());
    if (name == String("width")) w = toNumber(value.CStr());
    if (name == String("height")) h = toNumber(value.CStr());
  }
  // A zero width or height stores no vertex; end_path then marks the record empty and draw passes
  // over it. Negative sizes abort the load.
  if (w != 0.0 && h != 0.0) {
    if (w < 0.0) throw exception("parse_rect: Invalid width: %f", w);
    if (h < 0.0) throw exception("parse_rect: Invalid height: %f", h);
    m_path.move_to(x, y, false);
    m_path.line_to(x + w, y, false);
    m_path.line_to(x + w, y + h, false);
    m_path.line_to(x, y + h, false);
    m_path.close_subpath();
  }
  m_path.end_path();
}

// Missing coordinates count as 0. The line is left open.
void svg_parser::parse_line(const Util::XMLSAXAttributes& attributes) {
  m_path.begin_path();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const String& name : attributes.GetAttributeNames()) {
    const String value = attributes.GetAttribute(name.CStr());
    if (parse_attr(name.CStr(), value.CStr())) continue;
    if (name == String("x1")) x1 = toNumber(value.CStr());
    if (name == String("y1")) y1 = toNumber(value.CStr());
    if (name == String("x2")) x2 = toNumber(value.CStr());
    if (name == String("y2")) y2 = toNumber(value.CStr());
  }
  m_path.move_to(x1, y1, false);
  m_path.line_to(x2, y2, false);
  m_path.end_path();
}

// Serves polyline and polygon, which differ only in the closing marker. The points are plain
// number pairs, so the tokenizer's command is not looked at.
void svg_parser::parse_poly(const Util::XMLSAXAttributes& attributes, bool close) {
  m_path.begin_path();
  String points;
  for (const String& name : attributes.GetAttributeNames()) {
    const String value = attributes.GetAttribute(name.CStr());
    if (parse_attr(name.CStr(), value.CStr())) continue;
    // The copy must outlive the loop, because the tokenizer points into it while value is gone
    // after each round.
    if (name == String("points")) points = value;
  }
  m_tokenizer.set_path_str(points.CStr());
  // At least one full pair is required; a missing or empty points attribute therefore fails the
  // load.
  if (!m_tokenizer.next()) throw exception("parse_poly: Too few coordinates");
  double x = m_tokenizer.last_number();
  if (!m_tokenizer.next()) throw exception("parse_poly: Too few coordinates");
  double y = m_tokenizer.last_number();
  m_path.move_to(x, y, false);
  while (m_tokenizer.next()) {
    x = m_tokenizer.last_number();
    if (!m_tokenizer.next()) throw exception("parse_poly: Odd number of coordinates");
    y = m_tokenizer.last_number();
    m_path.line_to(x, y, false);
  }
  if (close) m_path.close_subpath();
  m_path.end_path();
}

// Collects the numbers between the next pair of brackets and returns how many there were; any
// other character separates them. (10,-5) gives 2 with args 10 and -5. More than max_na throws,
// which protects the caller's array.
unsigned svg_parser::parse_transform_args(const char*& str, double* args, unsigned max_na) {
  unsigned na = 0;
  const char* p = std::strchr(str, '(');
  if (!p) throw exception("parse_transform_args: Invalid syntax");
  const char* end = std::strchr(p, ')');
  if (!end) throw exception("parse_transform_args: Invalid syntax");
  static const char kNumber[] = "0123456789+-.eE";
  while (p < end) {
    if (std::strchr(kNumber, *p) && *p) {
      if (na >= max_na) throw exception("parse_transform_args: Too many arguments");
      args[na++] = std::strtod(p, nullptr);
      while (p < end && std::strchr(kNumber, *p) && *p) ++p;
    } else {
      ++p;
    }
  }
  // Leaves the text at the closing bracket, which parse_transform skips because it is not a
  // lower-case letter.
  str = end;
  return na;
}

// Builds the whole list first and then puts it in front of the inherited transform, so a point
// passes through the element's own transform before that of its group.
void svg_parser::parse_transform(const char* str) {
  trans_affine built;
  while (*str) {
    if (!std::islower(static_cast<unsigned char>(*str))) {
      ++str;
      continue;
    }
    double a[6];
    trans_affine m;
    if (hasPrefix(str, "matrix")) {
      if (parse_transform_args(str, a, 6) != 6) throw exception("parse_matrix: Invalid number of arguments");
      m = trans_affine(a[0], a[1], a[2], a[3], a[4], a[5]);
    } else if (hasPrefix(str, "translate")) {
      const unsigned na = parse_transform_args(str, a, 2);
      // A missing second value is 0, so translate(10) moves along x alone.
      m = trans_affine_translation(na > 0 ? a[0] : 0.0, na > 1 ? a[1] : 0.0);
    } else if (hasPrefix(str, "rotate")) {
      const unsigned na = parse_transform_args(str, a, 3);
      if (na == 1) {
        m = trans_affine_rotation(deg2rad(a[0]));
      } else if (na == 3) {
        // With a centre given, the rotation moves that point to the origin, turns, and moves it
        // back. These products append, so they act in the order written.
        m = trans_affine_translation(-a[1], -a[2]);
        m *= trans_affine_rotation(deg2rad(a[0]));
        m *= trans_affine_translation(a[1], a[2]);
      } else {
        throw exception("parse_rotate: Invalid number of arguments");
      }
    } else if (hasPrefix(str, "scale")) {
      const unsigned na = parse_transform_args(str, a, 2);
      const double sx = na > 0 ? a[0] : 1.0;
      // A single factor scales both axes: scale(2) is the same as scale(2,2).
      m = trans_affine_scaling(sx, na > 1 ? a[1] : sx);
    } else if (hasPrefix(str, "skewX")) {
      parse_transform_args(str, a, 1);
      m = trans_affine_skewing(deg2rad(a[0]), 0.0);
    } else if (hasPrefix(str, "skewY")) {
      parse_transform_args(str, a, 1);
      m = trans_affine_skewing(0.0, deg2rad(a[0]));
    } else {
      // An unknown word is passed over letter by letter until a known name starts.
      ++str;
      continue;
    }
    // The function written last acts first on a point. With translate(10,0) scale(2), the point
    // (1,0) is scaled to (2,0) and then moved to (12,0).
    built.premultiply(m);
  }
  m_path.cur_attr().transform.premultiply(built);
}

// ---------------------------------------------------------------------------
// svg_xml_handler

void svg_xml_handler::StartElement(const char* name, const Util::XMLSAXAttributes& attributes) {
  // After the first error further events are ignored, as the parser may have stopped in the middle
  // of a path.
  if (m_failed) return;
  try {
    m_parser.start_element(name, attributes);
  } catch (const exception& e) {
    // Keeps a copy for the SVGImage constructor, since the reader catches what is thrown here and
    // does not pass it on.
    m_error = e;
    m_failed = true;
    throw;
  }
}

void svg_xml_handler::EndElement(const char* name) {
  if (m_failed) return;
  try {
    m_parser.end_element(name);
  } catch (const exception& e) {
    m_error = e;
    m_failed = true;
    throw;
  }
}

void svg_xml_handler::Characters(const char* text) {
  if (!m_failed) m_parser.content(text);
}

}  // namespace svg
}  // namespace agg

namespace UI {

namespace {
// A vertex source that always rewinds to one path of the storage, so that
// exactly that path is drawn, up to the stop marker that ends it.
template <class VertexSource>
class OnePath {
 public:
  // Holds the source by reference, so the converter chain must outlive this object; draw keeps
  // both in one block.
  OnePath(VertexSource& source, unsigned id) : m_source(source), m_id(id) {}
  void rewind(unsigned) { m_source.rewind(m_id); }
  unsigned vertex(double* x, double* y) { return m_source.vertex(x, y); }

 private:
  VertexSource& m_source;
  unsigned m_id;
};
}  // namespace

namespace {
// A local static is initialised on first use and is safe to reach from several threads; all images
// share the one count.
std::atomic<uint64_t>& limitedPaths() {
  static std::atomic<uint64_t> count{0};
  return count;
}
}  // namespace

// Counts per draw and not per image: a limited path adds one each time it is drawn.
uint64_t SVGImage::getLimitedPathCount() { return limitedPaths().load(); }

SVGImage::SVGImage() = default;

SVGImage::SVGImage(const String& path) : m_pParser(new agg::svg::svg_parser(m_pathSet)) {
  agg::svg::svg_xml_handler handler(*m_pParser);
  Util::XMLSAXParser reader;
  reader.SetHandler(&handler);
  const bool ok = reader.ParseFile(path.CStr());
  // The reader ends a parse quietly on a handler's error; it is raised here.
  if (handler.failed()) throw handler.error();
  if (!ok) {
    const String message = reader.GetErrorMessage().IsEmpty() ? String("cannot read %1").Arg(path)
                                                               : reader.GetErrorMessage();
    throw Util::Exception::XMLReader(message, &reader);
  }
  // Needs the complete storage, so it follows the parse. Doing it once here spares every draw the
  // work.
  m_pathSet.arrange_orientations();
  double x1, y1, x2, y2;
  // An image without any vertex leaves the bounds members as they were.
  if (m_pathSet.bounding_rect(x1, y1, x2, y2)) {
    m_dMinX = x1;
    m_dMinY = y1;
    m_dMaxX = x2;
    m_dMaxY = y2;
  }
}

// Appends to m, so the caller passes an identity for the plain view. With bounds 0 to 100 by 0 to
// 50 and scale 2, the corner (0,0) goes to (-50,-25), to (-100,-50) and back to (-50,-25). The
// offset is added last and is neither scaled nor turned.
void SVGImage::getViewTransform(agg::trans_affine& m) const {
  const double cx = (m_dMinX + m_dMaxX) / 2.0, cy = (m_dMinY + m_dMaxY) / 2.0;
  m *= agg::trans_affine_translation(-cx, -cy);
  m *= agg::trans_affine_scaling(m_dScale);
  m *= agg::trans_affine_rotation(agg::deg2rad(m_dRotation));
  // The centre stays where the image is placed, moved by the offset only.
  m *= agg::trans_affine_translation(cx + m_dOffsetX, cy + m_dOffsetY);
}

// Draws the paths in document order, the fill of each before its stroke, so later paths and
// strokes lie on top. Vertices stay untouched in the storage; the transforms are applied while
// they are read, which lets the same image be drawn again with another view.
void SVGImage::draw(AGGInlineRenderer& renderer) {
  const std::shared_ptr<AGGRenderHelperRGBA>& helper = renderer.getHelper();
  if (!helper) return;
  agg::trans_affine view;
  getViewTransform(view);
  agg::path_storage& storage = m_pathSet.storage();
  agg::rasterizer_scanline_aa<>& ras = helper->getRasterizer();
  for (const agg::svg::path_attributes& attr : m_pathSet.paths()) {
    if (attr.empty) continue;
    agg::trans_affine m = attr.transform;
    // The path's own transform acts first, then the view.
    m *= view;
    double scale = m.scale();
    // Curves and stroke joins are split into more pieces the larger they are
    // on the device: a path or stroke of astronomical size would take hours.
    // Nothing beyond the rasterizer's range is ever seen, so the splitting is
    // limited to what that range needs; each limited path is counted.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    agg::bounding_rect_single(storage, attr.index, &x1, &y1, &x2, &y2);
    // The bounds are in the path's own units, before m. The stroke width counts too, because a
    // wide stroke on a tiny path needs large round joins.
    const double extent = std::max({x2 - x1, y2 - y1, attr.stroke_flag ? attr.stroke_width : 0.0});
    // Without a finite size no useful limit can be worked out, so the path is counted and left
    // out.
    if (!std::isfinite(extent) || !std::isfinite(scale)) {
      limitedPaths().fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    if (extent * scale > agg::kSafeCoordinate) {
      // Lowers only the fineness of the splitting; m keeps its scale, so the path is still drawn
      // at full size. At four times the limit, a quarter of the scale is used.
      scale = agg::kSafeCoordinate / extent;
      limitedPaths().fetch_add(1, std::memory_order_relaxed);
    }
    agg::conv_curve<agg::path_storage> curved(storage);
    curved.approximation_scale(scale);
    // Zero switches off AGG's angle test, so a fill is split by distance alone.
    curved.angle_tolerance(0.0);
    if (attr.fill_flag) {
      if (helper->prepare()) {
        ras.filling_rule(attr.even_odd_flag ? agg::fill_even_odd : agg::fill_non_zero);
        agg::conv_transform<agg::conv_curve<agg::path_storage>> filled(curved, m);
        OnePath<decltype(filled)> path(filled, attr.index);
        helper->addTransformed(path);
        helper->RenderSolid(attr.fill_color);
      }
    }
    if (attr.stroke_flag) {
      if (helper->prepare()) {
        // The outline of a stroke may overlap itself, and even-odd would punch holes where it
        // does.
        ras.filling_rule(agg::fill_non_zero);
        // On strokes wider than one device pixel, coarse turns show along the outer side, so the
        // angle test is switched on. Width 3 at scale 0.5 is 1.5 and qualifies. The fill shares
        // this converter and must already be rendered.
        if (attr.stroke_width * scale > 1.0) curved.angle_tolerance(0.2);
        // The stroke is built in the path's own units and transformed afterwards, so its width
        // follows the scale and any skew of m.
        agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curved);
        stroke.width(attr.stroke_width);
        stroke.line_join(attr.line_join);
        stroke.line_cap(attr.line_cap);
        stroke.miter_limit(attr.miter_limit);
        stroke.approximation_scale(scale);
        agg::conv_transform<agg::conv_stroke<agg::conv_curve<agg::path_storage>>> stroked(stroke, m);
        OnePath<decltype(stroked)> path(stroked, attr.index);
        helper->addTransformed(path);
        helper->RenderSolid(attr.stroke_color);
      }
    }
  }
  // The rasterizer belongs to the helper and outlives this call, so an even-odd rule must not stay
  // behind for other drawing.
  ras.filling_rule(agg::fill_non_zero);
}

// The renderer exists for this one call and wraps the context for the overload above.
void SVGImage::draw(DrawContext* context) {
  AGGInlineRenderer renderer(String("SVG Renderer"), context);
  draw(renderer);
}

}  // namespace UI
