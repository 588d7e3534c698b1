// An in-memory stand-in for table files, for the SQL tests: a store of
// tables by path, reached through a TableProvider.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/sql/sql.h"

namespace rt::sql::test {

struct MemData {
  std::vector<tables::FieldDef> fields;
  std::vector<tables::Record> rows;
  uint64_t stamp = 1;
  int failUpdateAt = -1;  // update() of this row index throws
};

class MemStore {
 public:
  // `path` as the session resolves it (folder + "/" + name).
  MemData& add(const std::string& path, std::vector<tables::FieldDef> fields, std::vector<tables::Record> rows = {});
  
  TableProvider provider();
  int opens = 0;

 private:
  std::map<std::string, std::shared_ptr<MemData>> tables_;
};

tables::FieldDef str(const std::string& name, int size = 20);
tables::FieldDef num(const std::string& name);
tables::FieldDef integer(const std::string& name);
tables::FieldDef date(const std::string& name);
tables::FieldDef memo(const std::string& name);
tables::Value S(const std::string& s);
tables::Value N(double d);
tables::Value I(int64_t i);
tables::Value D(int y, int m, int d);
inline tables::Value Null() { return tables::Value::null(); }

}  // namespace rt::sql::test
