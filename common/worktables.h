// The working tables that both generators build in a database folder, by one
// set of rules (layouts in common/layouts/worktables.txt):
// - intNDI.db at the root: the object's substances of SUBSTAN.DBF with the
//   2-TP group of the reference base PDK.DBF and the group's threshold of
//   OBLIK.DBF, which the companion fallback queries join on SUBST; built when
//   missing or older than SUBSTAN.DBF, kept otherwise;
// - 2TP.DB at the root: the substances of DOZVIL\SUB.DB grouped by their
//   2-TP code, one row per group with its printed name, which the grouped
//   data sets join by GR_OBLIK_G (the substance's code, or 100000 times its
//   2-TP code);
// - DOZVIL\TSAME.DB: the sources of DOZVIL\T9X.DB with the base source of
//   their group of alike sources, which tables 9.2 print once.
// Each is written whole beside the old table and takes its place only when
// whole (ReplaceTable), so a failed build leaves the previous table.
// Folders are spelled as the programs spell them (no trailing separator):
// dbPath the database folder, nsiPath the reference folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::data {
class Field;
class Table;
}  // namespace rt::data

namespace common {

// --- intNDI.db ---------------------------------------------------------------

// The table's file name; an existing file is found in any letter case.
inline constexpr const char* kInterNdiTable = "intNDI.db";

// Makes intNDI.db anew: every row of SUBSTAN.DBF in SUBST order with
// GR_OBLIK of the PDK.DBF row whose PDK_CODE is the substance (none: empty)
// and POROG of the OBLIK.DBF row of that group (none: empty); GR_GOD,
// MGM_M3 and TYPE_GR_SUBST empty. False, without a message, on any failure
// (a missing or unreadable table or field): the previous table stays.
bool BuildInterNDI(const std::string& dbPath, const std::string& nsiPath);

// Whether intNDI.db must be built before it is opened: it is missing, it
// is older than SUBSTAN.DBF (substances added since reach it), or it cannot
// be read as the table of its layout.
bool InterNDIOutdated(const std::string& dbPath);

// Closes the table when it is open, points it at intNDI.db of the database
// folder, builds the file first when InterNDIOutdated, opens it and gives
// TYPE_GR_SUBST its text handlers. False, without a message, when the build
// or the opening fails (the table is then closed).
bool OpenInterNDI(rt::data::Table& table, const std::string& dbPath, const std::string& nsiPath);

// The standardisation groups of TYPE_GR_SUBST: codes 1 to 5 by name. The
// name of any other code is empty; a text that is not exactly one of the
// names has code 0.
std::string StandardGroupName(long long code);
int StandardGroupCode(std::string_view name);
// The field's text handlers: the name of its code; a text that is exactly
// a name stores its code, any other text leaves the stored value.
void InterNDITypeGrSubstGetText(rt::data::Field& field, std::string& text, bool displayText);
void InterNDITypeGrSubstSetText(rt::data::Field& field, const std::string& text);

// --- 2TP.DB ------------------------------------------------------------------

// Makes 2TP.DB anew from DOZVIL\SUB.DB and OBLIK.DBF: true on success; false,
// without a message, on any failure, and the previous table stays.
bool BuildTable2tp(const std::string& dbPath, const std::string& nsiPath);

// The printed name of a group: its one substance's name; else the text
// before " / " (the separator of a name given in two languages) when every
// substance's name has the same one; else the text after it when every name
// has the same one (a name that does not split in two keeps the previous
// name's); else the group's own name (its 2-TP name). Parts are trimmed;
// an empty part never names a group.
std::string GroupName2tp(const std::string& groupName, const std::vector<std::string>& substanceNames);

// --- DOZVIL\TSAME.DB -----------------------------------------------------------

// Rebuilds DOZVIL\TSAME.DB from DOZVIL\T9X.DB, one row per source with rows
// in T9X. With t92sMode 0 every source is its own base. Otherwise sources
// are alike when they have as many rows and, row by row in SUBST order (ties
// in T9X's order), equal SUBST, GR_OBLIK, MG_M3, NORM_MG and TEND, and
// equal GS where MG_M3 or NORM_MG is empty (empty equals empty); the base of
// a group is its lowest source, and the group's rows are written, in source
// order, when its base is visited. Errors (T9X unreadable, a folder that
// takes no file) are thrown to the caller; the previous table then stays.
void BuildSameSourcesTable(const std::string& dbPath, int t92sMode);

}  // namespace common
