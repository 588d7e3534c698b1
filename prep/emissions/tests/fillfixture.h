// Small data sets and rule tables for the fill-rule tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/layouts.h"
#include "prep/emissions/filltable.h"
#include "runtime/data/clientdataset.h"
#include "runtime/tables/table.h"

namespace prep {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// FillRule and not in prep::testing, where a failed comparison would print raw bytes instead. The
// bars keep empty columns visible: the default rule for NI_T prints as {NI_T|1|||AI_T|}.
inline void PrintTo(const FillRule& r, std::ostream* os) {
  *os << "{" << r.DST << "|" << r.SRC << "|" << r.SRC2 << "|" << r.SRC3 << "|" << r.SRC4 << "|" << r.SRC5 << "}";
}
}  // namespace prep

namespace prep::testing {

using rt::data::Variant;

// Takes a double, so whole numbers in the test tables convert by themselves and become real values
// too: N(5) holds 5.0.
inline Variant N(double d) { return Variant::real(d); }
inline Variant S(const std::string& s) { return Variant::string(s); }
// The null value, for a cell with nothing in it. The routine tests tell it apart from N(0), which
// is a value.
inline const Variant E = Variant::null();

// An in-memory data set. A field is "NAME" (a number) or "NAME:S" (text of
// 20); each row gives one value per field.
inline std::unique_ptr<rt::data::ClientDataSet> dataSet(const std::vector<std::string>& fields,
                                                        const std::vector<std::vector<Variant>>& rows) {
  // The caller owns the finished set; a routine that reads it gets only a reference, so the
  // pointer has to outlive the call.
  auto ds = std::make_unique<rt::data::ClientDataSet>();
  for (const std::string& f : fields) {
    // The length test comes first because size() - 2 would wrap round for a one-letter name such
    // as "T", and compare would then throw. "CODE_PUS:S" becomes the text field CODE_PUS; a bare
    // ":S" would count as a number field of that name.
    if (f.size() > 2 && f.compare(f.size() - 2, 2, ":S") == 0)
      ds->FieldDefs().Add(f.substr(0, f.size() - 2), rt::data::FieldType::String, 20);
    else
      ds->FieldDefs().Add(f, rt::data::FieldType::Float);
  }
  // The definitions have to be complete here, since the set takes its fields from them and rows
  // can be added only to a created set.
  ds->CreateDataSet();
  for (const auto& row : rows) {
    ds->Append();
    // Values go in by position, in the order of the field list. A row shorter than the list leaves
    // its last fields unset; a longer one would ask for a field that does not exist.
    for (std::size_t i = 0; i < row.size(); ++i) ds->Fields(static_cast<int>(i)).SetValue(row[i]);
    // Posts the row before the next Append starts another one.
    ds->Post();
  }
  // The appends leave the cursor on the last row added. The routines read the current row, so the
  // set is handed over standing on its first.
  ds->First();
  return ds;
}

// FILL.DB in the folder with exactly these rules, in this order.
inline void writeRules(const std::string& folder, const std::vector<FillRule>& rules) {
  // The folder must end with a separator, because the name is simply joined on: "prog/" gives
  // "prog/FILL.DB", while "prog" would give "progFILL.DB".
  const std::string path = folder + "FILL.DB";
  // The columns come from the shared layout, and the append below fills them by position. The
  // layout therefore has to keep the order DST, SRC, SRC2, SRC3, SRC4, SRC5.
  rt::tables::Table::create(path, common::GetLayout("FILL.DB").fieldDefs());
  auto t = rt::tables::Table::open(path, rt::tables::OpenMode::ReadWrite);
  // An empty text is stored as null. fileRules turns null back into an empty text, so a list
  // written here and read there compares equal.
  auto text = [](const std::string& s) { return s.empty() ? Variant::null() : Variant::string(s); };
  for (const FillRule& r : rules)
    t->append({text(r.DST), text(r.SRC), text(r.SRC2), text(r.SRC3), text(r.SRC4), text(r.SRC5)});
}

// The rows of a rule table in file order.
inline std::vector<FillRule> fileRules(const std::string& path) {
  std::vector<FillRule> rows;
  auto table = rt::tables::Table::open(path);
  // The first argument of the callback is not needed, as the order of the calls already gives the
  // order of the rules.
  table->scan([&](int64_t, const rt::tables::Record& r) {
    // Null is tested before the text is taken, the reverse of the step in writeRules.
    auto text = [&](std::size_t i) { return r.at(i).isNull() ? std::string() : r.at(i).asString(); };
    // The braces fill the members of FillRule in declaration order, so the column numbers have to
    // follow that same order.
    rows.push_back({text(0), text(1), text(2), text(3), text(4), text(5)});
    // True lets the scan go on to the next record; the result is meant to hold the whole table.
    return true;
  });
  return rows;
}

// The 66 default rules in the order they are written: DST, SRC, SRC2
// (condition), SRC3 (multiplier), SRC4 (value), SRC5 (multiplier).
inline const std::vector<FillRule>& defaultRules() {
  // Built once, on the first call. Rules with the same DST stand together, numbered from "1" in
  // SRC, so a new one has to fit into that numbering. Some rules undo each other: NI_NRASHOD 3
  // multiplies by xKTxKP and xPiDD/4, NI_NSPEED 4 by x1/KT/KP and x4/PiDD. With KT 2, KP 0.25 and
  // ND 2 these are 0.5 and pi one way, 2 and 1/pi the other, and their product is 1.
  static const std::vector<FillRule> rules = {
      {"N_MAX_FC",      "1", "",        "",         "A_MAX_FC",      ""},
      {"N_MAX_FC",      "2", "",        "",         "A_TR_C",        ""},
      {"N_V_PUS_05",    "1", "?UNIQUE", "",         "N_VIBR_05",     ""},
      {"N_V_PUS_05",    "2", "?COMMON", "",         "=MGM3xM3S",     ""},
      {"N_V_PUS_KG",    "1", "",        "3,6",      "N_V_PUS_05",    ""},
      {"N_FC_",         "1", "?UNORG",  "",         "N_MAX_FC",      ""},
      {"N_FC_",         "2", "?UNORG",  "",         "",              ""},
      {"N_FC_",         "3", "?UNIQUE", "",         "N_MAX_FC",      ""},
      {"N_FC_",         "4", "?UNIQUE", "",         "=GS/M3S",       ""},
      {"N_FC_",         "5", "?FIRST",  "",         "=GS/M3S",       ""},
      {"N_FC",          "1", "",        "xKO2",     "N_FC_",         ""},
      {"N_VIBR_05",     "1", "?FIRST",  "",         "A_VIBR_05",     ""},
      {"N_VIBR_05",     "2", "?FIRST",  "",         "=MGM3xM3S2",    ""},
      {"N_V_05_KG",     "1", "",        "3,6",      "N_VIBR_05",     ""},
      {"N_V_05_TG",     "1", "?FIRST",  "",         "A_V_05_TG",     ""},
      {"N_V_F_GS",      "1", "?FIRST",  "",         "A_V_F_GS",      ""},
      {"N_V_F_GS",      "2", "?FIRST",  "",         "N_VIBR_05",     ""},
      {"N_VIBR_GOD",    "1", "?FIRST",  "",         "A_VIBR_GOD",    ""},
      {"N_VIBR_GOD",    "2", "?FIRST",  "",         "N_V_05_TG",     ""},
      {"N_V_PT_GS",     "1", "?FIRST",  "",         "A_V_P_GS",      ""},
      {"N_V_PT_GS",     "2", "?FIRST",  "",         "N_VIBR_05",     ""},
      {"N_V_PT_TG",     "1", "?FIRST",  "",         "A_V_P_TG",      ""},
      {"N_V_PT_TG",     "2", "?FIRST",  "",         "N_V_05_TG",     ""},
      {"A_MAX_FC",      "1", "",        "",         "N_MAX_FC",      ""},
      {"A_VIBR_05",     "1", "",        "",         "N_VIBR_05",     ""},
      {"A_V_05_TG",     "1", "",        "",         "N_V_05_TG",     ""},
      {"A_V_F_GS",      "1", "",        "",         "N_V_F_GS",      ""},
      {"A_VIBR_GOD",    "1", "",        "",         "N_VIBR_GOD",    ""},
      {"NI_ANGLE",      "1", "?AREA",   "",         "NI_MODEL",      ""},
      {"NI_ANGLE",      "2", "",        "",         "0",             ""},
      {"NI_ND",         "1", "",        "",         "AI_DX",         ""},
      {"NI_ND",         "2", "?LINE",   "",         "0",             ""},
      {"NI_ND",         "3", "",        "",         "AI_D",          ""},
      {"NI_NSPEED",     "1", "",        "",         "AI_SX",         ""},
      {"NI_NSPEED",     "2", "?LINE",   "",         "AI_D",          ""},
      {"NI_NSPEED",     "3", "?RECT",   "x1/KT/KP", "NI_NRASHOD",    "x1/XY"},
      {"NI_NSPEED",     "4", "",        "x1/KT/KP", "NI_NRASHOD",    "x4/PiDD"},
      {"NI_NRASHOD",    "1", "",        "",         "AI_RASHOD",     ""},
      {"NI_NRASHOD",    "2", "?RECT",   "xKTxKP",   "NI_NSPEED",     "xXY"},
      {"NI_NRASHOD",    "3", "",        "xKTxKP",   "NI_NSPEED",     "xPiDD/4"},
      {"NI_T",          "1", "",        "",         "AI_T",          ""},
      {"NI_TNORM",      "1", "",        "",         "0",             ""},
      {"NI_KT",         "1", "",        "",         "=To/T",         ""},
      {"NI_PNORM",      "1", "",        "",         "101325",        ""},
      {"NI_KP",         "1", "",        "",         "=P/Po",         ""},
      {"NI_KO2",        "1", "",        "",         "=O2o/O2",       ""},
      {"AI_D",          "1", "?LINE",   "",         "NI_NSPEED",     ""},
      {"AI_D",          "2", "",        "",         "NI_ND",         ""},
      {"AI_T",          "1", "",        "",         "NI_T",          ""},
      {"AI_RASHOD",     "1", "",        "",         "NI_NRASHOD",    ""},
      {"AI_SKOR",       "1", "",        "",         "NI_NSPEED",     ""},
      {"AI_MODEL",      "1", "?AREA",   "",         "NI_ANGLE",      ""},
      {"AI_MODEL",      "2", "",        "",         "NI_MODEL",      ""},
      {"NIV_ND",        "1", "",        "",         "NI_ND",         ""},
      {"NIV_NSPEED",    "1", "",        "",         "NI_NSPEED",     ""},
      {"NIV_RASHOD",    "1", "",        "",         "AIV_RASHOD",    ""},
      {"NIV_RASHOD",    "2", "",        "",         "NI_NRASHOD",    ""},
      {"NIV_T",         "1", "",        "",         "AIV_T",         ""},
      {"NIV_T",         "2", "",        "",         "NI_T",          ""},
      {"AIV_T",         "1", "",        "",         "NIV_T",         ""},
      {"AIV_RASHOD",    "1", "",        "",         "NIV_RASHOD",    ""},
      {"NIG_RASH_OUT",  "1", "",        "",         "NI_NRASHOD",    ""},
      {"NEG_C_GOU_OUT", "1", "",        "",         "N_FC",          ""},
      {"NEG_C_GOU_OUT", "2", "",        "xE",       "NEG_C_GOU_IN",  ""},
      {"NEG_EFFECT",    "1", "",        "",         "=E",            ""},
      {"NEG_C_GOU_IN",  "1", "",        "x1/E",     "NEG_C_GOU_OUT", ""},
  };
  // Callers share this one list by reference. It is const, so no test can change it for the next,
  // and the reference stays valid until the program ends.
  return rules;
}

}  // namespace prep::testing
