// @vitest-environment node
// The front end's folder rule, read from the sources' imports:
// - a subsystem is a folder directly under web/lib or web/components; lib/<name> (models, stores,
//   API) and components/<name> (views) are one subsystem;
// - a file reaches into another subsystem only through its face, `@/lib/<name>` or
//   `@/components/<name>` (the folder's index.ts); inside its own subsystem it imports any file;
//   test code may also use a `testing` module, and a test's `vi.mock` may name any file;
// - web/lib holds no React components (no .tsx besides tests).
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
