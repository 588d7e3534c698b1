// The data-set core on in-memory tables: cursor, editing, fields, locate,
// calculated and lookup fields, events, cache and data-source notices.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "runtime/data/clientdataset.h"
#include "runtime/text/format.h"

using namespace rt::data;

namespace {

struct Sep {
  Sep() { rt::text::setFormatSettings(rt::text::FormatSettings{}); }
};

// ISTOCHN float, NAME text 10, SUBST text 4, with rows (1,"Котел","0301"),
// (2,"Піч","0337"), (3,"Труба",null).
class Memory : public ::testing::Test, Sep {
 protected:
  void SetUp() override {
    ds.Name = "DS";
    ds.FieldDefs().Add("ISTOCHN", FieldType::Float);
    ds.FieldDefs().Add("NAME", FieldType::String, 10);
    ds.FieldDefs().Add("SUBST", FieldType::String, 4);
    ds.CreateDataSet();
    add(1, "Котел", "0301");
    add(2, "Піч", "0337");
    add(3, "Труба", "");
    ds.MergeChangeLog();
    ds.First();
  }
  void add(double n, const std::string& name, const std::string& subst) {
    ds.Append();
    ds.FieldByName("ISTOCHN").SetAsFloat(n);
    ds.FieldByName("NAME").SetAsString(name);
    ds.FieldByName("SUBST").SetAsString(subst);
    ds.Post();
  }
  std::string names() {
    std::string s;
    auto b = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next()) s += (s.empty() ? "" : ",") + ds.FieldByName("NAME").AsString();
    if (ds.BookmarkValid(b)) ds.GotoBookmark(b);
    return s;
  }
  ClientDataSet ds;
};

TEST_F(Memory, CursorWalksAndKeepsBookmarks) {
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Next();
  auto b = ds.GetBookmark();
  ds.Next();
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 3);  // stays on the last row
  EXPECT_EQ(ds.MoveBy(-5), -2);
  EXPECT_TRUE(ds.Bof());
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName("name").AsString(), "Піч");
  ds.SetRecNo(3);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Труба");
  ds.GotoBookmark(b);
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_THROW(ds.GotoBookmark(b), DatabaseError);
  EXPECT_EQ(names(), "Котел,Труба");
}

TEST_F(Memory, InsertGoesBeforeTheCurrentRowAndAppendAtTheEnd) {
  ds.Next();  // Піч
  ds.Insert();
  EXPECT_EQ(ds.InsertRow(), 1);
  EXPECT_EQ(ds.RowValue(1, ds.FieldByName("NAME")), Variant::string("Піч"));  // the rows stay as they are
  ds.FieldByName("NAME").SetAsString("Нова");
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Append();
  EXPECT_EQ(ds.InsertRow(), 4);
  ds.FieldByName("NAME").SetAsString("Кінець");
  ds.Post();
  EXPECT_EQ(ds.InsertRow(), -1);
  EXPECT_EQ(names(), "Котел,Нова,Піч,Труба,Кінець");
  ds.First();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Інший");
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Котел");
  EXPECT_EQ(ds.State(), DataSetState::Browse);
}

// A grid reads every row while one is inserted before the current row: each
// row shows its own values, its handlers' texts, its calculated values and
// its own old values, and the new row shows what is typed into it.
TEST(MemoryRows, RowsReadWhileInsertingShowTheirOwnValues) {
  ClientDataSet ds;
  ds.FieldDefs().Add("NAME", FieldType::String, 10);
  ds.FieldDefs().Add("CODE", FieldType::Integer);
  ds.AddField("LABEL", FieldType::String, 20, FieldKind::Calculated);
  ds.OnCalcFields = [](DataSet& d) {
    d.FieldByName("LABEL").SetAsString("#" + d.FieldByName("CODE").AsString());
  };
  ds.CreateDataSet();
  for (auto [name, code] : {std::pair{"Котел", 1}, {"Піч", 2}}) {
    ds.Append();
    ds.FieldByName("NAME").SetAsString(name);
    ds.FieldByName("CODE").SetAsInteger(code);
    ds.Post();
  }
  ds.MergeChangeLog();
  Field& name = ds.FieldByName("NAME");
  // The stored text form: the handler reads the row's other fields and its old value.
  name.OnGetText = [](Field& f, std::string& text, bool) {
    text = f.AsString() + "/" + f.DataSet().FieldByName("CODE").AsString() + "/" + (f.OldValue().isNull() ? "" : f.OldValue().asString());
  };
  ds.Last();
  ds.Edit();
  name.SetAsString("Піч2");
  ds.Post();  // Піч2 is a cached change with old value Піч
  ds.Insert();
  ASSERT_EQ(ds.InsertRow(), 1);
  name.SetAsString("Нова");
  ds.FieldByName("CODE").SetAsInteger(9);
  Field& label = ds.FieldByName("LABEL");
  EXPECT_EQ(ds.RowDisplayText(0, name), "Котел/1/Котел");
  EXPECT_EQ(ds.RowDisplayText(1, name), "Піч2/2/Піч");  // the row at the cursor
  EXPECT_EQ(ds.RowValue(1, ds.FieldByName("CODE")), Variant::integer(2));
  EXPECT_EQ(ds.RowDisplayText(1, label), "#2");
  EXPECT_EQ(ds.RowValue(1, label), Variant::string("#2"));
  // The new row is read through the fields.
  EXPECT_EQ(name.DisplayText(), "Нова/9/");
  EXPECT_EQ(label.DisplayText(), "#9");
  ds.Post();
  EXPECT_EQ(ds.RowDisplayText(1, name), "Нова/9/");
  EXPECT_EQ(ds.RowDisplayText(2, name), "Піч2/2/Піч");
}

