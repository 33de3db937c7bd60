/*
 * Checks which preview addresses are answered, how they are spelled and which content type they
 * carry. The fixture registers files through the `preview_register` command and then calls
 * `preview::serve` directly on the same PreviewState, so both halves are tested together without a
 * web view. Files are written in the workspace root of the base fixture, while the expected
 * addresses are built from its canonical path. The content type table is checked apart, with no
 * files at all.
 */
#include "preview/preview.hpp"

#include "workspace/test_support.hpp"

using namespace orvane;
using namespace orvane::testing_support;

namespace {

class PreviewTest : public WorkspaceTest {
 protected:
  // The state that the command handler writes to, so a folder registered by `url_of` is seen by
  // `serve`.
  PreviewState& state() { return states.get<PreviewState>(); }
  std::string url_of(const std::string& rel) { return ok("preview_register", args(rel)).get<std::string>(); }
  int status(const std::string& url) { return preview::serve(state(), url).status; }
  // Registered addresses hold canonical paths, so comparing them with `root` itself would fail
  // wherever the temporary folder is reached through a link.
  std::string real_root() { return std::filesystem::canonical(root).string(); }
};

TEST_F(PreviewTest, ServesTheRegisteredFilesFolderAndBelowOnly) {
  // Each file contains its own relative path, so a response body tells which file was really
  // served.
  for (const char* rel : {"site/index.html", "site/css/a.css", "site/img/deep/b.png", "other/x.html", "sitex/y.html"}) {
    write_file(at(rel), rel);
  }
  EXPECT_EQ(status("orvpreview://localhost" + real_root() + "/site/index.html"), 404);  // nothing registered yet
  const std::string url = url_of("site/index.html");
  EXPECT_EQ(url, "orvpreview://localhost" + real_root() + "/site/index.html");
  const std::string base = "orvpreview://localhost" + real_root();
  auto served = preview::serve(state(), base + "/site/img/deep/b.png");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "site/img/deep/b.png");
  EXPECT_EQ(served.headers,
            (std::vector<std::pair<std::string, std::string>>{{"content-type", "image/png"},
                                                              {"access-control-allow-origin", "*"},
                                                              {"cache-control", "no-store, must-revalidate"}}));
  // The query and fragment are cut off before the file is looked up.
  EXPECT_EQ(preview::serve(state(), base + "/site/css/a.css?v=3#top").body, "site/css/a.css");
  // In turn: a folder that was never registered; the registered folder itself, which passes the
  // folder check but is not a regular file; a sibling whose name merely starts with "site"; a ".."
  // that leads out once resolved; a missing file; and an encoded NUL.
  for (std::string refused : {"/other/x.html", "/site", "/sitex/y.html", "/site/../other/x.html", "/site/missing.css",
                              "/site/%00index.html"}) {
    auto r = preview::serve(state(), base + refused);
    EXPECT_EQ(r.status, 404) << refused;
    EXPECT_TRUE(r.headers.empty());
    EXPECT_TRUE(r.body.empty());
  }
  // A link inside the allowed folder that leads out of it, and a file removed since.
  ::symlink(at("other/x.html").c_str(), at("site/escape.html").c_str());
  // The link resolves to "other/x.html", and that canonical path is what gets compared with the
  // registered folders.
  EXPECT_EQ(status(base + "/site/escape.html"), 404);
  std::filesystem::remove(at("site/css/a.css"));
  EXPECT_EQ(status(base + "/site/css/a.css"), 404);
}

