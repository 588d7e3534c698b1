/*
 * Builds a fixed-size window of stacked bands from a layout record and updates its bar and labels
 * while long work holds the thread. Optional parts are created only when the layout asks for them;
 * otherwise their pointers stay null, which the text setters check. The setters and FormShow end
 * in ProcessMessages, so the window can repaint between steps of the work.
 */
#include "runtime/ui/progress.h"

#include "runtime/ui/application.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

namespace rt::ui {

namespace {
QLabel* centredLabel(QWidget* parent, const char* name, bool bold) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setAlignment(Qt::AlignCenter);
  l->setMinimumHeight(l->fontMetrics().height() + 6);
  if (bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  return l;
}
}  // namespace

ProgressForm::ProgressForm(const char* name, const ProgressLayout& layout) : Form(name) {
  SetCaption(layout.caption);
  SetBorderStyle(BorderStyle::Dialog);
  SetStayOnTop(true);
  SetPosition(FormPosition::ScreenCenter);
  // Band heights derive from the font's line height, so they grow with the font.
  const int line = fontMetrics().height();

  if (!layout.header.empty()) {
    PanelHeader = new Panel(this, "PanelHeader", layout.header);
    PanelHeader->SetColor(Qt::white);
    PanelHeader->SetFontColor(Qt::black);
    client()->add(PanelHeader, Align::Top, line * 2 + 8);
  }
  Panel2 = new Panel(this, "Panel2", layout.waitText);
  Panel2->SetBevel(Bevel::None);
  // Takes the Active colours of the application, so the strip keeps its highlight look when the
  // window is not active.
  QPalette system = QApplication::palette();
  Panel2->SetColor(system.color(QPalette::Active, QPalette::Highlight));
  Panel2->SetFontColor(system.color(QPalette::Active, QPalette::HighlightedText));
  QFont strong = Panel2->font();
  strong.setBold(true);
  Panel2->setFont(strong);
  client()->add(Panel2, Align::Top, line + 12);

  auto* body = new Panel(this, "PanelBody");
  body->SetBevel(Bevel::None);
  client()->add(body, Align::Client);
  auto* bl = body->layoutAlign();
  bl->setContentsMargins(12, 8, 12, 8);
  if (layout.infoLabel) {
    LabelInfo = centredLabel(body, "LabelInfo", true);
    bl->add(LabelInfo, Align::Top, line + 10);
  }
  ProgressBar = new QProgressBar(body);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  bl->add(ProgressBar, Align::Top, line + 8);
  if (layout.subInfoLabels) {
    LabelSubInfo = centredLabel(body, "LabelSubInfo", false);
    LabelSubSubInfo = centredLabel(body, "LabelSubSubInfo", false);
    bl->add(LabelSubInfo, Align::Top, line + 8);
    bl->add(LabelSubSubInfo, Align::Top, line + 8);
  }
  // Repeats the band heights passed to add above, plus 16 for the body's top and bottom margins,
  // so a changed band must be changed here too. With a line of 15 and all options on: 38 + 27 + 16
  // + 23 + 25 + 46 = 175.
  int rows = (layout.header.empty() ? 0 : line * 2 + 8) + line + 12 + 16 + line + 8 + (layout.infoLabel ? line + 10 : 0) +
             (layout.subInfoLabels ? 2 * (line + 8) : 0);
  // A header text 400 wide gives 460; short or empty ones give 360.
  int width = std::max(360, fontMetrics().horizontalAdvance(QString::fromUtf8(layout.header.c_str())) + 60);
  setFixedSize(width, rows + 4);
  installRuntimeHooks();  // pauses of runtime/os keep events flowing
}

ProgressForm::~ProgressForm() = default;

void ProgressForm::SetProgress(int position) {
  // QProgressBar ignores values outside its range, so without the clamp 120 would leave the bar
  // where it was instead of filling it.
  ProgressBar->setValue(std::clamp(position, 0, 100));
  ProcessMessages();
}

void ProgressForm::SetInfo(std::string_view text) {
  // Without the label the text is dropped, but events still get their turn.
  if (LabelInfo) LabelInfo->setText(qs(text));
  ProcessMessages();
}

void ProgressForm::SetSubInfo(std::string_view text) {
  if (LabelSubInfo) LabelSubInfo->setText(qs(text));
  ProcessMessages();
}

void ProgressForm::SetSubSubInfo(std::string_view text) {
  if (LabelSubSubInfo) LabelSubSubInfo->setText(qs(text));
  ProcessMessages();
}

void ProgressForm::FormShow() {
  Form::FormShow();
  // Gives pending events a turn on showing, before the caller starts its work.
  ProcessMessages();
}

}  // namespace rt::ui
