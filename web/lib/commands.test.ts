// @vitest-environment node
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

import { COMMANDS } from "./commands.generated";

const web = fileURLToPath(new URL("..", import.meta.url));
const thisFile = fileURLToPath(import.meta.url);

type TableEntry = { name: string; mode: string };
const table: { commands: TableEntry[] } = JSON.parse(readFileSync(join(web, "..", "src", "lib", "commands.json"), "utf8"));
const known = new Set(table.commands.map((c) => c.name));

type Invoked = { name: string; line: number };

// The command names of invoke("name" ...) and invoke<T>("name" ...) calls with a literal name.
// Names built at run time (template literals with ${...}) cannot be checked and are skipped.
function invokedNames(source: string): Invoked[] {
  const call = /\binvoke\s*(?:<[^;()]*?>)?\s*\(\s*(["'`])([^"'`$\\]*)\1/g;
  const found: Invoked[] = [];
  for (const match of source.matchAll(call)) {
    const line = source.slice(0, match.index).split("\n").length;
    found.push({ name: match[2], line });
  }
  return found;
}

function sourceFiles(dir: string, into: string[] = []): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      // e2e/ tests the shell itself and calls unknown names on purpose.
      if (!["node_modules", ".next", "out", "e2e"].includes(entry.name)) sourceFiles(path, into);
    } else if (/\.tsx?$/.test(entry.name) && path !== thisFile) {
      into.push(path);
    }
  }
  return into;
}

describe("generated command types", () => {
  it("are in sync with the back end's command table", () => {
    const script = join(web, "scripts", "gen-commands.mjs");
    const expected = execFileSync(process.execPath, [script, "--stdout"], { encoding: "utf8" });
    const actual = readFileSync(join(web, "lib", "commands.generated.ts"), "utf8");
    expect(actual, "run `node scripts/gen-commands.mjs` in web/").toBe(expected);
    expect(Object.entries(COMMANDS)).toEqual(table.commands.map((c) => [c.name, c.mode]));
  });
});

describe("invoke calls", () => {
  it("are recognised with and without type arguments", () => {
    const source = [
      'await invoke("git_status", { root });',
      "const info = await invoke<GitInfo>('git_info', { root });",
      "invoke<Array<Record<string, number>>>(\n  `note_read`, args)",
      "invoke(`git_${kind}`, { root })",
      "tauriInvoke('no_such'); reinvoke('no_such'); invoke(name);",
    ].join("\n");
    expect(invokedNames(source)).toEqual([
      { name: "git_status", line: 1 },
      { name: "git_info", line: 2 },
      { name: "note_read", line: 3 },
    ]);
  });

  it("name only commands of the table", () => {
    const unknown: string[] = [];
    for (const file of sourceFiles(web)) {
      for (const { name, line } of invokedNames(readFileSync(file, "utf8"))) {
        // The shell's own facilities ("plugin:...") do not go through the command table.
        if (!known.has(name) && !name.startsWith("plugin:")) unknown.push(`${relative(web, file)}:${line}: ${name}`);
      }
    }
    expect(unknown).toEqual([]);
  });
});
