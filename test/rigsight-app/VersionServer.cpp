#include "VersionServer.h"

#include <ws2tcpip.h>

#include <cwchar>

#include "RigsightSettings.h"

unsigned short VersionPort() {
    const std::wstring url = RIGSIGHT_VERSION_URL;
    const size_t colon = url.find(L':', 7);
    return static_cast<unsigned short>(colon == std::wstring::npos ? 80 : std::wcstoul(url.c_str() + colon + 1,
                                                                                       nullptr, 10));
}

bool LoopbackVersionUrl() { return std::wstring(RIGSIGHT_VERSION_URL).compare(0, 17, L"http://127.0.0.1:") == 0; }

bool VersionServer::Start(unsigned short port) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    // Set before the socket calls, so that Stop balances WSAStartup even when Start fails further
    // on.
    winsock_ = true;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET) return false;
    // The previous test's connections may still linger in TIME_WAIT.
    BOOL reuse = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof(reuse));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 8) != 0) {
        closesocket(listener_);
        listener_ = INVALID_SOCKET;
        return false;
    }
    // The socket already listens here, so a client connecting before the thread reaches accept
    // waits in the backlog.
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void VersionServer::Stop() {
    if (listener_ != INVALID_SOCKET) {
        closesocket(listener_);  // ends the accept loop
        listener_ = INVALID_SOCKET;
    }
    // Joined before WSACleanup, since the thread may still be answering a client.
    if (thread_.joinable()) thread_.join();
    if (winsock_) WSACleanup();
    winsock_ = false;
}

void VersionServer::SetBody(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = body;
}

std::string VersionServer::lastRequestLine() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRequestLine_;
}

void VersionServer::Serve() {
    for (;;) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        Answer(client);
        closesocket(client);
    }
}

void VersionServer::Answer(SOCKET client) {
    std::string request;
    char buffer[2048];
    // The header can arrive in pieces; a client that closes before the blank line gets no answer
    // and is not counted.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int received = recv(client, buffer, sizeof(buffer), 0);
        if (received <= 0) return;
        request.append(buffer, static_cast<size_t>(received));
    }
    std::string body;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        body = body_;
        lastRequestLine_ = request.substr(0, request.find("\r\n"));
    }
    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                           std::to_string(body.size()) +
                           "\r\nCache-Control: no-store, no-cache\r\nPragma: no-cache\r\nConnection: close\r\n\r\n" +
                           body;
    size_t sent = 0;
    // send may take only part of the data, so the rest goes out from the new offset.
    while (sent < response.size()) {
        int count = send(client, response.data() + sent, static_cast<int>(response.size() - sent), 0);
        if (count <= 0) break;
        sent += static_cast<size_t>(count);
    }
    ++requests_;
    shutdown(client, SD_SEND);
}
