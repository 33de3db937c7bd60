// The application menu's accelerators reach the workspace shortcuts of the page: real X key
// presses on the main window of the real application, the hook mounted by a bundled harness.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { exe, inPage, useApp, until } from "./webdriver";

const xkey = join(dirname(exe), "orvane_xkey");

describe("menu accelerators in the workspace window", () => {
  const out = mkdtempSync(join(tmpdir(), "orvane-menu-print-"));
  const pdf = join(out, "note.pdf");
  const app = useApp({ ORVANE_PRINT_TO_FILE: pdf });
  afterAll(() => rmSync(out, { recursive: true, force: true }));

  beforeAll(async () => {
    const code = await bundle("e2e/harness/menu-shortcuts.ts", "MenuShortcuts");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s);
       window.__probe = window.MenuShortcuts.mount();
       return true;`,
      [code],
    );
    await new Promise((r) => setTimeout(r, 500)); // the menu subscriptions are in place
  });

  // Ctrl+<key> as a keyboard sends it: an X key event on the main window, which the window's
  // accelerators see before the page does.
  async function pressCtrl(key: string): Promise<void> {
    const rect = await app.session.windowRect();
    execFileSync(xkey, [String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), "Control_L", key]);
  }

  const waitFor = <T>(script: string, ok: (v: T) => boolean, ms = 10_000) => until(() => app.session.execute<T>(script), ok, ms);

  it("closes the focused tab on Ctrl+W", async () => {
    await pressCtrl("w");
    expect(await waitFor<string[]>("return window.__probe.log", (l) => l.length > 0)).toEqual(["close-tab"]);
    await app.session.execute("window.__probe.log.length = 0");
  });

  it("sends Ctrl+W on to a focused terminal instead of closing its tab", async () => {
    await app.session.execute(
      `const term = document.createElement("div"); term.className = "orv-terminal";
       const input = document.createElement("textarea"); term.appendChild(input); document.body.appendChild(term);
       window.__termKeys = [];
       input.addEventListener("keydown", (e) => { if (e.code === "KeyW") window.__termKeys.push({ ctrl: e.ctrlKey, trusted: e.isTrusted }); });
       input.focus();
       return true;`,
    );
    await pressCtrl("w");
    expect(await waitFor<unknown[]>("return window.__termKeys", (k) => k.length > 0)).toEqual([{ ctrl: true, trusted: false }]);
    expect(await app.session.execute("return window.__probe.log")).toEqual([]);
    await app.session.execute("document.querySelector('.orv-terminal').remove(); return true;");
  });

  it("forwards Ctrl+A to the focused element as a cancellable synthetic key press", async () => {
    await app.session.execute(
      `const box = document.createElement("div");
       box.id = "select-probe"; box.tabIndex = 0; box.textContent = "select me";
       window.__keys = [];
       box.addEventListener("keydown", (e) => { if (e.code !== "KeyA") return; window.__keys.push({ key: e.key, ctrl: e.ctrlKey, trusted: e.isTrusted }); e.preventDefault(); });
       document.body.appendChild(box); box.focus();
       return true;`,
    );
    await pressCtrl("a");
    const keys = await waitFor<unknown[]>("return window.__keys", (k) => k.length > 0);
    // One press of A, untrusted: the accelerator took the key, and the page's menu handler sent it on.
    expect(keys).toEqual([{ key: "a", ctrl: true, trusted: false }]);
  });

  it("leaves Ctrl+P alone with nothing printable, and prints a note's Markdown alone on Ctrl+P", async () => {
    await pressCtrl("p");
    await new Promise((r) => setTimeout(r, 1_000));
    expect(await app.session.execute("return window.__probe.log")).toEqual([]);
    expect(existsSync(pdf)).toBe(false);

    const marker = "Printed note body 5c1e";
    await app.session.execute(
      `const page = document.createElement("p"); page.textContent = "Window chrome 9d2b"; document.body.prepend(page);
       window.__probe.printable = { kind: "note", mode: "preview", body: ${JSON.stringify(`# Heading\n\n${marker}`)} };
       return true;`,
    );
    await pressCtrl("p");
    const log = await waitFor<string[]>("return window.__probe.log", (l) => l.length >= 2, 30_000);
    expect(log).toEqual(["print:note", "printed:finished"]);
    const left = await inPage<number>(app.session, `return document.querySelectorAll(".orv-print-markdown, style[data-orv-print]").length;`);
    expect(left).toBe(0);
    const text = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" });
    expect(text).toContain(marker);
    expect(text).not.toContain("Window chrome 9d2b");
  });

  it("prints an HTML file's cleaned copy alone, its scripts never run", async () => {
    rmSync(pdf, { force: true });
    const html = `<html><body><h1>HTML page 3a7f</h1><script>document.body.append("script ran 77e1")</script>
      <form><p>inside form 1b2c</p><button>hidden button 4d4d</button></form></body></html>`;
    await app.session.execute(
      `window.__probe.log.length = 0;
       window.__probe.printable = { kind: "html", name: "page.html", loaded: true, text: ${JSON.stringify(html)} };
       return true;`,
    );
    await pressCtrl("p");
    const log = await waitFor<string[]>("return window.__probe.log", (l) => l.length >= 2, 30_000);
    expect(log).toEqual(["print:html", "printed:finished"]);
    expect(await app.session.execute("return document.querySelectorAll('iframe, style[data-orv-print]').length")).toBe(0);
    const text = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" });
    expect(text).toContain("HTML page 3a7f");
    expect(text).toContain("inside form 1b2c");
    for (const absent of ["script ran 77e1", "hidden button 4d4d", "Window chrome 9d2b", "Printed note body 5c1e"])
      expect(text).not.toContain(absent);
  });
});
