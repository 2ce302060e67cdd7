#include "tools/runs.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "beast/beast.h"
#include "scena/scena.h"
#include "tools/interrupt.h"

namespace sim {
namespace {

std::string stem_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base.empty() ? "run" : base;
}

/// A child at work on one run: the read end of the pipe its summary row comes through.
struct Child {
    pid_t pid;
    int fd;
    std::size_t run;
    std::string row;
};

/// Runs `one` in a new process; its summary row goes into the pipe, its status is the exit
/// code. Returns false when no process could be started.
/// While one lives, the signals that stop the runs wait until the runs are waited for
/// (`ppoll` with `waiting`), so none comes between the look at interrupted() and the wait.
struct StopSignalsHeld {
    StopSignalsHeld() {
        sigset_t stopping;
        sigemptyset(&stopping);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, s);
        pthread_sigmask(SIG_BLOCK, &stopping, &waiting);
    }
    ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &waiting, nullptr); }
    /// Lets a signal that came while they were held be noted now (a Ctrl-C reaches the runs
    /// too, which may all have ended before the next wait).
    void take_pending() const {
        sigset_t held;
        pthread_sigmask(SIG_SETMASK, &waiting, &held);
        pthread_sigmask(SIG_SETMASK, &held, nullptr);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
    sigset_t waiting;  ///< the mask there was before, which a run has too
};

bool start_child(const RunPlan& plan, std::size_t index, const RunOne& one, FILE* err,
                 const sigset_t& run_mask, std::vector<Child>& children) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::fflush(nullptr);  // nothing buffered may be written twice
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // A run ends with the process that started it, however that ends (even by SIGKILL):
        // it is stopped as an interrupt stops it, its temporaries removed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(interrupted_status(SIGTERM));
        pthread_sigmask(SIG_SETMASK, &run_mask, nullptr);
        ::close(fds[0]);
        Summary s;
        const int status = one(plan, s);
        if (status == 0) {
            const std::string row = summary_row(s);
            if (::write(fds[1], row.data(), row.size()) != static_cast<ssize_t>(row.size()))
                std::fprintf(err, "vorlan-sim: run %s: its summary was lost\n", plan.name.c_str());
        }
        std::fflush(nullptr);
        ::close(fds[1]);
        ::_exit(status);  // no exit handlers of the parent's program run here
    }
    ::close(fds[1]);
    children.push_back(Child{pid, fds[0], index, {}});
    return true;
}

/// Reads what `c` sends; true once its pipe has closed.
bool read_child(Child& c) {
    char buf[4096];
    const ssize_t n = ::read(c.fd, buf, sizeof buf);
    if (n > 0) {
        c.row.append(buf, static_cast<std::size_t>(n));
        return false;
    }
    return !(n < 0 && (errno == EINTR || errno == EAGAIN));
}

/// Waits for `pid` to end and notes how it ended in `result`.
void wait_for(pid_t pid, RunResult& result) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {
        if (errno == EINTR) continue;
        result.status = 1;
        return;
    }
    if (WIFSIGNALED(st)) {
        result.signal = WTERMSIG(st);
        result.status = interrupted_status(result.signal);
    } else {
        result.status = WIFEXITED(st) ? WEXITSTATUS(st) : 1;
    }
}

/// Asks every child to stop (as an interrupt of its own would) and waits for them.
void stop_children(std::vector<Child>& children, std::vector<RunResult>& results) {
    for (const Child& c : children) ::kill(c.pid, SIGTERM);
    for (const Child& c : children) {
        ::close(c.fd);
        wait_for(c.pid, results[c.run]);
    }
    children.clear();
}

}  // namespace

bool plan_runs(const std::vector<std::string>& scenes, long repeat, std::uint32_t first_state,
               bool name_states, std::vector<RunPlan>& runs, std::string& error) {
    runs.clear();
    std::set<std::string> names;
    for (const std::string& scene : scenes) {
        for (long r = 0; r < repeat; ++r) {
            RunPlan plan;
            plan.scene = scene;
            plan.random_state = first_state + static_cast<std::uint32_t>(r);  // wraps at 2^32
            plan.name = stem_of(scene);
            if (name_states) plan.name += "_s" + std::to_string(plan.random_state);
            if (!names.insert(plan.name).second) {
                error = "two runs would have the same name " + plan.name +
                        " (scene files of the same name)";
                return false;
            }
            runs.push_back(plan);
        }
    }
    return true;
}

