// Helpers of the tests of the generator's data modules: a data set's
// declared fields held against the columns its statement gives; rows given
// field by field, run through a data set's calculated-field handler; small
// database folders of declared layouts; a decimal comma as on the users'
// machines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/layouts.h"
#include "common/storedtext.h"
#include "runtime/data/clientdataset.h"
#include "runtime/data/query.h"
#include "runtime/os/tests/tempdir.h"
#include "runtime/tables/table.h"
#include "runtime/text/format.h"
#include "runtime/text/strings.h"
#include "runtime/ui/testing/harness.h"

namespace datasets {

using rt::data::Field;
using rt::data::FieldKind;
using rt::data::FieldType;
using rt::data::Query;
using rt::tables::Value;

using Values = std::vector<std::pair<std::string, std::string>>;

// Every data field of the open data set is a column its statement gives,
// with that column's type and, for a text, its size.
inline void expectDeclaredFields(Query& q) {
  SCOPED_TRACE(q.Name);
  ASSERT_TRUE(q.Active());
  const auto& columns = q.FieldDefs().Items();
  for (int i = 0; i < q.FieldCount(); ++i) {
    const Field& f = q.Fields(i);
    if (f.Kind() != FieldKind::Data) continue;
    auto c = std::find_if(columns.begin(), columns.end(),
                          [&](const rt::data::FieldDef& d) { return rt::text::equalsNoCase(d.Name, f.FieldName()); });
    ASSERT_NE(c, columns.end()) << f.FieldName();
    EXPECT_STREQ(rt::data::fieldTypeName(c->DataType), rt::data::fieldTypeName(f.DataType())) << f.FieldName();
    if (f.DataType() == FieldType::String) {
      EXPECT_EQ(c->Size, f.Size()) << f.FieldName();
    }
  }
}


// A value as the cases write it: numbers with ".", dates yyyy-mm-dd, texts
// as shown (held in the stored form).
inline Value parse(const std::string& text, FieldType type) {
  if (text.empty()) return Value::null();
  if (rt::data::isNumericType(type)) return Value::real(std::strtod(text.c_str(), nullptr));
  if (type == FieldType::Date)
    return common::ParseValue(text, rt::tables::FieldDef{"D", rt::tables::FieldType::Date, 0, 0});
  return Value::string(common::EncodeStoredText(text));
}

// A field's text as a reader shows it: decoded from the stored form.
inline std::string shown(const Field& f) { return common::DecodeStoredText(f.AsString()); }

// A database folder holding only the tables the cases read; rows by field
// name as in parse().
class Folder {
 public:
  Folder() { std::filesystem::create_directories(dir_ / "DOZVIL"); }
  std::string path() const { return dir_.path(); }
  void table(const std::string& file, const std::vector<Values>& rows) {
    const auto fields = common::GetLayout(file.substr(file.find('/') + 1)).fieldDefs();
    rt::tables::Table::create(dir_ / file, fields);
    auto t = rt::tables::Table::open(dir_ / file, rt::tables::OpenMode::ReadWrite);
    for (const Values& row : rows) {
      rt::tables::Record r(fields.size());
      for (const auto& [name, text] : row) {
        size_t i = 0;
        while (i < fields.size() && fields[i].name != name) ++i;
        if (i == fields.size()) throw std::logic_error(file + " has no field " + name);
        r[i] = common::ParseValue(fields[i].type == rt::tables::FieldType::String ? common::EncodeStoredText(text) : text,
                                  fields[i]);
      }
      t->append(r);
    }
  }

 private:
  TempDir dir_;
};

class DecimalComma : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::ui::testing::app();
    saved_ = rt::text::formatSettings();
    rt::text::FormatSettings fs = saved_;
    fs.decimalSeparator = ',';
    fs.shortDateFormat = "dd.mm.yyyy";
    fs.dateSeparator = '.';
    rt::text::setFormatSettings(fs);
  }
  void TearDown() override { rt::text::setFormatSettings(saved_); }
  rt::text::FormatSettings saved_;
};

// The rows through the data set's handler: an in-memory set with the
// data set's fields (its lookups as data), the rows appended, then read
// from the first as a table routine reads them.
// The state a handler keeps across rows (TData.LastSourceName) is emptied
// before the rows are read, as the table routine empties it.
inline std::vector<Values> computed(Query& q, const std::vector<Values>& rows, const std::vector<Values>& expected,
                                    std::string* lastSourceName = nullptr) {
  rt::data::ClientDataSet cds;
  cds.Name = q.Name;
  for (int i = 0; i < q.FieldCount(); ++i) {
    const Field& f = q.Fields(i);
    cds.AddField(f.FieldName(), f.DataType(), f.Size(),
                 f.Kind() == FieldKind::Calculated ? FieldKind::Calculated : FieldKind::Data);
  }
  cds.OnCalcFields = q.OnCalcFields;
  cds.CreateDataSet();
  for (const Values& row : rows) {
    cds.Append();
    for (const auto& [name, text] : row) {
      Field& f = cds.FieldByName(name);
      f.SetValue(parse(text, f.DataType()));
    }
    cds.Post();
  }
  if (lastSourceName) lastSourceName->clear();
  std::vector<Values> out;
  size_t i = 0;
  for (cds.First(); !cds.Eof(); cds.Next(), ++i) {
    Values got;
    if (i < expected.size())
      for (const auto& [name, text] : expected[i]) got.emplace_back(name, shown(cds.FieldByName(name)));
    out.push_back(got);
  }
  return out;
}

}  // namespace datasets
