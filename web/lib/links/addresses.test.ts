import { afterEach, describe, expect, it } from "vitest";

import { SERVICE_ADDRESSES_KEY } from "@/lib/client";
import {
  figmaEmbedUrl,
  figmaFrameSandbox,
  figmaHosts,
  figmaSubtitle,
  isVideoServiceUrl,
  parseFigmaLink,
  videoIdOf,
  videoService,
  videoThumbnail,
} from "@/lib/links";

afterEach(() => localStorage.clear());

describe("video links", () => {
  const service = videoService();
  it.each([
    ["https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3", "dQw4w9WgXcQ"],
    ["https://m.youtube.com/watch?v=abc_DEF-123", "abc_DEF-123"],
    ["https://youtu.be/dQw4w9WgXcQ?t=10", "dQw4w9WgXcQ"],
    ["https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"],
    ["https://youtube.com/shorts/abc123", "abc123"],
    ["https://www.youtube.com/live/xyz", "xyz"],
    ["https://www.youtube.com/v/xyz", "xyz"],
    ["https://WWW.YOUTUBE.COM/watch?v=Up", "Up"],
    ["https://www.youtube.com/@channel", null],
    ["https://youtu.be/", null],
    ["https://www.youtube.com/watch?v=a%22b", null],
    ["https://example.com/watch?v=dQw4w9WgXcQ", null],
    ["https://evil.test/youtu.be/abc", null],
    // the query wins over the path; a short link's first segment wins over its query
    ["https://www.youtube.com/embed/fromPath?v=fromQuery", "fromQuery"],
    ["https://youtu.be/fromPath?v=fromQuery", "fromPath"],
  ])("%s has the id %s", (href, id) => {
    expect(videoIdOf(href, service)).toBe(id);
  });

  it("take the hosts and the still-image host from the settings", () => {
    localStorage.setItem(
      SERVICE_ADDRESSES_KEY,
      JSON.stringify({ youtubeHosts: ["video.test"], youtubeShortHosts: ["v.test"], youtubeImages: "http://127.0.0.1:9/img/" }),
    );
    expect([videoIdOf("https://video.test/watch?v=abc"), videoIdOf("https://v.test/xyz"), videoIdOf("https://www.youtube.com/watch?v=abc")]).toEqual([
      "abc",
      "xyz",
      null,
    ]);
    expect([isVideoServiceUrl("https://video.test/@c"), isVideoServiceUrl("https://www.youtube.com/")]).toEqual([true, false]);
    expect(videoThumbnail("abc")).toBe("http://127.0.0.1:9/img/vi/abc/hqdefault.jpg");
  });
});

describe("Figma links", () => {
  it.each([
    ["https://www.figma.com/file/AbC123/My-Cool--File", { kind: "design", fileKey: "AbC123", title: "My Cool File" }, "Design"],
    ["https://figma.com/design/K3y?node-id=12-34&t=x", { kind: "design", fileKey: "K3y", node: "12-34" }, "Design · Frame 12:34"],
    ["https://www.figma.com/proto/P1/Flow?node-id=1-2-3", { kind: "proto", fileKey: "P1", title: "Flow", node: "1-2-3" }, "Prototype · Frame 1:2-3"],
    ["https://www.figma.com/board/B0ard/%EA%B8%B0%ED%9A%8D-%ED%9A%8C%EC%9D%98", { kind: "board", fileKey: "B0ard", title: "기획 회의" }, "FigJam"],
    ["https://www.figma.com/slides/S1/---", { kind: "slides", fileKey: "S1" }, "Slides"],
    ["https://WWW.FIGMA.COM/FILE/X9", { kind: "design", fileKey: "X9" }, "Design"],
    ["https://www.figma.com/design/bad-key/x", null, ""],
    ["https://www.figma.com/community/file/123", null, ""],
    ["https://www.figma.com/file/", null, ""],
    ["https://help.figma.com/file/AbC123", null, ""],
    ["https://figma.com.evil.test/file/AbC123", null, ""],
    ["ftp://www.figma.com/file/AbC123", null, ""],
    // hosts spelled otherwise than the parser reads them
    ["https://www.figm%61.com/file/AbC123", { kind: "design", fileKey: "AbC123" }, "Design"],
    ["https://www.ｆｉｇｍａ.com/file/AbC123", { kind: "design", fileKey: "AbC123" }, "Design"],
    ["https://www.fig\tma.com/file/AbC123", { kind: "design", fileKey: "AbC123" }, "Design"],
    ["https://figma.com@evil.test/file/AbC123", null, ""],
  ])("%s", (href, expected, subtitle) => {
    const link = parseFigmaLink(href);
    expect(link).toEqual(expected && { url: href, ...expected });
    if (link) expect(figmaSubtitle(link)).toBe(subtitle);
  });

  it("embed on the configured endpoint with the node as written", () => {
    const link = parseFigmaLink("https://www.figma.com/design/K3y/T?node-id=12-34")!;
    expect(figmaEmbedUrl(link)).toBe("https://embed.figma.com/design/K3y?embed-host=orvane&node-id=12-34");
    expect(figmaEmbedUrl(parseFigmaLink("https://www.figma.com/board/B1")!, "http://127.0.0.1:9/embed/")).toBe(
      "http://127.0.0.1:9/embed/board/B1?embed-host=orvane",
    );
  });

  it("take Figma's hosts from its web address, which a device may replace", () => {
    expect(figmaHosts()).toEqual(["figma.com", "www.figma.com"]);
    localStorage.setItem(SERVICE_ADDRESSES_KEY, JSON.stringify({ figmaWeb: "http://design.test:8080" }));
    expect(figmaHosts()).toEqual(["design.test", "www.design.test"]);
    expect(parseFigmaLink("http://www.design.test:8080/proto/P1")?.kind).toBe("proto");
    expect(parseFigmaLink("https://www.figma.com/proto/P1")).toBeNull();
    // an address as a number names the same host in other spellings
    localStorage.setItem(SERVICE_ADDRESSES_KEY, JSON.stringify({ figmaWeb: "http://127.0.0.1:9" }));
    expect(parseFigmaLink("http://2130706433:9/file/F1")?.fileKey).toBe("F1");
  });

  it("let the live embed keep its origin only when that is another site", () => {
    expect(figmaFrameSandbox("https://embed.figma.com/design/K", "http://127.0.0.1:3000")).toBe("allow-scripts allow-same-origin allow-popups");
    expect(figmaFrameSandbox("http://127.0.0.1:3000/embed/design/K", "http://127.0.0.1:3000")).toBe("allow-scripts allow-popups");
    expect(figmaFrameSandbox("not an address", "http://127.0.0.1:3000")).toBe("allow-scripts allow-popups");
  });
});
