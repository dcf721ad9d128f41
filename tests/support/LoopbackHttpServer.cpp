// The tests' HTTP server: plain sockets, one answer per connection
// ("Connection: close"), every wait cut short when the server stops.
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// The server runs one accepting thread and one thread per connection. Answer reads a request,
// records it, copies the matching route and plays it out through SendAll, which repeats send until
// the whole buffer is taken or the connection fails. The mutex guards routes, requests and the
// list of open connections. The destructor raises the stop flag, shuts the open connections down
// and joins the threads, so an answer that waits or floods ends early.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A client that hangs up early would otherwise raise SIGPIPE and end the test process.
        // With the flag, send just returns an error.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SendAll(int fd, const std::string& text) { return SendAll(fd, text.data(), text.size()); }

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

std::string Head(int status, const std::string& extra)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\nConnection: close\r\n" + extra + "\r\n";
}

std::string HeaderValue(const std::string& request, const char* name)
{
    // The leading line break ties the match to the start of a header line. The name is matched
    // with its exact case, and an absent header gives an empty string.
    const std::string key = std::string("\r\n") + name + ": ";
    const size_t at = request.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    return request.substr(start, request.find("\r\n", start) - start);
}

int ListenOnLoopback(int* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back after the bind. On
    // failure the caller's port stays as it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    listenFd_ = ListenOnLoopback(&port_);
    if (listenFd_ >= 0) acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        // Setting the flag under the lock leaves no gap: a connection is either already listed and
        // shut down here, or the accept loop sees the flag and closes it.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (const int fd : connections_) shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    // The acceptor goes first because it is what adds to threads_. The lock is released by now,
    // since finishing answers need it to leave the list.
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : threads_) t.join();
    if (listenFd_ >= 0) close(listenFd_);
}

void LoopbackHttpServer::Route(const std::string& path, const HttpRoute& route)
{
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = route;
}

void LoopbackHttpServer::Serve(const std::string& path, const std::string& body, int status)
{
    HttpRoute route;
    route.status = status;
    route.body = body;
    Route(path, route);
}

void LoopbackHttpServer::Serve(const std::string& path, const std::vector<uint8_t>& body)
{
    Serve(path, std::string(body.begin(), body.end()));
}

void LoopbackHttpServer::Redirect(const std::string& path, const std::string& location, int status)
{
    HttpRoute route;
    route.status = status;
    route.location = location;
    Route(path, route);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() const
{
    // Hands out a copy, so the caller can inspect it while further requests arrive.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool LoopbackHttpServer::Wait(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The result is inverted: a full wait gives true, and a stop cuts the wait short with false.
    // The predicate also covers a stop that came before the wait.
    return !stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!stopping_) {
        pollfd p = {listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop look at the stop flag even when no client connects.
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            close(fd);
            break;
        }
        // The lock is held until the thread is stored, so even a very quick answer finds its
        // descriptor in the list when it comes to remove it.
        connections_.push_back(fd);
        threads_.emplace_back([this, fd] { Answer(fd); });
    }
}

void LoopbackHttpServer::Answer(int fd)
{
    std::string request;
    char buffer[4096];
    // A request may arrive in pieces, so reading goes on to the blank line that ends the headers,
    // or until 64 KB have come in.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    // The path lies between the first two spaces: "GET /a HTTP/1.1" has them at 3 and 6, which
    // gives "/a". A malformed line leaves the path empty.
    const size_t pathStart = request.find(' ');
    const size_t pathEnd = pathStart == std::string::npos ? std::string::npos : request.find(' ', pathStart + 1);
    HttpRequest seen;
    if (pathEnd != std::string::npos) seen.path = request.substr(pathStart + 1, pathEnd - pathStart - 1);
    seen.userAgent = HeaderValue(request, "User-Agent");
    HttpRoute route;
    bool found = false;
    {
        // The route is copied so that the slow sending below runs without the lock, and a route
        // replaced meanwhile doesn't disturb this answer.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(seen);
        const auto it = routes_.find(seen.path);
        found = it != routes_.end();
        if (found) route = it->second;
    }
    if (!found) {
        route.status = 404;
        route.body = "not here\n";
    }
    const std::string length = "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    switch (route.kind) {
    case HttpRoute::Kind::Body: {
        std::string extra = length;
        if (!route.location.empty()) extra += "Location: " + route.location + "\r\n";
        if (SendAll(fd, Head(route.status, extra))) SendAll(fd, route.body);
        break;
    }
    case HttpRoute::Kind::Silent:
        while (Wait(1000)) {}
        break;
    case HttpRoute::Kind::Drip:
        if (!SendAll(fd, Head(route.status, length))) break;
        // The wait precedes each byte, so the client has the headers at once but the first byte
        // only after dripMs.
        for (size_t i = 0; i < route.body.size() && Wait(route.dripMs); ++i)
            if (!SendAll(fd, &route.body[i], 1)) break;
        break;
    case HttpRoute::Kind::Flood: {
        const std::string extra = route.floodLength ? "Content-Length: " + std::to_string(route.floodBytes) + "\r\n" : "";
        if (!SendAll(fd, Head(route.status, extra))) break;
        static const std::string chunk(65536, 'x');
        for (uint64_t sent = 0; sent < route.floodBytes && !stopping_; sent += chunk.size())
            if (!SendAll(fd, chunk)) break;
        break;
    }
    }
    // The descriptor leaves the list before it is closed, both under the lock. Otherwise the
    // destructor could shut down a number the system had already given to something else.
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < connections_.size(); ++i) {
        if (connections_[i] == fd) {
            connections_.erase(connections_.begin() + static_cast<long>(i));
            break;
        }
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

int UnusedLoopbackPort()
{
    int port = 0;
    const int fd = ListenOnLoopback(&port);
    // Closing the listener frees the port, and its number is still returned. If no socket could be
    // opened the result is 0.
    if (fd >= 0) close(fd);
    return port;
}