TEST_F(Memory, UnchangedNewRowIsDroppedWhenTheCursorMoves) {
  ds.OnNewRecord = [](DataSet& d) { d.FieldByName("SUBST").SetAsString("0000"); };
  ds.Append();
  EXPECT_FALSE(ds.Modified());  // defaults do not count as a change
  ds.First();
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Х");
  ds.First();  // a changed row is posted by the move
  EXPECT_EQ(ds.RecordCount(), 4);
  ds.Last();
  EXPECT_EQ(ds.FieldByName("SUBST").AsString(), "0000");
}

TEST_F(Memory, EditOnAnEmptyDataSetInsertsAndDeleteOfNothingFails) {
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_THROW(ds.Delete(), DatabaseError);
  ds.Edit();
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  ds.FieldByName("ISTOCHN").SetAsInteger(7);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
}

// Lookups by name give the same field whatever was looked up before: the
// name as written, then without regard to letter case, the first field of
// a name shared by a column and a calculated field.
TEST(MemoryFields, LookupsByNameInAnyOrder) {
  ClientDataSet ds;
  ds.FieldDefs().Add("NAME", FieldType::String, 5);
  ds.FieldDefs().Add("KOD", FieldType::Integer);
  ds.FieldDefs().Add("NAME_IST", FieldType::String, 5);
  ds.AddField("NAME", FieldType::String, 5, FieldKind::Calculated);
  ds.CreateDataSet();
  ASSERT_EQ(ds.FieldCount(), 4);
  for (const char* order : {"NKIN", "KNIkn", "IINNK", "nkNiKI"}) {
    for (const char* c = order; *c; ++c) {
      switch (*c) {
        case 'N': EXPECT_EQ(ds.FieldByName("NAME").Index(), 0) << order; break;
        case 'n': EXPECT_EQ(ds.FieldByName("name").Index(), 0) << order; break;
        case 'K': EXPECT_EQ(ds.FieldByName(std::string("KOD")).Index(), 1) << order; break;
        case 'k': EXPECT_EQ(ds.FindField("kod"), &ds.Fields(1)) << order; break;
        case 'I': EXPECT_EQ(ds.FieldByName("NAME_IST").Index(), 2) << order; break;
      }
    }
  }
  EXPECT_EQ(ds.FindField("NAME_I"), nullptr);
  EXPECT_THROW(ds.FieldByName("NOSUCH"), DatabaseError);
  ds.Close();
  ds.RemoveField("NAME");  // the calculated one: the only one while closed
  ds.Open();
  EXPECT_EQ(ds.FieldCount(), 3);
  EXPECT_EQ(ds.FieldByName("KOD").Index(), 1);
  EXPECT_EQ(ds.FieldByName("NAME_IST").Index(), 2);
  EXPECT_EQ(ds.FieldByName("NAME").Index(), 0);
}

TEST_F(Memory, FieldConversions) {
  Field& n = ds.FieldByName("Istochn");
  Field& name = ds.FieldByName("NAME");
  EXPECT_EQ(ds.FindField("nope"), nullptr);
  try {
    ds.FieldByName("NOPE");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "DS: Field 'NOPE' not found");
  }
  EXPECT_THROW(name.SetAsString("x"), DatabaseError);  // browse state
  ds.Edit();
  name.SetAsString("Дуже довга назва");
  EXPECT_EQ(name.AsString(), "Дуже довга");  // cut to 10 characters
  n.SetAsString("12,5");
  EXPECT_DOUBLE_EQ(n.AsFloat(), 12.5);
  EXPECT_EQ(n.AsString(), "12,5");
  EXPECT_EQ(n.AsInteger(), 12);  // half to even
  try {
    n.SetAsString("12.5");
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'12.5' is not a valid floating point value for field 'ISTOCHN'");
  }
  name.SetAsString("abc");
  try {
    (void)name.AsFloat();
    FAIL();
  } catch (const ConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  name.SetAsString("0,25");
  EXPECT_DOUBLE_EQ(name.AsFloat(), 0.25);
  name.SetAsString("");
  EXPECT_TRUE(name.IsNull());
  n.Clear();
  EXPECT_TRUE(n.IsNull());
  EXPECT_EQ(n.AsFloat(), 0);
  ds.Cancel();

  n.DisplayFormat = "#0.000";
  EXPECT_EQ(n.DisplayText(), "1,000");
  EXPECT_EQ(n.Text(), "1,000");
  n.EditFormat = "0.#";
  EXPECT_EQ(n.Text(), "1");
  EXPECT_EQ(n.AsString(), "1");
  EXPECT_EQ(n.Alignment, Alignment::RightJustify);
  EXPECT_EQ(name.DisplayLabel(), "NAME");
  name.SetDisplayLabel("Назва");
  EXPECT_EQ(name.DisplayLabel(), "Назва");
}

