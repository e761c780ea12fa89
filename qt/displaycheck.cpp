/*
 * Finds out whether a graphical display can be used, before one is opened. displayAvailable reads
 * the environment, and only a DISPLAY value is put to the test: xServerAnswers splits it into host
 * and number and tries to connect, through a local socket or over TCP. A connection made is answer
 * enough; it is closed at once and no X11 data is exchanged.
 */
#include "displaycheck.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Takes over `fd` and closes it whether or not the connection succeeds, so callers must not use it
// again.
bool connectsTo(int fd, const sockaddr* address, socklen_t length)
{
    const bool connected = ::connect(fd, address, length) == 0;
    ::close(fd);
    return connected;
}

bool localServerAnswers(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    // Each attempt needs a new socket, as connectsTo closes the one it gets.
    for (const bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The abstract name that servers on Linux listen on, with a leading zero byte.
        const std::size_t offset = abstract ? 1 : 0;
        if (path.size() + offset >= sizeof address.sun_path) {
            ::close(fd);
            return false;
        }
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // Every byte within the length belongs to an abstract name, so no terminator is counted
        // there; a file system path includes its own. For display 0 both lengths come out equal.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        if (connectsTo(fd, reinterpret_cast<const sockaddr*>(&address), length))
            return true;
    }
    return false;
}

bool remoteServerAnswers(const std::string& host, const std::string& number)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Display 10 is reached on port 6010. The caller has made sure that `number` is one to five
    // digits, so stoi can't throw.
    const std::string port = std::to_string(6000 + std::stoi(number));
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    bool answers = false;
    // A host may have several addresses, IPv4 and IPv6 alike; the first that accepts ends the
    // search.
    for (addrinfo* entry = found; entry && !answers; entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd >= 0)
            answers = connectsTo(fd, entry->ai_addr, entry->ai_addrlen);
    }
    ::freeaddrinfo(found);
    return answers;
}

} // namespace

bool xServerAnswers(const std::string& display)
{
    // The last colon separates the number, so a host with colons of its own stays whole: ::1:0
    // gives host ::1 and number 0.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    // Drops the screen: localhost:10.0 leaves 10. Without a dot, find returns npos and the whole
    // text stays.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 5)
        return false;
    if (host.empty() || host == "unix" || host.rfind("/", 0) == 0)
        return localServerAnswers(number);
    return remoteServerAnswers(host, number);
}

bool displayAvailable()
{
    const auto valueOf = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // Either variable settles the matter without a connection, so a Wayland session or an
    // explicitly chosen Qt platform needs no X server.
    if (!valueOf("WAYLAND_DISPLAY").empty() || !valueOf("QT_QPA_PLATFORM").empty())
        return true;
    const std::string display = valueOf("DISPLAY");
    return !display.empty() && xServerAnswers(display);
}
