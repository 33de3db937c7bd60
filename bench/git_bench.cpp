// The git reading commands and review contexts through the command dispatcher in this process, against the same git
// command lines started directly. bench/git_bench.sh makes the repository and runs it.
//   orvane_git_bench stream FILES COMMITS BRANCHES TAGS   a fast-import stream on stdout: one
//                                                       commit adding FILES files in 500 folders
//                                                       (50 × 10), then COMMITS - 1 commits changing three
//                                                       files each, BRANCHES branches and TAGS
//                                                       tags (half annotated) spread over them
//   orvane_git_bench time REPO COMMAND[:STATE] RUNS     median ms of the command and of its git
//                                                       command lines (those for STATE, when
//                                                       given) run directly, in turns
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "git/commands.hpp"
#include "git/runners.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/states/feature_states.hpp"
#include "timing.hpp"

extern char** environ;

namespace {

using nlohmann::json;
using orvane_bench::Clock;
using orvane_bench::median;
using orvane_bench::ms_since;

std::string file_path(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "dir%02d/sub%d/file%05d.txt", i % 50, (i / 50) % 10, i);
  return name;
}

void data(std::string& out, const std::string& bytes) {
  out += "data " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

int stream(int files, int commits, int branches, int tags) {
  std::mt19937 rng(7);
  std::string out;
  out.reserve(1 << 24);
  long when = 1600000000;
  auto header = [&](int mark, const std::string& message) {
    const std::string stamp = std::to_string(when += 60) + " +0000";
    out += "commit refs/heads/main\nmark :" + std::to_string(mark) + "\n";
    out += "author Bench Author <bench@example.org> " + stamp + "\n";
    out += "committer Bench Author <bench@example.org> " + stamp + "\n";
    data(out, message);
  };
  auto flush = [&] {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  };
  header(1, "Initial import");
  for (int i = 0; i < files; ++i) {
    out += "M 100644 inline " + file_path(i) + "\n";
    data(out, "file " + std::to_string(i) + "\nsecond line of the file\n");
    if (out.size() > (1 << 23)) flush();
  }
  std::uniform_int_distribution<int> pick(0, files - 1);
  for (int mark = 2; mark <= commits; ++mark) {
    header(mark, "Change " + std::to_string(mark) + ": three files");
    for (int k = 0; k < 3; ++k) {
      out += "M 100644 inline " + file_path(pick(rng)) + "\n";
      data(out, "file changed in commit " + std::to_string(mark) + "\n");
    }
    if (out.size() > (1 << 23)) flush();
  }
  for (int b = 0; b < branches; ++b) {
    out += "reset refs/heads/branch-" + std::to_string(b) + "\nfrom :" + std::to_string(1 + (b * 7919) % commits) + "\n\n";
  }
  for (int t = 0; t < tags; ++t) {
    const std::string mark = ":" + std::to_string(1 + (t * 104729) % commits);
    const std::string name = "v" + std::to_string(t / 100) + "." + std::to_string(t % 100);
    if (t % 2 == 0) {
      out += "tag " + name + "\nfrom " + mark + "\ntagger Bench Author <bench@example.org> " +
             std::to_string(when + t) + " +0000\n";
      data(out, "Release " + name);
    } else {
      out += "reset refs/tags/" + name + "\nfrom " + mark + "\n\n";
    }
  }
  flush();
  return 0;
}

struct NoEvents : orvane::EventSink {
  void emit(std::string_view, const json&) override {}
  void emit_to(std::string_view, std::string_view, const json&) override {}
};

// The git command lines each command runs, in order.
const std::map<std::string, std::vector<orvane::git::GitArgs>> kCommandLines = {
    {"git_status", {{"rev-parse", "--is-inside-work-tree"}, {"status", "--porcelain=v2", "--branch", "-z"}}},
    {"git_graph",
     {{"rev-parse", "--is-inside-work-tree"},
      {"log", "--all", "--date-order", "-n", "400", "--pretty=format:%H%x1f%P%x1f%D%x1f%an%x1f%ar%x1f%s"},
      {"for-each-ref", "--format=%(refname:short)\x1f%(HEAD)", "refs/heads"},
      {"for-each-ref", "--format=%(refname:short)\x1f%(symref)", "refs/remotes"}}},
    // Nothing staged: the working tree's diff, its names and the untracked files.
    {"git_commit_context",
     {{"rev-parse", "--is-inside-work-tree"},
      {"rev-parse", "--abbrev-ref", "HEAD"},
      {"diff", "--cached", "--no-color"},
      {"diff", "--no-color"},
      {"diff", "--name-only"},
      {"ls-files", "--others", "--exclude-standard"},
      {"log", "-n", "20", "--pretty=%s"}}},
    {"git_commit_context:staged",
     {{"rev-parse", "--is-inside-work-tree"},
      {"rev-parse", "--abbrev-ref", "HEAD"},
      {"diff", "--cached", "--no-color"},
      {"diff", "--cached", "--name-only"},
      {"log", "-n", "20", "--pretty=%s"}}},
    // A branch measured against the remote's default branch, named by origin/HEAD.
    {"git_pr_context",
     {{"rev-parse", "--is-inside-work-tree"},
      {"rev-parse", "--abbrev-ref", "HEAD"},
      {"symbolic-ref", "--short", "refs/remotes/origin/HEAD"},
      {"rev-parse", "--verify", "--quiet", "refs/remotes/origin/main"},
      {"log", "-n", "100", "--pretty=%s", "refs/remotes/origin/main..HEAD", "--"},
      {"diff", "--stat", "refs/remotes/origin/main...HEAD", "--"},
      {"diff", "--no-color", "refs/remotes/origin/main...HEAD", "--"}}},
};

// What an answer holds, for the report: its size rather than its content.
std::string shape_of(const std::string& command, const json& a) {
  if (command == "git_status")
    return "staged=" + std::to_string(a["staged"].size()) + " unstaged=" + std::to_string(a["unstaged"].size());
  if (command == "git_graph")
    return "commits=" + std::to_string(a["commits"].size()) + " branches=" + std::to_string(a["branches"].size());
  if (command == "git_commit_context")
    return "staged=" + a["staged"].dump() + " files=" + std::to_string(a["files"].size()) +
           " diff_bytes=" + std::to_string(a["diff"].get<std::string>().size());
  return "base=" + a["baseBranch"].get<std::string>() + " commits=" + std::to_string(a["commits"].size()) +
         " stat_bytes=" + std::to_string(a["diffStat"].get<std::string>().size()) +
         " diff_bytes=" + std::to_string(a["diff"].get<std::string>().size());
}

// One git run started here with posix_spawnp, standard output read to its end, standard error
// to /dev/null: the bare cost of the command line.
std::size_t run_direct(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::size_t total = 0;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) total += static_cast<std::size_t>(n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return total;
}

// `key` is a command, or a command, ":" and the state of the repository its command lines are for.
// `label` says what the repository holds, for the figures table.
int time_command(const std::string& repo, const std::string& key, int runs, const std::string& label = "") {
  const auto lines = kCommandLines.find(key);
  if (lines == kCommandLines.end()) {
    std::fprintf(stderr, "no command lines for %s\n", key.c_str());
    return 2;
  }
  const std::string command = key.substr(0, key.find(':'));
  // Each command line's environment, as the runner gives it (made before the timing: finding
  // the configured filter drivers is the runner's own work, not the command's).
  std::vector<std::vector<std::string>> envs;
  for (const auto& args : lines->second) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : orvane::git::read_options(repo, args).env) {
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
      if (value) env.push_back(name + "=" + *value);
    }
    envs.push_back(std::move(env));
  }

  NoEvents events;
  orvane::StateRegistry states;
  orvane::manage_feature_states(states);
  orvane::Dispatcher dispatcher(states, events);
  orvane::register_git_commands(dispatcher);
  auto call = [&] {
    std::promise<orvane::Answer> promise;
    auto future = promise.get_future();
    dispatcher.dispatch(command, json{{"root", repo}}, "main", [&](orvane::Answer a) { promise.set_value(std::move(a)); });
    return future.get();
  };

  std::vector<double> ours, direct;
  std::string shape;
  for (int i = 0; i <= runs; ++i) {  // the first round only warms the caches
    // The two sides take turns at going first, so that neither always finds the caches warmer.
    orvane::Answer a;
    double t_ours = 0, t_direct = 0;
    auto ours_side = [&] {
      const auto start = Clock::now();
      a = call();
      t_ours = ms_since(start);
    };
    auto direct_side = [&] {
      const auto start = Clock::now();
      for (std::size_t l = 0; l < lines->second.size(); ++l)
        run_direct(orvane::git::read_command_line(repo, lines->second[l]), envs[l]);
      t_direct = ms_since(start);
    };
    if (i % 2 == 0) {
      ours_side();
      direct_side();
    } else {
      direct_side();
      ours_side();
    }
    if (!a.ok) {
      std::fprintf(stderr, "%s failed: %s\n", command.c_str(), a.value.dump().c_str());
      return 1;
    }
    if (i == 0) {
      shape = shape_of(command, a.value);
      continue;
    }
    ours.push_back(t_ours);
    direct.push_back(t_direct);
  }
  dispatcher.shutdown();
  // the ratio: the median of the rounds' own ratios (each round one pair)
  const double o = median(ours), d = median(direct), ratio = orvane_bench::pair_ratio(ours, direct);
  std::printf("%s ours_ms=%.1f direct_ms=%.1f ratio=%.3f %s (load %s)\n", key.c_str(), o, d, ratio, shape.c_str(),
              orvane_bench::load_now().c_str());
  orvane_bench::record_ratio_value(key + (label.empty() ? "" : " (" + label + ")") + " ÷ the same git command lines started directly",
                                   ratio, 1.15);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "stream" && argc == 6) return stream(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (mode == "time" && (argc == 5 || argc == 6))
    return time_command(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : "");
  std::fprintf(stderr, "usage: orvane_git_bench stream FILES COMMITS BRANCHES TAGS | time REPO COMMAND RUNS\n");
  return 2;
}
