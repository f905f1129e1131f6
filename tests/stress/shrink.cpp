// Shrinking a failing run to the shortest replay that still fails the same way.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "monkey.hpp"

namespace popjoy::stress {

// Replays a list of lines in a forked child, so a crash ends the child and not the caller, and
// uses that to cut a failing list down. The child exits with 0 when nothing failed and with 3 when
// its failure text is in the pipe; any other end counts as "crash". Shrinking drops chunks of
// lines and keeps a cut only if the replay still fails with the same kind of text. The report
// starts from the lines up to the failing event.
std::optional<std::string> replay_in_child(const MonkeyOptions& options, const std::vector<std::string>& lines) {
    int pipe_fd[2];
    if (::pipe(pipe_fd) != 0) return std::nullopt;
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_fd[0]);
        // Quiet child: its sanitizer report would drown the parent's output.
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 2);
        MonkeyOptions o = options;
        o.storage.clear();
        // Declared outside the block so that the text outlives the Monkey, whose destructor must
        // run here because _exit runs none.
        std::string text;
        {
            Monkey m(o);
            if (auto f = m.replay(lines)) text = f->what;
        }
        if (!text.empty()) {
            ssize_t n = ::write(pipe_fd[1], text.data(), text.size());
            (void)n;
        }
        ::close(pipe_fd[1]);
        ::_exit(text.empty() ? 0 : 3);
    }
    ::close(pipe_fd[1]);
    std::string text;
    char buf[512];
    // Read to the end before waiting: a child blocked on a full pipe would never exit. The end
    // comes only because the parent closed its own write end.
    for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return text;
    return std::string("crash");  // a sanitizer report or a signal
}

namespace {

// The failure's kind without its numbers, so shrinking keeps the same fault.
std::string kind_of(const std::string& what) {
    // "2 banners held at once" and "3 banners held at once" both become " banners held at once".
    // Digits in screen names go too.
    std::string out;
    for (char c : what)
        if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
    return out;
}

}  // namespace

std::vector<std::string> shrink(const MonkeyOptions& options, std::vector<std::string> lines,
                                const std::string& failure, int budget, double seconds) {
    std::string kind = kind_of(failure);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto fails = [&](const std::vector<std::string>& candidate) {
        if (std::chrono::steady_clock::now() > deadline) budget = 0;
        // Each replay costs one from the budget; a passed deadline zeroes it, which also ends both
        // loops below.
        if (--budget < 0) return false;
        auto f = replay_in_child(options, candidate);
        return f && kind_of(*f) == kind;
    };
    std::size_t n = 2;
    while (lines.size() >= 2 && budget > 0) {
        // Rounded up, so n chunks cover every line: 5 lines with n = 2 give chunks of 3 and 2.
        std::size_t chunk = (lines.size() + n - 1) / n;
        bool reduced = false;
        for (std::size_t start = 0; start < lines.size() && budget > 0; start += chunk) {
            std::vector<std::string> complement(lines.begin(), lines.begin() + static_cast<long>(start));
            complement.insert(complement.end(), lines.begin() + static_cast<long>(std::min(lines.size(), start + chunk)),
                              lines.end());
            if (!complement.empty() && fails(complement)) {
                lines = std::move(complement);
                // Keeps the chunk size about the same: 8 lines in 4 chunks become 6 lines in 3,
                // still 2 each.
                n = std::max<std::size_t>(n - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            // Chunks are single lines by now and none could be dropped.
            if (n >= lines.size()) break;
            n = std::min(lines.size(), n * 2);
        }
    }
    return lines;
}

std::string failure_report(const MonkeyOptions& options, const Failure& failure, const std::vector<std::string>& recorded,
                           int budget, double seconds) {
    // The failing event's own line is included; an index past the end is clamped to the whole
    // recording.
    std::vector<std::string> prefix(recorded.begin(), recorded.begin() + std::min<long>(failure.event + 1, static_cast<long>(recorded.size())));
    std::vector<std::string> shortest = shrink(options, prefix, failure.what, budget, seconds);
    std::ostringstream out;
    out << "monkey: seed " << options.seed << ", ads " << options.ads << ": event " << failure.event << ": "
        << failure.what << "\n";
    out << "monkey: shortest replay (" << shortest.size() << " of " << prefix.size()
        << " lines; a '# relaunch' line starts a new script):\n";
    for (const std::string& line : shortest) out << line << "\n";
    return out.str();
}

}  // namespace popjoy::stress
