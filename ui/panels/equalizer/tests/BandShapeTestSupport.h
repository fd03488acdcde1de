/*
 * Supplies the parameters for the controller tests and records how the shape is written, by
 * overriding its set and gesture calls.
 */
#pragma once

// The parameters a band shape group controller is built on: the band's shape
// (counting its sets and gestures), the surgical switch and the EQ mode.
#include <vector>

#include "controller/ParamMemory.h"

namespace band_shape_test {

// The position in the list is the shape number, from 0 for Bell to 16 for Bandshelf, so the order
// has to match the tests' shape tables.
inline std::vector<String> shapeLabels() {
  return {String("Bell"),
          String("Low Shelf"),
          String("High Shelf"),
          String("Low-Pass"),
          String("High-Pass"),
          String("Flat Low-Pass"),
          String("Flat High-Pass"),
          String("Brickwall Low-Pass"),
          String("Brickwall High-Pass"),
          String("Vintage Low Shelf"),
          String("Vintage High Shelf"),
          String("Baxandall Bass"),
          String("Baxandall Treble"),
          String("Resonant Low Shelf"),
          String("Resonant High Shelf"),
          String("Proportional Q Bell"),
          String("Bandshelf")};
}

class CountingEnumParam : public Controller::EnumParamMemory {
 public:
  CountingEnumParam(unsigned int initial, const std::vector<String>& names) : EnumParamMemory(initial, names) {}
  void set(const unsigned int& value) override {
    ++sets;
    // Counted before the value is passed on, so sets made in response to this one add to the same
    // totals.
    if (open > 0) ++setsInsideGrab;
    EnumParamMemory::set(value);
  }
  // Does not call the base class, so a gesture here changes nothing but the counters.
  void beginGrab() override {
    ++begins;
    ++open;
  }
  void endGrab() override {
    ++ends;
    --open;
  }
  // Leaves open alone, so a gesture in progress is still recognised after a reset.
  void resetCounts() { sets = setsInsideGrab = begins = ends = 0; }

  int sets = 0;
  int setsInsideGrab = 0;
  int begins = 0;
  int ends = 0;
  int open = 0;
};

struct ShapeParams {
  CountingEnumParam shape{0, shapeLabels()};
  Controller::BoolParamMemory surgical{false};
  Controller::EnumParamMemory eqMode{0, std::vector<String>{String("Analog"), String("Digital")}};
};

}  // namespace band_shape_test
