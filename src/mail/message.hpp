// Messages read and written with GMime 3: the summary of one Maildir file, its text and its To
// recipients, and the RFC 5322 text of a draft. Safe on any thread (GMime is initialised once).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::mail {

// Initialises GMime once per process (any thread, any number of calls).
void init_gmime();

// What a message file says of itself. Texts are UTF-8, encoded words decoded.
struct Parsed {
  std::string message_id;  // the Message-ID header, without its angle brackets ("" when none)
  std::string subject;
  std::string sender;  // the From header as a reader shows it: "Name <address>"
  // When the message reached the mailbox: the date of its newest Received header, else its Date
  // header; none when it has neither.
  std::optional<std::int64_t> received_unix;
  std::string content;  // only when asked: the text/plain part, else the HTML part as text
  struct Recipient {
    std::string name, address;
  };
  std::vector<Recipient> to;  // only when asked; groups give their members
};

// Parses the file; with `with_body` the content and the To recipients too. Throws
// std::runtime_error when the file cannot be opened or holds no message.
Parsed parse_file(const std::filesystem::path& path, bool with_body);

// "2025-03-04T05:06:07Z".
std::string format_utc(std::int64_t unix_seconds);

// The visible text of an HTML document: block ends and <br> as line breaks, runs of white space
// as one space (kept inside <pre>), entities decoded, <script>, <style> and <head> left out.
std::string html_to_text(std::string_view html);

// `text` cut at `limit` UTF-16 code units (never inside a character) with "\n…" appended, or whole
// when it has no more than `limit`.
std::string cut_utf16(std::string text, std::size_t limit);

// A draft in its RFC 5322 form: From (the full name and the sender), To, Cc, Bcc, Subject, Date
// (now), a new Message-ID and a UTF-8 text/plain body; header texts beyond ASCII, or holding line
// breaks, as encoded words; the body in the transfer encoding that keeps its bytes exactly.
struct DraftMessage {
  std::string full_name, sender;
  std::vector<std::string> to, cc, bcc;
  std::string subject, body;
};
std::string compose_draft(const DraftMessage& draft);

}  // namespace orvane::mail
