// The database engine's language drivers as the settings store holds them:
// Paradox tables "db866ru0" (cp866), dBase tables "DBWINUS0". The
// data-preparation program checks and sets them; every program hands the
// code pages of the drivers as set to the table engine at start-up, for the
// tables it creates.
#pragma once

namespace common {

// Settings store entries of the language drivers: the driver's section and
// the value LANGDRIVER.
inline constexpr const char* kParadoxDriverSection = "PARADOX";
inline constexpr const char* kDBaseDriverSection = "DBASE";
inline constexpr const char* kLangDriverValue = "LANGDRIVER";
inline constexpr const char* kParadoxLangDriver = "db866ru0";
inline constexpr const char* kDBaseLangDriver = "DBWINUS0";

// Hands the code pages of the language drivers as set (the required ones
// when none is set) to the table engine; read once, at start-up.
void UseBdeDrivers();

}  // namespace common
