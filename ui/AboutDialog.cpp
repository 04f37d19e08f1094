/*
 * Builds the about box once and keeps it for reuse, since OK only hides it. The constructor
 * creates the widgets and lays them out, then refreshTexts fills in the translated strings, which
 * a language change can do again. The autostart box keeps no state of its own: it is set from
 * autostartToggle_ after a text refresh, on each show and after a refused change.
 */
#include "ui/AboutDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Version.h"
#include "ui/AppIcons.h"
#include "ui/MainWindowIds.h"

namespace qm::ui {

AboutDialog::AboutDialog(Text text, std::function<void()> openHelp, QWidget* parent)
    : QDialog(parent), text_(std::move(text)), openHelp_(std::move(openHelp)) {
    setObjectName("about");
    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon(ids::kIconApp).pixmap(48, 48));
    // The program's name and version, the same in every language.
    auto* version = new QLabel(this);
    version->setObjectName("aboutVersion");
    const std::string_view number = app::version();
    // The length is passed along because a string_view need not end in a zero byte.
    version->setText(QStringLiteral("quillmap %1")
                         .arg(QString::fromUtf8(number.data(), qsizetype(number.size()))));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont heading = version->font();
    heading.setBold(true);
    version->setFont(heading);
    intro_ = new QLabel(this);
    intro_->setObjectName("aboutIntro");
    intro_->setWordWrap(true);
    copyright_ = new QLabel(this);
    copyright_->setObjectName("aboutCopyright");
    copyright_->setWordWrap(true);
    // Whether the tray application starts with the desktop session.
    autostart_ = new QCheckBox(this);
    autostart_->setObjectName("aboutAutostart");
    // clicked comes only from the user, not from setChecked, so the calls that synchronise the box
    // do not switch autostart themselves. When set returns false, the box goes back to what
    // enabled() reports.
    connect(autostart_, &QCheckBox::clicked, this, [this](bool on) {
        if (!autostartToggle_.set(on, this, text_)) {
            autostart_->setChecked(autostartToggle_.enabled());
        }
    });
    ok_ = new QPushButton(this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::hide);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(intro_);
    texts->addWidget(copyright_);
    texts->addSpacing(6);
    texts->addWidget(autostart_);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    // Must come after the widgets are created, as it writes through their pointers.
    refreshTexts();
}

void AboutDialog::refreshTexts() {
    setWindowTitle(text_("LANG_ABOUT_TITLE"));
    intro_->setText(text_("GUANYU_JIESHAO"));
    copyright_->setText(text_("GUANYU_BANQUAN"));
    ok_->setText(text_("LANG_ABOUT_OK"));
    autostart_->setText(text_("MENU_AUTOSTART"));
    autostart_->setChecked(autostartToggle_.enabled());
}

void AboutDialog::showEvent(QShowEvent* event) {
    // The tray menu may have changed it meanwhile.
    autostart_->setChecked(autostartToggle_.enabled());
    QDialog::showEvent(event);
}

bool AboutDialog::event(QEvent* event) {
    // F1 in the dialog opens the help page.
    if (event->type() == QEvent::WhatsThis || event->type() == QEvent::ShortcutOverride) {
        return QDialog::event(event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Without a help callback F1 goes on to QDialog like other keys, since calling an empty
        // std::function throws. Returning true reports the key as handled.
        if (key->key() == Qt::Key_F1 && openHelp_) {
            openHelp_();
            return true;
        }
    }
    return QDialog::event(event);
}

}  // namespace qm::ui
