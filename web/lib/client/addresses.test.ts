import { afterEach, describe, expect, it } from "vitest";

import { discordWebhookHosts, providerKeyPage, projectPage, SERVICE_ADDRESSES_KEY, serviceAddress, serviceHosts } from "@/lib/client";

afterEach(() => localStorage.clear());

const record = (r: unknown) => localStorage.setItem(SERVICE_ADDRESSES_KEY, JSON.stringify(r));

describe("outside-service addresses", () => {
  it("answer the defaults without a record, and nothing for the link preview and page reader", () => {
    expect([serviceAddress("shareServer"), serviceAddress("linkPreview"), serviceAddress("pageReader")]).toEqual(["http://127.0.0.1:8787", "", ""]);
    expect(discordWebhookHosts()).toContain("discord.com");
    expect(providerKeyPage("openrouter")).toMatch(/^https:\/\//);
  });

  it("read the device's record at every use; blank or malformed entries fall back", () => {
    record({
      shareServer: " https://share.example ",
      linkPreview: "https://preview.example",
      figma: "",
      discordWebhookHosts: [" Hooks.Example "],
      keyPages: { gemini: "https://keys.example" },
      projectPages: { uv: 3 },
    });
    expect([serviceAddress("shareServer"), serviceAddress("linkPreview"), serviceAddress("figma")]).toEqual([
      "https://share.example",
      "https://preview.example",
      "https://api.figma.com",
    ]);
    expect([discordWebhookHosts(), providerKeyPage("gemini"), projectPage("uv")]).toEqual([
      ["hooks.example"],
      "https://keys.example",
      "https://docs.astral.sh/uv/",
    ]);
    record({ pageReader: "https://reader.example" });
    expect([serviceAddress("shareServer"), serviceAddress("pageReader")]).toEqual(["http://127.0.0.1:8787", "https://reader.example"]);
    localStorage.setItem(SERVICE_ADDRESSES_KEY, "{not json");
    expect(serviceAddress("youtube")).toBe("https://www.youtube.com");
  });

  it("name Figma's web address and embed endpoint, which a device may replace", () => {
    expect([serviceAddress("figmaWeb"), serviceAddress("figmaEmbed"), serviceAddress("figma")]).toEqual([
      "https://www.figma.com",
      "https://embed.figma.com",
      "https://api.figma.com",
    ]);
    record({ figmaWeb: "http://127.0.0.1:9", figmaEmbed: "http://127.0.0.1:9/embed" });
    expect([serviceAddress("figmaWeb"), serviceAddress("figmaEmbed")]).toEqual(["http://127.0.0.1:9", "http://127.0.0.1:9/embed"]);
  });

  it("name the video service's hosts and still-image host, which a device may replace", () => {
    expect([serviceHosts("youtubeShortHosts"), serviceAddress("youtubeImages")]).toEqual([["youtu.be", "www.youtu.be"], "https://i.ytimg.com"]);
    expect(serviceHosts("youtubeHosts")).toContain("www.youtube-nocookie.com");
    record({ youtubeHosts: ["Video.Test"], youtubeImages: "http://127.0.0.1:9/img" });
    expect([serviceHosts("youtubeHosts"), serviceAddress("youtubeImages")]).toEqual([["video.test"], "http://127.0.0.1:9/img"]);
  });

  it("name the search engines' result pages and the domains whose links are not hits, which a device may replace", () => {
    expect([serviceAddress("naverSearch"), serviceAddress("duckduckgoSearch"), serviceAddress("bingSearch")]).toEqual([
      "https://search.naver.com",
      "https://html.duckduckgo.com",
      "https://www.bing.com",
    ]);
    expect([serviceHosts("naverDomains")[0], serviceHosts("duckduckgoDomains"), serviceHosts("bingDomains")[0]]).toEqual([
      "naver.com",
      ["duckduckgo.com"],
      "bing.com",
    ]);
    expect(serviceHosts("bingDomains")).toHaveLength(6);
    record({ duckduckgoSearch: "http://html.duckduckgo.test:9", naverDomains: ["Naver.Test", "pstatic.test"] });
    expect([serviceAddress("duckduckgoSearch"), serviceHosts("naverDomains")]).toEqual([
      "http://html.duckduckgo.test:9",
      ["naver.test", "pstatic.test"],
    ]);
  });
});