TEST(MemoryDates, DateFieldsTextAndFormats) {
  rt::text::setFormatSettings(rt::text::FormatSettings{});
  ClientDataSet ds;
  ds.FieldDefs().Add("TERMIN", FieldType::Date);
  ds.FieldDefs().Add("AT", FieldType::DateTime);
  ds.CreateDataSet();
  ds.Append();
  Field& d = ds.FieldByName("TERMIN");
  d.SetAsString("09.12.2025");
  ds.FieldByName("AT").SetAsDateTime(46000.5);
  ds.Post();
  EXPECT_EQ(d.AsDateTime(), 46000);
  EXPECT_EQ(d.AsString(), "09.12.2025");
  d.DisplayFormat = "yyyy-mm-dd";
  EXPECT_EQ(d.DisplayText(), "2025-12-09");
  EXPECT_EQ(ds.FieldByName("AT").AsString(), "09.12.2025 12:00:00");
  ds.Edit();
  EXPECT_THROW(d.SetAsString("31.02.2025"), ConvertError);
  ds.Cancel();
  EXPECT_TRUE(ds.Locate("TERMIN", Variant::string("09.12.2025")));
}

TEST_F(Memory, TextHandlersBindTheStoredForm) {
  Field& name = ds.FieldByName("NAME");
  name.OnGetText = [](Field& f, std::string& t, bool) {
    t = f.AsString();
    for (size_t p; (p = t.find('#')) != std::string::npos;) t.replace(p, 1, "ї");
  };
  name.OnSetText = [](Field& f, const std::string& t) {
    std::string s = t;
    for (size_t p; (p = s.find("ї")) != std::string::npos;) s.replace(p, 2, "#");
    f.SetAsString(s);
  };
  ds.Edit();
  name.SetText("Київ");
  EXPECT_EQ(name.AsString(), "Ки#в");
  EXPECT_EQ(name.DisplayText(), "Київ");
  ds.Post();
}

TEST_F(Memory, RequiredAndReadOnlyFields) {
  ds.FieldByName("NAME").Required = true;
  ds.FieldByName("SUBST").ReadOnly = true;
  ds.Append();
  EXPECT_THROW(ds.FieldByName("SUBST").SetAsString("1"), DatabaseError);
  try {
    ds.Post();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "DS: Field 'NAME' must have a value");
  }
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  ds.Cancel();
}

// Over many rows Locate goes by an index of the keys: an edited key is
// found under its new value at once, and of rows sharing a key the first.
TEST(MemoryIndex, LocateFollowsEditedKeys) {
  ClientDataSet ds;
  ds.FieldDefs().Add("N", FieldType::Float);
  ds.FieldDefs().Add("NAME", FieldType::String, 10);
  ds.CreateDataSet();
  for (int i = 1; i <= 40; ++i) {
    ds.Append();
    ds.FieldByName("N").SetAsFloat(i);
    ds.FieldByName("NAME").SetAsString("r" + std::to_string(i));
    ds.Post();
  }
  ASSERT_TRUE(ds.Locate("N", Variant::real(20)));
  ds.Edit();
  ds.FieldByName("N").SetAsFloat(400);
  ds.Post();
  EXPECT_FALSE(ds.Locate("N", Variant::real(20)));
  ASSERT_TRUE(ds.Locate("N", Variant::string("400")));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "r20");
  ASSERT_TRUE(ds.Locate("N", Variant::real(30)));
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("r7");
  ds.Post();
  ASSERT_TRUE(ds.Locate("NAME", Variant::string("r7")));
  EXPECT_EQ(ds.FieldByName("N").AsFloat(), 7);
  ASSERT_TRUE(ds.Locate("N", Variant::real(5)));
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("r7");
  ds.Post();
  ASSERT_TRUE(ds.Locate("NAME", Variant::string("r7")));
  EXPECT_EQ(ds.FieldByName("N").AsFloat(), 5);
  EXPECT_EQ(ds.Lookup("NAME", {Variant::string("r7")}, "N").asFloat(), 5);
  // A cancelled change leaves the key as it was.
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("zz");
  ds.Cancel();
  EXPECT_FALSE(ds.Locate("NAME", Variant::string("zz")));
}

TEST_F(Memory, LocateAndLookup) {
  EXPECT_TRUE(ds.Locate("NAME", Variant::string("Піч")));
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Locate("NAME", Variant::string("піч")));  // case-sensitive by default
  EXPECT_EQ(ds.RecNo(), 2);                                 // no match: the cursor stays
  EXPECT_TRUE(ds.Locate("NAME", Variant::string("піч"), loCaseInsensitive));
  EXPECT_TRUE(ds.Locate("name", Variant::string("тру"), loCaseInsensitive | loPartialKey));
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_TRUE(ds.Locate("ISTOCHN;SUBST", {Variant::real(1), Variant::string("0301")}));
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_TRUE(ds.Locate("SUBST", Variant::null()));  // null matches null
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_TRUE(ds.Locate("ISTOCHN", Variant::string("2")));
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_FALSE(ds.Locate("ISTOCHN;SUBST", {Variant::real(1), Variant::string("0337")}));
  EXPECT_EQ(ds.Lookup("SUBST", {Variant::string("0337")}, "NAME"), Variant::string("Піч"));
  EXPECT_TRUE(ds.Lookup("SUBST", {Variant::string("9999")}, "NAME").isNull());
  EXPECT_EQ(ds.RecNo(), 2);
}

