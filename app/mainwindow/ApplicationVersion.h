#pragma once

// The application's identifier, version and build number, one place for the
// main window's version text, the console's and the state dumps.
namespace UI {

constexpr const char* kApplicationId = "Tavro7App";
constexpr const char* kVersionText = "7.0";
constexpr unsigned kBuildNumber = 1299;

}  // namespace UI
