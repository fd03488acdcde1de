#pragma once

// Where the layout files put named windows: the test asks the files the
// program reads, not the program.

#include <optional>
#include <string>

#include "tests/e2e/XUser.h"

namespace e2e {

class LayoutPlaces {
 public:
  // The folder of the *.layout files.
  explicit LayoutPlaces(std::string folder) : folder_(std::move(folder)) {}

  // The rectangle of the element reached by `path` ("A|B|C": each name
  // found at any depth below the one before, through the files that a
  // "Layout" attribute names), relative to the top left of the file's root
  // window; an empty path gives the root window. Empty when a name is
  // missing.
  std::optional<ScreenRect> place(const std::string& layout, const std::string& path) const;

  // The same, moved by `origin` (the place of the file's root window).
  std::optional<ScreenRect> place(const std::string& layout, const std::string& path, const ScreenRect& origin) const;

  // The value of the named property that the element reached by `path`
  // sets in the layout; empty when the element or the property is missing.
  std::optional<std::string> property(const std::string& layout, const std::string& path,
                                      const std::string& name) const;

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace e2e
