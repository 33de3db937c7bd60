// Reading a page's preview fields from its HTML.
#include "unfurl/page_reader.hpp"

#include <gtest/gtest.h>

namespace orvane::unfurl {
namespace {

constexpr const char* kPage = "https://www.example.com/blog/post.html?x=1";

struct Case {
  const char* name;
  const char* html;
  PageMeta expected;
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const PageMeta& m) {
  return out << "{title: \"" << m.title << "\", description: \"" << m.description << "\", image: \"" << m.image
             << "\", favicon: \"" << m.favicon << "\", site: \"" << m.site_name << "\"}";
}

namespace {

class Pages : public ::testing::TestWithParam<Case> {};

TEST_P(Pages, AreRead) { EXPECT_EQ(read_page(GetParam().html, kPage), GetParam().expected) << GetParam().name; }

INSTANTIATE_TEST_SUITE_P(
    Table, Pages,
    ::testing::Values(
        Case{"open graph first, either attribute order, either quotes",
             R"(<html><head><title>Element</title>
                <meta content='A &amp; B' property='og:title'>
                <meta property="og:description" content="Said &quot;hi&quot; &lt;3 &#39;x&#39; &gt;">
                <META NAME="description" CONTENT="plain">
                <meta property="og:site_name" content="Example">
                <meta property="og:image" content="/img/a.png">
                <link rel="stylesheet" href="/s.css"><link href="fav.ico" rel="shortcut icon"></head></html>)",
             {"A & B", "Said \"hi\" <3 'x' >", "https://www.example.com/img/a.png",
              "https://www.example.com/blog/fav.ico", "Example"}},
        Case{"twitter cards, then the title element and description",
             R"(<title>
                  Fallback   title
                </title><meta name="twitter:description" content="tw desc"><meta name=description content=plain>
                <meta name="twitter:image" content="//cdn.example.net/t.jpg"><meta name="twitter:title" content="Tw">)",
             {"Tw", "tw desc", "https://cdn.example.net/t.jpg", "", ""}},
        Case{"the title element when no meta names one; description meta last",
             "<head><title>Only &#x27;this&#8217;</title><meta name='description' content='d'></head>",
             {"Only 'this\u2019", "d", "", "", ""}},
        Case{
            "image keys in order: secure_url, url, image, twitter:image, twitter:image:src",
            R"(<meta name="twitter:image:src" content="https://e.com/5.png"><meta name="twitter:image" content="https://e.com/4.png">
                <meta property="og:image" content="https://e.com/3.png"><meta property="og:image:url" content="https://e.com/2.png">
                <meta property="og:image:secure_url" content="https://e.com/1.png">)",
            {"", "", "https://e.com/1.png", "", ""}},
        Case{
            "an image that does not resolve to http(s) is passed over",
            R"x(<meta property="og:image:secure_url" content="javascript:alert(1)"><meta property="og:image" content="data:image/png;base64,AA">
                <meta name="twitter:image" content="../up.png">)x",
            {"", "", "https://www.example.com/up.png", "", ""}},
        Case{
            "the first link whose rel holds icon, with a blank in its path",
            R"(<link rel="preload" href="/x"><link rel="apple-touch-icon" href="/touch icon.png"><link rel="icon" href="/f.ico">)",
            {"", "", "", "https://www.example.com/touch%20icon.png", ""}},
        Case{
            "blank values count as none; the first non-blank of a key wins",
            R"(<meta property="og:title" content="  "><meta property="og:title" content="Second"><meta property="og:title" content="Third">)",
            {"Second", "", "", "", ""}},
        Case{
            "comments, scripts and styles hold no tags",
            R"(<!-- <meta property="og:title" content="commented"> --><script>var s = '<meta property="og:title" content="scripted">';</script>
                <style>/* <title>styled</title> */</style><meta property="og:title" content="Real">)",
            {"Real", "", "", "", ""}},
        Case{"a page with none of the fields", "<html><body><p>Hello</p></body></html>", {"", "", "", "", ""}},
        Case{"unknown entities stay as written, and &nbsp; is a space",
             R"(<title>Tom &nbsp; &copy; &amp;amp; Jerry &#0; &#xZZ;</title>)",
             {"Tom &copy; &amp; Jerry &#0; &#xZZ;", "", "", "", ""}},
        Case{"an unclosed tag at the end is read to the end",
             R"(<title>T</title><meta property="og:description" content="cut)",
             {"T", "cut", "", "", ""}}));

TEST(PageReader, SaysWhetherAPageYieldsAPreview) {
  EXPECT_FALSE(read_page("<p>x</p>", kPage).yields());
  EXPECT_TRUE(read_page("<title>x</title>", kPage).yields());
  EXPECT_TRUE(read_page("<meta name=description content=d>", kPage).yields());
  EXPECT_TRUE(read_page("<meta property=og:image content=/i.png>", kPage).yields());
  EXPECT_FALSE(read_page("<meta property=og:site_name content=S><link rel=icon href=/f.ico>", kPage).yields());
}

TEST(PageReader, ResolvesAgainstThePageAddress) {
  struct Row {
    const char* base;
    const char* reference;
    std::optional<std::string> expected;
  };
  for (const Row& r : {
           Row{"https://a.example/x/y.html", "z.png", "https://a.example/x/z.png"},
           Row{"https://a.example/x/y.html", "/z.png", "https://a.example/z.png"},
           Row{"https://a.example/x/", "//b.example/z.png", "https://b.example/z.png"},
           Row{"http://a.example:8080/x/y", "../z.png?q=1", "http://a.example:8080/z.png?q=1"},
           Row{"https://a.example/", "http://c.example/", "http://c.example/"},
           Row{"https://a.example/", "ftp://c.example/z", std::nullopt},
           Row{"https://a.example/", "", std::nullopt},
       })
    EXPECT_EQ(resolve_http_url(r.base, r.reference), r.expected) << r.base << " + " << r.reference;
}

TEST(PageReader, FindsTheCharacterSet) {
  EXPECT_EQ(page_charset("text/html; charset=EUC-KR", "<meta charset=utf-8>"), "euc-kr");
  EXPECT_EQ(page_charset("text/html; charset=\"Shift_JIS\"", ""), "shift_jis");
  EXPECT_EQ(page_charset("text/html", "<head><meta charset='windows-1252'>"), "windows-1252");
  EXPECT_EQ(page_charset("", R"(<meta http-equiv="Content-Type" content="text/html; charset=euc-jp">)"), "euc-jp");
  EXPECT_EQ(page_charset("text/html", "<title>none</title>"), "");
}

}  // namespace
}  // namespace orvane::unfurl
