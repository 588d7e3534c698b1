// What the XML template engine reads of the rest of the XML generator.
//
// The engine (genrep.h) is entered once per document. Before that the
// generator's main window and data module set what it needs here: the open
// database folder, the text of the file-name box and the progress window.
// The generation command also switches the decimal separator to "." for the
// whole run (RunDecimalPoint), so that numbers are written as XML wants
// them. The engine's message boxes go through the dialog service of
// runtime/ui. Until the generator's shell exists, its callers (and the
// tests) fill this seam themselves.
#pragma once

#include <string>

#include "runtime/text/format.h"

namespace rt::ui {
class ProgressForm;
}

namespace xmlgen {

struct GeneratorSeam {
  std::string DBPath;    // the database folder, without a trailing separator
  std::string FileName;  // the file-name box of the main window, without ".xml"
  rt::ui::ProgressForm* FormProgress = nullptr;  // the progress window; none: nothing is shown
  bool NewFormat = false;  // "новий формат" checked: the format with the technological emission standards
};

// The one seam of the running program.
extern GeneratorSeam Generator;

// The decimal separator "." while the object lives; the one before comes
// back however the command ends.
class RunDecimalPoint {
 public:
  RunDecimalPoint() : saved_(rt::text::formatSettings()) {
    rt::text::FormatSettings s = saved_;
    s.decimalSeparator = '.';
    rt::text::setFormatSettings(s);
  }
  ~RunDecimalPoint() { rt::text::setFormatSettings(saved_); }
  RunDecimalPoint(const RunDecimalPoint&) = delete;
  RunDecimalPoint& operator=(const RunDecimalPoint&) = delete;

 private:
  rt::text::FormatSettings saved_;
};

}  // namespace xmlgen
