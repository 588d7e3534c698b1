// The fixed lists of choices that the pages offer for a field and that the
// validation compares the field with, each in its order.
#pragma once

#include <string>
#include <vector>

namespace prep {

// The regions of an address; a region field takes only these.
extern const std::vector<std::string> kRegions;
// The purposes of the documents (OBJ.DB DOZVILTARGET).
extern const std::vector<std::string> kDozvilTargets;
// The kinds of materials (MATER.DB MATKIND).
extern const std::vector<std::string> kMaterialKinds;
// The periods of control for the XML document (CTRL.DB PERIOD).
extern const std::vector<std::string> kControlPeriods;

}  // namespace prep
