/*
 * Talks to sway or i3 over their IPC socket and reports focus changes as ActiveWindow values. The
 * i3ipc part frames requests, cuts the byte stream into messages and reads windows out of the
 * JSON. connect() subscribes to window events and then asks for the tree while the socket still
 * blocks; after that readEvents() drains it without blocking and passes tree answer and events
 * alike to report(). openWindows() uses a separate short-lived connection.
 */
#include "autoswitch/I3IpcActiveWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace qm::autoswitch {
namespace i3ipc {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// Six magic bytes, then a 4-byte length and a 4-byte type: 14 bytes, with the length at offset 6
// and the type at offset 10.
constexpr size_t kHeader = sizeof(kMagic) + 8;

std::string stringField(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    // A field may be present but null, as app_id is in sway for X11 programs; that gives "" just
    // like a missing field.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool windowOf(const nlohmann::json& node, ActiveWindow* window) {
    if (!node.is_object()) {
        return false;
    }
    ActiveWindow found;
    found.appId = stringField(node, "app_id");
    const auto properties = node.find("window_properties");
    if (properties != node.end() && properties->is_object()) {
        found.windowClass = stringField(*properties, "class");
        found.instance = stringField(*properties, "instance");
    }
    const auto pid = node.find("pid");
    // The value is compared as 64 bits before the cast, so a number that does not fit a 32-bit pid
    // is dropped instead of wrapping to another process's pid.
    if (pid != node.end() && pid->is_number_integer() && pid->get<int64_t>() > 0 &&
        pid->get<int64_t>() < (int64_t{1} << 31)) {
        found.pid = static_cast<pid_t>(pid->get<int64_t>());
    }
    // One identifying field is enough for a window. When there is none, the caller's window is
    // left unchanged.
    if (found.appId.empty() && found.windowClass.empty() && found.instance.empty() &&
        found.pid == 0) {
        return false;  // a workspace or split container, not a window
    }
    *window = found;
    return true;
}

nlohmann::json parse(const std::string& text) {
    // Without exceptions, malformed text gives a discarded value that is not an object, so the
    // callers' is_object() checks turn it into "no window".
    return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// Depth-first over nodes and floating_nodes, bounded: a real tree is a few
// levels deep.
template <typename Visit>
void walk(const nlohmann::json& node, Visit&& visit, int depth = 0) {
    // When visit returns false, the children of that node are skipped, but its siblings are still
    // visited.
    if (!node.is_object() || depth > 64 || !visit(node)) {
        return;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        const auto list = node.find(children);
        if (list != node.end() && list->is_array()) {
            for (const auto& child : *list) {
                walk(child, visit, depth + 1);
            }
        }
    }
}

}  // namespace

std::string frame(uint32_t type, const std::string& payload) {
    std::string bytes(kMagic, sizeof(kMagic));
    // Length and type go out in the machine's own byte order, as the i3 protocol wants. The
    // payload ["window"] has 10 bytes, so its frame has 24.
    const uint32_t length = static_cast<uint32_t>(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes.append(reinterpret_cast<const char*>(&type), 4);
    return bytes + payload;
}

bool MessageReader::next(Message* message) {
    // Broken is final: once a header is wrong, nothing tells where the next message starts.
    if (broken_ || buffer_.size() < kHeader) {
        return false;
    }
    if (std::memcmp(buffer_.data(), kMagic, sizeof(kMagic)) != 0) {
        broken_ = true;
        return false;
    }
    uint32_t length = 0;
    std::memcpy(&length, buffer_.data() + 6, 4);
    // Checked before waiting for the payload, or a nonsense length would keep the buffer growing
    // towards 4 GiB.
    if (length > kMaxPayload) {
        broken_ = true;
        return false;
    }
    // An incomplete message stays in the buffer for a later call: with length 100, nothing is
    // taken until 114 bytes are there.
    if (buffer_.size() < kHeader + length) {
        return false;
    }
    std::memcpy(&message->type, buffer_.data() + 10, 4);
    message->payload = buffer_.substr(kHeader, length);
    buffer_.erase(0, kHeader + length);
    return true;
}

bool windowOfContainer(const std::string& containerJson, ActiveWindow* window) {
    return windowOf(parse(containerJson), window);
}

bool focusChange(const std::string& eventJson, ActiveWindow* window) {
    const nlohmann::json event = parse(eventJson);
    // Window events also report titles, moves and closings; only "focus" changes the window in
    // front.
    if (!event.is_object() || stringField(event, "change") != "focus") {
        return false;
    }
    const auto container = event.find("container");
    return container != event.end() && windowOf(*container, window);
}

bool focusedInTree(const std::string& treeJson, ActiveWindow* window) {
    bool found = false;
    walk(parse(treeJson), [&](const nlohmann::json& node) {
        const auto focused = node.find("focused");
        // The test of found is needed because walk() goes on to the siblings after a hit. A
        // focused node that is no window, such as an empty workspace, leaves found false and the
        // search continues.
        if (!found && focused != node.end() && focused->is_boolean() && focused->get<bool>()) {
            found = windowOf(node, window);
        }
        return !found;
    });
    return found;
}

std::vector<ActiveWindow> windowsInTree(const std::string& treeJson) {
    std::vector<ActiveWindow> windows;
    walk(parse(treeJson), [&](const nlohmann::json& node) {
        ActiveWindow window;
        const auto children = node.find("nodes");
        // Containers with tiled children are passed over, so a split is not listed beside the
        // windows in it. windowOf() then drops leaves that are no windows, such as empty
        // workspaces.
        const bool leaf = children == node.end() || !children->is_array() || children->empty();
        if (leaf && windowOf(node, &window)) {
            windows.push_back(window);
        }
        return true;
    });
    return windows;
}

}  // namespace i3ipc

namespace {

// Returns a blocking descriptor that the caller must close, or -1 with the reason in error, which
// must not be null.
int connectSocket(const std::string& path, std::string* error) {
    sockaddr_un address{};
    // The path needs room for its terminating null byte, which the copy below includes; with
    // Linux's 108-byte sun_path, 107 bytes is the longest that fits.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *error = "the IPC socket path is empty or too long";
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::strerror(errno);
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        *error = "cannot connect to " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that would end the
        // program.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One answer of the given type on a blocking socket, waiting at most timeoutMs
// for each piece; events that come first are skipped.
bool awaitReply(int fd, uint32_t type, int timeoutMs, std::string* payload) {
    i3ipc::MessageReader reader;
    char buffer[65536];
    for (;;) {
        i3ipc::Message message;
        // Messages already received are used up before polling, because one recv() may bring
        // several and the wanted answer may be among them.
        while (reader.next(&message)) {
            if (message.type == type) {
                *payload = std::move(message.payload);
                return true;
            }
        }
        pollfd p{fd, POLLIN, 0};
        if (reader.broken() || ::poll(&p, 1, timeoutMs) <= 0) {
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return false;
        }
        reader.append(buffer, static_cast<size_t>(n));
    }
}

constexpr int kAnswerTimeoutMs = 2000;

}  // namespace

std::unique_ptr<I3IpcActiveWindow> I3IpcActiveWindow::connect(const std::string& socketPath,
                                                              std::string name,
                                                              ActiveWindowHandler handler,
                                                              std::string* error) {
    std::string ignored;
    // Lets the code below write a reason without asking each time whether the caller wants one.
    std::string& why = error ? *error : ignored;
    const int fd = connectSocket(socketPath, &why);
    if (fd < 0) {
        return nullptr;
    }
    std::string reply;
    if (!sendAll(fd, i3ipc::frame(i3ipc::kSubscribe, R"(["window"])")) ||
        !awaitReply(fd, i3ipc::kSubscribe, kAnswerTimeoutMs, &reply) ||
        reply.find("true") == std::string::npos) {
        why = name + " did not accept the subscription to window events";
        ::close(fd);
        return nullptr;
    }
    // The window in front now arrives as the tree's answer, through the event loop.
    if (!sendAll(fd, i3ipc::frame(i3ipc::kGetTree, ""))) {
        why = name + " closed the connection";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // From here the object owns the descriptor and its destructor closes it; the failure paths
    // above close it themselves.
    return std::unique_ptr<I3IpcActiveWindow>(
        new I3IpcActiveWindow(fd, socketPath, std::move(name), std::move(handler)));
}

I3IpcActiveWindow::I3IpcActiveWindow(int fd, std::string socketPath, std::string name,
                                     ActiveWindowHandler handler)
    : fd_(fd),
      socketPath_(std::move(socketPath)),
      name_(std::move(name)),
      handler_(std::move(handler)) {}

I3IpcActiveWindow::~I3IpcActiveWindow() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void I3IpcActiveWindow::readEvents() {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n > 0) {
            reader_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The end of the stream is tested first because recv() does not set errno when it returns
        // 0. EAGAIN just means that everything waiting has been read.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            ::close(fd_);
            fd_ = -1;
        }
        break;
    }
    i3ipc::Message message;
    // Runs even after the connection was closed above, so complete messages that came before the
    // end are still reported. A partial one stays in reader_ for the next call.
    while (reader_.next(&message)) {
        ActiveWindow window;
        if ((message.type == i3ipc::kWindowEvent && i3ipc::focusChange(message.payload, &window)) ||
            (message.type == i3ipc::kGetTree && i3ipc::focusedInTree(message.payload, &window))) {
            report(window);
        }
    }
}

void I3IpcActiveWindow::report(const ActiveWindow& window) {
    // The tree's answer and an event can name the same window; the repeat is dropped, so the
    // handler does not see one window twice in a row.
    if (last_ && *last_ == window) {
        return;
    }
    last_ = window;
    if (handler_) {
        handler_(window);
    }
}

std::vector<ActiveWindow> I3IpcActiveWindow::openWindows() {
    // A connection of its own, so that the answer does not mix with the events.
    std::string error;
    const int fd = connectSocket(socketPath_, &error);
    if (fd < 0) {
        return {};
    }
    std::string tree;
    std::vector<ActiveWindow> windows;
    // A failed request or a timeout gives an empty list, the same as a desktop without windows.
    if (sendAll(fd, i3ipc::frame(i3ipc::kGetTree, "")) &&
        awaitReply(fd, i3ipc::kGetTree, kAnswerTimeoutMs, &tree)) {
        windows = i3ipc::windowsInTree(tree);
    }
    ::close(fd);
    return windows;
}

}  // namespace qm::autoswitch
