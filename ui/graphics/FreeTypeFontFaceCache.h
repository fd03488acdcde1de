#pragma once

// The face cache lives with the FreeType library and its lock.
#include "ui/graphics/FreeTypeLibrary.h"
