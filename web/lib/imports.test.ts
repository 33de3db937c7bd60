// @vitest-environment node
// The front end's folder rule, read from the sources' imports:
// - a subsystem is a folder directly under web/lib or web/components; lib/<name> (models, stores,
//   API) and components/<name> (views) are one subsystem;
// - a file reaches into another subsystem only through its face, `@/lib/<name>` or
//   `@/components/<name>` (the folder's index.ts); inside its own subsystem it imports any file;
//   test code may also use a `testing` module, and a test's `vi.mock` may name any file;
// - web/lib holds no React components (no .tsx besides tests);
// - imports between subsystems go one way: each subsystem depends only on the subsystems that
//   ALLOWED names for it, and the table has no cycle. The frame (`workspace`), `client`, `i18n` and
//   `shared` depend on no feature. The files directly under web/lib and web/components (paths.ts,
//   hash.ts, zip.ts …) are leaves: any subsystem may import them, and they import no subsystem.
//   Tests, `testing` modules and web/app (which puts the subsystems together) are left out.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");

function sources(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    if (name === "node_modules" || name.startsWith(".")) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sources(path, out);
    else if (/\.(ts|tsx|mts)$/.test(name) && !name.endsWith(".d.ts")) out.push(relative(web, path));
  }
  return out;
}

// (this file is left out: its table holds example imports)
const SCANNED = ["lib", "components", "app", "e2e"].flatMap((d) => sources(join(web, d))).filter((f) => f !== "lib/imports.test.ts");
const isTest = (file: string) => /\.test\.tsx?$/.test(file) || file.startsWith("e2e/");

/** "workspace" for lib/workspace/... and components/workspace/...; null outside any subsystem. */
function subsystemOf(path: string): string | null {
  return /^(?:lib|components)\/([^/]+)\//.exec(path)?.[1] ?? null;
}

interface Crossing {
  file: string;
  specifier: string;
}

/** The imports of `file` that reach into another subsystem past its face. */
export function crossings(file: string, text: string): Crossing[] {
  const out: Crossing[] = [];
  const from = subsystemOf(file);
  // static imports and re-exports, dynamic imports; mocks are left out (they name a file to replace)
  const pattern = /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)["']([^"']+)["']/gm;
  for (const m of text.matchAll(pattern)) {
    const specifier = m[1];
    let target: string;
    if (specifier.startsWith("@/")) target = specifier.slice(2);
    else if (specifier.startsWith(".")) target = relative(web, resolve(web, dirname(file), specifier));
    else continue;
    const to = subsystemOf(`${target}/`);
    if (!to || to === from) continue;
    if (/^(?:lib|components)\/[^/]+$/.test(target)) continue;
    if (isTest(file) && /\/testing$/.test(target)) continue;
    out.push({ file, specifier });
  }
  return out;
}

/**
 * Who may import whom. A subsystem added, or an import across subsystems that is not here, fails
 * below: add the row or edge only when the direction is the right one.
 */
const ALLOWED: Record<string, readonly string[]> = {
  client: [],
  ai: ["calendar", "client", "contacts", "i18n", "reminders", "search", "secret", "workspace"],
  i18n: ["client"],
  shared: ["i18n"],
  workspace: ["client", "i18n", "shared"],
  window: ["client"],
  links: ["client"],
  agents: ["ai", "calendar", "client", "contacts", "i18n", "links", "reminders", "search", "secret", "shared", "workspace"],
  reminders: ["client", "i18n", "shared", "workspace"],
  calendar: ["client", "i18n", "permissions", "reminders", "shared", "workspace"],
  contacts: ["client", "i18n", "permissions", "shared", "workspace"],
  permissions: ["client", "i18n", "shared"],
  onboarding: ["agents", "ai", "client", "i18n", "workspace"],
  settings: ["ai", "client", "i18n", "onboarding", "reminders", "shared", "workspace"],
  todo: ["ai", "i18n", "reminders", "settings", "workspace"],
  palette: ["i18n", "shared", "workspace"],
  search: ["i18n", "secret", "shared", "workspace"],
  secret: ["client", "i18n", "shared", "workspace"],
  shares: ["client", "i18n", "secret", "settings", "shared", "workspace"],
  viewers: ["client", "i18n", "links", "settings", "shared", "workspace"],
  comments: ["agents", "client", "i18n", "shared", "viewers", "workspace"],
  editor: ["client", "i18n", "links", "secret", "settings", "shared", "viewers", "workspace"],
  extract: ["viewers", "workspace"],
  graph: ["agents", "ai", "client", "extract", "i18n", "reminders", "secret", "settings", "shared", "workspace"],
  mirrors: ["client", "graph", "i18n", "shared", "workspace"],
  mindmap: ["ai", "client", "comments", "extract", "graph", "i18n", "reminders", "secret", "settings", "shared", "viewers", "workspace"],
  terminal: ["client", "i18n", "settings", "shared", "window", "workspace"],
  git: ["ai", "client", "i18n", "settings", "shared", "terminal", "workspace"],
  discord: ["agents", "ai", "client", "i18n", "settings", "workspace"],
  automation: ["agents", "ai", "client", "settings", "workspace"],
  mail: ["client", "graph", "i18n", "settings", "shared", "workspace"],
  aiservices: ["agents", "ai", "client", "comments", "extract", "git", "graph", "i18n", "mindmap", "reminders", "secret", "settings", "terminal", "viewers", "workspace"],
  systemstats: ["client", "i18n", "settings", "workspace"],
  island: ["agents", "ai", "client", "discord", "git", "graph", "i18n", "reminders", "settings", "terminal", "window", "workspace"],
  sticky: ["ai", "client", "i18n", "reminders", "settings", "shared", "window", "workspace"],
  pip: ["client", "viewers", "window", "workspace"],
  models: ["client", "i18n", "settings", "workspace"],
  voice: ["ai", "client", "editor", "i18n", "settings", "shared", "workspace"],
};

