// vorlan-sim stopped from outside: signals, a parent killed under its runs, a run's process
// killed; and what a call reports about the machine it runs on and the stream it writes to.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "scena/brain_workers.h"
#include "support/test_support.h"
#include "tools/runs.h"
#include "tools/sim_cli.h"
#include "tools/sim_support.h"

namespace {

using simtest::run_sim;

/// The hidden temporaries beside the outputs in `dir`.
std::vector<std::string> temporaries_in(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : vtest::names_in(dir))
        if (name[0] == '.' && name.find(".tmp") != std::string::npos) found.push_back(name);
    return found;
}

/// Waits until `dir` holds `n` temporaries: the runs are then writing. False after a minute.
bool wait_for_temporaries(const std::string& dir, std::size_t n) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (temporaries_in(dir).size() < n) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/// vorlan-sim with `args` in a child process, its error stream kept in `report`.
pid_t start_sim(const std::vector<std::string>& args, const std::string& report) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // a group of its own, as a shell gives a command
        const auto r = run_sim(args);
        vtest::write_text(report, r.err);
        std::_Exit(r.status);
    }
    return pid;
}

/// Ticks no run here reaches.
const std::string endless = "1000000000000";

TEST(Interrupt, SignalsRemoveEveryTemporaryAndTouchNoFinalName) {
    const struct {
        int signal;
        bool many;
        bool group;  // to every process of the call, as Ctrl-C on a terminal sends it
    } cases[] = {{SIGINT, false, false}, {SIGTERM, false, false}, {SIGHUP, false, false},
                 {SIGINT, true, false},  {SIGTERM, true, false},  {SIGHUP, true, false},
                 {SIGINT, true, true},   {SIGHUP, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.many ? ", many runs" : "") +
                     (c.group ? ", to the group" : ""));
        const std::string dir = vtest::temp_dir();
        const std::string out = vtest::temp_dir();
        const std::string scene = simtest::scene_file(out);
        const std::string report = out + "/report.txt";
        vtest::write_text(dir + "/t.csv", "an older trace\n");
        std::vector<std::string> args{scene,          "--ticks",   endless,       "--trace",
                                      dir + "/t.csv", "--record",  "0:0",         "--record-file",
                                      dir + "/r.csv", "--summary", dir + "/s.csv"};
        // Three runs on two processes: the third is never started.
        if (c.many) args.insert(args.end(), {"--repeat", "3", "--jobs", "2"});
        const pid_t pid = start_sim(args, report);
        ASSERT_GT(pid, 0);
        const bool writing = wait_for_temporaries(dir, c.many ? 4 : 2);
        kill(c.group ? -pid : pid, c.signal);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        ASSERT_TRUE(writing);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 128 + c.signal);
        EXPECT_EQ(vtest::names_in(dir), std::vector<std::string>{"t.csv"});
        EXPECT_EQ(vtest::read_text(dir + "/t.csv"), "an older trace\n");
        const std::string said = vtest::read_text(report);
        EXPECT_NE(said.find("stopped by signal " + std::to_string(c.signal)), std::string::npos)
            << said;
        EXPECT_EQ(said.find("SMALL_s3"), std::string::npos) << said;
    }
}

TEST(Interrupt, RunsEndWithTheProcessThatStartedThem) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(vtest::temp_dir());
    // Orphans come to this process, which can then see how they ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::fflush(nullptr);
    const pid_t parent = fork();
    if (parent == 0) {
        setpgid(0, 0);  // a group of its own, which the test can end if the runs do not
        const auto r = run_sim(
            {scene, "--ticks", endless, "--repeat", "2", "--jobs", "2", "--trace", dir + "/t.csv"});
        std::_Exit(r.status);
    }
    ASSERT_GT(parent, 0);
    const bool writing = wait_for_temporaries(dir, 2);
    kill(parent, SIGKILL);
    int st = 0;
    ASSERT_EQ(waitpid(parent, &st, 0), parent);
    EXPECT_TRUE(writing);

    std::vector<int> ends;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        const pid_t pid = waitpid(-1, &st, WNOHANG);
        if (pid > 0) {
            ends.push_back(WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st));
            continue;
        }
        if (pid < 0) break;  // no child left
        if (std::chrono::steady_clock::now() > give_up) {
            ADD_FAILURE() << "the runs went on without the process that started them";
            kill(-parent, SIGKILL);
            give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Each run was stopped as an interrupt stops it, and removed its temporaries.
    EXPECT_EQ(ends, (std::vector<int>{128 + SIGTERM, 128 + SIGTERM}));
    EXPECT_TRUE(vtest::names_in(dir).empty());
}

TEST(Interrupt, ARunWhoseProcessASignalEndsIsReportedSo) {
    const std::vector<sim::RunPlan> runs{{"A.SCN", 1, "A"}, {"B.SCN", 1, "B"}};
    const sim::RunOne one = [](const sim::RunPlan& plan, sim::Summary&) {
        if (plan.name == "A") raise(SIGKILL);
        return 0;
    };
    FILE* err = std::tmpfile();
    const auto results = sim::run_in_processes(runs, 2, one, err, nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].signal, SIGKILL);
    EXPECT_EQ(results[0].status, 128 + SIGKILL);
    EXPECT_EQ(results[1].status, 0);
    EXPECT_EQ(sim::worst_status(runs, results, err), 128 + SIGKILL);
    const std::string said = simtest::slurp(err);
    EXPECT_NE(said.find("run A was ended by signal 9 (Killed)"), std::string::npos) << said;
    EXPECT_EQ(said.find("run B"), std::string::npos) << said;
}

TEST(SimMachine, ThreadsAreCappedAtTheProcessorsTheProcessMayUse) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const std::string report = dir + "/report.txt";
    const auto one_thread =
        run_sim({scene, "--ticks", "30", "--trace", dir + "/one.csv", "--threads", "1"});
    ASSERT_EQ(one_thread.status, 0) << one_thread.err;
    // On one processor, eight threads would only take turns.
    const int code = vtest::in_child_within(60, [&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(sched_getcpu(), &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0 || usable_cores() != 1) return 99;
        const auto r =
            run_sim({scene, "--ticks", "30", "--trace", dir + "/eight.csv", "--threads", "8"});
        vtest::write_text(report, r.err);
        return r.status;
    });
    ASSERT_EQ(code, 0);
    EXPECT_NE(vtest::read_text(report).find(
                  "--threads 8: the process may use 1 processors, so the brains think on 1 "
                  "threads"),
              std::string::npos)
        << vtest::read_text(report);
    EXPECT_EQ(vtest::read_text(dir + "/eight.csv"), vtest::read_text(dir + "/one.csv"));
}

TEST(SimMachine, AReportThatCannotBeWrittenGivesOne) {
    const std::string dir = vtest::temp_dir();
    const std::string scene = simtest::scene_file(dir);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"vorlan-sim", scene, "--ticks", "2"}, "writing the report failed"},
        {{"vorlan-sim", scene, "--ticks", "2", "--repeat", "2"}, "writing the summary failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<const char*> argv;
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        FILE* err = std::tmpfile();
        EXPECT_EQ(sim::run(static_cast<int>(argv.size()), argv.data(), full, err), 1);
        std::fclose(full);
        const std::string said = simtest::slurp(err);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

}  // namespace