TEST_F(PreviewTest, AddressesArePercentEncodedCanonicalPaths) {
  write_file(at("docs/my résumé.pdf"), "%PDF");
  write_file(at("docs/back\\slash.html"), "<p>");
  write_file(at("docs/sub/x.txt"), "x");
  // Registered through a "." and a link: the address names the canonical file.
  ::symlink(at("docs").c_str(), at("alias").c_str());
  const std::string url = url_of("./alias/my résumé.pdf");
  // The "é" is two bytes in UTF-8, so it becomes the two escapes %C3%A9, and "alias" has been
  // replaced by "docs".
  EXPECT_EQ(url, "orvpreview://localhost" + real_root() + "/docs/my%20r%C3%A9sum%C3%A9.pdf");
  auto r = preview::serve(state(), url);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "%PDF");
  EXPECT_EQ(r.headers[0].second, "application/pdf");
  // A backslash is a character of the name: encoded, never a separator.
  const std::string slash_url = url_of("docs/back\\slash.html");
  EXPECT_TRUE(slash_url.ends_with("/docs/back%5Cslash.html")) << slash_url;
  EXPECT_EQ(preview::serve(state(), slash_url).body, "<p>");
  // Slashes and the characters "~._-" stay as they are, while a control byte and the address
  // delimiters are escaped.
  EXPECT_EQ(preview::percent_encode_path("/a b/\x01?#%&+=é~._-"), "/a%20b/%01%3F%23%25%26%2B%3D%C3%A9~._-");
  // "%zz" has no hex digits and "%4" is one digit short, so both are kept as plain text.
  EXPECT_EQ(preview::percent_decode("/a%20b%zz%4"), "/a b%zz%4");
}

TEST_F(PreviewTest, RegisterErrorsLeaveTheAllowedFoldersAlone) {
  // This path is well formed and fails only when the file is looked up; the next three are refused
  // by their form, before any lookup.
  EXPECT_EQ(error("preview_register", args("nope.html")),
            "cannot resolve nope.html: No such file or directory (os error 2)");
  EXPECT_EQ(error("preview_register", args("../x.html")), "invalid path: parent-dir traversal not allowed");
  EXPECT_EQ(error("preview_register", args("/etc/passwd")), "invalid path: must be relative");
  EXPECT_EQ(error("preview_register", args("")), "invalid path: must name an entry inside the workspace root");
  EXPECT_TRUE(state().folders.empty());
  // Registering a folder allows the folder's parent.
  std::filesystem::create_directories(at("site"));
  url_of("site");
  // The canonical path of "site" has the workspace root as its parent, so the whole root becomes
  // allowed.
  EXPECT_EQ(state().folders, std::set<std::string>{real_root()});
}

// The rows after the known types cover the fallback: an unknown extension, no extension, a name
// that is only a dot and a suffix, a double extension of which just "gz" counts, and a dot in a
// folder name. The one with the byte 0xFF is five bytes long, so it gets past the length limit and
// is refused as invalid UTF-8.
TEST(PreviewTypes, ContentTypeByExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.htm", "text/html; charset=utf-8"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.js", "text/javascript; charset=utf-8"},
      {"a.mjs", "text/javascript; charset=utf-8"},
      {"a.json", "application/json; charset=utf-8"},
      {"a.map", "application/json; charset=utf-8"},
      {"notes.md", "text/plain; charset=utf-8"},
      {"a.txt", "text/plain; charset=utf-8"},
      {"a.csv", "text/plain; charset=utf-8"},
      {"a.xml", "application/xml; charset=utf-8"},
      {"a.svg", "image/svg+xml"},
      {"a.png", "image/png"},
      {"/x/PHOTO.JPG", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"a.webp", "image/webp"},
      {"a.ico", "image/x-icon"},
      {"a.woff", "font/woff"},
      {"a.woff2", "font/woff2"},
      {"a.ttf", "font/ttf"},
      {"a.otf", "font/otf"},
      {"a.mp4", "video/mp4"},
      {"a.webm", "video/webm"},
      {"a.mp3", "audio/mpeg"},
      {"a.wav", "audio/wav"},
      {"a.Pdf", "application/pdf"},
      {"data.bin", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {".html", "application/octet-stream"},
      {"a.tar.gz", "application/octet-stream"},
      {"a.h\xfftml", "application/octet-stream"},
      {"dir.html/file", "application/octet-stream"},
  };
  // Printing the path names the failing row, since all rows share this one expectation.
  for (const auto& [path, type] : cases) EXPECT_EQ(preview::mime_for(path), type) << path;
}

}  // namespace
