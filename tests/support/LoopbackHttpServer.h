// A small HTTP/1.1 server for the tests, on a free port of 127.0.0.1: each
// path answers as its route says (a body, a redirect, silence, a drip of
// bytes, a flood), one thread per connection. Requests are recorded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpRoute {
    enum class Kind {
        Body,     // status, headers and body at once
        Silent,   // reads the request and never answers
        Drip,     // headers, then one byte of the body every dripMs
        Flood,    // floodBytes of body, with or without a Content-Length
    };
    Kind kind = Kind::Body;
    int status = 200;
    std::string body;
    std::string location;       // a Location header when not empty
    int dripMs = 500;
    uint64_t floodBytes = 0;
    bool floodLength = true;    // announce the flood's length
};

struct HttpRequest {
    std::string path;
    std::string userAgent;
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();  // ends silent and dripping answers, joins every thread
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, const HttpRoute& route);
    void Serve(const std::string& path, const std::string& body, int status = 200);
    void Serve(const std::string& path, const std::vector<uint8_t>& body);
    void Redirect(const std::string& path, const std::string& location, int status = 302);

    int port() const { return port_; }
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:PORT" + path
    std::vector<HttpRequest> Requests() const;

private:
    void AcceptLoop();
    void Answer(int fd);
    bool Wait(int ms);  // false once the server is stopping

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, HttpRoute> routes_;
    std::vector<HttpRequest> requests_;
    std::vector<int> connections_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

// A port of 127.0.0.1 on which nothing listens (bound, then closed).
int UnusedLoopbackPort();
