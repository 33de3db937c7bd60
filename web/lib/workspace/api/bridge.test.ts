import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { saveBridgeConnection, setSecretKeySource } from "@/lib/client";
import { installFakeShell } from "@/lib/client/testing";
import { bridgeWorkspaceApi, SAVE_BATCH_TEXT } from "./bridge";
import { getWorkspaceApi } from "./index";

const base = "http://127.0.0.1:7777";
const root = "/srv/notes";
const key = crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);

interface Sent {
  method: string;
  path: string;
  query: Record<string, string>;
  body?: unknown;
  headers: Record<string, string>;
}

type Reply = { status: number; body?: unknown };
let sent: Sent[];
let reply: (req: Sent) => Reply;

beforeEach(async () => {
  localStorage.clear();
  setSecretKeySource(() => key);
  await saveBridgeConnection({ url: `${base}/`, token: "tok" });
  sent = [];
  reply = () => ({ status: 204 });
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const u = new URL(url);
    const req: Sent = {
      method: init.method ?? "GET",
      path: u.pathname,
      query: Object.fromEntries(u.searchParams),
      headers: init.headers as Record<string, string>,
      ...(init.body === undefined ? {} : { body: JSON.parse(String(init.body)) }),
    };
    sent.push(req);
    const r = reply(req);
    const text = typeof r.body === "string" ? r.body : r.body === undefined ? null : JSON.stringify(r.body);
    return new Response(r.status === 204 ? null : text, { status: r.status });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__ORVANE__;
});

const shape = (r: Sent) => [r.method, r.path, r.body ?? r.query];

describe("bridge requests", () => {
  it("send each operation as its method, path, query or body, with the token", async () => {
    const api = bridgeWorkspaceApi(root);
    reply = (r) => ({ status: r.method === "GET" ? 200 : 204, body: r.path === "/api/note" ? { markdown: "x", sidecar: null } : [] });
    await api.listNotes();
    await api.scan();
    await api.listFolders();
    await api.readNote("a b&c.md");
    await api.downloadNote("a.md");
    await api.deleteNote("a.md");
    await api.renameNote("a.md", "b.md");
    await api.writeTextFile("t.txt", "é");
    await api.writeBinaryFile("b.bin", "AAE=");
    await api.deleteFile("t.txt");
    await api.createFolder("F");
    await api.renameFolder("F", "G");
    await api.deleteFolder("G");
    await api.saveNote({ relPath: "n.md", meta: { title: "N" }, markdownBody: "", blocks: null });
    expect(sent.map(shape)).toEqual([
      ["GET", "/api/notes", { root }],
      ["GET", "/api/scan", { root }],
      ["GET", "/api/folders", { root }],
      ["GET", "/api/note", { root, relPath: "a b&c.md" }],
      ["POST", "/api/note/download", { root, relPath: "a.md" }],
      ["DELETE", "/api/note", { root, relPath: "a.md" }],
      ["POST", "/api/note/rename", { root, from: "a.md", to: "b.md" }],
      ["PUT", "/api/file", { root, relPath: "t.txt", base64: "w6k=" }],
      ["PUT", "/api/file", { root, relPath: "b.bin", base64: "AAE=" }],
      ["DELETE", "/api/file", { root, relPath: "t.txt" }],
      ["POST", "/api/folder", { root, relPath: "F" }],
      ["POST", "/api/folder/rename", { root, from: "F", to: "G" }],
      ["DELETE", "/api/folder", { root, relPath: "G" }],
      ["PUT", "/api/note", { root, relPath: "n.md", markdown: "---\ntitle: N\n---\n\n", sidecar: expect.any(String) }],
    ]);
    for (const r of sent) {
      expect(r.headers.Authorization).toBe("Bearer tok");
      expect(r.headers["Content-Type"]).toBe(r.body === undefined ? undefined : "application/json");
    }
  });

  it("complete the answers as the desktop does", async () => {
    reply = (r) =>
      r.path === "/api/files"
        ? {
            status: 200,
            body: [
              { relPath: "a.png", modifiedMs: 1, size: 1, downloaded: true },
              { relPath: "b.pdf", modifiedMs: 2, size: 1, downloaded: true },
            ],
          }
        : { status: 200, body: { base64: "QQ==" } };
    const api = bridgeWorkspaceApi(root);
    expect((await api.listFiles()).map((f) => [f.relPath, f.mime])).toEqual([
      ["b.pdf", "application/pdf"],
      ["a.png", "image/png"],
    ]);
    expect(await api.readFileData("d/x.svg")).toEqual({ relPath: "d/x.svg", name: "x.svg", mime: "image/svg+xml", size: 1, base64: "QQ==" });
  });

  it("read and save many notes a request, each note's failure in its place; saves split by the size of their text", async () => {
    const api = bridgeWorkspaceApi(root);
    reply = (r) => {
      if (r.path === "/api/notes/read")
        return { status: 200, body: [{ markdown: "---\ntitle: A\n---\n\nbody", sidecar: null }, { error: "not found" }] };
      const notes = (r.body as { notes: { relPath: string }[] }).notes;
      return { status: 200, body: notes.map((n) => (n.relPath === "bad.md" ? { error: "denied" } : { ok: true })) };
    };
    const [a, b] = await api.readNotes!(["a.md", "b.md"]);
    expect(a).toMatchObject({ relPath: "a.md", meta: { title: "A" }, markdownBody: "body", blocks: null });
    expect(b).toEqual(new Error("not found"));
    expect(sent.map(shape)).toEqual([["POST", "/api/notes/read", { root, relPaths: ["a.md", "b.md"] }]]);

    sent = [];
    const note = (relPath: string, markdownBody = "") => ({ relPath, meta: { title: "N" }, markdownBody, blocks: null });
    const big = "x".repeat(SAVE_BATCH_TEXT / 2);
    const answers = await api.saveNotes!([note("1.md"), note("bad.md"), note("2.md", big), note("3.md", big), note("4.md")]);
    expect(answers).toEqual([null, new Error("denied"), null, null, null]);
    const batches = sent.map((r) => [r.method, r.path, (r.body as { notes: { relPath: string; markdown: string }[] }).notes.map((n) => n.relPath)]);
    expect(batches).toEqual([
      ["POST", "/api/notes/write", ["1.md", "bad.md", "2.md"]],
      ["POST", "/api/notes/write", ["3.md", "4.md"]],
    ]);
    expect((sent[0].body as { root: string; notes: unknown[] }).notes[0]).toEqual({
      relPath: "1.md",
      markdown: "---\ntitle: N\n---\n\n",
      sidecar: expect.any(String),
    });
  });

  it("fails with the bridge's status and text, and answers desktop-only features off the desktop", async () => {
    reply = () => ({ status: 401, body: "unauthorized" });
    const api = bridgeWorkspaceApi(root);
    await expect(api.listNotes()).rejects.toMatchObject({ status: 401, message: "bridge 401: unauthorized" });
    await expect(api.revealPath("a")).rejects.toThrow("Reveal is only available in the desktop app");
    await expect(api.openExternal("a")).rejects.toThrow("Open external is only available in the desktop app");
    expect(await api.previewFileUrl("a")).toBeNull();
  });
});

