/*
 * Binds the names of the git commands to the functions that carry them out and installs them in
 * the dispatcher. A handler reads its fields from the call's arguments by name and type, calls its
 * function and returns the result converted to JSON. Functions that take just required strings are
 * bound through string_args and a list of keys; the rest use one of the small builders below or a
 * lambda of their own. Nothing is shared between handlers, which hold no more than what they
 * captured at registration.
 */
#include "git/commands.hpp"

#include "git/changes.hpp"
#include "git/diffs.hpp"
#include "git/exclude.hpp"
#include "git/history.hpp"
#include "git/pr_detail.hpp"
#include "git/pr_queries.hpp"
#include "git/runners.hpp"
#include "git/status.hpp"
#include "git/worktrees.hpp"
#include "lib/string_args.hpp"

namespace orvane {

namespace {

using nlohmann::json;
using Paths = std::vector<std::string>;

// The order of the keys is the order of the function's parameters. The values are all strings, so
// the compiler does not notice two swapped keys: {"hash", "root"} would run git in a folder named
// by the hash.
inline constexpr std::string_view kRoot[] = {"root"};
inline constexpr std::string_view kRootAndHash[] = {"root", "hash"};
inline constexpr std::string_view kRootAndMessage[] = {"root", "message"};
inline constexpr std::string_view kRootAndStashRef[] = {"root", "stashRef"};
inline constexpr std::string_view kRootAndBranch[] = {"root", "branch"};
inline constexpr std::string_view kRootAndName[] = {"root", "name"};
inline constexpr std::string_view kRootAndQuery[] = {"root", "query"};
inline constexpr std::string_view kRootTitleAndBody[] = {"root", "title", "body"};

std::string text(const Args& a, std::string_view key) { return a.get<std::string>(key); }
bool flag(const Args& a, std::string_view key) { return a.get<bool>(key); }

// A command over one pull request: `root` and its `number`.
template <class Result>
Handler with_number(Result (*body)(const std::string&, std::int64_t)) {
  // What is captured is a plain function pointer, so the handler depends on no other object.
  // `Result` is deduced from the function and needs a conversion to JSON, which the declared
  // return type asks for.
  return [body](const Args& a, const CallContext&) -> json { return body(text(a, "root"), a.get<std::int64_t>("number")); };
}

// A command over the path list of the status: `root` and `paths`.
Handler with_paths(git::GitOpResult (*body)(const std::string&, const Paths&)) {
  // An empty list is valid and handed on as it is; the stage, unstage and discard functions give
  // it the meaning of everything.
  return [body](const Args& a, const CallContext&) -> json { return body(text(a, "root"), a.get<Paths>("paths")); };
}

// A command that runs one fixed git command line on `root`.
Handler plain_op(git::GitArgs args) {
  // The handler owns its copy of the arguments, since it outlives this call, and uses them
  // unchanged on each run.
  return [args = std::move(args)](const Args& a, const CallContext&) -> json { return git::git_op(text(a, "root"), args); };
}

}  // namespace

void register_git_commands(Dispatcher& d) {
  d.register_command("git_status", [](const Args& a, const CallContext&) -> json {
    // An absent `folder` becomes the empty string, so the function behind it has one form for "not
    // given".
    return git::git_status_impl(text(a, "root"), a.optional<std::string>("folder").value_or(""));
  });
  d.register_command("git_info", string_args(kRoot, git::git_info_impl));
  d.register_command("git_exclude_set", [](const Args& a, const CallContext&) -> json {
    return git::git_exclude_set_impl(text(a, "root"), text(a, "owner"), a.get<Paths>("paths"));
  });
  d.register_command("git_graph", [](const Args& a, const CallContext&) -> json {
    return git::git_graph_impl(text(a, "root"), a.optional<std::string>("start").value_or(""));
  });
  d.register_command("git_tags", string_args(kRoot, git::git_tags_impl));
  d.register_command("git_commit_detail", string_args(kRootAndHash, git::git_commit_detail_impl));
  d.register_command("git_commit_diff", string_args(kRootAndHash, git::git_commit_diff_impl));

  d.register_command("git_stash_list", string_args(kRoot, git::git_stash_list_impl));
  d.register_command("git_stash_push", string_args(kRootAndMessage, git::git_stash_push_impl));
  // The verb makes the command's name and is also passed on: "pop" gives "git_stash_pop" and
  // reaches stash_ref_op as "pop". It points to a string literal, so the captured pointer stays
  // valid after the loop.
  for (const char* verb : {"apply", "pop", "drop"}) {
    d.register_command(std::string("git_stash_") + verb,
                       string_args(kRootAndStashRef, [verb](const std::string& root, const std::string& ref) {
                         return git::stash_ref_op(root, verb, ref);
                       }));
  }

  d.register_command("git_stage", with_paths(git::git_stage_impl));
  d.register_command("git_unstage", with_paths(git::git_unstage_impl));
  d.register_command("git_discard", with_paths(git::git_discard_impl));
  d.register_command("git_commit", [](const Args& a, const CallContext&) -> json {
    return git::git_commit_impl(text(a, "root"), text(a, "message"), flag(a, "amend"));
  });
  d.register_command("git_checkout", string_args(kRootAndBranch, git::git_checkout_impl));
  d.register_command("git_create_branch", string_args(kRootAndName, git::git_create_branch_impl));
  // Not a plain_op like pull and fetch: the command line depends on the repository, as a first
  // push has to set the upstream and a later one follows it.
  d.register_command("git_push", string_args(kRoot, git::git_push_impl));
  d.register_command("git_pull", plain_op({"pull"}));
  d.register_command("git_fetch", plain_op({"fetch", "--prune"}));
  d.register_command("git_init", plain_op({"init"}));

  d.register_command("git_worktree_list", string_args(kRoot, git::git_worktree_list_impl));
  d.register_command("git_worktree_add", [](const Args& a, const CallContext&) -> json {
    return git::git_worktree_add_impl(text(a, "root"), text(a, "path"), text(a, "branch"), flag(a, "createBranch"));
  });
  d.register_command("git_worktree_remove", [](const Args& a, const CallContext&) -> json {
    return git::git_worktree_remove_impl(text(a, "root"), text(a, "path"), flag(a, "force"));
  });

  d.register_command("git_diff_file", [](const Args& a, const CallContext&) -> json {
    // Without `origPath` the empty string is passed, which the diff function takes as "no rename".
    return git::git_diff_file_impl(text(a, "root"), text(a, "path"), flag(a, "staged"),
                                   a.optional<std::string>("origPath").value_or(""));
  });
  d.register_command("git_commit_context", string_args(kRoot, git::git_commit_context_impl));
  d.register_command("git_pr_context", string_args(kRoot, git::git_pr_context_impl));

  d.register_command("git_pr_list", string_args(kRoot, git::git_pr_list_impl));
  d.register_command("git_pr_count", string_args(kRoot, git::git_pr_count_impl));
  d.register_command("git_pr_state", with_number(git::git_pr_state_impl));
  d.register_command("git_pr_search", string_args(kRootAndQuery, git::git_pr_search_impl));
  d.register_command("git_pr_detail", with_number(git::git_pr_detail_impl));
  d.register_command("git_create_pr", string_args(kRootTitleAndBody, git::git_create_pr_impl));
}

}  // namespace orvane
