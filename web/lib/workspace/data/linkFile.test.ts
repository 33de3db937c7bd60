import { describe, expect, it } from "vitest";

import { readLinkFile } from "./linkFile";

describe("reading a link file", () => {
  it.each([
    [
      "JSON as the app writes it",
      '{\n  "url": "https://www.example.com/a",\n  "title": "Example"\n}\n',
      { url: "https://www.example.com/a", title: "Example" },
    ],
    ["a title trimmed", '{"url":"https://example.com","title":"  Spaced  "}', { url: "https://example.com", title: "Spaced" }],
    ["no title: the host without www.", '{"url":"https://www.example.com/x"}', { url: "https://www.example.com/x", title: "example.com" }],
    ["a blank title: the host", '{"url":"http://docs.example.org","title":"   "}', { url: "http://docs.example.org", title: "docs.example.org" }],
    ["no scheme: https:// prepended", '{"url":" example.com/path?q=1 ","title":"T"}', { url: "https://example.com/path?q=1", title: "T" }],
    ["a title that is not text: the host", '{"url":"https://a.example","title":7}', { url: "https://a.example", title: "a.example" }],
    ["leading white space before the JSON", '\n  {"url":"https://a.example"}', { url: "https://a.example", title: "a.example" }],
    [
      "plain text: the first line that is an address",
      "My links\r\n\r\nhttps://www.site.example/p\nhttps://later.example\n",
      { url: "https://www.site.example/p", title: "www.site.example" },
    ],
    ["plain text without a scheme", "example.com/path\n", { url: "https://example.com/path", title: "example.com" }],
  ])("%s", (_case, text, target) => {
    expect(readLinkFile(text)).toEqual(target);
  });

  it.each([
    ["an ftp address in JSON", '{"url":"ftp://files.example/x"}'],
    ["an ftp address as text", "ftp://files.example/x\n"],
    ["invalid JSON", '{"url": "https://example.com",}'],
    ["JSON without a url", '{"title":"Only a title"}'],
    ["a url that is not text", '{"url":["https://example.com"]}'],
    ["a url that is no address", '{"url":"not an address"}'],
    ["a javascript address", '{"url":"javascript:alert(1)"}'],
    ["no line is an address", "hello world\n\nstill nothing here\n"],
    ["an empty file", ""],
  ])("%s is unreadable", (_case, text) => {
    expect(readLinkFile(text)).toBeNull();
  });
});