TEST(MemoryFields, CalculatedAndThreeKeyLookupFields) {
  ClientDataSet look;
  look.FieldDefs().Add("CITY", FieldType::Integer);
  look.FieldDefs().Add("PROM", FieldType::Integer);
  look.FieldDefs().Add("IST", FieldType::String, 5);
  look.FieldDefs().Add("TITLE", FieldType::String, 20);
  look.CreateDataSet();
  auto addL = [&](int c, int p, const char* i, const char* t) {
    look.Append();
    look.FieldByName("CITY").SetAsInteger(c);
    look.FieldByName("PROM").SetAsInteger(p);
    look.FieldByName("IST").SetAsString(i);
    look.FieldByName("TITLE").SetAsString(t);
    look.Post();
  };
  addL(1, 1, "A", "перший");
  addL(1, 2, "A", "другий");
  addL(1, 2, "A", "дубль");  // first match in the lookup set's order wins
  look.First();

  ClientDataSet ds;
  ds.FieldDefs().Add("CITY", FieldType::Float);
  ds.FieldDefs().Add("PROM", FieldType::Integer);
  ds.FieldDefs().Add("IST", FieldType::String, 5);
  ds.FieldDefs().Add("QTY", FieldType::Float);
  Field& lk = ds.AddField("TITLE", FieldType::String, 20, FieldKind::Lookup);
  lk.KeyFields = "CITY;PROM;IST";
  lk.LookupDataSet = &look;
  lk.LookupKeyFields = "CITY;PROM;IST";
  lk.LookupResultField = "TITLE";
  ds.AddField("DOUBLE", FieldType::Float, 0, FieldKind::Calculated);
  int calls = 0;
  ds.OnCalcFields = [&](DataSet& d) {
    ++calls;
    // a handler may walk another open data set
    int n = 0;
    for (look.First(); !look.Eof(); look.Next()) ++n;
    d.FieldByName("DOUBLE").SetAsFloat(d.FieldByName("QTY").AsFloat() * 2 + n * 0);
    EXPECT_THROW(d.FieldByName("QTY").SetAsFloat(1), DatabaseError);
  };
  ds.CreateDataSet();
  EXPECT_EQ(ds.FieldCount(), 6);
  EXPECT_EQ(ds.Fields(4).FieldName(), "TITLE");  // the data fields come first
  ds.Append();
  ds.FieldByName("CITY").SetAsFloat(1);
  ds.FieldByName("PROM").SetAsInteger(2);
  ds.FieldByName("IST").SetAsString("A");
  ds.FieldByName("QTY").SetAsFloat(2.5);
  EXPECT_EQ(ds.FieldByName("DOUBLE").AsFloat(), 5);  // recomputed while editing
  ds.Post();
  EXPECT_EQ(ds.FieldByName("TITLE").AsString(), "другий");
  EXPECT_EQ(ds.FieldByName("DOUBLE").AsFloat(), 5);
  ds.Append();
  ds.FieldByName("CITY").SetAsFloat(1);
  ds.FieldByName("PROM").SetAsInteger(3);
  ds.FieldByName("IST").SetAsString("A");
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("TITLE").IsNull());
  ds.First();
  EXPECT_EQ(ds.FieldByName("TITLE").AsString(), "другий");
  EXPECT_GT(calls, 2);
  EXPECT_EQ(ds.RowValue(1, ds.FieldByName("DOUBLE")), Variant::real(0));
}

// A lookup list whose rows change (a name edited, a row added, a row
// deleted) gives every row of the data set its lookup value anew, the rows
// read before the change included.
TEST(MemoryFields, LookupValuesFollowTheirListsChanges) {
  ClientDataSet look;
  look.FieldDefs().Add("CODE", FieldType::Integer);
  look.FieldDefs().Add("NAME", FieldType::String, 20);
  look.CreateDataSet();
  const auto addL = [&](int c, const char* n) {
    look.Append();
    look.FieldByName("CODE").SetAsInteger(c);
    look.FieldByName("NAME").SetAsString(n);
    look.Post();
  };
  addL(1, "перший");
  addL(2, "другий");
  ClientDataSet ds;
  ds.FieldDefs().Add("K", FieldType::Integer);
  Field& lk = ds.AddField("TITLE", FieldType::String, 20, FieldKind::Lookup);
  lk.KeyFields = "K";
  lk.LookupDataSet = &look;
  lk.LookupKeyFields = "CODE";
  lk.LookupResultField = "NAME";
  ds.CreateDataSet();
  for (int k : {1, 2, 3}) {
    ds.Append();
    ds.FieldByName("K").SetAsInteger(k);
    ds.Post();
  }
  const auto titles = [&] {
    std::string out;
    for (int row = 0; row < ds.RecordCount(); ++row) out += ds.RowDisplayText(row, ds.FieldByName("TITLE")) + "|";
    return out;
  };
  EXPECT_EQ(titles(), "перший|другий||");
  ASSERT_TRUE(look.Locate("CODE", {Variant::integer(1)}));
  look.Edit();
  look.FieldByName("NAME").SetAsString("змінений");
  EXPECT_EQ(titles(), "перший|другий||");  // not until it is posted
  look.Post();
  EXPECT_EQ(titles(), "змінений|другий||");
  addL(3, "третій");
  EXPECT_EQ(titles(), "змінений|другий|третій|");
  ASSERT_TRUE(look.Locate("CODE", {Variant::integer(2)}));
  look.Delete();
  EXPECT_EQ(titles(), "змінений||третій|");
  ds.First();
  EXPECT_EQ(ds.FieldByName("TITLE").AsString(), "змінений");
}

