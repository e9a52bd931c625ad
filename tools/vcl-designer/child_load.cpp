#include "child_load.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace designer {
namespace {

// A record on the pipe: one tag byte, the payload's length in 8 bytes, the payload.
enum Tag : char {
    kStepTag = 'S',   // a step byte, the package file, a zero byte, the detail
    kTextTag = 'T',   // standard output of the command
    kPageTag = 'P',   // the page
    kErrorTag = 'E',  // the refusal
    kDoneTag = 'D',   // no payload; the child finished and reported everything
};

constexpr std::size_t kHeaderSize = 9;

class Channel {
  public:
    explicit Channel(int fd) : fd_(fd) {}
    void Send(Tag tag, std::string_view payload) noexcept {
        std::string record(kHeaderSize, '\0');
        record[0] = tag;
        std::uint64_t size = payload.size();
        for (std::size_t i = 1; i < kHeaderSize; ++i, size >>= 8) {
            record[i] = static_cast<char>(size & 0xFF);
        }
        record.append(payload);
        WriteAll(record);
    }

  private:
    void WriteAll(std::string_view bytes) noexcept {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the parent is gone; nobody is left to tell
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    int fd_;
};

// Sanitizers and other handlers would turn a crash into their own report and an exit status;
// the parent wants the signal itself. No core files either: a damaged package is no news.
void PrepareChild() {
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
        std::signal(signal, SIG_DFL);
    }
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
}

[[noreturn]] void ChildMain(int fd, const std::function<void(const StepReport&, Report&)>& work) {
    PrepareChild();
    Channel channel(fd);
    int status = 0;
    {
        Report report;
        std::string error;
        const StepReport step = [&](const std::filesystem::path& package, Step what,
                                    const std::string& detail) {
            std::string payload(1, static_cast<char>(what));
            payload += package.string();
            payload += '\0';
            payload += detail;
            channel.Send(kStepTag, payload);
        };
        try {
            work(step, report);
        } catch (const std::exception& e) {
            error = e.what();
            status = 1;
        } catch (...) {
            // A package may throw something that is no std::exception; the host still reports it.
            error = "a package raised an exception of an unknown kind";
            status = 1;
        }
        channel.Send(kTextTag, report.text);
        if (!report.page.empty()) channel.Send(kPageTag, report.page);
        if (status != 0) channel.Send(kErrorTag, error);
        channel.Send(kDoneTag, "");
    }
    ::close(fd);
    std::exit(status);
}

struct LastStep {
    Step step = Step::Loading;
    std::string package;
    std::string detail;
};

// What the parent made of the records; a record cut short by the child's end is dropped.
struct Received {
    ChildOutcome outcome;
    std::optional<LastStep> last;
    bool done = false;
};

void Parse(const std::string& bytes, Received& received) {
    std::size_t at = 0;
    while (bytes.size() - at >= kHeaderSize) {
        std::uint64_t size = 0;
        for (std::size_t i = kHeaderSize - 1; i >= 1; --i) {
            size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        if (size > bytes.size() - at - kHeaderSize) break;
        const char tag = bytes[at];
        const std::string payload = bytes.substr(at + kHeaderSize, size);
        at += kHeaderSize + size;
        switch (tag) {
            case kStepTag: {
                if (payload.empty()) break;
                LastStep last;
                last.step = static_cast<Step>(payload[0]);
                const std::size_t zero = payload.find('\0', 1);
                last.package = payload.substr(1, zero - 1);
                if (zero != std::string::npos) last.detail = payload.substr(zero + 1);
                received.last = std::move(last);
                break;
            }
            case kTextTag:
                received.outcome.report.text += payload;
                break;
            case kPageTag:
                received.outcome.report.page = payload;
                break;
            case kErrorTag:
                received.outcome.error = payload;
                break;
            case kDoneTag:
                received.done = true;
                break;
            default:
                break;
        }
    }
}

std::string WhatFailed(const LastStep& last) {
    switch (last.step) {
        case Step::Loading:
            return last.package + ": the package could not be loaded";
        case Step::Registering:
            return last.package + ": the package could not register its components";
        case Step::Placing:
            return last.package + ": " + last.detail + " could not be placed on a form";
        case Step::Unloading:
            return last.package + ": the package could not be unloaded";
    }
    return last.package + ": the package failed";
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) {
        return "the loader stopped with signal " + std::to_string(WTERMSIG(status));
    }
    if (WIFEXITED(status)) {
        return "the loader ended with exit status " + std::to_string(WEXITSTATUS(status)) +
               " before it reported";
    }
    return "the loader ended before it reported";
}

// Reads the child's records until it has closed the pipe, or until it has ended and nothing more
// is waiting: a process the package started may hold the pipe open long after.
std::string Collect(int fd, pid_t child, int& status) {
    std::string bytes;
    bool reaped = false;
    char buffer[65536];
    while (true) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, reaped ? 0 : 200);
        if (polled < 0 && errno == EINTR) continue;
        if (polled > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (reaped) break;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) reaped = true;
    }
    if (!reaped) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return bytes;
}

}  // namespace

ChildOutcome RunInChild(const std::function<void(const StepReport&, Report&)>& work) {
    // Whatever is buffered would otherwise be written twice, once by each process.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot start the loader");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::system_error(error, std::generic_category(), "cannot start the loader");
    }
    if (child == 0) {
        ::close(ends[0]);
        ChildMain(ends[1], work);
    }
    ::close(ends[1]);
    int status = 0;
    const std::string bytes = Collect(ends[0], child, status);
    ::close(ends[0]);

    Received received;
    Parse(bytes, received);
    if (!received.done) {
        // The child died or left early: what it said it was doing names the file and the step.
        received.outcome.report = Report{};
        received.outcome.error = received.last
                                     ? WhatFailed(*received.last) + " (" + HowItEnded(status) + ")"
                                     : HowItEnded(status);
    }
    return std::move(received.outcome);
}

}  // namespace designer
