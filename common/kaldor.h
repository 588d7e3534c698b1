// The companion product's KALDOR.INI in the program folder, as the three
// programs read it at start-up: section FOLDERS, NSI (the reference folder)
// and Database (the database folder offered first, written by the
// data-preparation program at every open).
#pragma once

#include <cstdint>
#include <string>

namespace common {

// The largest KALDOR.INI read: the file holds a few folders, so one of
// megabytes is no KALDOR.INI of an installation.
inline constexpr std::uintmax_t kMaxKaldorBytes = 1 << 20;

struct KaldorIni {
  enum class State { Missing, TooLarge, Read };
  State state = State::Missing;
  std::string NSI;       // [FOLDERS] NSI, default empty
  std::string Database;  // [FOLDERS] Database, default empty
};

// Reads the program folder's KALDOR.INI once; the folders stay empty unless
// the file was read. Each program shows its own box for Missing and
// TooLarge.
KaldorIni ReadKaldorIni();

// The file's spelled path: the program folder + "KALDOR.INI".
std::string KaldorIniPath();

}  // namespace common