// The rows of a key counted where they are, by the key index over many
// rows: rows edited, added and deleted since the index was made count as
// they are now, a filter's hidden rows count too, and the cursor stays.
TEST(MemoryFields, RowsOfAKeyAreCountedAsTheyAreNow) {
  ClientDataSet ds;
  ds.FieldDefs().Add("K", FieldType::Integer);
  ds.FieldDefs().Add("S", FieldType::String, 5);
  ds.CreateDataSet();
  for (int i = 0; i < 100; ++i) {
    ds.Append();
    ds.FieldByName("K").SetAsInteger(i % 10);
    ds.FieldByName("S").SetAsString(i % 2 ? "a" : "b");
    ds.Post();
  }
  const auto same = [](const Variant& a, const Variant& b) { return !a.isNull() && a == b; };
  std::vector<Field*> k{&ds.FieldByName("K")}, ks{&ds.FieldByName("K"), &ds.FieldByName("S")};
  ASSERT_TRUE(ds.Locate("K", {Variant::integer(3)}));
  const Bookmark three = ds.GetBookmark();
  EXPECT_EQ(ds.CountRowsLike(three, k, same), 10);
  EXPECT_EQ(ds.CountRowsLike(three, ks, same), 10);  // K 3 rows are all "a"
  ASSERT_TRUE(ds.Locate("K", {Variant::integer(4)}));
  ds.Edit();
  ds.FieldByName("K").SetAsInteger(3);  // one row more of 3, one less of 4
  ds.Post();
  const Bookmark moved = ds.PostedBookmark();
  EXPECT_EQ(ds.CountRowsLike(three, k, same), 11);
  EXPECT_EQ(ds.CountRowsLike(moved, ks, same), 1);  // a "b" row
  ASSERT_TRUE(ds.Locate("K", {Variant::integer(4)}));
  EXPECT_EQ(ds.CountRowsLike(ds.GetBookmark(), k, same), 9);
  ds.Append();
  ds.FieldByName("K").SetAsInteger(3);
  ds.Post();
  EXPECT_EQ(ds.CountRowsLike(three, k, same), 12);
  ds.Delete();  // the new row again
  EXPECT_EQ(ds.CountRowsLike(three, k, same), 11);
  ds.SetFilter("S = 'b'");
  ds.SetFiltered(true);
  const int at = ds.RecNo();
  EXPECT_EQ(ds.CountRowsLike(three, k, same), 11);  // hidden rows count
  EXPECT_EQ(ds.RecNo(), at);
  EXPECT_EQ(ds.CountRowsLike(Bookmark{}, k, same), -1);
}

// Setting a lookup field picks the lookup row that gives the value and
// takes its key into the key fields.
TEST(MemoryFields, SettingALookupFieldSetsItsKeyFields) {
  ClientDataSet look;
  look.FieldDefs().Add("CODE", FieldType::String, 5);
  look.FieldDefs().Add("PART", FieldType::Integer);
  look.FieldDefs().Add("NAME", FieldType::String, 20);
  look.CreateDataSet();
  for (auto [c, p, n] : {std::tuple{"A", 1, "перший"}, std::tuple{"B", 2, "другий"}, std::tuple{"C", 3, "другий"}}) {
    look.Append();
    look.FieldByName("CODE").SetAsString(c);
    look.FieldByName("PART").SetAsInteger(p);
    look.FieldByName("NAME").SetAsString(n);
    look.Post();
  }
  ClientDataSet ds;
  ds.FieldDefs().Add("K1", FieldType::String, 5);
  ds.FieldDefs().Add("K2", FieldType::Integer);
  Field& lk = ds.AddField("TITLE", FieldType::String, 20, FieldKind::Lookup);
  lk.KeyFields = "K1;K2";
  lk.LookupDataSet = &look;
  lk.LookupKeyFields = "CODE;PART";
  lk.LookupResultField = "NAME";
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("TITLE").SetAsString("другий");  // the first row that gives it
  EXPECT_EQ(ds.FieldByName("K1").AsString(), "B");
  EXPECT_EQ(ds.FieldByName("K2").AsInteger(), 2);
  EXPECT_EQ(ds.FieldByName("TITLE").AsString(), "другий");
  ds.FieldByName("TITLE").SetText("немає");  // no row gives it: the keys are cleared
  EXPECT_TRUE(ds.FieldByName("K1").IsNull());
  EXPECT_TRUE(ds.FieldByName("K2").IsNull());
  EXPECT_TRUE(ds.FieldByName("TITLE").IsNull());
  ds.FieldByName("TITLE").SetAsString("перший");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("K1").AsString(), "A");
  EXPECT_THROW(ds.FieldByName("TITLE").SetAsString("другий"), DatabaseError);  // not editing
  ds.Edit();
  lk.ReadOnly = true;
  EXPECT_THROW(ds.FieldByName("TITLE").SetAsString("другий"), DatabaseError);
  EXPECT_EQ(ds.FieldByName("K1").AsString(), "A");
}

