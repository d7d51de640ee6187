// A private CUPS scheduler for tests: its own configuration, spool, cache and
// logs in a temporary folder, reachable only through a local socket. Queues
// print raw to capture listeners in the test process, so a test sees exactly
// the bytes a printer would get. CUPS_SERVER points at it while it runs;
// stopping it removes everything it made.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell_command.h"

namespace kbtest {

// Receives what a socket:// device sends: one document per connection.
class CaptureListener {
public:
    CaptureListener();
    ~CaptureListener();
    CaptureListener(const CaptureListener &) = delete;
    CaptureListener &operator=(const CaptureListener &) = delete;

    int port() const { return port_; }
    // Waits until `count` documents have arrived; false on time-out.
    bool waitFor(size_t count, std::chrono::milliseconds timeout);
    std::vector<std::string> documents();

private:
    void run();
    int listenFd_ = -1;
    int port_ = 0;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> documents_;
    std::thread thread_;
};

class PrintServer {
public:
    PrintServer() = default;
    ~PrintServer();
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;

    // True when a scheduler can be run here at all.
    static bool installed();
    // Starts the scheduler and waits until it answers; sets CUPS_SERVER.
    bool start();
    void stop();

    // A raw queue printing to a new capture listener. `media` and
    // `resolution` become the queue's defaults when not empty.
    bool addQueue(const std::string &name, const std::string &media = "", const std::string &resolution = "");
    // The same with more of the queue's options ("name=value", as lpadmin -o
    // takes them).
    bool addQueue(const std::string &name, const std::string &media, const std::string &resolution,
                  const std::vector<std::string> &options);
    // A queue printing through a printer description (PPD) of the given
    // text to a new capture listener; the scheduler takes the queue's
    // media-supported from the description's page sizes.
    bool addDescribedQueue(const std::string &name, const std::string &ppd);
    // Whether the scheduler refuses every change of a queue's settings
    // (CUPS-Add-Modify-Printer), whoever asks; it reloads its configuration
    // and is back when this returns true.
    bool refuseQueueChanges(bool refuse);
    bool setDefault(const std::string &name);
    CaptureListener *listener(const std::string &queue);

    const std::string &socketPath() const { return socket_; }
    const std::string &folder() const { return dir_; }
    // An ipp:// URI of a queue for ipptool, through the socket.
    std::string queueUri(const std::string &queue) const;
    // Runs a CUPS command line tool against this server; its output.
    std::string run(const std::string &command, int *status = nullptr) const;

private:
    std::string configuration(bool refuseChanges) const;
    // lpadmin's settings after the queue's name and device.
    bool addListenedQueue(const std::string &name, const std::string &settings);

    std::string dir_;
    std::string socket_;
    int pid_ = -1;
    std::string savedServer_;
    bool hadServer_ = false;
    std::vector<std::pair<std::string, std::unique_ptr<CaptureListener>>> queues_;
};

} // namespace kbtest
