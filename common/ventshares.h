// The vent-share tables of a database folder: NSOST_VID.DB (shares of the
// sources of release in their vent system by the maximum concentration,
// from SOST_VID.DBF) and NSOSTAV.DB (shares of the sources by the emission
// in g/s, from SOSTAV.DBF and VENT_S.DBF). The data-preparation program
// rebuilds them at every database open, the document generator for its runs.
#pragma once

#include <string>

namespace common {

// Rebuild the table in the database folder; false (no message) on any
// failure: a missing companion table or field, a locked file.
bool BuildVentShares(const std::string& dbPath);
bool BuildVentEmissions(const std::string& dbPath);

}  // namespace common
