#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <agg_color_rgba.h>
#include <agg_math_stroke.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/XMLReader.h"

namespace UI {
class AGGInlineRenderer;
class DrawContext;
}  // namespace UI

namespace agg {
namespace svg {

// An error in an SVG document; the message is formatted printf-style.
class exception {
 public:
  exception();
  explicit exception(const char* format, ...);
  const char* msg() const { return m_msg; }

 private:
  char m_msg[4096];
};

// Splits path data and point lists into command letters and numbers.
class path_tokenizer {
 public:
  path_tokenizer();
  void set_path_str(const char* str);
  // False at the end of the text.
  bool next();
  // The next number, which must belong to the command `cmd`.
  double next(char cmd);
  char last_command() const { return m_last_command; }
  double last_number() const { return m_last_number; }

 private:
  static bool contains(const char* set, char c);
  bool is_command(char c) const { return contains(s_commands, c); }
  bool is_numeric(char c) const { return contains(s_numeric, c); }
  bool is_separator(char c) const { return contains(s_separators, c); }
  bool parse_number();

  static const char s_commands[];
  static const char s_numeric[];
  static const char s_separators[];
  const char* m_path;
  double m_last_number;
  char m_last_command;
};

struct path_attributes {
  unsigned index = 0;
  // No vertex of its own: its index is where the next path starts.
  bool empty = false;
  rgba8 fill_color = rgba8(0, 0, 0, 255);
  rgba8 stroke_color = rgba8(0, 0, 0, 255);
  bool fill_flag = true;
  bool stroke_flag = false;
  bool even_odd_flag = false;
  line_join_e line_join = miter_join;
  line_cap_e line_cap = butt_cap;
  double miter_limit = 4.0;
  double stroke_width = 1.0;
  trans_affine transform;
};

// The paths of an image with their attributes, and the attribute stack of
// the parse.
class svg_path_set {
 public:
  void begin_path();
  void end_path();
  void push_attr();
  void pop_attr();
  path_attributes& cur_attr();

  void move_to(double x, double y, bool rel);
  void line_to(double x, double y, bool rel);
  void hline_to(double x, bool rel);
  void vline_to(double y, bool rel);
  void curve3(double x1, double y1, double x, double y, bool rel);
  void curve3(double x, double y, bool rel);
  void curve4(double x1, double y1, double x2, double y2, double x, double y, bool rel);
  void curve4(double x2, double y2, double x, double y, bool rel);
  void arc_to(double rx, double ry, double angle, bool large, bool sweep, double x, double y, bool rel);
  void close_subpath();

  void arrange_orientations();
  // Bounds of every vertex through its path's transform; false without any.
  bool bounding_rect(double& x1, double& y1, double& x2, double& y2);

  path_storage& storage() { return m_storage; }
  const std::vector<path_attributes>& paths() const { return m_attr; }
  unsigned path_count() const { return static_cast<unsigned>(m_attr.size()); }

 private:
  path_storage m_storage;
  std::vector<path_attributes> m_attr;
  std::vector<path_attributes> m_stack;
};

// Builds a path set from the elements of a document.
class svg_parser {
 public:
  explicit svg_parser(svg_path_set& path) : m_path(path) {}

  void start_element(const char* name, const Util::XMLSAXAttributes& attributes);
  void end_element(const char* name);
  void content(const char* text);
  const char* title() const { return m_title; }

  void parse_path(const char* str);
  void parse_style(const char* str);
  bool parse_attr(const char* name, const char* value);
  void parse_transform(const char* str);
  static rgba8 parse_color(const char* str);

 private:
  void parse_rect(const Util::XMLSAXAttributes& attributes);
  void parse_line(const Util::XMLSAXAttributes& attributes);
  void parse_poly(const Util::XMLSAXAttributes& attributes, bool close);
  void parse_group_attributes(const Util::XMLSAXAttributes& attributes);
  unsigned parse_transform_args(const char*& str, double* args, unsigned max_na);

  svg_path_set& m_path;
  path_tokenizer m_tokenizer;
  char m_title[256] = {0};
  unsigned m_title_len = 0;
  bool m_title_flag = false;
  bool m_path_flag = false;
};

// Forwards the reader's events to the parser; keeps the first SVG error.
class svg_xml_handler : public Util::XMLSAXParserHandler {
 public:
  explicit svg_xml_handler(svg_parser& parser) : m_parser(parser) {}
  void StartElement(const char* name, const Util::XMLSAXAttributes& attributes) override;
  void EndElement(const char* name) override;
  void Characters(const char* text) override;
  bool failed() const { return m_failed; }
  const exception& error() const { return m_error; }

 private:
  svg_parser& m_parser;
  bool m_failed = false;
  exception m_error;
};

}  // namespace svg
}  // namespace agg

namespace UI {

// A picture in a subset of SVG, drawn anti-aliased, centred on its own
// bounds' centre, scaled and rotated about it and moved by the offset.
class SVGImage : private noncopyable {
 public:
  SVGImage();
  // Throws agg::svg::exception on errors in the document and
  // Util::Exception::XMLReader when the file cannot be read as XML.
  explicit SVGImage(const String& path);

  void draw(AGGInlineRenderer& renderer);
  void draw(DrawContext* context);
  void getViewTransform(agg::trans_affine& m) const;
  // Paths drawn with their curve splitting limited, or skipped as not
  // finite, since the process started.
  static uint64_t getLimitedPathCount();

  void setOffset(double x, double y) {
    m_dOffsetX = x;
    m_dOffsetY = y;
  }
  void setRotation(double degrees) { m_dRotation = degrees; }
  void setScale(double scale) { m_dScale = scale; }
  void getBounds(double& x1, double& y1, double& x2, double& y2) const {
    x1 = m_dMinX;
    y1 = m_dMinY;
    x2 = m_dMaxX;
    y2 = m_dMaxY;
  }
  agg::svg::svg_path_set& getPathSet() { return m_pathSet; }
  const char* getTitle() const { return m_pParser ? m_pParser->title() : ""; }

 private:
  agg::svg::svg_path_set m_pathSet;
  std::unique_ptr<agg::svg::svg_parser> m_pParser;
  double m_dMinX = 1.0, m_dMinY = 1.0, m_dMaxX = 0.0, m_dMaxY = 0.0;
  double m_dOffsetX = 0.0, m_dOffsetY = 0.0, m_dRotation = 0.0, m_dScale = 1.0;
};

}  // namespace UI
