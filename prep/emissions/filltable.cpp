#include "prep/emissions/filltable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

#include "runtime/paths/paths.h"

namespace prep {

namespace tb = rt::tables;

const std::vector<tb::FieldDef>& FillTableFields() {
  static const std::vector<tb::FieldDef> fields = {
      {"DST", tb::FieldType::String, 255, 0},  {"SRC", tb::FieldType::String, 255, 0},
      {"SRC2", tb::FieldType::String, 255, 0}, {"SRC3", tb::FieldType::String, 255, 0},
      {"SRC4", tb::FieldType::String, 255, 0}, {"SRC5", tb::FieldType::String, 255, 0},
  };
  return fields;
}

// DST, SRC, SRC2 (condition), SRC3 (multiplier), SRC4 (value), SRC5 (multiplier).
const std::array<DefaultFillRule, kDefaultFillRuleCount> DefaultFillRules = {{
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
}};

std::string FillTablePath(const std::string& folder) {
  return rt::os::resolvePath(folder + std::string(kFillTableFile));
}

void WriteDefaultRules(const std::string& path) {
  const std::string staged = rt::os::extractFilePath(path) + "~FILL" + std::to_string(::getpid()) + ".DB";
  try {
    tb::Table::create(staged, FillTableFields());
    auto table = tb::Table::open(staged, tb::OpenMode::ReadWrite);
    auto text = [](std::string_view s) { return s.empty() ? tb::Value::null() : tb::Value::string(std::string(s)); };
    for (const DefaultFillRule& r : DefaultFillRules)
      table->append({text(r.DST), text(r.SRC), text(r.SRC2), text(r.SRC3), text(r.SRC4), text(r.SRC5)});
    table.reset();
    if (std::rename(staged.c_str(), path.c_str()) != 0)
      throw std::runtime_error(path + ": cannot be replaced (" + std::strerror(errno) + ")");
  } catch (...) {
    try {
      tb::Table::remove(staged);
    } catch (...) {
    }
    throw;
  }
}

void EnsureRulesTable(const std::string& folder) {
  try {
    const std::string path = FillTablePath(folder);
    if (tb::Table::exists(path)) return;
    WriteDefaultRules(path);
  } catch (...) {
  }
}

std::vector<FillRule> ReadFillRules(const std::string& path) {
  auto table = tb::Table::open(path);
  std::array<int, 6> column{};
  static constexpr std::array<const char*, 6> names = {"DST", "SRC", "SRC2", "SRC3", "SRC4", "SRC5"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    column[i] = table->fieldIndex(names[i]);
    if (column[i] < 0) throw tb::TableError(path + ": the rule table has no field " + names[i]);
  }
  std::vector<FillRule> rules;
  table->scan([&](int64_t, const tb::Record& rec) {
    auto text = [&](std::size_t i) -> std::string {
      const tb::Value& v = rec.at(static_cast<std::size_t>(column[i]));
      return v.kind() == tb::ValueKind::String ? v.asString() : std::string();
    };
    rules.push_back({text(0), text(1), text(2), text(3), text(4), text(5)});
    return true;
  });
  std::stable_sort(rules.begin(), rules.end(), [](const FillRule& a, const FillRule& b) {
    if (a.DST != b.DST) return a.DST < b.DST;
    return a.SRC < b.SRC;
  });
  return rules;
}

}  // namespace prep
