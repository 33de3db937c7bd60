#include "git/commands.hpp"

#include "git/history.hpp"
#include "git/status.hpp"
#include "lib/string_args.hpp"

namespace orvane {

namespace {

inline constexpr std::string_view kRoot[] = {"root"};
inline constexpr std::string_view kRootAndHash[] = {"root", "hash"};

}  // namespace

void register_git_commands(Dispatcher& d) {
  d.register_command("git_status", string_args(kRoot, git::git_status_impl));
  d.register_command("git_info", string_args(kRoot, git::git_info_impl));
  d.register_command("git_graph", string_args(kRoot, git::git_graph_impl));
  d.register_command("git_tags", string_args(kRoot, git::git_tags_impl));
  d.register_command("git_commit_detail", string_args(kRootAndHash, git::git_commit_detail_impl));
  d.register_command("git_commit_diff", string_args(kRootAndHash, git::git_commit_diff_impl));
}

}  // namespace orvane
