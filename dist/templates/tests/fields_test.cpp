// The fields each template's block prints against the data sets of the
// Word-route data module that the table routines feed to that block: every
// field is one of every such data set, except those dist/templates/fields.md
// lists as lacking (and a listed one that a data set carries by now is
// flagged, so the list stays true).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docgen/dat_queries.h"
#include "docgen/datw.h"
#include "tools/tmpltool/sheet.h"

namespace {

struct Feed {
  const char* templ;
  const char* block;
  std::vector<const char*> sets;
};

// The TDataW data sets of each block (the companion queries of TData are
// below; the in-memory tables of TData are not among them).
const std::vector<Feed> kFeeds = {
    {"title", "obj", {"QueryTitle"}},
    {"t2_1", "list", {"Query_2_1"}},
    {"t4_1", "list", {"Query_4_1"}},
    {"t4_2", "fuel", {"QueryFuel"}},
    {"t5_1", "geo", {"QueryGeo"}},
    {"t5_3", "list", {"Query_5_3"}},
    {"t6_1", "full", {"Query_6_1_FULL", "Query_6_1_FULLg"}},
    {"t6_1", "fullsum", {"Query_6_1_FULL_SUMMA"}},
    {"t6_1", "gr1", {"Query_6_1_GR_1"}},
    {"t6_1", "gr1sum", {"Query_6_1_GR_1_SUMMA"}},
    {"t6_1", "gr2", {"Query_6_1_GR_2"}},
    {"t6_1", "gr2sum", {"Query_6_1_GR_2_SUMMA"}},
    {"t6_1", "gr3", {"Query_6_1_GR_3"}},
    {"t6_1", "gr3sum", {"Query_6_1_GR_3_SUMMA"}},
    {"t6_1", "gr4", {"Query_6_1_GR_4"}},
    {"t6_1", "gr4sum", {"Query_6_1_GR_4_SUMMA"}},
    {"t6_2", "list", {"Query_6_2_pro"}},
    {"t6_", "list", {"Query_6_2_pro"}},
    {"t6_3", "list", {"Query_6_3", "cds_6_3"}},
    {"t6_5", "list", {"Query_6_5"}},
    {"t6_6", "list", {"Query_6_6"}},
    {"t7_1", "list", {"QueryBest"}},
    {"t7_1", "com", {"Query_Com"}},
    {"t8_1", "list", {"Query_8_1f", "Query_8_1"}},
    {"t8_11", "list", {"cds8TN"}},
    {"t9_1", "src", {"Query_9_1Sf", "Query_9_1S"}},
    {"t9_1", "subs", {"Query_91_subf", "Query_9_1_full", "Query_91_sub", "Query_91_sub_gr", "Query_9_1_rang"}},
    {"t9_1", "info", {"Query_91_inff", "Query_91_inf", "Query_91_inf_gr", "Query_91_dum"}},
    {"t9_", "srcs", {"Query_9_2Sfm"}},
    {"t9_", "subs", {"Query_92_subf"}},
    {"t9_", "info", {"Query_92_inff"}},
    {"t9", "srcs", {"Query_9_2Sfm"}},
    {"t9", "info", {"Query_92_inff"}},
    {"t9_2", "src", {"Query_9_2S"}},
    {"t9_2", "subs", {"Query_9_2_full", "Query_92_sub", "Query_92_sub_gr", "Query_9_2_rang"}},
    {"t9_2", "info", {"Query_92_inf", "Query_92_inf_gr", "Query_91_dum"}},
    {"t9__", "list", {"Query_9__rang"}},
    {"t10_1", "list", {"Query_10_1"}},
    {"t10_1", "com", {"Query_Com"}},
    {"t10_2", "list", {"cdsNS"}},
    {"t10_2", "com", {"Query_Com"}},
    {"t12_1", "list", {"Query_12_1f", "Query_12_1", "Query_12_1_gr"}},
    {"t12_", "list", {"Query_12_1f", "Query_12_1", "Query_12_1_gr"}},
    {"t13_1", "list", {"Query_13_1", "Query_13_1g"}},
    {"t13_1", "total", {"Query_13_1SUM", "Query_13_1SUMg"}},
    {"t13_2", "pro", {"Query_13_2S"}},
    {"t13_2", "list", {"Query_13_2", "Query_13_2g"}},
    {"t13_2", "total", {"Query_13_2SUM"}},
};

// The fields of TDataW's data sets that a block prints and the set lacks:
// none (those fields.md lists are declared as empty calculated fields).
const std::set<std::string> kListedLacks = {};

// The fields of each feed's block that a data set fed to it lacks, as
// "set.FIELD"; `find` gives the data set of a name.
std::set<std::string> lacking(const std::vector<Feed>& feeds,
                              const std::function<rt::data::DataSet*(const std::string&)>& find) {
  std::set<std::string> lacks;
  for (const Feed& feed : feeds) {
    SCOPED_TRACE(std::string(feed.templ) + " " + feed.block);
    const tmpltool::Template t =
        tmpltool::parseFile(std::string(TARSA_SOURCE_DIR) + "/dist/templates/" + feed.templ + ".sheet");
    const std::vector<tmpltool::DescBlock> blocks = tmpltool::describe(t);
    const tmpltool::DescBlock* block = nullptr;
    for (const auto& b : blocks)
      if (b.label == feed.block) block = &b;
    EXPECT_NE(block, nullptr);
    if (!block) continue;
    for (const char* name : feed.sets) {
      rt::data::DataSet* ds = find(name);
      EXPECT_NE(ds, nullptr) << name;
      if (!ds) continue;
      for (const auto& f : block->fields)
        if (!ds->FindField(f.name)) lacks.insert(std::string(name) + "." + f.name);
    }
  }
  return lacks;
}

TEST(TemplateFields, EveryFieldIsOneOfEveryDataSetFedToItsBlock) {
  docgen::TDataW data;
  data.cds_6_3.CreateDataSet();
  data.cdsNS.CreateDataSet();
  data.cds8TN.CreateDataSet();
  const std::map<std::string, rt::data::DataSet*> memory = {
      {"cds_6_3", &data.cds_6_3}, {"cdsNS", &data.cdsNS}, {"cds8TN", &data.cds8TN}};
  EXPECT_EQ(lacking(kFeeds,
                    [&](const std::string& name) -> rt::data::DataSet* {
                      if (rt::data::DataSet* ds = data.FindQuery(name)) return ds;
                      return memory.count(name) ? memory.at(name) : nullptr;
                    }),
            kListedLacks);
}

// The companion queries of TData that the table routines feed to each block
// when the DOZVIL tables are missing.
const std::vector<Feed> kCompanionFeeds = {
    {"title", "obj", {"QueryTitle"}},
    {"t2_1", "list", {"Query_2_1"}},
    {"t4_1", "list", {"Query_4_1"}},
    {"t5_2", "city", {"Query_5_2"}},
    {"t5_3", "list", {"Query_5_3"}},
    {"t6_1", "full", {"Query_6_1_FULL"}},
    {"t6_1", "fullsum", {"Query_6_1_FULL_SUMMA"}},
    {"t6_1", "gr1", {"Query_6_1_GR_1"}},
    {"t6_1", "gr1sum", {"Query_6_1_GR_1_SUMMA"}},
    {"t6_1", "gr2", {"Query_6_1_GR_2"}},
    {"t6_1", "gr2sum", {"Query_6_1_GR_2_SUMMA"}},
    {"t6_1", "gr3", {"Query_6_1_GR_3"}},
    {"t6_1", "gr3sum", {"Query_6_1_GR_3_SUMMA"}},
    {"t6_1", "gr4", {"Query_6_1_GR_4"}},
    {"t6_1", "gr4sum", {"Query_6_1_GR_4_SUMMA"}},
    {"t6_2", "list", {"Query_6_2"}},
    {"t6_3", "list", {"Query_6_3"}},
    {"t6_4", "list", {"Query_6_4"}},
    {"t6_5", "list", {"Query_6_5"}},
    {"t6_6", "list", {"Query_6_6"}},
    {"t8_1", "list", {"Query_8_1"}},
    {"t9_1", "src", {"Query_9_1S"}},
    {"t9_1", "subs", {"Query_9_1"}},
    {"t9_2", "src", {"Query_9_2S"}},
    {"t9_2", "subs", {"Query_9_2"}},
    {"t10_1", "list", {"Query_10_1"}},
    {"t12_1", "list", {"Query_12_1"}},
    {"t13_1", "list", {"Query_13_1"}},
    {"t13_1", "total", {"Query_13_1SUM"}},
    {"t13_2", "pro", {"Query_13_2S"}},
    {"t13_2", "list", {"Query_13_2"}},
    {"t13_2", "total", {"Query_13_2SUM"}},
};

// Every field a block prints is one of the companion query fed to it (a
// field the companion tables lack is a calculated field left empty).
TEST(TemplateFields, EveryFieldIsOneOfTheCompanionQueryFedToItsBlock) {
  docgen::CompanionQueries data;
  EXPECT_EQ(lacking(kCompanionFeeds, [&](const std::string& name) { return data.FindCompanionSet(name); }),
            std::set<std::string>{});
}

}  // namespace
