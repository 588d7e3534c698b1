// Filter literals read back by the data sets' filter parser, under a decimal
// comma as on the users' machines.
#include "common/filtertext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/text/format.h"

namespace {

using rt::data::FieldType;
using rt::tables::Value;

// The format settings are shared by the whole process, so each test gets the comma from SetUp and
// TearDown puts the saved settings back; otherwise later tests would run under them.
class DecimalComma : public ::testing::Test {
 protected:
  void SetUp() override {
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

// The digits are written out in full however large or small the number is: 1e20 becomes a 1 with
// twenty zeros. The sum 0.1 + 0.2 is really 0.30000000000000004, so "0.3" shows that the binary
// remainder is rounded away.
TEST_F(DecimalComma, NumbersAreWrittenWithADotAndNoExponent) {
  const std::pair<double, const char*> cases[] = {
      {12, "12"},       {12.5, "12.5"},   {-0.25, "-0.25"}, {0, "0"},
      {1e20, "100000000000000000000"},   {1.5e-7, "0.00000015"},
      {0.1 + 0.2, "0.3"},                {123456.789, "123456.789"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(common::FilterNumber(value), text) << value;
  EXPECT_EQ(common::FilterText("it's"), "'it''s'");
  EXPECT_EQ(common::FilterText(""), "''");
}

// Each row's own values, written as literals, select that row and only it.
TEST_F(DecimalComma, AFieldsValueSelectsItsRow) {
  rt::data::ClientDataSet ds;
  ds.FieldDefs().Add("ISTOCHN", FieldType::Float);
  ds.FieldDefs().Add("CODE_PUS", FieldType::String, 20);
  ds.FieldDefs().Add("TEND", FieldType::Date);
  ds.CreateDataSet();
  // The rows cover a quote inside text, a whole number, a negative one, empty text, and a null in
  // the first and in the last field.
  const std::vector<std::vector<Value>> rows = {
      {Value::real(12.5), Value::string("O'Neil"), Value::date(45000)},
      {Value::real(12), Value::string("001"), Value::date(45001)},
      {Value::real(-3.25), Value::string(""), Value::null()},
      {Value::null(), Value::string("004"), Value::date(45002)},
  };
  for (const auto& r : rows) {
    ds.Append();
    ds.FieldByName("ISTOCHN").SetValue(r[0]);
    ds.FieldByName("CODE_PUS").SetValue(r[1]);
    ds.FieldByName("TEND").SetValue(r[2]);
    ds.Post();
  }
  std::vector<std::string> filters;
  // All the filters are collected before one is set, as an active filter would hide rows from this
  // loop.
  for (ds.First(); !ds.Eof(); ds.Next())
    filters.push_back("ISTOCHN = " + common::FilterValue(ds.FieldByName("ISTOCHN")) +
                      " AND CODE_PUS = " + common::FilterValue(ds.FieldByName("CODE_PUS")) +
                      " AND TEND = " + common::FilterValue(ds.FieldByName("TEND")));
  // The number keeps its dot though the settings say comma, while the date follows the short date
  // format: day 45000 is 15.03.2023. Empty text stays '' and is distinct from NULL.
  EXPECT_EQ(filters[0], "ISTOCHN = 12.5 AND CODE_PUS = 'O''Neil' AND TEND = '15.03.2023'");
  EXPECT_EQ(filters[2], "ISTOCHN = -3.25 AND CODE_PUS = '' AND TEND = NULL");
  // Stops after two rows because the other two hold a null, and a comparison with NULL selects no
  // row.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(filters[i]);
    ds.SetFilter(filters[i]);
    ds.SetFiltered(true);
    // Stops the test here on a wrong count, since the next check reads the current row.
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ISTOCHN").AsFloat(), rows[i][0].asFloat());
  }
  // A blank value matches nothing.
  EXPECT_EQ(filters[3], "ISTOCHN = NULL AND CODE_PUS = '004' AND TEND = '17.03.2023'");
  // Filtering is still on from the loop above, so setting the text is enough.
  ds.SetFilter(filters[3]);
  EXPECT_EQ(ds.RecordCount(), 0);
}

}  // namespace
