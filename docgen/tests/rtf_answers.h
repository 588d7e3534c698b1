// Answers for the RTF route's questions in a whole generation run, by each
// box's title, so that a run asks as many times as its passes need: "Так"
// to the conversion questions (all tables, on despite errors, the
// pictures), "Ні" to opening a result. Every box is recorded; any other
// kind of box or a modal form fails the test. Installed while alive.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "runtime/ui/dialogs.h"

namespace docgen::testing {

class ConvertAndKeepClosed final : public rt::ui::DialogBackend {
 public:
  ConvertAndKeepClosed() : previous_(rt::ui::setDialogBackend(this)) {}
  ~ConvertAndKeepClosed() override { rt::ui::setDialogBackend(previous_); }
  ConvertAndKeepClosed(const ConvertAndKeepClosed&) = delete;
  ConvertAndKeepClosed& operator=(const ConvertAndKeepClosed&) = delete;

  rt::ui::BoxAnswer run(const rt::ui::BoxRequest& box) override {
    boxes.push_back(box);
    const bool conversion = box.title == "Конвертація таблиць" || box.title == "Конвертація рисунків";
    const bool result = box.title == "Обгрунтовуючі матеріали" || box.title == "Дозвіл на викиди";
    if (box.kind != rt::ui::BoxKind::Message || (!conversion && !result))
      ADD_FAILURE() << "unexpected box " << rt::ui::describeBox(box);
    return {conversion ? rt::ui::mrYes : rt::ui::mrNo, {}};
  }
  bool runModal(QWidget& form, int& modalResult) override {
    ADD_FAILURE() << "unexpected modal form " << form.objectName().toStdString();
    modalResult = rt::ui::mrCancel;
    return true;
  }

  std::vector<rt::ui::BoxRequest> boxes;

 private:
  rt::ui::DialogBackend* previous_;
};

}  // namespace docgen::testing
