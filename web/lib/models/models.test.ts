import { afterEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { DESKTOP_ONLY_MLX, mlxListModels, mlxServeStart, onServer } from "./commands";
import { formatCount, formatSize } from "./format";
import { hubModel, hubSearchUrl, searchHub } from "./hub";

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__ORVANE__;
});

describe("the model manager's formats", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [512, "512 B"],
    [1536, "1.5 KB"],
    [150_000_000, "143 MB"],
    [4_500_000_000, "4.2 GB"],
    [5 * 1024 ** 5, "5120 TB"],
  ])("%d bytes read %s", (n, text) => expect(formatSize(n)).toBe(text));

  it.each([
    [999, "999"],
    [1_500, "1.5K"],
    [2_500_000, "2.5M"],
    [undefined, "0"],
  ])("a count of %s reads %s", (n, text) => expect(formatCount(n)).toBe(text));
});

describe("the hub search", () => {
  it("asks for text-generation models by downloads, the query trimmed and left out when blank", () => {
    const url = new URL(hubSearchUrl("  qwen 7b "));
    expect(url.origin + url.pathname).toBe("https://huggingface.co/api/models");
    expect(Object.fromEntries(url.searchParams)).toEqual({ filter: "text-generation", sort: "downloads", direction: "-1", limit: "25", search: "qwen 7b" });
    expect(new URL(hubSearchUrl("   ", 5)).searchParams.has("search")).toBe(false);
  });

  it("reads the records, dropping those without an id", () => {
    expect(hubModel({ modelId: "org/a", downloads: 3, gated: "manual", pipeline_tag: "text-generation", lastModified: "2026-01-01" })).toEqual({
      id: "org/a",
      author: "org",
      downloads: 3,
      likes: undefined,
      pipelineTag: "text-generation",
      tags: [],
      gated: true,
      updatedAt: "2026-01-01",
    });
    expect(hubModel({ id: "x/y", author: "me", gated: false })).toMatchObject({ author: "me", gated: false });
    expect(hubModel({ downloads: 1 })).toBeNull();
  });

  it("fails with the hub's status and the start of its body, else the status text", async () => {
    const fetch = vi.fn().mockResolvedValueOnce(new Response("x".repeat(300), { status: 429 }));
    fetch.mockResolvedValueOnce(new Response("", { status: 503, statusText: "Service Unavailable" }));
    vi.stubGlobal("fetch", fetch);
    await expect(searchHub("a")).rejects.toThrow(`HuggingFace 429: ${"x".repeat(200)}`);
    await expect(searchHub("a")).rejects.toThrow(/^HuggingFace 503: Service Unavailable$/);
    expect(fetch.mock.calls[0][1]).toMatchObject({ headers: { Accept: "application/json" } });
  });
});

describe("the local model commands", () => {
  it("refuse off the desktop before calling, and subscribe to nothing there", async () => {
    await expect(mlxListModels()).rejects.toThrow(DESKTOP_ONLY_MLX);
    expect(onServer(() => {})).toBeTypeOf("function");
  });

  it("hand the server all six settings", async () => {
    const shell = installFakeShell(async () => ({ state: "starting" }));
    await mlxServeStart({ model: "m", host: "h", port: 9, pythonPath: "", engine: "vlm", extraArgs: "--max-tokens 2048" });
    expect(shell.calls).toEqual([{ cmd: "mlx_serve_start", args: { model: "m", host: "h", port: 9, pythonPath: "", engine: "vlm", extraArgs: "--max-tokens 2048" } }]);
  });
});
