// The real application opens the workspace frame for a folder on disk, and with it the
// workspace's graph database, which keeps the ontology's object types and analysed-document
// markers; the application menu's accelerator reaches the page: Ctrl+W, pressed on the X display,
// closes the focused tab.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke, openFolder } from "./steps";
import { exe, inPage, useApp, until } from "./webdriver";

const xkey = join(dirname(exe), "orvane_xkey");

/** The name of a workspace's database file: the 64-bit FNV-1a hash of the root's UTF-8 bytes. */
function databaseName(root: string): string {
  let hash = 0xcbf29ce484222325n;
  for (const byte of new TextEncoder().encode(root)) hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return hash.toString(16).padStart(16, "0");
}

describe("the workspace frame on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-frame-Notes-"));
  writeFileSync(join(folder, "Welcome.md"), "Hello from disk\n");
  mkdirSync(join(folder, "Ideas"));
  writeFileSync(join(folder, "Ideas", "Later.md"), "---\ntitle: Later\n---\n\nSome day\n");
  writeFileSync(join(folder, "Pump notes.md"), "The pump\n");
  mkdirSync(join(folder, "Gone"));
  writeFileSync(join(folder, "Gone", "Valve.md"), "The valve\n");
  const pdf = join(folder, "..", `${basename(folder)}-print.pdf`);
  const app = useApp({ ORVANE_PRINT_TO_FILE: pdf });
  afterAll(() => {
    rmSync(folder, { recursive: true, force: true });
    rmSync(pdf, { force: true });
  });

  const waitFor = <T>(script: string, ok: (v: T) => boolean, ms = 15_000) => until(() => app.session.execute<T>(script), ok, ms);
  const tabNames = "return [...document.querySelectorAll('.orv-tab .orv-tab__name')].map((e) => e.textContent)";

  it("shows the frame for a workspace folder with its tabs, read from disk", async () => {
    await openFolder(app.session, folder, { tabs: ["Welcome.md", "Ideas/Later.md"] });
    expect(await waitFor<string[]>(tabNames, (n) => n.length === 2)).toEqual(["Welcome", "Later"]);
    const wstab = await waitFor<string>("return document.querySelector('.orv-wstab')?.textContent ?? ''", (t) => t !== "");
    expect(wstab).toContain(basename(folder));
    expect(await waitFor<string>("return document.querySelector('input.orv-editor__title')?.value ?? ''", (t) => t !== "")).toBe("Later");
  });

  it("opens the workspace's graph database with the workspace", async () => {
    const status = () => inPage<{ connected?: boolean; path?: string | null }>(app.session, `return await window.__ORVANE__.invoke("graphdb_status", {});`);
    const opened = await until(status, (s) => s.connected === true, 15_000);
    expect(opened.connected).toBe(true);
    expect(opened.path).toBe(join(app.env.XDG_DATA_HOME, "dev.orvane.desktop", "graph-db", databaseName(folder)));
  });

  it("searches the open graph database's entities by meaning", async () => {
    const search = (query: string) =>
      inPage<unknown[]>(app.session, `return await window.__ORVANE__.invoke("graphdb_semantic_search", ${JSON.stringify({ query, limit: 5, minScore: 0 })});`);
    expect(await search("   ")).toEqual([]);
    expect(await search("pump maintenance")).toEqual([]); // a workspace without entities yet
  });

  it("keeps the ontology's object types and analysed-document markers in that database", async () => {
    const call = (cmd: string, args: object) => invoke<unknown>(app.session, cmd, args);
    const pump = { apiName: "Pump", display: "펌프", properties: [{ apiName: "tag", type: "string" }] };
    expect(await call("graphdb_upsert_object_type", { root: folder, objectType: pump })).toEqual({ objectTypes: 1 });
    const schema = (await call("graphdb_ontology_schema", { root: folder })) as { objectTypes: Array<Record<string, unknown>> };
    expect(schema.objectTypes.map((t) => [t.apiName, t.display, t.properties])).toEqual([["Pump", "펌프", [{ apiName: "tag", type: "string" }]]]);
    await call("graphdb_mark_analyzed_doc", { root: folder, kind: "ontology", relPath: "Welcome.md", token: "0badc0de", at: "2026-01-01T00:00:00.000Z" });
    expect(await call("graphdb_list_analyzed_docs", { root: folder, kind: "ontology" })).toEqual([{ relPath: "Welcome.md", token: "0badc0de", at: "2026-01-01T00:00:00.000Z" }]);
    expect(await call("graphdb_clear_ontology", { root: folder })).toEqual({ entities: 0, relations: 0, objectTypes: 1 });
    expect(await call("graphdb_ontology_graph", { root: folder, limit: 10 })).toEqual({ nodes: [], edges: [] });
    expect(await call("graphdb_list_analyzed_docs", { root: folder, kind: "ontology" })).toEqual([]);
  });

  it("moves the ontology's sources with a note renamed in the tree, and a deleted folder takes its entities", async () => {
    const call = (cmd: string, args: object) => invoke<unknown>(app.session, cmd, args);
    const js = <T>(script: string) => app.session.execute<T>(script);
    const entity = (id: string, name: string) => ({ id, kind: "object", name, type: "Equipment" });
    const note = (ref: string) => ({ kind: "note", ref, title: "" });
    await call("graphdb_ingest_ontology", { root: folder, entities: [entity("obj:pump", "Pump")], relations: [], source: note("Pump notes.md"), reset: false });
    await call("graphdb_ingest_ontology", {
      root: folder,
      entities: [entity("obj:valve", "Valve"), entity("obj:pump", "Pump")],
      relations: [{ source: "obj:valve", target: "obj:pump", predicate: "feeds" }],
      source: note("Gone/Valve.md"),
      reset: false,
    });
    type Graph = { nodes: Array<{ id: string; sources: string }>; edges: unknown[] };
    const graph = () => call("graphdb_ontology_graph", { root: folder, limit: 100 }) as Promise<Graph>;
    const refs = (g: Graph, id: string) => (JSON.parse(g.nodes.find((n) => n.id === id)?.sources || "[]") as Array<{ ref: string }>).map((s) => s.ref);

    await waitFor<boolean>(`return !!document.querySelector('.orv-page[data-path="Pump notes.md"] .orv-page__more')`, (v) => v);
    await js(`document.querySelector('.orv-page[data-path="Pump notes.md"] .orv-page__more').click(); return true;`);
    await waitFor<boolean>(`return !!document.querySelector(".orv-menu__item")`, (v) => v);
    await js(`[...document.querySelectorAll(".orv-menu__item")].find((b) => b.textContent === "Rename").click(); return true;`);
    await waitFor<boolean>(`return !!document.querySelector(".orv-page__rename")`, (v) => v);
    const input = await app.session.find(".orv-page__rename");
    await js(`document.querySelector(".orv-page__rename").select(); return true;`);
    await app.session.sendKeys(input, "Pump log\uE007");
    expect(await until(() => existsSync(join(folder, "Pump log.md")), (v) => v)).toBe(true);
    const renamed = await until(graph, (g) => refs(g, "obj:pump").includes("Pump log.md"), 15_000);
    expect(refs(renamed, "obj:pump")).toEqual(["Pump log.md", "Gone/Valve.md"]);

    await js(
      `window.confirm = () => true;
       document.querySelector('.orv-page[data-folder-key="Gone"]').dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 120, clientY: 160 }));
       return true;`,
    );
    await waitFor<boolean>(`return [...document.querySelectorAll(".orv-menu__item")].some((b) => b.textContent === "Delete")`, (v) => v);
    await js(`[...document.querySelectorAll(".orv-menu__item")].find((b) => b.textContent === "Delete").click(); return true;`);
    expect(await until(() => !existsSync(join(folder, "Gone")), (v) => v)).toBe(true);
    const removed = await until(graph, (g) => g.nodes.length === 1, 15_000);
    expect(removed.nodes.map((n) => n.id)).toEqual(["obj:pump"]);
    expect(refs(removed, "obj:pump")).toEqual(["Pump log.md"]);
    expect(removed.edges).toEqual([]);
  });

  it("closes the focused tab when the menu accelerator Ctrl+W is pressed", async () => {
    const rect = await app.session.windowRect();
    await app.session.execute("document.querySelector('.orv-split__cell')?.click(); return true;");
    execFileSync(xkey, [String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), "Control_L", "w"]);
    expect(await waitFor<string[]>(tabNames, (n) => n.length === 1)).toEqual(["Welcome"]);
  });

  it("prints the focused note through the native print on Ctrl+P", async () => {
    // The focused note has loaded: only a loaded note is printable.
    await waitFor<string>("return document.querySelector('.orv-editor .bn-editor')?.textContent ?? ''", (t) => t.includes("Hello from disk"));
    const rect = await app.session.windowRect();
    execFileSync(xkey, [String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), "Control_L", "p"]);
    const deadline = Date.now() + 15_000;
    while (!(existsSync(pdf) && statSync(pdf).size > 0) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 200));
    await new Promise((r) => setTimeout(r, 500));
    const text = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" });
    expect(text).toContain("Hello from disk");
  });
});
