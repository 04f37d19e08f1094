// The window in front on sway and i3, from their IPC socket (SWAYSOCK,
// I3SOCK): subscribed to window events, each "focus" event names the new
// window's app_id (Wayland) or WM_CLASS (X11 clients) and its pid.
//
// The framing is written here rather than taken from a library: a message is
// the six bytes "i3-ipc", a 32-bit payload length, a 32-bit type (both in the
// machine's byte order) and a JSON payload, which is all a client needs; the
// only client library Debian packages, i3ipc-glib, would bring GLib's main
// loop into a Qt program for that.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autoswitch/ActiveWindowSource.h"

namespace qm::autoswitch {

namespace i3ipc {
inline constexpr uint32_t kGetTree = 4;
inline constexpr uint32_t kSubscribe = 2;
inline constexpr uint32_t kWindowEvent = 0x80000003;
// Far above any tree of a real desktop; a larger length is a broken stream.
inline constexpr uint32_t kMaxPayload = 16 * 1024 * 1024;

std::string frame(uint32_t type, const std::string& payload);

struct Message {
    uint32_t type = 0;
    std::string payload;
};

// Collects bytes as they come and hands out whole messages.
class MessageReader {
  public:
    void append(const char* bytes, size_t length) { buffer_.append(bytes, length); }
    // The next whole message, false when more bytes are needed. A bad magic or
    // a length over kMaxPayload sets broken().
    bool next(Message* message);
    bool broken() const { return broken_; }

  private:
    std::string buffer_;
    bool broken_ = false;
};

// The window of a window event's "container", or of the focused node of a
// tree; false when the JSON holds none.
bool windowOfContainer(const std::string& containerJson, ActiveWindow* window);
// A window event: true with the window when it is a focus change.
bool focusChange(const std::string& eventJson, ActiveWindow* window);
// The focused window of a GET_TREE answer.
bool focusedInTree(const std::string& treeJson, ActiveWindow* window);
// Every window of a GET_TREE answer.
std::vector<ActiveWindow> windowsInTree(const std::string& treeJson);
}  // namespace i3ipc

class I3IpcActiveWindow : public ActiveWindowSource {
  public:
    // name is "sway" or "i3". Null with *error when the socket does not answer.
    static std::unique_ptr<I3IpcActiveWindow> connect(const std::string& socketPath,
                                                      std::string name, ActiveWindowHandler handler,
                                                      std::string* error);
    ~I3IpcActiveWindow() override;

    std::string name() const override { return name_; }
    int eventFd() const override { return fd_; }
    void readEvents() override;
    bool connected() const override { return fd_ >= 0 && !reader_.broken(); }
    std::vector<ActiveWindow> openWindows() override;

  private:
    I3IpcActiveWindow(int fd, std::string socketPath, std::string name,
                      ActiveWindowHandler handler);
    void report(const ActiveWindow& window);

    int fd_;
    std::string socketPath_;
    std::string name_;
    ActiveWindowHandler handler_;
    i3ipc::MessageReader reader_;
    std::optional<ActiveWindow> last_;
};

}  // namespace qm::autoswitch
