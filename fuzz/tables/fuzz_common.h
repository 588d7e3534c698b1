// Shared by the table readers' fuzz targets: the input becomes a table file
// (and, after a separator, its memo or blob file) in a private folder, which
// is opened, scanned and read row by row, then written: a statement that
// updates its first row with its own values, appends a copy and removes the
// last row. Every failure must be a TableError.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/tables/table.h"

namespace fuzzing {

inline const std::string& folder() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/fuzz_tables_XXXXXX";
    const char* p = ::mkdtemp(tmpl);
    return std::string(p ? p : "/tmp");
  }();
  return dir;
}

inline void put(const std::string& path, std::string_view data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

inline int run(const uint8_t* data, size_t size, const char* mainName, const char* companionName) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string_view sep("\xF0\x0D\xF0\x0D", 4);
  std::string_view main = in, companion;
  if (auto at = in.find(sep); at != std::string_view::npos) {
    main = in.substr(0, at);
    companion = in.substr(at + sep.size());
  }
  const std::string m = folder() + "/" + mainName;
  const std::string c = folder() + "/" + companionName;
  put(m, main);
  if (companion.empty()) ::unlink(c.c_str());
  else put(c, companion);
  try {
    auto t = rt::tables::Table::open(m);
    int64_t n = t->recordCount();
    t->scan([](int64_t, const rt::tables::Record&) { return true; });
    for (int64_t i = 0; i < n && i < 64; ++i) t->read(i);
    if (n > 0) {
      const rt::tables::Record first = t->read(0);
      auto w = rt::tables::Table::open(m, rt::tables::OpenMode::ReadWrite);
      auto writes = w->beginWrites();
      writes->update(0, first);
      writes->append(first);
      writes->removeRow(writes->startCount() - 1);
      writes->commit();
    }
  } catch (const rt::tables::TableError&) {
  }
  return 0;
}

}  // namespace fuzzing
