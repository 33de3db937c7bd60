// A file of the application's own personal-data settings (consents, mail accounts), readable by
// this user alone and replaced whole: the bytes go to a new 0600 file beside it, synced, then
// renamed onto it, so a reader sees the old or the new content.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvane::pim {

// Creates the missing parent folders, then replaces `path` with `bytes`. Answers 0, or the errno
// of the step that failed (the temporary file is then removed and `path` left as it was).
int replace_private_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvane::pim
