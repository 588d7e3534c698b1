/*
 * Runs the dbtool program with real arguments and compares its output and exit code with exact
 * text, for dBase and Paradox tables. Tests that write work in a temporary folder, and later steps
 * of a test build on files made by earlier ones. Only the checks of CSV and cell text call the
 * library functions directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/tables/table.h"
#include "runtime/tables/tests/helpers.h"
#include "tools/dbtool/commands.h"
#include "tools/dbtool/csv.h"

using testutil::TempDir;

namespace {

// The result holds error messages as well as normal output, as the Errors test compares it with
// text that dbtool prints to stderr.
std::string tool(const std::vector<std::string>& args, int* status) {
  std::vector<std::string> argv = {DBTOOL_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return testutil::run(argv, status);
}

}  // namespace

TEST(Dbtool, CreateLoadDumpRoundTrip) {
  TempDir dir;
  for (const char* name : {"t.dbf", "t.db"}) {
    SCOPED_TRACE(name);
    const std::string p = dir / name;
    const bool px = std::string(name) == "t.db";
    // The Paradox spec leaves sizes out where the type fixes them, while dBase numbers get a size
    // and, for QTY, decimals; both must accept the same CSV.
    const std::string spec = px ? "NAME:A:20,QTY:N,S:S,L:I,D:D,OK:L,NOTE:M:10" : "NAME:C:20,QTY:N:12:4,S:N:6,L:N:11,D:D,OK:L,NOTE:M";
    int st = -1;
    tool({"create", p, spec}, &st);
    ASSERT_EQ(st, 0);
    // Written exactly as dump writes it, since the dump must equal it byte for byte: CR LF ends,
    // quotes only around cells that need them, T and F for logicals, and empty cells for values
    // left out.
    const std::string csv =
        "NAME,QTY,S,L,D,OK,NOTE\r\n"
        "\"Шевченко, Т.\",3000,-2,7,2024-02-29,T,\"two\r\nlines, \"\"quoted\"\"\"\r\n"
        ",0.5,,,,F,\r\n"
        "x,-12.25,1,0,1900-01-01,,memo\r\n";
    testutil::writeAll(dir / "in.csv", csv);
    tool({"load", p, dir / "in.csv"}, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(tool({"dump", p}, &st), csv);
    EXPECT_EQ(st, 0);
    // Sizes left out of the spec come back filled in: a date has size 4 in Paradox and 8 in dBase,
    // and the dBase memo shows 10.
    EXPECT_EQ(tool({"fields", p}, &st),
              px ? "NAME:A:20\nQTY:N:8\nS:S:2\nL:I:4\nD:D:4\nOK:L:1\nNOTE:M:10\n"
                 : "NAME:C:20\nQTY:N:12:4\nS:N:6\nL:N:11\nD:D:8\nOK:L:1\nNOTE:M:10\n");
  }
}

TEST(Dbtool, Errors) {
  TempDir dir;
  int st = 0;
  EXPECT_EQ(tool({"create", dir / "x.txt", "A:C:5"}, &st), "dbtool: " + dir / "x.txt" + ": the name must end in .db (Paradox) or .dbf (dBase)\n");
  EXPECT_EQ(st, 1);
  EXPECT_EQ(tool({"create", dir / "x.dbf", "A:Q:5"}, &st), "dbtool: bad field \"A:Q:5\": unknown type Q\n");
  EXPECT_EQ(tool({"create", dir / "x.dbf", "A:C"}, &st), "dbtool: bad field \"A:C\": a size is needed\n");
  tool({"create", dir / "x.dbf", "A:N:5"}, &st);
  testutil::writeAll(dir / "bad.csv", "A\r\n1\r\nabc\r\n");
  EXPECT_EQ(tool({"load", dir / "x.dbf", dir / "bad.csv"}, &st),
            "dbtool: " + dir / "bad.csv" + ": line 3: field A: cannot read \"abc\" as Number\n");
  EXPECT_EQ(tool({"dump", dir / "x.dbf"}, &st), "A\r\n");  // no row of the file was loaded
  testutil::writeAll(dir / "bad.csv", "B\r\n1\r\n");
  EXPECT_EQ(tool({"load", dir / "x.dbf", dir / "bad.csv"}, &st), "dbtool: " + dir / "bad.csv" + ": the table has no field B\n");
  EXPECT_EQ(tool({"dump", dir / "none.dbf"}, &st), "dbtool: " + dir / "none.dbf" + ": the table does not exist\n");
  EXPECT_EQ(st, 1);
}

TEST(Dbtool, CsvCells) {
  EXPECT_EQ(dbtool::csvLine({"a", "b,c", "d\"e", ""}), "a,\"b,c\",\"d\"\"e\",\r\n");
  // One text covers the byte-order mark, bare LF ends, a line break inside quotes, an empty last
  // cell after a comma, a blank line that makes no row and a last line with no line end, so three
  // rows remain.
  auto rows = dbtool::parseCsv("\xEF\xBB\xBFh1,h2\n\"x\ny\",\n\n1,2");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"x\ny", ""}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"1", "2"}));
  // Floats print without a fixed number of decimals, so a small value may use an exponent and a
  // whole one has no decimal point.
  EXPECT_EQ(dbtool::cellText(rt::tables::Value::real(1e-7)), "1e-07");
  EXPECT_EQ(dbtool::cellText(rt::tables::Value::real(3000)), "3000");
}

// `fields` prints a dBase file's own type letters (F, B, O, @, W, Q, V ...).
TEST(Dbtool, FieldsPrintTheFilesOwnTypeLetters) {
  struct Case {
    const char* file;
    const char* fields;
  };
  const Case cases[] = {
      {"luads__php-xbase/tests/Resources/foxpro/vfp.dbf",
       "NAME:C:20\nBIRTHDAY:D:8\nIS_MAN:L:1\nBIO:M:4\nMONEY:N:20:4\nIMAGE:M:4\nRATE:F:10:2\nGENERAL:G:4\nBLOB:W:4\n"
       "CURRENCY:Y:8:4\nDATETIME:T:8\nDOUBLE:B:8:4\nINTEGER:I:4\nAI:I:4\nVARCHAR:V:10\nNAME_BIN:C:20\nBIO_BIN:M:4\n"
       "VARBINARY:Q:10\nVARCHAR_BI:V:10\n"},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII.dbf",
       "NAME:C:20\nBIRTHDAY:D:8\nIS_MAN:L:1\nBIO:M:10\nMONEY:N:20:4\nIMAGE:M:10\nAUTO_INC:+:4\nINTEGER:I:4\n"
       "LARGE_INT:N:20\nDATETIME:@:8\nBLOB:B:10\nDBASE_OLE:G:10\n"},
      {"luads__php-xbase/tests/Resources/dBase/dBaseVII_double.dbf", "double:O:8\n"},
  };
  for (const auto& c : cases) {
    int st = -1;
    EXPECT_EQ(tool({"fields", testutil::testdata(std::string("corpus/") + c.file)}, &st), c.fields) << c.file;
    EXPECT_EQ(st, 0);
  }
}

// A value the table's code page cannot hold on a later line fails the
// load before any row is appended.
TEST(Dbtool, LoadChecksEveryRowBeforeTheFirstAppend) {
  TempDir dir;
  // Only the third data row has a character outside both code pages, so the two good rows before
  // it would show up in the dump if they were written early.
  testutil::writeAll(dir / "in.csv", "NAME,N\r\nfirst,1\r\nsecond,2\r\nΩmega,3\r\n");
  struct Case {
    const char* file;
    const char* spec;
    const char* codePage;
  };
  const Case cases[] = {{"t.dbf", "NAME:C:10,N:N:5", "cp1251"}, {"t.db", "NAME:A:10,N:I", "cp866"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    int st = -1;
    const std::string p = dir / c.file;
    tool({"create", p, c.spec}, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(tool({"load", p, dir / "in.csv"}, &st),
              "dbtool: " + dir / "in.csv" + ": line 4: " + p + ": field NAME: the text has characters that code page " +
                  c.codePage + " cannot hold: Ω\n");
    EXPECT_EQ(st, 1);
    EXPECT_EQ(tool({"dump", p}, &st), "NAME,N\r\n");
  }
}

// A table made from its layout: fields, seed rows and CSV rows, text in the
// stored form except in plain fields.
TEST(Dbtool, MakeFromLayoutFiles) {
  TempDir dir;
  // NAME is kept in the stored form and MAIL, marked plain, is not, so the apostrophe turns into
  // $27 in one and stays in the other.
  testutil::writeAll(dir / "a.txt", "table SITES.DBF\n  NUM:N:4:0\n  NAME:C:20\n  MAIL:C:20 plain\n  row NUM=1 NAME=Київ\n");
  testutil::writeAll(dir / "b.txt", "table OTHER.DB\n  A:N\n");
  testutil::writeAll(dir / "sites.csv", "NUM,NAME,MAIL\r\n2,Об'єкт і склад,i'm@x\r\n");
  int st = -1;
  tool({"make", "--csv", dir / "sites.csv", dir / "sites.dbf", dir / "a.txt", dir / "b.txt"}, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(tool({"dump", dir / "sites.dbf"}, &st), "NUM,NAME,MAIL\r\n1,Ки#в,\r\n2,Об$27їкт ў склад,i'm@x\r\n");
  // A table as it was filled in: the CSV's rows in place of the seed rows.
  std::filesystem::create_directory(dir / "filled");
  tool({"make", "--csv", dir / "sites.csv", "--no-seeds", dir / "filled/SITES.DBF", dir / "a.txt"}, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(tool({"dump", dir / "filled/SITES.DBF"}, &st), "NUM,NAME,MAIL\r\n2,Об$27їкт ў склад,i'm@x\r\n");
  EXPECT_EQ(tool({"fields", dir / "other.db"}, &st).substr(0, 7), "dbtool:");  // only the table named is made
  tool({"make", dir / "other.db", dir / "a.txt", dir / "b.txt"}, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tool({"layouts", dir / "a.txt", dir / "b.txt"}, &st), "SITES.DBF\nOTHER.DB\n");

  EXPECT_EQ(tool({"make", dir / "none.dbf", dir / "a.txt"}, &st), "dbtool: no layout of none.dbf in the layout files\n");
  EXPECT_EQ(st, 1);
  // The clash with SITES.DBF in a.txt shows only when both files are read together.
  testutil::writeAll(dir / "c.txt", "table SITES.DBF\n  NUM:N:4:0\n");
  EXPECT_EQ(tool({"layouts", dir / "a.txt", dir / "c.txt"}, &st),
            "dbtool: " + dir / "c.txt" + ":1: table SITES.DBF is declared twice\n");
  EXPECT_EQ(st, 1);
}
