/*
 * Checks path lookup, MIME types and percent decoding on small fixed inputs, then compares the
 * real embedded table with the export folder it should mirror. The lookup cases pass their own
 * table, so they don't depend on what was built in. The last test reads the folder named by
 * ORVANE_TEST_WEB_OUT, which must hold the same export that was embedded, or keys, bytes or the
 * file count will differ.
 */
#include "lib/assets.hpp"
#include "lib/percent.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace std::string_view_literals;
namespace assets = orvane::assets;

// The table must stay in byte order for the binary search; '.' sorts before '/', so "/guide.html"
// precedes "/guide/index.html". Having both shows that the ".html" form wins.
TEST(AssetLookup, FourStepsEndAtTheIndexPage) {
  // A small table in the shape of the generated one (sorted by path; offsets are not read here).
  static const assets::Entry kTable[] = {
      {"/404.html"sv, 0, 0, 0},         {"/docs/index.html"sv, 0, 0, 0}, {"/guide.html"sv, 0, 0, 0},
      {"/guide/index.html"sv, 0, 0, 0}, {"/index.html"sv, 0, 0, 0},      {"/logo.svg"sv, 0, 0, 0},
  };
  struct Case {
    std::string_view request, served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/logo.svg", "/logo.svg"},
      {"/404", "/404.html"},
      {"/guide", "/guide.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/missing", "/index.html"},
      {"/a/b/c.js", "/index.html"},
      {"index.html", "/index.html"},
  };
  for (const auto& c : cases) {
    const assets::Entry* e = assets::lookup(kTable, c.request);
    ASSERT_NE(e, nullptr) << c.request;
    EXPECT_EQ(e->path, c.served) << "request " << c.request;
  }
  // Without an index page there is nothing to fall back on.
  EXPECT_EQ(assets::lookup(std::span(kTable, 3), "/missing"), nullptr);
}

TEST(AssetLookup, ContentTypesByExtension) {
  struct Case {
    std::string_view path, type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/_next/static/chunks/a.js", "text/javascript"},
      {"/pdf.worker.min.mjs", "text/javascript"},
      {"/a.CSS", "text/css"},
      {"/f.woff2", "font/woff2"},
      {"/icon.svg", "image/svg+xml"},
      {"/index.txt", "text/plain"},
      {"/noext", "application/octet-stream"},
      {"/dir.v1/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(assets::content_type(c.path), c.type) << c.path;
}

TEST(AssetLookup, PercentDecoding) {
  EXPECT_EQ(orvane::percent_decode("/a%20b/%ED%95%9C.html"), "/a b/한.html");
  EXPECT_EQ(orvane::percent_decode("/100%"), "/100%");
  // A percent sign without two hex digits after it stays as it is, whether the digits are wrong
  // ("%zz") or cut short ("%4").
  EXPECT_EQ(orvane::percent_decode("/%zz%4"), "/%zz%4");
}

TEST(EmbeddedAssets, EveryFileRoundTripsByteForByte) {
  namespace fs = std::filesystem;
  const fs::path root = ORVANE_TEST_WEB_OUT;
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // generic_string joins with forward slashes, as the table's keys do.
    std::string key = "/" + fs::relative(e.path(), root).generic_string();
    const assets::Entry* entry = assets::find(key);
    ASSERT_NE(entry, nullptr) << key << " is not embedded";
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream raw;
    raw << in.rdbuf();
    EXPECT_EQ(assets::decompress(*entry), raw.str()) << key;
  }
  // The loop finds files missing from the table; equal counts also rule out entries that have no
  // file on disk.
  EXPECT_EQ(files, assets::table().size());
  ASSERT_NE(assets::find("/index.html"), nullptr);
  EXPECT_NE(assets::decompress(*assets::find("/index.html")).find("ORVANE"), std::string::npos);
}
