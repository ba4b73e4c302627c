#pragma once
// A tiny HTTP server on 127.0.0.1 that answers every request with one body:
// the version file of the test build's update check.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// The port of the build's RIGSIGHT_VERSION_URL ("http://127.0.0.1:47631/...").
unsigned short VersionPort();
// True when the build's version file address is on 127.0.0.1, so that the
// tests can serve it; a deployment build's is not.
bool LoopbackVersionUrl();

class VersionServer {
public:
    VersionServer() = default;
    ~VersionServer() { Stop(); }
    VersionServer(const VersionServer&) = delete;
    VersionServer& operator=(const VersionServer&) = delete;

    // Listens on 127.0.0.1:port; false when the port cannot be had.
    bool Start(unsigned short port);
    void Stop();
    void SetBody(const std::string& body);
    // Requests answered so far.
    int requests() const { return requests_.load(); }
    // Request line of the last request ("GET /version.txt HTTP/1.1").
    std::string lastRequestLine();

private:
    void Serve();
    void Answer(SOCKET client);

    SOCKET listener_ = INVALID_SOCKET;
    std::thread thread_;
    std::mutex mutex_;
    std::string body_;
    std::string lastRequestLine_;
    std::atomic<int> requests_{0};
    bool winsock_ = false;
};
