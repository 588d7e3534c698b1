// The subcommands of dbtool. Each takes the arguments after its name
// (argv[0] is the subcommand) and returns the process exit code.
#pragma once

#include <string>
#include <vector>

#include "runtime/tables/table.h"

namespace dbtool {

int runFields(int argc, char** argv);
int runDump(int argc, char** argv);
int runCreate(int argc, char** argv);
int runLoad(int argc, char** argv);
// make [--csv CSV] FILE LAYOUTS...: the table of FILE's name made from its
// layout in the layout files, with its seed rows and the CSV's rows (text of
// stored fields in the stored text form).
int runMake(int argc, char** argv);
// layouts LAYOUTS...: checks the layout files and lists their tables.
int runLayouts(int argc, char** argv);

// Building blocks, for tests.
std::vector<rt::tables::FieldDef> parseSpec(const std::string& spec, rt::tables::Format f);
// NAME:TYPE:SIZE[:DEC]; `stored` is the type as the file spells it
// (Table::storedType), empty for the letters of `create`.
std::string fieldSpec(const rt::tables::FieldDef& f, rt::tables::Format fmt, const std::string& stored = {});
std::string cellText(const rt::tables::Value& v);
rt::tables::Value parseCell(const std::string& cell, const rt::tables::FieldDef& f);

}  // namespace dbtool
