import { act, createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/lib/client";
import { createFakeWorkspace } from "../sync/testing";

const fake = vi.hoisted(() => ({ ws: null as unknown as ReturnType<typeof createFakeWorkspace> }));
vi.mock("@/lib/workspace/api", () => ({ getWorkspaceApi: (root: string) => fake.ws.api(root) }));

import { PROJECT_FILES, detectFolderKind, useFolderKinds, type FolderKind } from "./folderKind";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

beforeEach(() => {
  fake.ws = createFakeWorkspace();
});

describe("folder kind", () => {
  it.each([
    ["go.mod", "project"],
    ["CMakeLists.txt", "project"],
    ["README.md", "notes"],
    ["sub/package.json", "notes"],
    ["makefile", "notes"],
  ])("a folder with %s at its top is %s", async (file, kind) => {
    fake.ws.put("/f", file, "x");
    expect(await detectFolderKind("/f")).toBe(kind);
  });

  it("tries all eighteen names at once", async () => {
    await detectFolderKind("/f");
    expect(fake.ws.reads.map((r) => r.relPath)).toEqual([...PROJECT_FILES]);
    expect(PROJECT_FILES).toHaveLength(18);
  });
});

describe("useFolderKinds", () => {
  let host: HTMLDivElement;
  let root: Root;
  let kinds: Record<string, FolderKind> = {};
  const client = createQueryClient();
  function Probe({ folders }: { folders: { root: string }[] }) {
    kinds = useFolderKinds(folders);
    return null;
  }
  const render = (folders: { root: string }[]) =>
    act(async () => root.render(createElement(QueryClientProvider, { client }, createElement(Probe, { folders }))));

  beforeEach(() => {
    vi.useFakeTimers({ now: 1_000_000 });
    host = document.createElement("div");
    root = createRoot(host);
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    client.clear();
    vi.useRealTimers();
  });

  it("answers notes until known and keeps a kind for five minutes", async () => {
    fake.ws.put("/code", "Cargo.toml", "x");
    const folders = [{ root: "/main" }, { root: "/code" }];
    await act(async () => root.render(createElement(QueryClientProvider, { client }, createElement(Probe, { folders }))));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(kinds).toEqual({ "/main": "notes", "/code": "project" });
    const reads = fake.ws.reads.length;

    await act(async () => root.unmount());
    root = createRoot(host);
    await vi.advanceTimersByTimeAsync(299_000);
    await render(folders);
    expect(fake.ws.reads.length).toBe(reads);

    await act(async () => root.unmount());
    root = createRoot(host);
    await vi.advanceTimersByTimeAsync(2_000);
    await render(folders);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(fake.ws.reads.length).toBe(2 * reads);
  });
});
