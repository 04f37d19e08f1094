/*
 * Adds a drop-down menu to the main window's profile button and keeps its caption and tooltip
 * current. An event filter on the button picks out the presses that open the menu and lets the
 * others through, so a plain click still works as before. Caption and menu are both built from the
 * session's current profile at the moment they are needed, so nothing is cached between them. A
 * chosen entry goes to the window as a command number; the caption changes only when refresh() is
 * called, which the window does through a hook.
 */
#include "ui/ProfileMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "config/KeyboardReadBack.h"
#include "profiles/ProfileMenu.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowIds.h"
#include "ui/SkinButton.h"

namespace qm::ui {

namespace {

// The indicator takes the pixels from 8 to 20, so the item's left padding of 26 keeps the text
// clear of it.
const char* const kMenuStyle = R"(
QMenu { background: #1b1e23; color: #d7dbe1; border: 1px solid #3d424c; padding: 4px 0; }
QMenu::item { padding: 5px 22px 5px 26px; }
QMenu::item:selected { background: #3b2a12; color: #ffffff; }
QMenu::separator { height: 1px; background: #30343b; margin: 4px 8px; }
QMenu::indicator { width: 12px; height: 12px; left: 8px; }
QMenu::indicator:checked { background: #ff8a00; border-radius: 6px; }
)";

// A folder before the caption, the drop-down arrow and a thin divider before it.
void paintDecorations(SkinButton* button, bool) {
    // Qt lets a widget be painted only during its paint event, so this function must be called
    // from the button's after-paint hook and nowhere else.
    QPainter p(button);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor folder = button->isEnabled() ? QColor(0xc8, 0xcc, 0xd2) : QColor(0x7f, 0x7f, 0x7f);
    p.setPen(QPen(folder, 1.3));
    p.setBrush(Qt::NoBrush);
    // Centres the 11 pixel high folder: at a height of 30 it runs from 9.5 to 20.5. The half
    // pixels put the thin lines on pixel centres. Its right edge at 24.5 stays inside kFolderZone.
    const qreal fy = button->height() / 2.0 - 5.5;
    p.drawPolygon(QPolygonF{QPointF(10.5, fy), QPointF(15.5, fy), QPointF(17.5, fy + 2),
                            QPointF(24.5, fy + 2), QPointF(24.5, fy + 11), QPointF(10.5, fy + 11)});
    // eventFilter() uses the same constant for its hit test, so the divider is where the arrow's
    // click area begins. A button 150 wide has it at 128, with the arrow's middle at 139.
    const int zoneLeft = button->width() - ProfileMenu::kArrowZone;
    p.setPen(QPen(QColor(0x3d, 0x42, 0x4c), 1));
    p.drawLine(QPointF(zoneLeft + 0.5, 9), QPointF(zoneLeft + 0.5, button->height() - 9));
    const QColor colour = button->isEnabled() ? QColor(0xc8, 0xcc, 0xd2) : QColor(0x7f, 0x7f, 0x7f);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF m(zoneLeft + ProfileMenu::kArrowZone / 2.0, button->height() / 2.0 + 1);
    p.drawPolyline(QPolygonF{QPointF(m.x() - 4, m.y() - 2), QPointF(m.x(), m.y() + 2),
                             QPointF(m.x() + 4, m.y() - 2)});
}

}  // namespace

// If the window has no such control, the object stays idle: refresh() and popup() return early and
// no filter is installed.
ProfileMenu::ProfileMenu(MainWindow& window)
    : QObject(&window), window_(window), button_(window.control(ids::kProfileMenuButton)) {
    if (SkinButton* b = button()) {
        b->installEventFilter(this);
        b->setAfterPaint(paintDecorations);
        // The caption sits between the folder and the arrow (the right padding is
        // added to the right edge, so it is negative).
        b->setPadding(QMargins(kFolderZone, 0, -kArrowZone, 0));
    }
}

// The cast is not checked, so the control must really be a SkinButton. button_ turns null when the
// button is destroyed, which is why callers test the result.
SkinButton* ProfileMenu::button() const {
    return static_cast<SkinButton*>(button_.data());
}

void ProfileMenu::refresh() {
    SkinButton* b = button();
    if (b == nullptr) {
        return;
    }
    config::ConfigSession& session = window_.session();
    const auto entries = profiles::buildProfileMenu(config::currentProfile(session), session.text);
    const profiles::ProfileButtonLabel label =
        profiles::profileButtonLabelFor(entries, session.text);
    b->setText(QString::fromStdString(label.caption));
    b->setCaptionStyle(10);
    b->setTooltipText(QString::fromStdString(label.tooltip), true);
}

// Builds a new menu each time, so the check mark shows the profile that is current now.
void ProfileMenu::popup() {
    SkinButton* b = button();
    if (b == nullptr) {
        return;
    }
    // Closing a delete-on-close menu only queues its deletion, so the pointer is still good for
    // the second call. menu_ then moves on to the new menu.
    if (menu_) {
        menu_->close();
        menu_->deleteLater();
    }
    config::ConfigSession& session = window_.session();
    menu_ = new QMenu(&window_);
    menu_->setObjectName("profileMenu");
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    menu_->setStyleSheet(kMenuStyle);
    for (const auto& entry :
         profiles::buildProfileMenu(config::currentProfile(session), session.text)) {
        if (entry.separator()) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(QString::fromStdString(entry.text));
        action->setData(entry.command);
        action->setCheckable(true);
        action->setChecked(entry.checked);
        // The command is captured by value because the entries live only as long as this loop,
        // while the action fires later.
        connect(action, &QAction::triggered, this,
                [this, command = entry.command] { window_.command(command); });
    }
    menu_->setMinimumWidth(b->width());
    // Opens at the button's lower left corner and returns at once; the choice arrives later
    // through the connection above.
    menu_->popup(b->mapToGlobal(QPoint(0, b->height())));
}

// Returning true swallows the event, so the press that opens the menu never becomes a button
// click. A disabled button gets no menu.
bool ProfileMenu::eventFilter(QObject* watched, QEvent* event) {
    // Only input events are looked at: the button also sends events while it
    // is destroyed, when it is no longer a SkinButton.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::ContextMenu) {
        return QObject::eventFilter(watched, event);
    }
    SkinButton* b = button();
    if (b == nullptr || watched != b || !b->isEnabled()) {
        return QObject::eventFilter(watched, event);
    }
    switch (type) {
        case QEvent::MouseButtonPress:
        // The second press of a quick pair arrives as a double click; without this case it would
        // reach the button as an ordinary press.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const bool onArrow = mouse->position().x() >= b->width() - kArrowZone;
            if (mouse->button() == Qt::RightButton ||
                (mouse->button() == Qt::LeftButton && onArrow)) {
                popup();
                return true;
            }
            break;
        }
        case QEvent::ContextMenu:
            return true;  // the right-button press already showed the menu
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// The window is the parent and deletes the menu object; the hook's QPointer makes a call after
// that do nothing. The direct refresh() at the end gives the button its first caption.
void attachProfileMenu(MainWindow& window) {
    QPointer<ProfileMenu> menu = new ProfileMenu(window);
    window.hooks().refreshProfileButton = [menu] {
        if (menu) {
            menu->refresh();
        }
    };
    menu->refresh();
}

}  // namespace qm::ui
