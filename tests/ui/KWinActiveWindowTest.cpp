// The KWin path against a fake KWin on a private session bus (KDE itself cannot
// run here): the script is written and loaded under our plugin name and run;
// what the script reports reaches the handler; a caller that is not KWin is
// ignored; the script is unloaded and its file removed when the source goes.
#include "ui/KWinActiveWindow.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/ScratchFolder.h"

namespace {

using qm::autoswitch::ActiveWindow;
using qm::ui::KWinActiveWindow;

// dbus-daemon --session on an address of its own, ended with the test.
class PrivateBus {
  public:
    PrivateBus() {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Ends with the test, however the test ends.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buffer[512];
        std::string line;
        // The address is the daemon's first line; read blocks until it is there.
        while (line.find('\n') == std::string::npos) {
            const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        address_ = QString::fromStdString(line.substr(0, line.find('\n')));
    }
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const QString& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    QString address_;
};

class FakeKWin;

// A loaded script's object: run() does what our script does first, report
// the window in front.
class FakeScript : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Script")

  public Q_SLOTS:
    void run();

  public:
    FakeKWin* kwin = nullptr;
};

// KWin's scripting interface as far as the source uses it, on a thread of its
// own so that the source's blocking calls are answered.
class FakeKWin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")

  public:
    // The script object goes with KWin to its thread.
    explicit FakeKWin(QString address) : address_(std::move(address)) { script_.setParent(this); }

    void connectToBus() {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("kwin"));
        bus.registerService(QStringLiteral("org.kde.KWin"));
        bus.registerObject(QStringLiteral("/Scripting"), this, QDBusConnection::ExportAllSlots);
        bus.registerObject(QStringLiteral("/Scripting/Script7"), &script_,
                           QDBusConnection::ExportAllSlots);
        script_.kwin = this;
    }

    // What KWin was asked, in order.
    QStringList calls;
    QString scriptText;
    QString ourService;

    void activate(const QString& resourceClass, const QString& resourceName, int pid) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ourService, KWinActiveWindow::kObjectPath,
            QStringLiteral("io.github.quillmap.AutoSwitch"), QStringLiteral("windowActivated"));
        call << resourceClass << resourceName << pid;
        QDBusConnection(QStringLiteral("kwin")).send(call);
    }

  public Q_SLOTS:
    // For the test: KWin reports another window.
    void poke() { activate(QStringLiteral("Code"), QStringLiteral("code"), 42); }
    int loadScript(const QString& path, const QString& plugin) {
        calls << QStringLiteral("loadScript ") + plugin;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            scriptText = QString::fromUtf8(file.readAll());
        }
        // The service the script calls back, as written into it.
        const qsizetype start = scriptText.indexOf(QStringLiteral("callDBus('")) + 10;
        ourService = scriptText.mid(start, scriptText.indexOf('\'', start) - start);
        return 7;
    }
    bool unloadScript(const QString& plugin) {
        calls << QStringLiteral("unloadScript ") + plugin;
        return true;
    }

  private:
    QString address_;
    FakeScript script_;
};

void FakeScript::run() {
    kwin->calls << QStringLiteral("run");
    kwin->activate(QStringLiteral("Steam"), QStringLiteral("steamwebhelper"), 99);
}

TEST(KWinActiveWindow, LoadsTheScriptTakesKWinsReportsAndUnloadsAtTheEnd) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    qm::test::ScratchFolder folder;

    FakeKWin kwin(bus.address());
    QThread kwinThread;
    // Ended however the test ends.
    struct Stop {
        QThread& thread;
        ~Stop() {
            thread.quit();
            thread.wait();
        }
    } stop{kwinThread};
    kwin.moveToThread(&kwinThread);
    kwinThread.start();
    QMetaObject::invokeMethod(&kwin, &FakeKWin::connectToBus, Qt::BlockingQueuedConnection);

    QDBusConnection ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("ours"));
    ASSERT_TRUE(ours.isConnected());
    std::vector<ActiveWindow> seen;
    QString error;
    const QString scriptPath = QString::fromStdString(folder / "quillmap-autoswitch.js");
    {
        auto source = KWinActiveWindow::start(
            ours, QString::fromStdString(folder.path()),
            [&](const ActiveWindow& w) { seen.push_back(w); }, &error);
        ASSERT_NE(source, nullptr) << error.toStdString();
        // The script's first report arrives through our event loop.
        for (int i = 0; i < 500 && seen.empty(); ++i) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (ActiveWindow{"steamwebhelper", "Steam", "", 99}));
        QString service;
        QString text;
        QMetaObject::invokeMethod(
            &kwin,
            [&] {
                service = kwin.ourService;
                text = kwin.scriptText;
            },
            Qt::BlockingQueuedConnection);
        EXPECT_EQ(service, ours.baseService());
        EXPECT_EQ(text, KWinActiveWindow::scriptText(ours.baseService()));
        EXPECT_TRUE(QFile::exists(scriptPath));

        // Anyone else on the bus is not KWin and is not listened to.
        QDBusConnection other =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("other"));
        QDBusMessage forged = QDBusMessage::createMethodCall(
            ours.baseService(), KWinActiveWindow::kObjectPath,
            QStringLiteral("io.github.quillmap.AutoSwitch"), QStringLiteral("windowActivated"));
        forged << QStringLiteral("Forged") << QStringLiteral("forged") << 1;
        ASSERT_TRUE(other.send(forged));
        // KWin reports the next window only after the forged call has passed
        // the bus, so the forged one would have come first.
        other.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("poke")));
        for (int i = 0; i < 500 && seen.size() < 2; ++i) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1], (ActiveWindow{"code", "Code", "", 42}));
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }
    EXPECT_FALSE(QFile::exists(scriptPath));
    QStringList calls;
    QMetaObject::invokeMethod(
        &kwin, [&] { calls = kwin.calls; }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(calls,
              (QStringList{"unloadScript quillmap-autoswitch", "loadScript quillmap-autoswitch",
                           "run", "unloadScript quillmap-autoswitch"}));
    QDBusConnection::disconnectFromBus(QStringLiteral("ours"));
}

TEST(KWinActiveWindow, WithoutKWinOnTheBusThereIsNoSource) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    qm::test::ScratchFolder folder;
    QDBusConnection ours = QDBusConnection::connectToBus(bus.address(), QStringLiteral("alone"));
    QString error;
    EXPECT_EQ(KWinActiveWindow::start(ours, QString::fromStdString(folder.path()), {}, &error),
              nullptr);
    EXPECT_EQ(error, "KWin is not on the session bus");
    QDBusConnection::disconnectFromBus(QStringLiteral("alone"));
}

}  // namespace

// Angle brackets: the generated file lies in the build folder, not beside this one.
#include <KWinActiveWindowTest.moc>