TEST_F(Memory, EventsAndAbort) {
  std::vector<std::string> log;
  auto ev = [&](const char* n) { return [&log, n](DataSet&) { log.push_back(n); }; };
  ds.BeforeEdit = ev("BeforeEdit");
  ds.AfterEdit = ev("AfterEdit");
  ds.BeforePost = ev("BeforePost");
  ds.AfterPost = ev("AfterPost");
  ds.BeforeScroll = ev("BeforeScroll");
  ds.AfterScroll = ev("AfterScroll");
  ds.BeforeInsert = ev("BeforeInsert");
  ds.AfterInsert = ev("AfterInsert");
  ds.OnNewRecord = ev("OnNewRecord");
  ds.BeforeDelete = ev("BeforeDelete");
  ds.AfterDelete = ev("AfterDelete");
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Х");
  ds.Next();
  ds.Insert();
  ds.Cancel();
  ds.Delete();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll",
                                           "AfterScroll", "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
                                           "AfterScroll", "BeforeDelete", "BeforeScroll", "AfterDelete",
                                           "AfterScroll"}));
  ds.BeforePost = [](DataSet&) { throw Abort(); };
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Y");
  EXPECT_THROW(ds.Post(), Abort);
  EXPECT_EQ(ds.State(), DataSetState::Edit);  // the post was abandoned, the edit stays
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Труба");
}

TEST_F(Memory, FilterSeesUnappliedRowsAndSurvivesReopen) {
  ds.SetFilter("SUBST = '03*'");
  ds.SetFiltered(true);
  EXPECT_EQ(names(), "Котел,Піч");
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Новий");
  ds.FieldByName("SUBST").SetAsString("0303");
  ds.Post();
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Інший");
  ds.FieldByName("SUBST").SetAsString("1000");
  ds.Post();  // does not pass: leaves the view
  EXPECT_EQ(names(), "Котел,Піч,Новий");
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_THROW(ds.SetFilter("SUBST = "), DatabaseError);
  EXPECT_EQ(ds.Filter(), "SUBST = '03*'");  // refused text leaves the old filter
  ds.OnFilterRecord = [](DataSet& d, bool& accept) { accept = d.FieldByName("NAME").AsString() != "Піч"; };
  ds.SetFilter("SUBST='0301' OR SUBST='0337'");
  EXPECT_EQ(names(), "Котел");
  ds.OnFilterRecord = nullptr;
  ds.Close();
  ds.Open();  // an in-memory table opens empty; the filter stays
  EXPECT_TRUE(ds.Filtered());
  EXPECT_EQ(ds.Filter(), "SUBST='0301' OR SUBST='0337'");
  ds.SetFiltered(false);
  ds.SetFilter("");
  try {
    ds.SetFilter("NOSUCH = 1");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Filter expression \"NOSUCH = 1\": field \"NOSUCH\" not found at position 1");
  }
}

// A bulk loop over a filtered set whose change takes each row out of the
// filter still reaches every row the filter showed.
TEST_F(Memory, LoopThatTakesRowsOutOfTheFilterVisitsEachRow) {
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Четвертий");
  ds.FieldByName("SUBST").SetAsString("0330");
  ds.Post();
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Інший");
  ds.FieldByName("SUBST").SetAsString("1000");
  ds.Post();
  ds.SetFilter("SUBST = '03*'");
  ds.SetFiltered(true);
  ASSERT_EQ(ds.RecordCount(), 3);
  int visited = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ++visited;
    ds.Edit();
    ds.FieldByName("SUBST").Clear();
  }
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.SetFiltered(false);
  EXPECT_EQ(names(), "Котел,Піч,Труба,Четвертий,Інший");
  EXPECT_TRUE(ds.Locate("SUBST", Variant::string("1000")));
  ds.Prior();
  EXPECT_TRUE(ds.FieldByName("SUBST").IsNull());
}

// The duplicate check of the pages: after a post, count the rows with the
// same key through the filter, come back, and revert the duplicate.
TEST_F(Memory, RevertRecordAfterADuplicate) {
  int reverted = 0;
  ds.AfterPost = [&](DataSet& d) {
    std::string key = d.FieldByName("SUBST").AsString();
    Bookmark b = d.GetBookmark();
    d.DisableControls();
    d.SetFilter("SUBST='" + key + "'");
    d.SetFiltered(true);
    int n = 0;
    for (d.First(); !d.Eof(); d.Next()) ++n;
    d.SetFiltered(false);
    d.SetFilter("");
    d.GotoBookmark(b);
    d.EnableControls();
    if (n > 1) {
      d.RevertRecord();
      ++reverted;
    }
  };
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Дубль");
  ds.FieldByName("SUBST").SetAsString("0301");
  ds.Post();
  EXPECT_EQ(reverted, 1);
  EXPECT_EQ(names(), "Котел,Піч,Труба");  // the new duplicate is gone
  ds.Locate("NAME", Variant::string("Піч"));
  ds.Edit();
  ds.FieldByName("SUBST").SetAsString("0301");
  ds.Post();
  EXPECT_EQ(reverted, 2);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Піч");
  EXPECT_EQ(ds.FieldByName("SUBST").AsString(), "0337");  // the edit is undone
  EXPECT_FALSE(ds.UpdatesPending());
}

