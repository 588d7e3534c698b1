#include <gtest/gtest.h>

#include "common/sqltext.h"

using common::ReplaceInSQL;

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

TEST(ReplaceInSQL, ReplacedTextIsNotSearchedAgain) {
  std::vector<std::string> sql = {"FROM KTV_BASE_FILE"};
  ReplaceInSQL(sql, "KTV_BASE_FILE", "\"/db\\KTV_BASE_FILE_2024.DBF\"");
  EXPECT_EQ(sql[0], "FROM \"/db\\KTV_BASE_FILE_2024.DBF\"");
  std::string whole = "A OBLIK_BASE_FILE\nB OBLIK_BASE_FILE";
  ReplaceInSQL(whole, "OBLIK_BASE_FILE", "\"o\"");
  EXPECT_EQ(whole, "A \"o\"\nB \"o\"");
  ReplaceInSQL(whole, "", "x");
  EXPECT_EQ(whole, "A \"o\"\nB \"o\"");
}