std::string run_file_name(const std::string& path, const std::string& run) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.rfind('.');
    const bool has_ext =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!has_ext) return path + "_" + run;
    return path.substr(0, dot) + "_" + run + path.substr(dot);
}

Summary summarize(const Scenario& sc, Tick ticks, double seconds) {
    Summary s;
    s.ticks = ticks;
    s.seconds = seconds;
    double fat = 0.0, health = 0.0;
    for (const BoardO* o = sc.beasts; o != nullptr; o = o->next) {
        const Beast* b = static_cast<const Beast*>(o);
        if (!(b->dammage > 0.0f)) continue;
        ++s.alive;
        fat += b->fat;
        health += b->dammage;
    }
    s.mean_fat = s.alive ? fat / s.alive : 0.0;
    s.mean_health = s.alive ? health / s.alive : 0.0;
    s.smells = sc.num_smells;
    s.fat = sc.num_fat;
    return s;
}

std::string summary_row(const Summary& s) {
    char text[512];
    std::snprintf(text, sizeof text, "%s,%u,%lld,%.3f,%.1f,%d,%.6f,%.6f,%d,%d\n", s.run.c_str(),
                  s.random_state, static_cast<long long>(s.ticks), s.seconds, s.ticks_per_second(),
                  s.alive, s.mean_fat, s.mean_health, s.smells, s.fat);
    return text;
}

std::vector<RunResult> run_in_processes(const std::vector<RunPlan>& runs, int jobs,
                                        const RunOne& one, FILE* err,
                                        const std::function<void(long)>& done) {
    std::vector<RunResult> results(runs.size());
    std::vector<Child> children;
    const StopSignalsHeld held;
    std::size_t next = 0;
    long finished = 0;
    const std::size_t limit = static_cast<std::size_t>(std::max(jobs, 1));
    while (next < runs.size() || !children.empty()) {
        held.take_pending();
        if (interrupted()) {
            stop_children(children, results);
            break;
        }
        while (next < runs.size() && children.size() < limit) {
            if (!start_child(runs[next], next, one, err, held.waiting, children)) {
                if (!children.empty()) break;  // try again when one has ended
                std::fprintf(err, "vorlan-sim: run %s: cannot start a process: %s\n",
                             runs[next].name.c_str(), std::strerror(errno));
                results[next].status = 1;
                ++finished;
                if (done) done(finished);
            }
            ++next;
        }
        if (children.empty()) continue;
        std::vector<pollfd> fds;
        for (const Child& c : children) fds.push_back(pollfd{c.fd, POLLIN, 0});
        if (::ppoll(fds.data(), fds.size(), nullptr, &held.waiting) < 0) {
            if (errno == EINTR) continue;
            // Nothing more can be heard of them: the children are stopped, and every run
            // not started keeps the status "not run".
            std::fprintf(err, "vorlan-sim: waiting for the runs failed: %s\n",
                         std::strerror(errno));
            stop_children(children, results);
            break;
        }
        for (std::size_t i = children.size(); i-- > 0;) {
            if (fds[i].revents == 0 || !read_child(children[i])) continue;
            Child c = std::move(children[i]);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            ::close(c.fd);
            wait_for(c.pid, results[c.run]);
            if (results[c.run].status == 0) results[c.run].row = std::move(c.row);
            ++finished;
            if (done) done(finished);
        }
    }
    return results;
}

int worst_status(const std::vector<RunPlan>& runs, const std::vector<RunResult>& results,
                 FILE* err) {
    int status = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const int s = results[i].status;
        if (s == RUN_NOT_RUN)
            std::fprintf(err, "vorlan-sim: run %s did not run\n", runs[i].name.c_str());
        else if (results[i].signal != 0)
            std::fprintf(err, "vorlan-sim: run %s was ended by signal %d (%s)\n",
                         runs[i].name.c_str(), results[i].signal, strsignal(results[i].signal));
        else if (s != 0)
            std::fprintf(err, "vorlan-sim: run %s ended with status %d\n", runs[i].name.c_str(), s);
        status = std::max(status, s == RUN_NOT_RUN ? 1 : s);
    }
    return status;
}

}  // namespace sim