// A posted row that the filter hides: the cursor moves on, and the row is
// still reached by its bookmark once the filter is off.
TEST_F(Memory, APostedRowHiddenByTheFilterKeepsItsBookmark) {
  ds.SetFilter("SUBST='0301'");
  ds.SetFiltered(true);
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Новий");
  ds.FieldByName("SUBST").SetAsString("0337");
  Bookmark inAfterPost;
  ds.AfterPost = [&](DataSet& d) { inAfterPost = d.PostedBookmark(); };
  ds.Post();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Котел");
  ASSERT_TRUE(inAfterPost.valid());
  EXPECT_EQ(inAfterPost, ds.PostedBookmark());
  EXPECT_FALSE(ds.BookmarkValid(inAfterPost));
  ds.SetFiltered(false);
  ds.GotoBookmark(inAfterPost);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Новий");
  // An edit that stays in view is its own posted row.
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Інший");
  ds.Post();
  EXPECT_EQ(ds.PostedBookmark(), ds.GetBookmark());
}

TEST_F(Memory, ChangeLogCancelAndMerge) {
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Змінено");
  ds.Post();
  EXPECT_EQ(ds.GetUpdateStatus(), UpdateStatus::Modified);
  EXPECT_EQ(ds.FieldByName("NAME").OldValue(), Variant::string("Котел"));
  ds.Next();
  ds.Delete();
  ds.Append();
  ds.FieldByName("NAME").SetAsString("Додано");
  ds.Post();
  EXPECT_EQ(ds.ChangeCount(), 3);
  ds.CancelUpdates();
  EXPECT_EQ(names(), "Котел,Піч,Труба");
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Змінено");
  ds.Post();
  ds.MergeChangeLog();
  EXPECT_FALSE(ds.UpdatesPending());
  ds.RevertRecord();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Змінено");
}

TEST(MemoryIndex, IndexFieldNamesOrdersRowsAndNewRows) {
  ClientDataSet ds;
  ds.FieldDefs().Add("A", FieldType::Integer);
  ds.FieldDefs().Add("B", FieldType::String, 5);
  ds.FieldDefs().Add("TEXT", FieldType::Memo);
  ds.SetIndexFieldNames("A;B");
  ds.CreateDataSet();
  for (auto [a, b] : std::vector<std::pair<int, const char*>>{{2, "b"}, {1, "z"}, {2, "a"}, {1, "c"}}) {
    ds.Append();
    ds.FieldByName("A").SetAsInteger(a);
    ds.FieldByName("B").SetAsString(b);
    ds.FieldByName("TEXT").SetAsString(std::string(300, 'm'));
    ds.Post();
    EXPECT_EQ(ds.FieldByName("B").AsString(), b);  // the cursor follows the posted row
  }
  std::string s;
  for (ds.First(); !ds.Eof(); ds.Next()) s += ds.FieldByName("A").AsString() + ds.FieldByName("B").AsString();
  EXPECT_EQ(s, "1c1z2a2b");
  EXPECT_EQ(ds.FieldByName("TEXT").AsString().size(), 300u);

  ClientDataSet copy;
  copy.CopyFieldDefs(ds);
  copy.CreateDataSet();
  copy.CopyRows(ds);
  EXPECT_EQ(copy.RecordCount(), 4);
  copy.First();
  EXPECT_EQ(copy.FieldByName("B").AsString(), "c");
}

struct Recorder : DataLink {
  std::vector<std::string> log;
  void DataSetChanged() override { log.push_back("data"); }
  void RecordChanged(Field* f) override { log.push_back(std::string("record:") + (f ? f->FieldName() : "")); }
  void StateChanged() override { log.push_back("state"); }
  void Scrolled(int d) override { log.push_back("scroll:" + std::to_string(d)); }
};

TEST_F(Memory, DataSourceNotifiesItsLinks) {
  DataSource src(&ds);
  Recorder rec;
  src.AddLink(&rec);
  ds.Next();
  src.Edit();
  ds.FieldByName("NAME").SetAsString("Х");
  ds.Post();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"scroll:1", "state", "record:NAME", "state", "data"}));
  rec.log.clear();
  ds.DisableControls();
  ds.First();
  ds.Next();
  EXPECT_TRUE(rec.log.empty());
  ds.EnableControls();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"data"}));
  src.RemoveLink(&rec);
}

// A control holding typed text it writes when the row is posted.
struct PendingText : DataLink {
  Field* field = nullptr;
  std::string text;
  bool pending = false;
  int asked = 0;
  void UpdateData() override {
    ++asked;
    if (!pending) return;
    field->SetText(text);  // what the field raises goes to the caller
    pending = false;
  }
};

