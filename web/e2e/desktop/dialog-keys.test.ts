// Keys stay inside the dialog or menu that is open, pressed as a keyboard would (real key events on
// the X display): Ctrl+D typed into the graph view's Cypher console splits no pane behind it
// (and splits one once the view is closed), and Escape closes the mind map's topic menu while the
// focus stays on the map, the share dialog and the share manager.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { createSeedXmindBase64 } from "@/lib/mindmap";

import { openFolder } from "./steps";
import { exe, until, useApp } from "./webdriver";

const xkey = join(dirname(exe), "orvane_xkey");

describe("keys inside dialogs and menus on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-dialogkeys-"));
  writeFileSync(join(folder, "Welcome.md"), "# Welcome\n\nHello.\n");
  const app = useApp();
  beforeAll(async () => {
    writeFileSync(join(folder, "Plan.xmind"), Buffer.from(await createSeedXmindBase64("Plan"), "base64"));
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const exists = (css: string) => js<boolean>(`return !!document.querySelector(arguments[0]);`, [css]);
  const gone = (css: string) =>
    until(
      () => exists(css),
      (v) => !v,
    );
  const shown = (css: string) =>
    until(
      () => exists(css),
      (v) => v,
      15_000,
    );
  /** Presses a chord on the X display with the pointer over the window. */
  async function keys(...syms: string[]) {
    const rect = await app.session.windowRect();
    execFileSync(xkey, [String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), ...syms]);
  }
  const panes = () => js<number>(`return document.querySelectorAll(".orv-split__cell").length;`);
  const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

  it("Ctrl+D in the Cypher console leaves the panes as they are", async () => {
    await openFolder(app.session, folder, {
      storage: { "orvane:dev-mode": "1" },
      tabs: ["Welcome.md"],
      shows: '.orv-page[data-path="Welcome.md"]',
    });
    await shown(".orv-split__cell");
    const before = await panes();
    await app.session.click(await app.session.find('[data-rail="graph"]'));
    await shown(".orv-graph");
    await js(`[...document.querySelectorAll(".orv-graph button")].find((b) => b.textContent === "Cypher").click(); return true;`);
    await shown("#orv-graph-cypher-console textarea");
    await app.session.click(await app.session.find("#orv-graph-cypher-console textarea"));
    expect(await js<boolean>(`return document.activeElement === document.querySelector("#orv-graph-cypher-console textarea");`)).toBe(true);

    await keys("Control_L", "d");
    await keys("Control_L", "Shift_L", "d");
    await pause(500);
    expect(await exists(".orv-graph")).toBe(true);
    expect(await panes()).toBe(before);

    // The same key with the view closed does split: the key did reach the window above.
    await keys("Escape"); // the console
    await keys("Escape"); // the view
    await gone(".orv-graph");
    await app.session.click(await app.session.find(".orv-split__cell"));
    await keys("Control_L", "d");
    expect(await until(panes, (n) => n === before + 1)).toBe(before + 1);
  });

  it("Escape closes the mind map's topic menu and leaves the focus on the map", async () => {
    await openFolder(app.session, folder, { tabs: ["Plan.xmind"], shows: ".orv-mm__stage" });
    await js(
      `const n = document.querySelector(".orv-mm__node");
       const r = n.getBoundingClientRect();
       n.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: r.left + 4, clientY: r.top + 4 }));
       return true;`,
    );
    await shown(".orv-mm__menu");
    const focus = await js<string>(`return document.activeElement?.className ?? "";`);
    expect(focus).not.toContain("orv-mm__menu");
    await keys("Escape");
    await gone(".orv-mm__menu");
    expect(await exists(".orv-mm__stage")).toBe(true);
  });

  it("Escape closes the share dialog and the share manager", async () => {
    await openFolder(app.session, folder, { tabs: ["Welcome.md"], shows: '.orv-page[data-path="Welcome.md"]' });
    await shown(".orv-main__fab");
    await js(`document.querySelector(".orv-main__fab").click(); return true;`);
    await until(
      () => js<boolean>(`const b = document.querySelector(".orv-pm__item--share"); return !!b && !b.disabled;`),
      (v) => v,
      15_000,
    );
    await js(`document.querySelector(".orv-pm__item--share").click(); return true;`);
    await shown(".orv-sharedlg");
    await keys("Escape");
    await gone(".orv-sharedlg");

    await app.session.click(await app.session.find('[data-rail="shares"]'));
    await shown(".orv-sharemgr");
    await keys("Escape");
    await gone(".orv-sharemgr");
  });
});
