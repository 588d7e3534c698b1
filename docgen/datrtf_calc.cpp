// The RTF route's data module: its construction (the declared data sets, the
// master-detail links, the handlers) and the calculated fields, which build
// their texts in the stored text form, so that the decoding on output
// restores them like stored fields.
#include <cmath>

#include "common/fileops.h"
#include "common/storedtext.h"
#include "docgen/datrtf.h"
#include "runtime/ini/ini.h"
#include "runtime/text/codepage.h"
#include "runtime/text/strings.h"

namespace docgen {

using rt::data::DataSet;
using rt::data::Field;

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Skips a field the data set lacks, which lets one handler serve several data sets with different
// calculated fields. The caller computes the value first, so the source fields are read even when
// the target is missing.
void setIf(DataSet& d, const char* name, const std::string& value) {
  if (Field* f = d.FindField(name)) f->SetAsString(value);
}

// Gives one element per character. In UTF-8 a Cyrillic letter takes two bytes, so fixed offsets
// into a text only work on this form.
std::u32string toU32(std::string_view s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) out += rt::text::nextCodePoint(s, i);
  return out;
}

std::string toUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) rt::text::appendUtf8(out, c);
  return out;
}

}  // namespace

TDataRtf::TDataRtf() {
  declare();

  // The sources and queries are members linked by address, which stays valid because the module
  // cannot be copied.
  DataSourceIndust.SetDataSet(&QueryIndust);
  DataSourceTehop.SetDataSet(&QueryTehop);
  DataSourceEqR.SetDataSet(&QueryEqR);
  QueryTehop.SetDataSource(&DataSourceIndust);
  QueryEqR.SetDataSource(&DataSourceIndust);
  QueryBal.SetDataSource(&DataSourceTehop);
  QueryEqReg.SetDataSource(&DataSourceEqR);

  // Binds a member function as a data set's handler. The pointer is captured by value because the
  // stored lambda outlives this constructor.
  auto calc = [this](DataSet& ds, void (TDataRtf::*handler)(DataSet&)) {
    ds.OnCalcFields = [this, handler](DataSet& d) { (this->*handler)(d); };
  };
  calc(QueryIntroBases, &TDataRtf::QueryIntroBasesCalcFields);
  for (DataSet* ds : {static_cast<DataSet*>(&QueryPrPl), static_cast<DataSet*>(&QueryTer),
                      static_cast<DataSet*>(&QueryNeig), static_cast<DataSet*>(&QueryDev),
                      static_cast<DataSet*>(&QueryTLink)})
    calc(*ds, &TDataRtf::QueryPrPlCalcFields);
  calc(QueryIntroDozvil, &TDataRtf::QueryIntroDozvilCalcFields);
  // The application's query shares the permit's handler, so it must supply the same address source
  // fields.
  calc(QueryZayava, &TDataRtf::QueryIntroDozvilCalcFields);
  calc(QueryIntroProposal, &TDataRtf::QueryIntroProposalCalcFields);
  calc(QueryTehop, &TDataRtf::QueryTehopCalcFields);
  calc(QueryEqR, &TDataRtf::QueryEqRCalcFields);
  calc(QueryEqReg, &TDataRtf::QueryEqRegCalcFields);
  calc(QueryCond, &TDataRtf::QueryCondCalcFields);

  // Only a default: whoever fills the link may replace it after construction.
  Generator.PermitTarget = [this] { return ReadPermitTarget(); };
}

// The folder is set at each opening because Generator.DBPath can change between runs; a query
// opened directly could still point at the previous database.
void TDataRtf::Reopen(rt::data::Query& q) {
  q.Close();
  q.SetDatabaseName(Generator.DBPath);
  q.Open();
}

