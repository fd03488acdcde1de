/*
 * Builds the layout as one XML string from nested helpers: layout() joins two channels, and each
 * channel holds the band info controls and eight all-bands columns. The set of omitted names is
 * handed down to newChild(), which leaves out a window by returning an empty string, so the
 * surrounding markup stays well formed.
 */
#pragma once

// A layout of the Equalizer panel's band info views and all-bands views
// alone: the windows that binding them looks up in the containers that the
// panel makes. A window named in `omit` is left out.
#include <set>
#include <string>

namespace band_info_test {

// A bare name in `omit` drops the window from both channels, a prefixed one such as "main/Q
// Slider" from that channel alone. Names go into the XML unescaped, so they must not contain
// markup characters.
inline std::string newChild(const std::set<std::string>& omit, const std::string& name, const char* type,
                            int x, int y, int width, int height, const std::string& channel = std::string()) {
  if (omit.count(name) || omit.count(channel + name)) return std::string();
  return "<NewChild Name=\"" + name + "\" Type=\"" + type + "\" X=\"" + std::to_string(x) + "\" Y=\"" +
         std::to_string(y) + "\" Width=\"" + std::to_string(width) + "\" Height=\"" + std::to_string(height) +
         "\"/>";
}

// The types matter as much as the names: the fixture casts what it finds, and a window of another
// type looks like a missing one.
inline std::string bandControls(const std::set<std::string>& omit, const std::string& c) {
  std::string s;
  s += newChild(omit, "Q Slider", "TavroSliderGroup", 10, 10, 120, 20, c);
  s += newChild(omit, "Phase Slider", "TavroSliderGroup", 10, 40, 120, 20, c);
  s += newChild(omit, "Freq Scrub Text", "Saffron Scrub Text", 140, 10, 60, 16, c);
  s += newChild(omit, "Gain Scrub Text", "Saffron Scrub Text", 140, 30, 60, 16, c);
  s += newChild(omit, "Surgical Mode Button", "On Off Button", 210, 10, 40, 16, c);
  s += newChild(omit, "Discrete Q Background", "Bitmap", 10, 10, 120, 20, c);
  s += newChild(omit, "Discrete Q Background Label", "Text", 10, 32, 60, 12, c);
  // The slope buttons are the panel's own; the layout places them.
  for (int i = 0; i < 3; ++i) {
    const char* labels[3] = {"12", "24", "48"};
    // These entries do not consult `omit`, so a slope button cannot be left out. The buttons sit
    // 40 apart: the "48" button has X = 10 + 40 * 2 = 90.
    s += std::string("<Child Name=\"Discrete Q ") + labels[i] + " Button\" X=\"" + std::to_string(10 + 40 * i) +
         "\" Y=\"12\" Width=\"36\" Height=\"14\"/>";
  }
  return s;
}

// Passes no channel to newChild(), so a column's window can be omitted by its bare name alone,
// such as "Band 2 Gain Scrub Text", and then goes from both channels.
inline std::string allBands(const std::set<std::string>& omit) {
  std::string s;
  for (int n = 1; n <= 8; ++n) {
    const std::string band = "Band " + std::to_string(n) + " ";
    // Columns are 48 apart. Band 8 starts at 5 + 7 * 48 = 341 and ends at 381, inside the
    // container's width of 400.
    const int x = 5 + (n - 1) * 48;
    s += newChild(omit, band + "Freq Scrub Text", "Scrub Text", x, 10, 40, 14);
    s += newChild(omit, band + "Gain Scrub Text", "Scrub Text", x, 26, 40, 14);
    s += newChild(omit, band + "Q Scrub Text", "Scrub Text", x, 42, 40, 14);
    // Each disabled text has the same rectangle as the scrub text that it replaces.
    s += newChild(omit, band + "Q Disabled Text", "Text", x, 42, 40, 14);
    s += newChild(omit, band + "Gain Disabled Text", "Text", x, 26, 40, 14);
  }
  return s;
}

// `c` is the prefix for `omit`, slash included. The first pair of closing tags ends the controls
// and main view containers, the second pair the all-bands and processing containers.
inline std::string channel(const std::set<std::string>& omit, const char* processing, const char* c) {
  return std::string("<Child Name=\"") + processing + "\" X=\"0\" Y=\"0\" Width=\"400\" Height=\"300\">" +
         "<Child Name=\"Main View Container\" X=\"0\" Y=\"200\" Width=\"400\" Height=\"100\">" +
         "<Child Name=\"Band Controls Container\" X=\"0\" Y=\"0\" Width=\"400\" Height=\"100\">" +
         bandControls(omit, c) + "</Child></Child>" +
         "<Child Name=\"All Bands View Container\" X=\"0\" Y=\"0\" Width=\"400\" Height=\"100\">" +
         allBands(omit) + "</Child></Child>";
}

// The whole document, for the panel as its root.
inline std::string layout(const std::set<std::string>& omit = {}) {
  // Both processing containers cover the same 400 by 300 area, so a test that clicks in one
  // channel should hide the other first.
  return "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<TsCanvasLayout-1>" +
         channel(omit, "Main Processing Container", "main/") + channel(omit, "Aux Processing Container", "aux/") +
         "</TsCanvasLayout-1>\n";
}

}  // namespace band_info_test
