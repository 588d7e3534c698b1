// The progress window of a long operation: a small window above the others,
// not modal, with a strip "Зачекайте, будь-ласка ..." (the document
// generator spells it without the blank: "Зачекайте, будь-ласка...") and a
// bar from 0 to 100. Work runs on the one GUI thread; setting the bar's
// position lets pending events through, so the windows repaint.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <string>
#include <string_view>

#include "runtime/ui/forms.h"

namespace rt::ui {

inline constexpr std::string_view kWaitText = "Зачекайте, будь-ласка ...";
inline constexpr std::string_view kWaitTextGenerator = "Зачекайте, будь-ласка...";

struct ProgressLayout {
  std::string caption;     // window caption
  std::string header;      // white top panel above the strip (empty: none)
  std::string waitText{kWaitText};
  bool infoLabel = false;      // bold centred LabelInfo above the bar
  bool subInfoLabels = false;  // LabelSubInfo and LabelSubSubInfo below the bar
};

class ProgressForm : public Form {
  Q_OBJECT

 public:
  ProgressForm(const char* name, const ProgressLayout& layout);
  ~ProgressForm() override;

  // Sets the bar (clamped to 0..100) and lets pending events through.
  void SetProgress(int position);
  int progress() const { return ProgressBar->value(); }
  void SetInfo(std::string_view text);
  void SetSubInfo(std::string_view text);
  void SetSubSubInfo(std::string_view text);

  Panel* PanelHeader = nullptr;  // the top panel (when the layout has a header)
  Panel* Panel2 = nullptr;       // the strip with the wait text
  QLabel* LabelInfo = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* LabelSubInfo = nullptr;
  QLabel* LabelSubSubInfo = nullptr;

 protected:
  void FormShow() override;
};

}  // namespace rt::ui
