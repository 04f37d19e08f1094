// Message boxes for what the user must see: plain messages, apply-time messages
// kept on top, and Yes/No questions with No as the default. Tests install a
// recorder through setOverride so no box blocks them.
#pragma once

#include <QWidget>
#include <functional>

#include "platform/UserPrompt.h"

namespace qm::ui {

class QtUserPrompt : public platform::UserPrompt {
  public:
    struct Recorder {
        std::function<void(const std::string&)> message;
        std::function<bool(const std::string&)> askYesNo;
    };

    explicit QtUserPrompt(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void setOverride(Recorder recorder) { recorder_ = std::move(recorder); }

    void message(const std::string& text) override;
    void topmostMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;

  private:
    QWidget* parent_;
    Recorder recorder_;
};

}  // namespace qm::ui
