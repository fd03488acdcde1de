/*
 * Turns a path of window names into a rectangle or a property value by walking the TinyXML trees
 * of the layout files. Each lookup builds a Search of its own, loads the root file and steps from
 * name to name through reach, adding up X and Y on the way. Search owns the documents it loads, so
 * element pointers hold only while it lives; results are copied out before the lookup returns.
 */
#include "tests/e2e/LayoutPlaces.h"

#include <tinyxml.h>

#include <memory>
#include <sstream>
#include <vector>

namespace e2e {

namespace {

// A missing attribute, or one that does not parse as a number, counts as 0.
int number(const TiXmlElement* e, const char* name) {
  int v = 0;
  return e->QueryIntAttribute(name, &v) == TIXML_SUCCESS ? v : 0;
}

bool isChild(const TiXmlElement* e) {
  const std::string tag = e->Value();
  return tag == "Child" || tag == "NewChild";
}

class Search {
 public:
  explicit Search(const std::string& folder) : folder_(folder) {}

  const TiXmlElement* root(const std::string& layout) {
    auto document = std::make_unique<TiXmlDocument>(folder_ + "/" + layout + ".layout");
    if (!document->LoadFile()) return nullptr;
    // Kept for the life of the Search, because the returned element belongs to the document.
    documents_.push_back(std::move(document));
    return documents_.back()->RootElement();
  }

  // Depth first below `from`, whose root window sits at (x, y): the
  // element named `name`, with (x, y) moved to its place. The children of
  // an element come from the element and from the file its "Layout"
  // attribute names.
  const TiXmlElement* find(const TiXmlElement* from, const std::string& name, int& x, int& y, int depth = 0) {
    // The depth limit ends the walk when layout files name each other in a circle.
    if (!from || depth > 16) return nullptr;
    std::vector<const TiXmlElement*> parents = {from};
    // The element's own children come first and win over the nested file's. The nested root's X
    // and Y are not added, and a file that fails to load gives a null parent, skipped below.
    if (const char* nested = from->Attribute("Layout")) parents.push_back(root(nested));
    for (const TiXmlElement* parent : parents) {
      for (const TiXmlElement* e = parent ? parent->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        if (!isChild(e)) continue;
        // Copies, so a branch without the name leaves x and y alone. From x = 10, a child at X = 5
        // and its child at X = 3 give 18.
        int ex = x + number(e, "X"), ey = y + number(e, "Y");
        const char* n = e->Attribute("Name");
        const TiXmlElement* found = n && name == n ? e : find(e, name, ex, ey, depth + 1);
        if (found) {
          x = ex;
          y = ey;
          return found;
        }
      }
    }
    return nullptr;
  }

 private:
  std::string folder_;
  std::vector<std::unique_ptr<TiXmlDocument>> documents_;
};

}  // namespace

namespace {

// The element reached by `path` below the file's root, with (x, y) moved to
// its place.
const TiXmlElement* reach(Search& search, const std::string& layout, const std::string& path, int& x, int& y) {
  const TiXmlElement* at = search.root(layout);
  if (!at) return nullptr;
  std::stringstream names(path);
  // An empty path yields no names, so the root itself is returned at (0, 0).
  for (std::string name; std::getline(names, name, '|');) {
    const TiXmlElement* next = search.find(at, name, x, y);
    if (!next) return nullptr;
    at = next;
  }
  return at;
}

}  // namespace

std::optional<ScreenRect> LayoutPlaces::place(const std::string& layout, const std::string& path) const {
  Search search(folder_);
  int x = 0, y = 0;
  const TiXmlElement* at = reach(search, layout, path, x, y);
  if (!at) return std::nullopt;
  return ScreenRect{x, y, number(at, "Width"), number(at, "Height")};
}

std::optional<std::string> LayoutPlaces::property(const std::string& layout, const std::string& path,
                                                  const std::string& name) const {
  Search search(folder_);
  int x = 0, y = 0;
  const TiXmlElement* at = reach(search, layout, path, x, y);
  // Only the element's own Property children are read, not those of a file it nests; the first
  // match wins.
  for (const TiXmlElement* p = at ? at->FirstChildElement("Property") : nullptr; p;
       p = p->NextSiblingElement("Property")) {
    const char* n = p->Attribute("Name");
    const char* v = p->Attribute("Value");
    if (n && v && name == n) return std::string(v);
  }
  return std::nullopt;
}

std::optional<ScreenRect> LayoutPlaces::place(const std::string& layout, const std::string& path,
                                              const ScreenRect& origin) const {
  std::optional<ScreenRect> r = place(layout, path);
  if (r) {
    r->x += origin.x;
    r->y += origin.y;
  }
  return r;
}

}  // namespace e2e
