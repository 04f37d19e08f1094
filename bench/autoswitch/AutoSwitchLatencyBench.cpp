// From a focus change to the keyboard reporting the new active profile: a
// compositor (sway's IPC protocol, scripted on a socket of our own) reports a
// new window in front; the switching service waits its settle time on the Qt
// event loop and switches the emulated keyboard (1 ms per report each way);
// the time ends when the keyboard's information block, read back, holds the
// new profile. Each iteration alternates between two applications with rules
// for profiles 2 and 3.
//
// Counters: latency_ms (mean), over_settle_ms (latency minus the 250 ms settle
// time) and exchange_ms (one bare information-block exchange, for comparison).
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "autoswitch/AutoSwitchSettings.h"
#include "autoswitch/I3IpcActiveWindow.h"
#include "device/KeyboardArrival.h"
#include "platform/SettingsStore.h"
#include "platform/UserPrompt.h"
#include "protocol/CommandSet.h"
#include "protocol/DeviceInfoBlock.h"
#include "protocol/KeyboardLink.h"
#include "sim/SimBackend.h"
#include "ui/AutoSwitchService.h"

namespace {

using namespace qm;

class NoPrompt : public platform::UserPrompt {
  public:
    void message(const std::string&) override {}
    void topmostMessage(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
};

// Accepts one client, answers the subscription and the tree, then sends one
// focus event per byte written to poke().
class ScriptedCompositor {
  public:
    explicit ScriptedCompositor(const std::string& path) {
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listenFd_, 1);
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedCompositor() {
        ::close(control_[0]);
        thread_.join();
        ::close(control_[1]);
        ::close(listenFd_);
    }
    void focus(char application) { (void)::write(control_[0], &application, 1); }

  private:
    void serve() {
        const int client = ::accept(listenFd_, nullptr, nullptr);
        char buffer[256];
        (void)::read(client, buffer, 14 + 10);  // the subscription
        send(client, autoswitch::i3ipc::frame(2, R"({"success":true})"));
        (void)::read(client, buffer, 14);  // the tree request
        send(client, autoswitch::i3ipc::frame(4, R"({"nodes":[]})"));
        char application = 0;
        while (::read(control_[1], &application, 1) == 1) {
            send(client, autoswitch::i3ipc::frame(
                             autoswitch::i3ipc::kWindowEvent,
                             std::string(R"({"change":"focus","container":{"app_id":"app-)") +
                                 application + R"(","pid":1}})"));
        }
        ::close(client);
    }
    static void send(int fd, const std::string& bytes) {
        (void)::write(fd, bytes.data(), bytes.size());
    }

    int listenFd_ = -1;
    int control_[2] = {-1, -1};
    std::thread thread_;
};

class KeyboardTarget : public autoswitch::SwitchTarget {
  public:
    explicit KeyboardTarget(protocol::KeyboardLink& link) : link_(link) {}
    bool canSwitchAutomatically() const override { return true; }
    bool keyboardPresent() const override { return true; }
    void requestProfileSwitch(int onboardProfile) override {
        protocol::setActiveProfile(link_, onboardProfile);
        protocol::DeviceInfoBlock info;
        if (protocol::cmdReadInfo(link_, info) == 1) {
            reported = info.activeProfile();
        }
    }
    int reported = -1;

  private:
    protocol::KeyboardLink& link_;
};

void BM_FocusChangeToActiveProfile(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench_autoswitch";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();

    sim::SimBackend bus;
    bus.addKeyboard(sim::Variant::A);
    protocol::KeyboardLink link(bus);
    NoPrompt prompt;
    device::connectKeyboardOnce(link, prompt, [](std::string_view k) { return std::string(k); });
    KeyboardTarget target(link);

    platform::SettingsStore store(root + "/config");
    autoswitch::addRule(store, "app-b", 2);
    autoswitch::addRule(store, "app-c", 3);
    ScriptedCompositor compositor(root + "/sway.sock");
    ui::AutoSwitchService service(
        store, target, {autoswitch::BackendKind::Sway, root + "/sway.sock", ""}, folder.path());
    service.start();

    QElapsedTimer exchange;
    exchange.start();
    protocol::DeviceInfoBlock info;
    protocol::cmdReadInfo(link, info);
    const double exchangeMs = static_cast<double>(exchange.nsecsElapsed()) / 1e6;

    char next = 'b';
    double total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        const int wanted = next == 'b' ? 1 : 2;
        target.reported = -1;
        QElapsedTimer clock;
        clock.start();
        compositor.focus(next);
        while (target.reported != wanted && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (target.reported != wanted) {
            state.SkipWithError("the keyboard did not switch within 5 s");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        ++count;
        next = next == 'b' ? 'c' : 'b';
    }
    if (count > 0) {
        state.counters["latency_ms"] = total / static_cast<double>(count);
        state.counters["over_settle_ms"] =
            total / static_cast<double>(count) - autoswitch::kSettleMs;
        state.counters["exchange_ms"] = exchangeMs;
    }
}
BENCHMARK(BM_FocusChangeToActiveProfile)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
