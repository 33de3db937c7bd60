/*
 * Reads one request through gh or glab into a PrDetail, turns that record into JSON, and opens new
 * requests. On the reading path git_pr_detail_impl checks the number, finds the host, runs its
 * tool and hands the parsed output to gh_detail or glab_detail, which map two different sets of
 * member names onto the one record. The creating path shares only the tool runners: it pushes
 * first and stops there if that fails. Reading reports failure by throwing, while creating returns
 * most failures in its GitOpResult.
 */
#include "git/pr_detail.hpp"

#include <stdexcept>

#include "git/changes.hpp"
#include "git/pr_host.hpp"
#include "git/pr_json.hpp"
#include "git/pr_queries.hpp"
#include "git/text.hpp"

namespace orvane::git {

namespace {

using nlohmann::json;

// Serves the request itself as well as its comments and reviews, since gh puts an `author` object
// in all three. An element without one gives an empty name.
std::string login_of(const json& element) {
  if (!element.is_object()) return {};
  auto author = element.find("author");
  return author == element.end() ? std::string() : text_member(*author, "login");
}

// The elements of the array under `key` (none when it is missing or not an array), each mapped.
template <class T, class Map>
std::vector<T> each(const json& view, std::string_view key, Map map) {
  // T has to be named by the caller, as it cannot be deduced from the arguments. The records keep
  // the tool's order and no element is filtered out.
  std::vector<T> out;
  auto it = view.find(key);
  if (it == view.end() || !it->is_array()) return out;
  for (const json& element : *it) out.push_back(map(element));
  return out;
}

// Only the JSON boolean true counts; the text "true" or a 1 gives false. The kind is tested first
// because get<bool>() throws on another one.
bool is_true(const json& view, std::string_view key) {
  auto it = view.find(key);
  return it != view.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

void to_json(json& out, const PrComment& c) {
  out = json{{"author", c.author}, {"body", c.body}, {"createdAt", c.createdAt}, {"url", c.url}};
}
void to_json(json& out, const PrReview& r) {
  out = json{{"author", r.author}, {"state", r.state}, {"body", r.body}, {"submittedAt", r.submittedAt}};
}
void to_json(json& out, const PrFile& f) {
  out = json{{"path", f.path}, {"additions", f.additions}, {"deletions", f.deletions}};
}
// The three lists are converted by the overloads above, which the JSON library finds because they
// share a namespace with their types.
void to_json(json& out, const PrDetail& d) {
  out = json{{"number", d.number},         {"title", d.title},
             {"body", d.body},             {"state", d.state},
             {"isDraft", d.isDraft},       {"author", d.author},
             {"headBranch", d.headBranch}, {"baseBranch", d.baseBranch},
             {"url", d.url},               {"createdAt", d.createdAt},
             {"updatedAt", d.updatedAt},   {"additions", d.additions},
             {"deletions", d.deletions},   {"changedFiles", d.changedFiles},
             {"comments", d.comments},     {"reviews", d.reviews},
             {"files", d.files}};
  // A request that is not merged has no mergedAt key at all, rather than a null one.
  if (d.mergedAt) out["mergedAt"] = *d.mergedAt;
}

PrDetail gh_detail(const json& view, std::int64_t number) {
  PrDetail d;
  // A number of 0 or below in the view gives way to the one asked for.
  const std::int64_t given = integer_member(view, "number");
  d.number = given > 0 ? given : number;
  d.title = text_member(view, "title");
  d.body = text_member(view, "body");
  // Lower-casing comes before the comparison, so "MERGED" becomes "merged"; a word outside the
  // three becomes "unknown".
  const std::string state = lower_case(text_member(view, "state"));
  d.state = state == "open" || state == "closed" || state == "merged" ? state : "unknown";
  d.isDraft = is_true(view, "isDraft");
  d.author = login_of(view);
  d.headBranch = text_member(view, "headRefName");
  d.baseBranch = text_member(view, "baseRefName");
  d.url = text_member(view, "url");
  d.createdAt = text_member(view, "createdAt");
  d.updatedAt = text_member(view, "updatedAt");
  d.mergedAt = optional_text(view, "mergedAt");
  d.additions = integer_member(view, "additions");
  d.deletions = integer_member(view, "deletions");
  d.changedFiles = integer_member(view, "changedFiles");
  // These records are filled by position. Their members are mostly strings, so a changed order in
  // the struct would still compile and mix up the values.
  d.comments = each<PrComment>(view, "comments", [](const json& c) {
    return PrComment{login_of(c), text_member(c, "body"), text_member(c, "createdAt"), text_member(c, "url")};
  });
  d.reviews = each<PrReview>(view, "reviews", [](const json& r) {
    return PrReview{login_of(r), text_member(r, "state"), text_member(r, "body"), text_member(r, "submittedAt")};
  });
  d.files = each<PrFile>(view, "files", [](const json& f) {
    return PrFile{text_member(f, "path"), integer_member(f, "additions"), integer_member(f, "deletions")};
  });
  return d;
}

PrDetail glab_detail(const json& view, std::int64_t number) {
  PrDetail d;
  d.number = number;
  d.title = text_member(view, "title");
  d.body = text_member(view, "description");
  d.mergedAt = optional_text(view, "merged_at");
  d.state = gitlab_view_state(view);
  d.isDraft = is_true(view, "draft");
  // The name stands under `username` here, so login_of does not fit.
  if (auto author = view.find("author"); author != view.end()) d.author = text_member(*author, "username");
  d.headBranch = text_member(view, "source_branch");
  d.baseBranch = text_member(view, "target_branch");
  d.url = text_member(view, "web_url");
  d.createdAt = text_member(view, "created_at");
  d.updatedAt = text_member(view, "updated_at");
  // The line and file counts stay 0 and the comments, reviews and files empty, as nothing here
  // reads them from the view.
  return d;
}

PrDetail git_pr_detail_impl(const std::string& root, std::int64_t number) {
  if (number < 1) throw std::invalid_argument("invalid PR number: " + std::to_string(number));
  const auto provider = pr_provider(root);
  if (!provider) throw std::runtime_error("PR detail needs a GitHub or GitLab remote");
  const std::string n = std::to_string(number);
  const bool gh = *provider == PrProvider::GitHub;
  // gh prints only the members named after --json, so each one that gh_detail reads must be in
  // this list too.
  auto output = gh ? run_cli(root, "gh",
                             {"pr", "view", n, "--json",
                              "number,title,body,state,isDraft,author,headRefName,baseRefName,url,createdAt,updatedAt,"
                              "mergedAt,additions,deletions,changedFiles,comments,reviews,files"})
                   : run_cli(root, "glab", {"mr", "view", n, "-F", "json"});
  // run_cli gives none alike for a tool that does not start, fails or runs out of time, which is
  // why the message names two causes.
  if (!output)
    throw std::runtime_error(gh ? "`gh` unavailable or PR #" + n + " not found"
                                : "`glab` unavailable or MR !" + n + " not found");
  // With false as its last argument, parse returns a discarded value for malformed text and does
  // not throw.
  const json view = json::parse(*output, nullptr, false);
  if (view.is_discarded()) throw std::runtime_error(gh ? "unexpected `gh pr view` output" : "unexpected `glab mr view` output");
  // A value of another kind than an object carries none of the members: each reads as missing.
  return gh ? gh_detail(view, number) : glab_detail(view, number);
}

GitOpResult git_create_pr_impl(const std::string& root, const std::string& title, const std::string& body) {
  const GitOpResult pushed = git_push_impl(root);
  if (!pushed.ok) return {false, "push failed:\n" + pushed.output};
  // When git has no answer the address is empty, matches neither host and leads to the last
  // return.
  const std::string origin = lower_case(git(root, {"remote", "get-url", "origin"}).value_or(""));
  // The trimmed text only decides whether the title is blank: "  Fix  " is passed on with its
  // spaces.
  const std::string used = trim(title).empty() ? std::string("Orvane auto PR") : title;
  if (origin.find(github_host()) != std::string::npos)
    return run_cli_op(root, "gh", {"pr", "create", "--title", used, "--body", body});
  // --yes answers glab's confirmation question, which nobody is there to answer.
  if (origin.find("gitlab") != std::string::npos)
    return run_cli_op(root, "glab", {"mr", "create", "--title", used, "--description", body, "--yes"});
  return {false, "auto-PR needs a GitHub or GitLab `origin` remote"};
}

}  // namespace orvane::git
