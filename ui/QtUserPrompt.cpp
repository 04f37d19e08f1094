#include "ui/QtUserPrompt.h"

#include <QMessageBox>

namespace qm::ui {

void QtUserPrompt::message(const std::string& text) {
    if (recorder_.message) {
        recorder_.message(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

void QtUserPrompt::topmostMessage(const std::string& text) {
    if (recorder_.message) {
        recorder_.message(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(), QString::fromStdString(text),
                    QMessageBox::Ok, parent_);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

bool QtUserPrompt::askYesNo(const std::string& text) {
    if (recorder_.askYesNo) {
        return recorder_.askYesNo(text);
    }
    QMessageBox box(QMessageBox::Question, QString(), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace qm::ui
