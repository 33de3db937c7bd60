// The shared workspace contract inside the real application: the desktop implementation in its
// web view, through the command channel, against the real back end on temporary folders.
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { inPage, useApp } from "./webdriver";

describe("the workspace contract on the desktop", () => {
  const app = useApp();
  let base: string;

  beforeAll(async () => {
    base = mkdtempSync(join(tmpdir(), "orvane-contract-desktop-"));
    const code = await bundle("e2e/harness/workspace-contract.ts", "WorkspaceContract");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
  });

  afterAll(() => rmSync(base, { recursive: true, force: true }));

  it("passes every check through the real back end", async () => {
    const count = await inPage<number>(app.session, `return window.WorkspaceContract.WORKSPACE_CONTRACT.length;`);
    const roots = Array.from({ length: count }, (_, i) => join(base, `check-${i}`));
    for (const r of roots) mkdirSync(r);
    const results = await inPage<Array<{ name: string; ok: boolean; error?: string }>>(
      app.session,
      `return await window.WorkspaceContract.run("desktop", { roots: ${JSON.stringify(roots)} });`,
    );
    expect(results).toHaveLength(count);
    for (const r of results) expect.soft(r, r.name).toEqual({ name: r.name, ok: true });
    // The checks worked on disk: the folder of the note-series check holds its fifty notes.
    const series = results.findIndex((r) => r.name.startsWith("the fiftieth"));
    expect(readdirSync(roots[series]).filter((n) => n.endsWith(".md"))).toHaveLength(50);
  }, 120_000);
});
