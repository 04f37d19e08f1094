/*
 * Learns the active window from KWin by way of a script that calls back over D-Bus. start()
 * creates the object, since the constructor is private: it registers it on the bus, writes the
 * script with our bus name in it, and has KWin load and run it. From then on the script's calls
 * arrive in windowActivated(), which checks the sender and passes the window to the handler. The
 * destructor undoes these steps, also when start() gives up halfway.
 */
#include "ui/KWinActiveWindow.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>

namespace qm::ui {
namespace {

constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kScriptInterface = "org.kde.kwin.Script";

QDBusMessage callKWin(QDBusConnection& bus, const QString& path, const QString& interface,
                      const QString& method, const QList<QVariant>& arguments = {}) {
    // Blocks the caller for up to 5000 ms. A failure or timeout comes back as a message of type
    // ErrorMessage.
    QDBusMessage call = QDBusMessage::createMethodCall(kKWinService, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, 5000);
}

}  // namespace

// The interface and method names in the script must match Q_CLASSINFO and the windowActivated
// slot. The last script line reports the window that is already in front, because the signal tells
// only of later changes.
QString KWinActiveWindow::scriptText(const QString& service) {
    // KWin 6 names the signal windowActivated and the property activeWindow;
    // KWin 5 clientActivated and activeClient.
    return QStringLiteral(
               "function report(w) {\n"
               "    if (!w) return;\n"
               "    callDBus('%1', '%2', 'io.github.quillmap.AutoSwitch', 'windowActivated',\n"
               "             String(w.resourceClass), String(w.resourceName), w.pid || 0);\n"
               "}\n"
               "if (workspace.windowActivated) workspace.windowActivated.connect(report);\n"
               "else workspace.clientActivated.connect(report);\n"
               "report(workspace.activeWindow || workspace.activeClient);\n")
        .arg(service, QString::fromLatin1(kObjectPath));
}

std::unique_ptr<KWinActiveWindow> KWinActiveWindow::start(QDBusConnection bus,
                                                          const QString& scriptFolder,
                                                          autoswitch::ActiveWindowHandler handler,
                                                          QString* error) {
    const auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    if (!bus.isConnected()) {
        return fail(QStringLiteral("no D-Bus session bus"));
    }
    if (!bus.interface()->isServiceRegistered(kKWinService).value()) {
        return fail(QStringLiteral("KWin is not on the session bus"));
    }
    std::unique_ptr<KWinActiveWindow> source(new KWinActiveWindow(bus, std::move(handler)));
    // Registered before the script runs, because the script calls back as soon as it starts. Only
    // slots marked Q_SCRIPTABLE are exported.
    if (!bus.registerObject(kObjectPath, source.get(), QDBusConnection::ExportScriptableSlots)) {
        return fail(QStringLiteral("cannot register %1 on the session bus").arg(kObjectPath));
    }
    source->scriptPath_ = scriptFolder + QStringLiteral("/quillmap-autoswitch.js");
    QFile script(source->scriptPath_);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        script.write(scriptText(bus.baseService()).toUtf8()) < 0) {
        return fail(QStringLiteral("cannot write %1").arg(source->scriptPath_));
    }
    // Closing flushes the buffered text to disk before KWin is told to read the file.
    script.close();

    // A script of ours left from a run that crashed would report twice.
    callKWin(bus, kScriptingPath, kScriptingInterface, QStringLiteral("unloadScript"),
             {QString::fromLatin1(kPluginName)});
    const QDBusReply<int> id =
        callKWin(bus, kScriptingPath, kScriptingInterface, QStringLiteral("loadScript"),
                 {source->scriptPath_, QString::fromLatin1(kPluginName)});
    // A D-Bus error, a reply that is not an int and a negative id all count as a refusal.
    if (!id.isValid() || id.value() < 0) {
        return fail(QStringLiteral("KWin did not load the script: %1").arg(id.error().message()));
    }
    // Set before the run call, so that the destructor unloads the script even if running it fails.
    source->loaded_ = true;
    // KWin 6 places the script at /Scripting/Script<id>, KWin 5 at /<id>.
    const QDBusMessage run = callKWin(bus, QStringLiteral("/Scripting/Script%1").arg(id.value()),
                                      kScriptInterface, QStringLiteral("run"));
    // With id 3 this tries /Scripting/Script3 and, if that answers with an error, /3. If both
    // fail, the first error is the one reported.
    if (run.type() == QDBusMessage::ErrorMessage &&
        callKWin(bus, QStringLiteral("/%1").arg(id.value()), kScriptInterface,
                 QStringLiteral("run"))
                .type() == QDBusMessage::ErrorMessage) {
        return fail(QStringLiteral("KWin did not run the script: %1").arg(run.errorMessage()));
    }
    return source;
}

KWinActiveWindow::KWinActiveWindow(QDBusConnection bus, autoswitch::ActiveWindowHandler handler)
    : bus_(std::move(bus)), handler_(std::move(handler)) {}

KWinActiveWindow::~KWinActiveWindow() {
    if (loaded_) {
        callKWin(bus_, kScriptingPath, kScriptingInterface, QStringLiteral("unloadScript"),
                 {QString::fromLatin1(kPluginName)});
    }
    bus_.unregisterObject(kObjectPath);
    if (!scriptPath_.isEmpty()) {
        QFile::remove(scriptPath_);
    }
}

void KWinActiveWindow::windowActivated(const QString& resourceClass, const QString& resourceName,
                                       int pid) {
    // A direct call from within the program has no D-Bus message to check and is accepted.
    if (calledFromDBus()) {
        // The sender of a message is a unique name such as ":1.42", so it is compared with the
        // current owner of the service and not with the service name itself.
        const QString kwin = bus_.interface()->serviceOwner(kKWinService).value();
        if (message().service() != kwin) {
            return;
        }
    }
    if (handler_) {
        // The handler's structure takes the resource name first and the class second, the reverse
        // of the slot's parameters. A pid that is not positive becomes 0.
        handler_({resourceName.toStdString(), resourceClass.toStdString(), "",
                  pid > 0 ? static_cast<pid_t>(pid) : 0});
    }
}

}  // namespace qm::ui
