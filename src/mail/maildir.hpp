// Maildir folders as mbsync, offlineimap, getmail, notmuch and mutt keep them, plain or Maildir++
// (subfolders as ".Name" beside cur/, new/ and tmp/). Only names and file sizes here; the messages
// themselves are read by message.hpp. Nothing here follows a link out of the given root's folders
// on purpose: paths are joined from names read in the folder itself.
//
// A message's id is the decimal text of a 53-bit hash (1 to 2^53 − 1, exact in JavaScript) of its
// unique name, the file name before ":2," (the flags after it change as the message is read or
// flagged, and the file moves from new/ to cur/): the id stays the same through both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::mail {

// The unique part of a Maildir file name: everything before ":2," (the whole name without one).
std::string_view unique_name(std::string_view file_name);

// The message id of a unique name (FNV-1a 64, folded to 53 bits; never 0).
std::int64_t message_id(std::string_view unique);

// The delivery time a unique name begins with ("1700000000.M123P45.host": seconds, then the
// microseconds of an "M<usec>" part) as microseconds since the epoch; 0 when the name has none.
std::int64_t delivery_time_us(std::string_view unique);

// Whether the flags after ":2," of `file_name` hold `flag` ('S' seen, 'F' flagged, 'D' draft).
bool has_flag(std::string_view file_name, char flag);

// Whether `dir` is a Maildir folder: it holds the folders cur/ and new/.
bool is_maildir(const std::filesystem::path& dir);

// The inbox of an account's Maildir root: the root itself when it is a Maildir, else its child
// folder "INBOX", "Inbox", "받은 편지함" or "受信", each tried plain and as Maildir++ (".INBOX"),
// in that order. None when there is none.
std::optional<std::filesystem::path> find_inbox(const std::filesystem::path& root);

// One message file of a folder's cur/ or new/.
struct Entry {
  std::filesystem::path path;
  std::string file_name;
  std::int64_t time_us = 0;  // delivery_time_us of its unique name
};

// The `limit` newest messages of the Maildir `dir` by the delivery times of their names (the name
// itself breaks ties, the greater first), newest first. Names beginning with "." are not messages.
// Throws std::filesystem::filesystem_error when cur/ or new/ cannot be read.
std::vector<Entry> newest_entries(const std::filesystem::path& dir, std::size_t limit);

// The message of `dir` whose id is `id`, if any.
std::optional<Entry> find_entry(const std::filesystem::path& dir, std::int64_t id);

// The drafts folder of an account's Maildir root: an existing ".Drafts", else an existing
// "Drafts", else ".Drafts" when the root is itself a Maildir (Maildir++), else "Drafts" (beside
// INBOX). Made, with cur/, new/ and tmp/ (0700; a Maildir++ folder also gets its "maildirfolder"
// marker), when missing. Throws std::filesystem::filesystem_error.
std::filesystem::path drafts_folder(const std::filesystem::path& root);

// Writes `bytes` as a new message of the Maildir `dir`: first into tmp/ (0600, synced), then
// linked into cur/ as "<unique>:2,D" (a draft) and removed from tmp/. Answers the unique name.
// Throws std::system_error with the system's reason; nothing is left in cur/ then.
std::string deliver_draft(const std::filesystem::path& dir, std::string_view bytes);

}  // namespace orvane::mail