/** The source without its comments (a "//" inside a string, as in an address, is kept). */
function withoutComments(text: string): string {
  return text.replace(/\/\*[\s\S]*?\*\//g, (c) => c.replace(/[^\n]/g, " ")).replace(/(^|[^:"'`\\])\/\/.*$/gm, "$1");
}

/** The subsystems that every feature may stand on; they stand on nothing else. */
const BASE = ["workspace", "client", "i18n", "shared"];

/** The subsystem of a product file, "" for a leaf directly under lib/ or components/, null for what the graph leaves out. */
function nodeOf(file: string): string | null {
  if (isTest(file) || /(?:^|\/)testing(?:\.tsx?|\/)/.test(file) || file.startsWith("app/")) return null;
  if (/^(?:lib|components)\/[^/]+\.(?:ts|tsx|mts)$/.test(file)) return "";
  return subsystemOf(file);
}

/** The imports between subsystems (a leaf's imports of subsystems under the name "leaf <file>"), each edge with its files. */
export function dependencyGraph(files: ReadonlyArray<{ file: string; text: string }>): Map<string, Map<string, string[]>> {
  const graph = new Map<string, Map<string, string[]>>();
  const pattern = /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)["']([^"']+)["']/gm;
  for (const { file, text } of files) {
    const node = nodeOf(file);
    if (node === null) continue;
    const from = node === "" ? `leaf ${file}` : node;
    for (const m of text.matchAll(pattern)) {
      const specifier = m[1];
      let target: string;
      if (specifier.startsWith("@/")) target = specifier.slice(2);
      else if (specifier.startsWith(".")) target = relative(web, resolve(web, dirname(file), specifier));
      else continue;
      const to = subsystemOf(`${target}/`);
      if (!to || to === from) continue;
      // a leaf file (lib/paths.ts …) is no subsystem
      const top = target.split("/").slice(0, 2).join("/");
      if ([".ts", ".tsx", ".mts"].some((ext) => existsSync(join(web, top + ext)))) continue;
      const out = graph.get(from) ?? graph.set(from, new Map()).get(from)!;
      (out.get(to) ?? out.set(to, []).get(to)!).push(file);
    }
  }
  return graph;
}

