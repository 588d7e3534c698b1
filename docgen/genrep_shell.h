// What the table engine (genrep) reads of the document generator's shell:
// three fields of the data module TData and the progress window. The shell
// fills this once at start-up (pointing it at TData and FormProgress);
// until then, and in tests, the values below are used as they are.
#pragma once

#include <functional>
#include <string>

namespace rt::ui {
class ProgressForm;
}

namespace docgen {

struct GenrepShell {
  // TData.DBPath: the database folder, without a trailing separator.
  std::function<std::string()> DBPath = [] { return std::string(); };
  // TData.Version: 0 or 1, how the workbook is saved (both as .xls).
  std::function<int()> Version = [] { return 0; };
  // TData.T6Include: above 0, every template's macro runs.
  std::function<int()> T6Include = [] { return 0; };
  // FormProgress: shown while a table is filled; none: no window.
  rt::ui::ProgressForm* FormProgress = nullptr;
};

GenrepShell& genrepShell();

}  // namespace docgen
