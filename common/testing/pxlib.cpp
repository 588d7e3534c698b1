/*
 * Runs the pxcheck program on a Paradox table and turns the text it prints into values that tests
 * can compare. pxlibRows builds the command, captures the output and changes its code page;
 * pxlibRecords calls it and parses that text, the header line first, since the field types found
 * there decide how each later value is shown. They share no state, and each call runs the program
 * anew.
 */
#include "common/testing/pxlib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "runtime/os/testing/run.h"
#include "runtime/text/codepage.h"

namespace common::testing {

std::string pxlibRows(const std::string& path) {
  // Cuts a three-character ending, so the path must end in something like ".DB": "/x/OTH.DB" gives
  // "/x/OTH", and then "/x/OTH.MB" is tried before "/x/OTH.mb".
  const std::string stem = path.substr(0, path.size() - 3);
  std::vector<std::string> args = {PXCHECK_EXE, path};
  for (const char* ext : {".MB", ".mb"})
    if (std::filesystem::exists(stem + ext)) {
      args.push_back(stem + ext);
      break;
    }
  rt::os::testing::RunOptions quiet;
  quiet.errors = rt::os::testing::Errors::Dropped;
  const rt::os::testing::ProgramRun run = rt::os::testing::runProgram(args, quiet);
  std::string out = run.out;
  // The failure travels inside the text, which is how pxlibRecords learns of it; rows printed
  // before it are kept.
  if (!run.ok()) out += "pxcheck failed\n";
  return rt::text::toUtf8(out, rt::text::CodePage::CP866);
}

std::vector<std::map<std::string, std::string>> pxlibRecords(const std::string& path) {
  std::istringstream in(pxlibRows(path));
  std::string line;
  std::getline(in, line);
  // NAME:TYPE:LEN,...
  std::vector<std::pair<std::string, std::string>> header;
  // Splits the header at commas; the last item has no comma and ends at the line's end. "ZIP:6:8"
  // gives the name "ZIP" and the type "6", and the length is dropped.
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find(',', at), line.size());
    const std::string item = line.substr(at, end - at);
    const std::size_t colon = item.find(':');
    header.emplace_back(item.substr(0, colon), item.substr(colon + 1, item.find(':', colon + 1) - colon - 1));
    at = end + 1;
  }
  std::vector<std::map<std::string, std::string>> out;
  while (std::getline(in, line)) {
    if (line == "pxcheck failed") {
      ADD_FAILURE() << "pxlib could not read " << path;
      break;
    }
    // Starts with one empty value, so a row ending in '|' still gets its last, empty value. An
    // escaped separator is text: a\|b|c gives "a|b" and "c".
    std::vector<std::string> values(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char c = line[++i];
        values.back() += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
      } else if (line[i] == '|') {
        values.emplace_back();
      } else {
        values.back() += line[i];
      }
    }
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < header.size() && k < values.size(); ++k) {
      const std::string& raw = values[k];
      const std::string& type = header[k].second;
      // The entry is made before the null checks below, so a null field is present in the row as
      // empty text.
      std::string& shown = row[header[k].first];
      if (raw == "NULL") continue;
      if (type == "6") {
        std::ostringstream n;
        // Fifteen digits hide binary rounding: 0.30000000000000004 is shown as 0.3.
        n.precision(15);
        n << std::strtod(raw.c_str(), nullptr);
        shown = n.str();
      } else if (type == "2") {
        // Days from 1 January of the year 1 (day 1); pxlib gives an empty
        // date as the smallest 32-bit number.
        if (raw == "-2147483648") continue;
        using namespace std::chrono;
        // Day 1 is the first of January itself, hence the minus one: "1" gives 0001-01-01.
        const year_month_day ymd{sys_days{year{1} / January / 1} + days{std::stol(raw) - 1}};
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                      static_cast<unsigned>(ymd.day()));
        shown = buf;
      } else {
        shown = raw;
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace common::testing
