/*
 * Checks how a table's path is put into a query in place of a marker name. TableReference turns
 * the path into a quoted name, and ReplaceInSQL then sets that name wherever the marker stands,
 * either in a list of lines or in one string. The last test takes both steps together and runs the
 * resulting statement against a real table file.
 */
#include <gtest/gtest.h>

#include "common/sqltext.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/sql/sql.h"
#include "runtime/tables/table.h"

using common::ReplaceInSQL;

// The marker is replaced in the join and in the subquery alike, while the lower-case text in the
// WHERE line stays. Lines without the marker, the empty one included, are unchanged.
TEST(ReplaceInSQL, EveryOccurrenceInEveryLineCaseSensitive) {
  std::vector<std::string> sql = {
      "SELECT S.SUBST, P.NAME FROM SUB S",
      "LEFT JOIN PDK_BASE_FILE P ON P.SUBST = S.SUBST",
      "WHERE S.SUBST IN (SELECT SUBST FROM PDK_BASE_FILE) AND x = 'pdk_base_file'",
      "",
  };
  ReplaceInSQL(sql, "PDK_BASE_FILE", "\"/data/nsi\\PDK.DBF\"");
  EXPECT_EQ(sql, (std::vector<std::string>{
                     "SELECT S.SUBST, P.NAME FROM SUB S",
                     "LEFT JOIN \"/data/nsi\\PDK.DBF\" P ON P.SUBST = S.SUBST",
                     "WHERE S.SUBST IN (SELECT SUBST FROM \"/data/nsi\\PDK.DBF\") AND x = 'pdk_base_file'",
                     "",
                 }));
}

// The new text contains the marker itself. If the search went on inside it, the name would be
// replaced within its own replacement again and again.
TEST(ReplaceInSQL, ReplacedTextIsNotSearchedAgain) {
  std::vector<std::string> sql = {"FROM KTV_BASE_FILE"};
  ReplaceInSQL(sql, "KTV_BASE_FILE", "\"/db\\KTV_BASE_FILE_2024.DBF\"");
  EXPECT_EQ(sql[0], "FROM \"/db\\KTV_BASE_FILE_2024.DBF\"");
  std::string whole = "A OBLIK_BASE_FILE\nB OBLIK_BASE_FILE";
  ReplaceInSQL(whole, "OBLIK_BASE_FILE", "\"o\"");
  EXPECT_EQ(whole, "A \"o\"\nB \"o\"");
  // An empty marker would match at every position, so it changes nothing.
  ReplaceInSQL(whole, "", "x");
  EXPECT_EQ(whole, "A \"o\"\nB \"o\"");
}

TEST(TableReference, QuotesThePathAndDoublesAQuoteInside) {
  EXPECT_EQ(common::TableReference("/data/nsi\\PDK.DBF"), "\"/data/nsi\\PDK.DBF\"");
  // Each quote inside the path is doubled. A single one would end the name early, and the rest,
  // here OR 1, would be read as part of the statement.
  EXPECT_EQ(common::TableReference("/data/\"x\" OR 1\\PDK.DBF"), "\"/data/\"\"x\"\" OR 1\\PDK.DBF\"");
}

// A reference folder whose name holds a double quote stays one table
// reference of the statement: the query reads that folder's file.
TEST(TableReference, AFolderNamedWithAQuoteIsReadAsOneTable) {
  namespace fs = std::filesystem;
  // The process number in the name keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tarsa-sqltext-" + std::to_string(::getpid()));
  const std::string folder = (dir / "ref \" x").string();
  fs::create_directories(folder);
  rt::tables::Table::create(folder + "/PDK.DBF", {{"PDK_CODE", rt::tables::FieldType::Float, 10, 0}});
  rt::tables::Table::open(folder + "/PDK.DBF", rt::tables::OpenMode::ReadWrite)->append({rt::tables::Value::real(301)});
  std::vector<std::string> sql = {"SELECT PDK_CODE FROM PDK_BASE_FILE P"};
  // The reference joins folder and file with a backslash, though the file was made with a slash;
  // the query must find the same file.
  ReplaceInSQL(sql, "PDK_BASE_FILE", common::TableReference(folder + "\\PDK.DBF"));
  const auto result = rt::sql::defaultSession().execute(sql[0], dir.string());
  ASSERT_EQ(result.rows.size(), 1u);
  // The value 301 was written to that one file, so reading it proves that the whole quoted path
  // was taken as the table's name.
  EXPECT_EQ(result.rows[0][0], rt::tables::Value::real(301));
  fs::remove_all(dir);
}