TEST_F(Memory, PostsAskTheControlsForTheirTextFirst) {
  DataSource src(&ds);
  PendingText edit;
  edit.field = &ds.FieldByName("NAME");
  src.AddLink(&edit);
  std::string seenBeforePost;
  ds.BeforePost = [&](DataSet& d) { seenBeforePost = d.FieldByName("NAME").AsString(); };

  ds.Edit();
  edit.text = "Котельня", edit.pending = true;
  ds.Post();
  EXPECT_EQ(seenBeforePost, "Котельня");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "Котельня");

  // A new row whose only change is still in the control is kept by a move.
  ds.Append();
  edit.text = "Нова", edit.pending = true;
  ds.First();
  EXPECT_EQ(names(), "Котельня,Піч,Труба,Нова");
  // ... and by applying the cache.
  ds.Append();
  edit.text = "Ще", edit.pending = true;
  ds.ApplyUpdates();
  EXPECT_EQ(names(), "Котельня,Піч,Труба,Нова,Ще");

  // A field that refuses the text abandons the post; the row stays in editing.
  ds.Edit();
  PendingText number;
  number.field = &ds.FieldByName("ISTOCHN");
  src.AddLink(&number);
  number.text = "abc", number.pending = true;
  EXPECT_THROW(ds.Post(), ConvertError);
  EXPECT_EQ(ds.State(), DataSetState::Edit);
  number.pending = false;
  ds.Cancel();

  // Frozen controls are not asked; UpdateRecord outside editing is refused.
  int before = edit.asked;
  ds.DisableControls();
  ds.Edit();
  ds.Post();
  ds.EnableControls();
  EXPECT_EQ(edit.asked, before);
  EXPECT_THROW(ds.UpdateRecord(), DatabaseError);
  src.RemoveLink(&edit);
  src.RemoveLink(&number);
}

}  // namespace

namespace {

// An update object that records what it would write and refuses a chosen
// row, as a statement that touches no row does.
struct RecordingUpdate : UpdateObject {
  std::string table;
  std::vector<std::string>* log = nullptr;
  std::string refuseName;
  DataSet* ds = nullptr;
  void SetDataSet(DataSet* d) override { ds = d; }
  void Apply(UpdateKind kind) override {
    const char* k = kind == UpdateKind::Modify ? "modify" : kind == UpdateKind::Insert ? "insert" : "delete";
    std::string name = ds->FieldByName("NAME").AsString();
    if (!refuseName.empty() && name == refuseName) throw DatabaseError("Update failed");
    log->push_back(table + " " + k + " " + ds->FieldByName("NAME").OldValue().asString() + "->" + name);
  }
};

TEST_F(Memory, OnUpdateRecordRunsSeveralUpdateObjects) {
  std::vector<std::string> log;
  RecordingUpdate a, b;
  a.table = "IST";
  b.table = "VIBR";
  a.log = b.log = &log;
  ds.OnUpdateRecord = [&](DataSet& d, UpdateKind kind, UpdateAction& action) {
    a.SetDataSet(&d);
    a.Apply(kind);
    b.SetDataSet(&d);
    b.Apply(kind);
    action = UpdateAction::Applied;
  };
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Перше");
  ds.Post();
  ds.Last();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Третє");
  ds.Post();
  ds.ApplyUpdates();
  EXPECT_EQ(log, (std::vector<std::string>{"IST modify Котел->Перше", "VIBR modify Котел->Перше",
                                           "IST modify Труба->Третє", "VIBR modify Труба->Третє"}));
  EXPECT_FALSE(ds.UpdatesPending());
}

TEST_F(Memory, AFailedChangeStopsTheApplyAndKeepsEarlierOnesApplied) {
  std::vector<std::string> log;
  RecordingUpdate u;
  u.table = "T";
  u.log = &log;
  u.refuseName = "Друге";
  ds.SetUpdateObject(&u);
  for (const char* n : {"Перше", "Друге"}) {
    ds.Edit();
    ds.FieldByName("NAME").SetAsString(n);
    ds.Post();
    ds.Next();
  }
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Третє");
  ds.Post();
  try {
    ds.ApplyUpdates();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Update failed");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"T modify Котел->Перше"}));
  EXPECT_TRUE(ds.UpdatesPending());
  // The applied change left the cache: applying again never writes it twice.
  u.refuseName.clear();
  ds.ApplyUpdates();
  EXPECT_EQ(log, (std::vector<std::string>{"T modify Котел->Перше", "T modify Піч->Друге", "T modify Труба->Третє"}));

  // OnUpdateError can skip a change (it stays pending) or abort silently.
  u.refuseName = "Х";
  ds.First();
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("Х");
  ds.Post();
  ds.OnUpdateError = [](DataSet&, const std::exception& e, UpdateKind, UpdateAction& action) {
    EXPECT_STREQ(e.what(), "Update failed");
    action = UpdateAction::Skip;
  };
  ds.ApplyUpdates();
  EXPECT_TRUE(ds.UpdatesPending());
  ds.OnUpdateError = [](DataSet&, const std::exception&, UpdateKind, UpdateAction& action) {
    action = UpdateAction::Abort;
  };
  EXPECT_THROW(ds.ApplyUpdates(), Abort);
  ds.SetUpdateObject(nullptr);
}

}  // namespace