std::string TDataRtf::ReadPermitTarget() {
  // A database without the enterprise's table counts as an existing object.
  if (!common::FileExists(Generator.DBPath + "\\DOZVIL\\OBJ.DB")) return {};
  // Declared before the opening so that the set is closed on each way out, an exception included.
  // The returned string is built before this destructor runs.
  const ClosedAtEnd closer(QueryIntroDozvil);
  Reopen(QueryIntroDozvil);
  return QueryIntroDozvil.Eof() ? std::string() : QueryIntroDozvil.FieldByName("DT").AsString();
}

// --- calculated fields ------------------------------------------------------------

std::string TDataRtf::AddressText(const Field& zip, const Field& region, const Field& city, const Field& street,
                                  const Field& house, const Field& office) {
  // The display text supplies the five digits. A null code adds nothing, and the text then starts
  // with the space before the country name, which is already written in stored form.
  std::string a = zip.IsNull() ? std::string() : zip.DisplayText();
  a += " Укра#на, ";
  a += region.AsString();
  // Each non-empty part brings its own separator, so gaps close up: region R, city C, no street
  // and house 5 end in "R, C, 5".
  for (const Field* part : {&city, &street, &house}) {
    const std::string text = part->AsString();
    if (!text.empty()) a += ", " + text;
  }
  if (!office.IsNull()) a += ", " + office.AsString();
  return a;
}

std::string TDataRtf::RegionLocative(const std::string& region) {
  // The rules read the letters as they are written, so they work on the
  // decoded text; the result goes back into the stored form.
  if (contains(region, "Крим")) return "Автономної Республіки Крим";
  // The second test lets "Київська область" through to the endings below; it contains "Київ" too
  // and would otherwise become the city.
  if (contains(region, "Київ") && !contains(region, "область")) return "м. Києва";
  if (contains(region, "Севастополь")) return "м. Севастополя";
  // The noun is replaced first, then the adjective's ending: "Донецька область" becomes "Донецька
  // області", then "Донецькій області". The three endings differ in their first letter, so no
  // replacement touches another's result. A name without these parts comes back unchanged.
  std::string r = rt::text::replaceAll(region, "область", "області");
  r = rt::text::replaceAll(r, "цька", "цькій");
  r = rt::text::replaceAll(r, "ська", "ській");
  return rt::text::replaceAll(r, "зька", "зькій");
}

void TDataRtf::QueryPrPlCalcFields(DataSet& d) {
  setIf(d, "_FULL_ADDR",
        AddressText(d.FieldByName("ZIP"), d.FieldByName("REGION"), d.FieldByName("TOWN"), d.FieldByName("STREET"),
                    d.FieldByName("HOUSE"), d.FieldByName("OFFICE")));
}

void TDataRtf::QueryIntroDozvilCalcFields(DataSet& d) {
  const std::string a = AddressText(d.FieldByName("P_INDEX"), d.FieldByName("REGION"), d.FieldByName("NAME_CITY"),
                                    d.FieldByName("STREET"), d.FieldByName("HOUSE"), d.FieldByName("OFFICE"));
  // One address fills three fields, while _FULL_ADDR2 below comes from the separate set of source
  // fields ending in F.
  for (const char* name : {"_FULL_ADDR", "_FULL_ADDR3", "_FULL_ADDR4"}) setIf(d, name, a);
  setIf(d, "_FULL_ADDR2",
        AddressText(d.FieldByName("ZIPF"), d.FieldByName("REGIONF"), d.FieldByName("TOWNF"), d.FieldByName("STREETF"),
                    d.FieldByName("HOUSEF"), d.FieldByName("OFFICEF")));
  setIf(d, "OBLAST",
        common::EncodeStoredText(RegionLocative(common::DecodeStoredText(d.FieldByName("REGION").AsString()))));
}

void TDataRtf::QueryIntroProposalCalcFields(DataSet& d) {
  // Fills the addresses and OBLAST first; this handler adds only _PROTARG.
  QueryIntroDozvilCalcFields(d);
  // The whole decoded text must match exactly. Any other target, an empty one included, counts as
  // obtaining a permit.
  const bool amendment =
      common::DecodeStoredText(d.FieldByName("DT").AsString()) == "внесення змін до існуючого дозволу на викиди";
  setIf(d, "_PROTARG", common::EncodeStoredText(amendment ? "внесення змін до існуючого" : "отримання"));
}

