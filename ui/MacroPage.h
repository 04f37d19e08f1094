// The macro page of the key dialog as widgets: the name combo that renames as
// the user types, the add and delete buttons, the action list with in-place
// editing of key, direction and delay, the action buttons, the record button
// with its marked look, the record-delay box and the cycles edit. It shows the
// MacroEditor model and forwards every edit to it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <map>
#include <vector>

#include "app/SkinLayout.h"
#include "editing/MacroEditor.h"
#include "ui/ColourLabel.h"
#include "ui/KeyCapture.h"
#include "ui/ReportTable.h"
#include "ui/SkinButton.h"

namespace qm::ui {

class MacroPage : public QObject, public editing::MacroEditorListener {
    Q_OBJECT
  public:
    // Control ids of the page.
    static constexpr int kNameCombo = 1126;
    static constexpr int kAdd = 1017;
    static constexpr int kDelete = 1018;
    static constexpr int kActions = 1019;
    static constexpr int kRecord = 1020;
    static constexpr int kDeleteAction = 1021;
    static constexpr int kClearActions = 1022;
    static constexpr int kTop = 1023;
    static constexpr int kUp = 1024;
    static constexpr int kDown = 1025;
    static constexpr int kBottom = 1026;
    static constexpr int kRecordDelay = 1027;
    static constexpr int kCycles = 1125;
    static constexpr int kCyclesLabel = 1130;
    static constexpr int kRecordDelayLabel = 1133;
    static constexpr int kNameLabel = 1200;

    MacroPage(QWidget* dialog, editing::MacroEditor& editor, platform::TextLookup text);
    ~MacroPage() override;

    void layout(const app::SkinLayout& skin);
    void refreshTexts();
    void setVisible(bool on);
    // The buttons whose state pictures the dialog sets with its page.
    const std::map<int, SkinButton*>& buttons() const { return buttons_; }

    QComboBox* nameCombo() const { return nameCombo_; }
    ReportTable* actions() const { return actions_; }
    QLineEdit* cyclesEdit() const { return cycles_; }
    QCheckBox* recordDelayBox() const { return recordDelay_; }
    SkinButton* button(int id) const;
    KeyCapture& recordingCapture() { return capture_; }

    // macros::MacroEditorListener
    void macroListChanged() override;
    void actionsReset() override;
    void actionInserted(int row) override;
    void actionChanged(int row) override;
    void actionRemoved(int row) override;
    void actionMoved(int from, int to) override;
    void actionSelected(int row) override;
    void recordingChanged(bool on) override;

  private:
    QString text(const char* key) const;
    void command(int id);
    void fillRow(int row);
    void updateButtons();
    void syncCombo();
    unsigned beginEdit(int row, int column);
    bool endEdit(int row, int column, const QString& text);

    QWidget* dialog_;
    editing::MacroEditor& editor_;
    platform::TextLookup text_;
    std::map<int, SkinButton*> buttons_;
    std::vector<QWidget*> widgets_;
    QComboBox* nameCombo_;
    ReportTable* actions_;
    QLineEdit* cycles_;
    QCheckBox* recordDelay_;
    ColourLabel* nameLabel_;
    ColourLabel* cyclesLabel_;
    ColourLabel* recordDelayLabel_;
    QStringList keyNames_;
    KeyCapture capture_;
    bool updating_ = false;
};

}  // namespace qm::ui
