// The vent-share tables of a database folder: NSOST_VID.DB (shares of the
// sources of release in their vent system by the maximum concentration,
// from SOST_VID.DBF) and NSOSTAV.DB (shares of the sources by their
// emission, from SOSTAV.DBF and VENT_S.DBF). The data-preparation program
// rebuilds them at every database open, the generators for their runs.
#pragma once

#include <string>

namespace common {

// What the shares of NSOSTAV.DB weigh: the emission in g/s (VIBR_05) in the
// data-preparation program and the document generator, the annual emission
// in t/year (V_05_TG) in the XML generator.
enum class EmissionWeight { GramsPerSecond, TonnesPerYear };

// Rebuild the table in the database folder, written whole beside the old
// one; false (no message) on any failure (a missing companion table or
// field, a folder that takes no file), and the previous table stays.
bool BuildVentShares(const std::string& dbPath);
bool BuildVentEmissions(const std::string& dbPath, EmissionWeight weight = EmissionWeight::GramsPerSecond);

}  // namespace common