void TDataRtf::QueryIntroBasesCalcFields(DataSet& d) {
  setIf(d, "_FULL_ADDR",
        AddressText(d.FieldByName("P_INDEX"), d.FieldByName("REGION"), d.FieldByName("NAME_CITY"),
                    d.FieldByName("STREET"), d.FieldByName("HOUSE"), d.FieldByName("OFFICE")));
  // The class comes from the generator link, not from the record. Values other than 1 and 2,
  // including the default 0, print as the third class.
  const int cls = Generator.ObjHazardClass;
  setIf(d, "HAZARD", common::EncodeStoredText(cls == 1 ? "першої" : cls == 2 ? "другої" : "третьої"));

  // Only the literals are encoded, since the field values are already in stored form. Each part is
  // independent: number 12 without a start date but with end date X gives "№ 12 до X".
  std::string attrib;
  if (const std::string n = d.FieldByName("REG_N_R").AsString(); !n.empty())
    attrib += common::EncodeStoredText("№ ") + n;
  if (const std::string from = d.FieldByName("DATE_R").AsString(); !from.empty())
    attrib += common::EncodeStoredText(" від ") + from;
  if (const std::string to = d.FieldByName("DATE_R_END").AsString(); !to.empty())
    attrib += common::EncodeStoredText(" до ") + to;
  setIf(d, "ATTRIB", attrib);

  // A missing entry reads as 0, the same as a stored zero, and both lead to the fallback below.
  long long sites = rt::ini::IniFile(Generator.DBPath + "\\" + Generator.IniName).ReadInteger("PRPL", "prpl_total", 0);
  // The fallback counts only a set that is already open. QueryPrPl must therefore be opened before
  // this record is calculated, or the count stays 0.
  if (sites == 0 && QueryPrPl.Active()) sites = QueryPrPl.RecordCount();
  if (Field* f = d.FindField("PRPLC")) f->SetAsInteger(sites);
}

void TDataRtf::QueryTehopCalcFields(DataSet& d) {
  // Stays empty unless BALC is positive. Otherwise BALOPER A and BALUNIT t give "Матеріальний
  // баланс: A (t)", each addition left out when its field is empty.
  std::string balance;
  if (d.FieldByName("BALC").AsFloat() > 0) {
    balance = common::EncodeStoredText("Матеріальний баланс");
    if (const std::string op = d.FieldByName("BALOPER").AsString(); !op.empty()) balance += ": " + op;
    if (const std::string unit = d.FieldByName("BALUNIT").AsString(); !unit.empty()) balance += " (" + unit + ")";
  }
  setIf(d, "BALANCE", balance);
}

void TDataRtf::QueryEqRCalcFields(DataSet& d) {
  std::string unit = d.FieldByName("POWUNIT").AsString();
  if (const std::string second = d.FieldByName("POWUNIT2").AsString(); !second.empty()) unit += "/" + second;
  // PRPOW 5 with units t and h gives "проектна - 5 t/h". The words for the other two figures begin
  // with a comma, so they can follow the first in one phrase.
  auto power = [&](const char* field, const char* words) {
    const Field& f = d.FieldByName(field);
    return (f.AsFloat() > 0 ? common::EncodeStoredText(words) + f.AsString() : std::string()) + " " + unit;
  };
  setIf(d, "PRPOWER", power("PRPOW", "проектна - "));
  setIf(d, "FACTPOWER", power("FACTPOW", ", фактична - "));
  setIf(d, "RESPOWER", power("RESPOW", ", резервна - "));
}