/** The edges outside `allowed` ("from -> to: files"), and every cycle of `allowed` joined with the graph's own. */
export function checkDependencies(graph: Map<string, Map<string, string[]>>, allowed: Record<string, readonly string[]>): { outside: string[]; cycles: string[][] } {
  const outside: string[] = [];
  for (const [from, out] of graph) {
    for (const [to, files] of out) if (!(allowed[from] ?? []).includes(to)) outside.push(`${from} -> ${to}: ${[...new Set(files)].join(", ")}`);
  }
  // the table and the imports together: a cycle through an edge outside the table is named too
  const edges = new Map<string, Set<string>>();
  const add = (a: string, b: string) => (edges.get(a) ?? edges.set(a, new Set()).get(a)!).add(b);
  for (const [from, tos] of Object.entries(allowed)) tos.forEach((to) => add(from, to));
  for (const [from, out] of graph) for (const to of out.keys()) add(from, to);
  const cycles: string[][] = [];
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (node: string) => {
    state.set(node, "open");
    path.push(node);
    for (const next of [...(edges.get(node) ?? [])].sort()) {
      if (state.get(next) === "open") cycles.push([...path.slice(path.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    path.pop();
    state.set(node, "done");
  };
  for (const node of [...edges.keys()].sort()) if (!state.has(node)) visit(node);
  return { outside, cycles };
}

describe("imports between subsystems", () => {
  const files = SCANNED.map((file) => ({ file, text: readFileSync(join(web, file), "utf8") }));
  const graph = dependencyGraph(files);

  it("follow the table of allowed dependencies, which has no cycle", () => {
    const { outside, cycles } = checkDependencies(graph, ALLOWED);
    expect(outside).toEqual([]);
    expect(cycles.map((c) => c.join(" -> "))).toEqual([]);
  });

  it("name every subsystem in the table, and the frame, client, i18n and shared depend on no feature", () => {
    const folders = ["lib", "components"].flatMap((top) => readdirSync(join(web, top)).filter((n) => n !== "testing" && statSync(join(web, top, n)).isDirectory()));
    expect([...new Set(folders)].filter((f) => !(f in ALLOWED))).toEqual([]);
    expect(BASE.flatMap((b) => ALLOWED[b].filter((d) => !BASE.includes(d)).map((d) => `${b} -> ${d}`))).toEqual([]);
  });

  it("leave the frame naming no feature outside comments", () => {
    // Features' names; words the frame uses in their plain sense (links, window, search, settings) are not among them.
    const features = ["git", "terminals?", "calendars?", "chats?", "mindmaps?", "pdf", "xmind", "reminders?", "contacts?", "mail", "agents?", "sticky", "discord", "island", "voice", "ontology", "todo"];
    const words = new RegExp(`(?<![\\w.])(?:${features.join("|")})(?![\\w])`, "i");
    const named = files
      .filter(({ file }) => subsystemOf(file) === "workspace" && nodeOf(file) !== null)
      .flatMap(({ file, text }) =>
        withoutComments(text)
          .split("\n")
          .flatMap((line, i) => (words.test(line) ? [`${file}:${i + 1}: ${line.trim()}`] : [])),
      );
    expect(named).toEqual([]);
  });

  it("leave the leaf modules importing no subsystem", () => {
    expect([...graph.keys()].filter((k) => k.startsWith("leaf "))).toEqual([]);
  });

  it.each([
    [
      "a new cycle through the table",
      [
        ["lib/a/x.ts", `import { b } from "@/lib/b";`],
        ["lib/b/y.ts", `import { c } from "@/lib/c";`],
        ["lib/c/z.ts", `export { a } from "../a";`],
      ],
      { a: ["b"], b: ["c"], c: ["a"] },
      [],
      ["a -> b -> c -> a"],
    ],
    [
      "an import outside the table, closing a cycle",
      [
        ["lib/a/x.ts", `import { b } from "@/lib/b";`],
        ["components/b/Y.tsx", `import type { A } from "@/lib/a";`],
      ],
      { a: ["b"], b: [] },
      ["b -> a: components/b/Y.tsx"],
      ["a -> b -> a"],
    ],
    [
      "a leaf importing a subsystem; tests, testing modules and the app are left out",
      [
        ["lib/x.ts", `import { b } from "@/lib/b";`],
        ["lib/a/x.test.ts", `import { b } from "@/lib/b";`],
        ["lib/a/testing.ts", `import { b } from "@/lib/b";`],
        ["app/page.tsx", `import { b } from "@/components/b";`],
        ["lib/a/y.ts", `import { p } from "@/lib/paths"; const l = () => import("@/lib/b");`],
      ],
      { a: ["b"], b: [] },
      ["leaf lib/x.ts -> b: lib/x.ts"],
      [],
    ],
  ])("finds %s", (_name, files, allowed, outside, cycles) => {
    const found = checkDependencies(dependencyGraph(files.map(([file, text]) => ({ file, text }))), allowed as Record<string, string[]>);
    expect(found.outside).toEqual(outside);
    expect(found.cycles.map((c) => c.join(" -> "))).toEqual(cycles);
  });
});

describe("front-end folders", () => {
  it("cross into another subsystem only through its face", () => {
    const found = SCANNED.flatMap((file) => crossings(file, readFileSync(join(web, file), "utf8")));
    expect(found.map((c) => `${c.file}: ${c.specifier}`)).toEqual([]);
  });

  it("give every subsystem folder a face", () => {
    const folders = ["lib", "components"].flatMap((top) =>
      readdirSync(join(web, top))
        .filter((n) => statSync(join(web, top, n)).isDirectory())
        .map((n) => `${top}/${n}`),
    );
    expect(folders.filter((f) => !existsSync(join(web, f, "index.ts")))).toEqual([]);
  });

  it("keep React components out of web/lib", () => {
    expect(SCANNED.filter((f) => f.startsWith("lib/") && f.endsWith(".tsx") && !isTest(f))).toEqual([]);
  });

  it.each([
    ["components/editor/Editor.tsx", `import { useNote } from "@/lib/workspace/data";`, ["@/lib/workspace/data"]],
    ["components/editor/Editor.tsx", `import { useNote } from "@/lib/workspace";`, []],
    ["components/workspace/tabs/Pane.tsx", `import { x } from "@/lib/workspace/tabs/store";`, []],
    ["components/workspace/tabs/Pane.tsx", `export { x } from "../../editor/raw";`, ["../../editor/raw"]],
    ["app/page.tsx", `const W = lazy(() => import("@/components/workspace/Workspace"));`, ["@/components/workspace/Workspace"]],
    ["components/workspace/a.test.tsx", `import { fake } from "@/lib/client/testing";`, []],
    ["components/workspace/a.tsx", `import { fake } from "@/lib/client/testing";`, ["@/lib/client/testing"]],
    ["components/workspace/a.test.tsx", `vi.mock("@/components/editor/NoteEditorPane", () => ({}));`, []],
    ["lib/workspace/a.ts", `import "../../components/shared/x.css";`, ["../../components/shared/x.css"]],
  ])("reads %s's import %s", (file, text, expected) => {
    expect(crossings(file, text).map((c) => c.specifier)).toEqual(expected);
  });
});
