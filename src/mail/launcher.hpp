// The hand-off of a draft to the user's mail program: `xdg-email` started with an argument list
// (no shell), which opens the desktop's mail composer with the recipients, subject and text.
// Nothing is ever sent by this application.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::mail {

// Linux refuses a single argument over 128 KiB, and xdg-email writes the body into the mailto:
// address it hands on with most bytes as "%XX" (a line break as "%0D%0A"): a body whose written
// form would be longer than this stays off the command line (the composer opens with the
// recipients and subject; the whole message is in the account's Drafts).
inline constexpr std::size_t kMaxBodyArgument = 100000;

// The length of `text` as xdg-email writes it into a mailto: address.
std::size_t mailto_length(std::string_view text);

struct Handoff {
  std::vector<std::string> to, cc, bcc;
  std::string subject, body;
};

// `program` --utf8, then "--cc" and "--bcc" each before its address, "--subject" and "--body"
// before theirs (left out when empty; the body also when too long), then the To addresses. Every
// address has been checked to begin with neither "-" nor "mailto:".
std::vector<std::string> launcher_argv(const std::string& program, const Handoff& handoff);

// Runs `argv`: its output and errors go to an anonymous file, its input is /dev/null, it gets a
// process group of its own. Waits for it at most `wait` (a mail program that stays in the
// foreground keeps xdg-email running: it is left running then, and reaped when it ends). Throws
// std::runtime_error with the detail when it cannot be started or exits with another status than
// 0 (its own words, else "xdg-email exited with Some(N)" / "None" for a signal).
void run_launcher(const std::vector<std::string>& argv, std::chrono::milliseconds wait);

}  // namespace orvane::mail