void TDataRtf::QueryEqRegCalcFields(DataSet& d) {
  // The two "Cередній" names begin with the Latin C, as the documents have
  // always printed them.
  static const std::pair<const char*, const char*> kNames[] = {
      {"base", "Базовий (максимальний) режим"},
      {"averageWinter", "Cередній розрахунковий режим, зима"},
      {"averageSummer", "Cередній розрахунковий режим, літо"},
      {"accident", "Аварійний режим"},
      {"salvo", "Залповий викид"},
  };
  const std::string type = d.FieldByName("RTYPE").AsString();
  // Stays empty for a code outside the table; the comparison is exact, including case.
  std::string name;
  for (const auto& [code, text] : kNames)
    if (type == code) name = common::EncodeStoredText(text);
  setIf(d, "_TYPE", name);
}

std::string TDataRtf::ConditionNumber(int docKind, const Field& code1, const Field& code2, const Field& code3,
                                      const Field& code4) {
  std::string n = (docKind == 1 ? "2." : "") + code1.AsString() + ".";
  // The number ends at the first level that is zero, whatever the deeper codes hold: 3, 0, 1 gives
  // "3.".
  if (code2.AsFloat() != 0) {
    n += code2.AsString() + ".";
    if (code3.AsFloat() != 0) {
      n += code3.AsString() + ".";
      // Both an empty letter and "0" mean there is no letter.
      if (const std::string letter = code4.AsString(); !letter.empty() && letter != "0") n += letter + ")";
    }
  }
  return n;
}

TDataRtf::ConditionReference TDataRtf::ReadConditionReference(const std::string& text) {
  ConditionReference out{text, {}};
  const std::u32string t = toU32(text);
  // Backwards from the end: the first "[" met, and the "]" nearest after it.
  std::size_t open = std::u32string::npos, close = std::u32string::npos;
  // Scanning from the end picks the last bracketed part, so earlier brackets stay in the text.
  for (std::size_t i = t.size(); i-- > 0;) {
    if (t[i] == U']') close = i;
    if (t[i] == U'[') {
      open = i;
      break;
    }
  }
  if (open == std::u32string::npos || close == std::u32string::npos || close <= open) return out;
  const std::string before = toUtf8(t.substr(0, open));
  // Reads past the end yield a null character, so a short reference such as "[Т" followed by "]"
  // fails the tests without an invalid index.
  auto at = [&](std::size_t i) { return i < t.size() ? t[i] : U'\0'; };
  std::string name, number;
  if ((at(open + 1) == U'Т' || at(open + 1) == U'т') && at(open + 2) == U'.') {
    if (at(open + 3) == U'9') {
      name = "t9_T(";
      // The characters before the one in front of "]" back to "(" or "[".
      std::size_t from = close >= 2 ? close - 2 : open;
      // For "[Т.9.1(12)]" the end index stands on the 2, skipping the closing parenthesis. The
      // start walks back until "(" precedes it, which leaves "12" and the name "t9_T(12)".
      std::size_t start = from + 1;
      while (start > open + 1 && t[start - 1] != U'(') --start;
      if (from > open && start <= from) number = toUtf8(t.substr(start, from - start + 1));
    } else if (at(open + 3) == U'1') {
      // Only the first digit is tested, so "[Т.12.1]" arrives here by its 1.
      name = "t12_T";
    }
  }
  if (!name.empty()) out.Tab = number.empty() ? name : name + number + ")";
  // A text that is nothing but a reference keeps its brackets, so that a condition never prints
  // empty; Tab is set all the same.
  if (!before.empty()) out.Text = before;
  return out;
}

void TDataRtf::QueryCondCalcFields(DataSet& d) {
  // The prefix depends on DocKind, which must be set before the query's records are calculated.
  setIf(d, "TotalNum",
        ConditionNumber(DocKind, d.FieldByName("Code1"), d.FieldByName("Code2"), d.FieldByName("Code3"),
                        d.FieldByName("Code4")));
  setIf(d, "Tab", ReadConditionReference(d.FieldByName("TextMemo").AsString()).Tab);
}

}  // namespace docgen
