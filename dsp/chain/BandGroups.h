#pragma once

#include <vector>

#include "TsBase/Util/String.h"
#include "controller/KeyValueCoding.h"

namespace DSP {

// Groups the keys "Band <n> <parameter>" (optionally after "Aux: ") by
// parameter, in band order: the band links of a band element without a band
// layout. Groups of one band are left out.
std::vector<std::vector<String>> BandGroupsByName(const Controller::KeyValueCodingMap& source);

}  // namespace DSP