describe("bridge note creation", () => {
  const attempts = () => sent.map((r) => (r.body as { relPath: string }).relPath);

  it("moves on only past 409, up to the fiftieth candidate", async () => {
    reply = (r) => ({ status: (r.body as { relPath: string }).relPath === "Untitled 3.md" ? 204 : 409, body: "note already exists" });
    expect((await bridgeWorkspaceApi(root).createNote("Untitled")).relPath).toBe("Untitled 3.md");
    expect(attempts()).toEqual(["Untitled.md", "Untitled 2.md", "Untitled 3.md"]);
    expect(sent[2]).toMatchObject({ method: "POST", path: "/api/note", body: { root, markdown: expect.stringContaining("title: Untitled 3\n") } });

    sent = [];
    reply = () => ({ status: 409, body: "note already exists: x" });
    await expect(bridgeWorkspaceApi(root).createNote("Untitled")).rejects.toMatchObject({ status: 409 });
    expect(attempts()).toHaveLength(50);
    expect(attempts().at(-1)).toBe("Untitled 50.md");
  });

  it.each([400, 403, 500])("stops at once on status %i", async (status) => {
    reply = () => ({ status, body: "no" });
    await expect(bridgeWorkspaceApi(root).createNote("T", "A")).rejects.toThrow(`bridge ${status}: no`);
    expect(attempts()).toEqual(["A/T.md"]);
  });
});

describe("bridge file rename", () => {
  const file = (base64: string): Reply => ({ status: 200, body: { base64 } });

  it("checks the target is free, copies, then removes the old file", async () => {
    reply = (r) =>
      r.method !== "GET"
        ? { status: 204 }
        : r.query.relPath === "new.txt"
          ? { status: 404, body: "No such file or directory (os error 2)" }
          : file("QUI=");
    await bridgeWorkspaceApi(root).renameFile("old.txt", "new.txt");
    expect(sent.map(shape)).toEqual([
      ["GET", "/api/file", { root, relPath: "new.txt" }],
      ["GET", "/api/file", { root, relPath: "old.txt" }],
      ["PUT", "/api/file", { root, relPath: "new.txt", base64: "QUI=" }],
      ["DELETE", "/api/file", { root, relPath: "old.txt" }],
    ]);
  });

  it.each([
    ["a file", file("Qg==")],
    ["a folder", { status: 400, body: "Is a directory (os error 21)" }],
  ])("refuses a target that is %s and writes nothing", async (_, target) => {
    reply = (r) => (r.query.relPath === "b" ? target : file("QQ=="));
    await expect(bridgeWorkspaceApi(root).renameFile("a", "b")).rejects.toThrow(new Error("target already exists: b"));
    expect(sent.map((r) => r.method)).toEqual(["GET"]);
  });

  it("passes any other failure of the target check on", async () => {
    reply = () => ({ status: 403, body: "root not granted: /srv/notes" });
    await expect(bridgeWorkspaceApi(root).renameFile("a", "b")).rejects.toThrow("bridge 403: root not granted: /srv/notes");
    expect(sent).toHaveLength(1);
  });

  it("keeps the old file when the copy fails", async () => {
    reply = (r) => (r.method === "PUT" ? { status: 500, body: "disk full" } : r.query.relPath === "b" ? { status: 404 } : file("QQ=="));
    await expect(bridgeWorkspaceApi(root).renameFile("a", "b")).rejects.toThrow("bridge 500: disk full");
    expect(sent.map((r) => r.method)).toEqual(["GET", "GET", "PUT"]);
  });
});

describe("the back end of a root", () => {
  it.each([
    ["desktop shell", true, root, "invoke"],
    ["bridge", false, root, "fetch"],
    ["browser root beside a bridge", false, "browser", "storage"],
  ])("%s", async (_, desktop, which, expected) => {
    const fake = desktop ? installFakeShell(async () => []) : null;
    localStorage.setItem("orvane:webworkspace:browser", JSON.stringify({ "Here.md": { markdown: "", sidecar: "", modifiedMs: 1 } }));
    reply = () => ({ status: 200, body: [] });
    const notes = await getWorkspaceApi(which).listNotes();
    const used = fake?.calls.length ? "invoke" : sent.length ? "fetch" : notes.length ? "storage" : "none";
    expect(used).toBe(expected);
  });
});
