/*
 * Runs gh or glab in the workspace and turns the printed JSON into lists, counts and states that
 * look alike for both hosts. Each command first asks pr_provider for the host, then picks the
 * arguments for that host's tool, runs it through run_cli and reads the output. Lists go through
 * the strict reader, where one bad record spoils the whole list, while counts and states use a
 * plain parse and tolerate more. The to_json functions shape the answers.
 */
#include "git/pr_queries.hpp"

#include "git/pr_json.hpp"
#include "git/text.hpp"

namespace orvane::git {

namespace {

using nlohmann::json;

const char* const kListFields = "number,title,headRefName,baseRefName,author,url,state,isDraft,updatedAt";

// The field list has to stay the last GitHub argument, because git_pr_count_impl overwrites
// args.back().
std::vector<std::string> list_args(PrProvider provider) {
  if (provider == PrProvider::GitHub) return {"pr", "list", "--state", "open", "--limit", "300", "--json", kListFields};
  return {"mr", "list", "-P", "300", "-F", "json"};
}

const char* tool(PrProvider provider) { return provider == PrProvider::GitHub ? "gh" : "glab"; }

json provider_json(const std::optional<PrProvider>& provider) {
  return provider ? json(provider_name(*provider)) : json(nullptr);
}

// Other words, such as "locked", give none, and the request is then listed without a state.
std::optional<std::string> gitlab_list_state(const std::string& state) {
  const std::string lower = lower_case(state);
  if (lower == "opened" || lower == "open") return "open";
  if (lower == "merged" || lower == "closed") return lower;
  return std::nullopt;
}

// Missing members leave the defaults; a member of the wrong type throws Unusable, which
// parse_pr_list catches.
PullRequest from_gh(const json& element) {
  const StrictObject pr(element);
  PullRequest out;
  out.number = pr.integer("number");
  out.title = pr.text("title");
  out.headBranch = pr.text("headRefName");
  out.baseBranch = pr.text("baseRefName");
  out.url = pr.text("url");
  if (auto author = pr.object_or_null("author")) out.author = author->text("login");
  if (auto state = pr.text_or_null("state")) out.state = lower_case(*state);
  out.isDraft = pr.flag_or_null("isDraft");
  out.updatedAt = pr.text_or_null("updatedAt");
  return out;
}

PullRequest from_glab(const json& element) {
  const StrictObject mr(element);
  PullRequest out;
  out.number = mr.integer("iid");
  out.title = mr.text("title");
  out.headBranch = mr.text("source_branch");
  out.baseBranch = mr.text("target_branch");
  out.url = mr.text("web_url");
  // A null state throws here, unlike in from_gh, because text() accepts null no more than it
  // accepts a number.
  if (element.contains("state")) out.state = gitlab_list_state(mr.text("state"));
  if (auto author = mr.object_or_null("author")) out.author = author->text("username");
  out.isDraft = mr.flag_or_null("draft");
  out.updatedAt = mr.text_or_null("updated_at");
  return out;
}

PrList list_with(const std::string& root, const std::optional<PrProvider>& provider,
                 const std::vector<std::string>& args) {
  PrList list{provider, {}};
  if (!provider) return list;
  // No output and unusable output both leave the items empty, and the provider set above is kept.
  if (auto output = run_cli(root, tool(*provider), args))
    list.items = parse_pr_list(*provider, *output).value_or(std::vector<PullRequest>{});
  return list;
}

PrState unknown(std::int64_t number) { return PrState{number, "unknown", "", std::nullopt}; }

}  // namespace

void to_json(json& out, const PullRequest& pr) {
  out = json{{"number", pr.number}, {"title", pr.title}, {"headBranch", pr.headBranch},
             {"baseBranch", pr.baseBranch}, {"author", pr.author}, {"url", pr.url}};
  // Empty optionals leave their key out, whereas an absent provider or count is written as null.
  if (pr.state) out["state"] = *pr.state;
  if (pr.isDraft) out["isDraft"] = *pr.isDraft;
  if (pr.updatedAt) out["updatedAt"] = *pr.updatedAt;
}

void to_json(json& out, const PrList& list) { out = json{{"provider", provider_json(list.provider)}, {"items", list.items}}; }

void to_json(json& out, const PrCount& count) {
  out = json{{"provider", provider_json(count.provider)}, {"count", count.count ? json(*count.count) : json(nullptr)}};
}

void to_json(json& out, const PrState& state) {
  out = json{{"number", state.number}, {"state", state.state}, {"url", state.url}};
  if (state.mergedAt) out["mergedAt"] = *state.mergedAt;
}

std::optional<std::vector<PullRequest>> parse_pr_list(PrProvider provider, std::string_view output) {
  const json parsed = parse_unique_keys(output);
  if (!parsed.is_array()) return std::nullopt;
  std::vector<PullRequest> items;
  items.reserve(parsed.size());
  try {
    // One Unusable record abandons the records already read, so a caller gets the full list or
    // none.
    for (const json& element : parsed) items.push_back(provider == PrProvider::GitHub ? from_gh(element) : from_glab(element));
  } catch (const Unusable&) {
    return std::nullopt;
  }
  return items;
}

PrList git_pr_list_impl(const std::string& root) {
  const auto provider = pr_provider(root);
  return list_with(root, provider, provider ? list_args(*provider) : std::vector<std::string>{});
}

PrCount git_pr_count_impl(const std::string& root) {
  const auto provider = pr_provider(root);
  if (!provider) return {};
  std::vector<std::string> args = list_args(*provider);
  // Counting needs one field per element, so "number" replaces the field list. GitLab's last
  // argument is the output format and must stay.
  if (*provider == PrProvider::GitHub) args.back() = "number";
  PrCount count{provider, std::nullopt};
  if (auto output = run_cli(root, tool(*provider), args)) {
    // The false argument makes bad JSON a discarded value instead of an exception. Elements are
    // not checked: [{"number":1},{"number":"2"}] counts 2, though parse_pr_list rejects it.
    const json parsed = json::parse(*output, nullptr, false);
    if (parsed.is_array()) count.count = static_cast<std::int64_t>(parsed.size());
  }
  return count;
}

std::string gitlab_view_state(const json& view) {
  // Tested first so that it outranks the state word: "opened" with a text merged_at is "merged",
  // and "merged" with a null one falls through to "unknown".
  if (optional_text(view, "merged_at")) return "merged";
  const std::string state = lower_case(text_member(view, "state"));
  if (state == "opened") return "open";
  if (state == "closed") return "closed";
  return "unknown";
}

PrState git_pr_state_impl(const std::string& root, std::int64_t number) {
  if (number <= 0) return unknown(number);
  const auto provider = pr_provider(root);
  if (!provider) return unknown(number);
  const std::string n = std::to_string(number);
  const bool gh = *provider == PrProvider::GitHub;
  auto output = gh ? run_cli(root, "gh", {"pr", "view", n, "--json", "number,state,url,mergedAt"})
                   : run_cli(root, "glab", {"mr", "view", n, "-F", "json"});
  if (!output) return unknown(number);
  const json view = json::parse(*output, nullptr, false);
  // Valid JSON that is not an object passes this test, but its members then read as missing and
  // the state stays "unknown".
  if (view.is_discarded()) return unknown(number);
  // The number asked for is kept, whatever number the tool prints.
  PrState state = unknown(number);
  if (gh) {
    const std::string said = lower_case(text_member(view, "state"));
    // Only these three words replace the preset "unknown".
    if (said == "open" || said == "closed" || said == "merged") state.state = said;
    state.url = text_member(view, "url");
    state.mergedAt = optional_text(view, "mergedAt");
  } else {
    state.mergedAt = optional_text(view, "merged_at");
    state.state = gitlab_view_state(view);
    state.url = text_member(view, "web_url");
  }
  return state;
}

PrList git_pr_search_impl(const std::string& root, const std::string& query) {
  const std::string trimmed(trim(query));
  if (trimmed.empty()) return git_pr_list_impl(root);
  const auto provider = pr_provider(root);
  if (!provider) return {};
  // The trimmed query and the qualifiers form one argument: "fix login" is sent as "fix login
  // in:title,body,comments sort:updated-desc". GitLab gets the bare text.
  if (*provider == PrProvider::GitHub)
    return list_with(root, provider,
                     {"pr", "list", "--state", "open", "--limit", "50", "--search",
                      trimmed + " in:title,body,comments sort:updated-desc", "--json", kListFields});
  return list_with(root, provider, {"mr", "list", "--search", trimmed, "-P", "50", "-F", "json"});
}

}  // namespace orvane::git
