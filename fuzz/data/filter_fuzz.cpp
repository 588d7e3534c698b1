// Random filter texts over a small in-memory table with a field of each
// kind: a text is refused with a DatabaseError when it is set or when it is
// bound to the fields, or it filters the rows; anything else (a crash,
// another exception, a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/data/clientdataset.h"
#include "runtime/text/format.h"

using namespace rt::data;

namespace {

ClientDataSet& table() {
  static ClientDataSet* ds = [] {
    rt::text::setFormatSettings(rt::text::FormatSettings{});  // decimal comma, dd.mm.yyyy
    auto* d = new ClientDataSet;
    d->Name = "Fuzz";
    auto& defs = d->FieldDefs();
    defs.Add("NAME", FieldType::String, 10);
    defs.Add("NOTE", FieldType::Memo);
    defs.Add("QTY", FieldType::Float);
    defs.Add("N", FieldType::Integer);
    defs.Add("OK", FieldType::Boolean);
    defs.Add("MADE", FieldType::Date);
    defs.Add("AT", FieldType::Time);
    defs.Add("STAMP", FieldType::DateTime);
    d->CreateDataSet();
    const char* rows[][8] = {
        {"Котел", "текст", "1,5", "7", "True", "31.12.2025", "10:30:00", "01.02.2026 08:00:00"},
        {"O'Brien", "", "-3", "0", "False", "01.01.1999", "00:00:00", "01.01.2000 00:00:00"},
        {"", "", "", "", "", "", "", ""},
    };
    for (auto& r : rows) {
      d->Append();
      for (int i = 0; i < 8; ++i) d->Fields(i).SetAsString(r[i]);
      d->Post();
    }
    return d;
  }();
  return *ds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;  // longer texts only repeat what shorter ones reach
  std::string text(reinterpret_cast<const char*>(data), size);
  ClientDataSet& ds = table();
  try {
    ds.SetFiltered(false);
    ds.SetFilter(text);
    ds.SetFiltered(true);
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) ++n;
    if (n != ds.RecordCount()) __builtin_trap();
  } catch (const DatabaseError&) {
  }
  return 0;
}
