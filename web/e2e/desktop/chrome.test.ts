import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { exe, inPage, useApp } from "./webdriver";

// The key-press tool is built next to the executable.
const xkey = join(dirname(exe), "orvane_xkey");

describe("the native chrome of the main window", () => {
  const out = mkdtempSync(join(tmpdir(), "orvane-print-"));
  const pdf = join(out, "printed page.pdf");
  const app = useApp({ ORVANE_PRINT_TO_FILE: pdf, ORVANE_TICK_MS: "1500" });
  afterAll(() => rmSync(out, { recursive: true, force: true }));

  // Presses Ctrl+<key> as a keyboard would: a real X key event on the main window (WebDriver's
  // own key actions go straight to the page and never reach the window's accelerators).
  async function pressCtrl(key: string): Promise<void> {
    const rect = await app.session.windowRect();
    const x = Math.round(rect.x + rect.width / 2);
    const y = Math.round(rect.y + rect.height / 2);
    execFileSync(xkey, [String(x), String(y), "Control_L", key]);
  }

  it("delivers each menu accelerator's event, with the payload null", async () => {
    const cases: Array<[string, string]> = [
      ["w", "menu:close-tab"],
      ["p", "menu:print"],
      ["a", "menu:select-all"],
    ];
    await app.session.execute(
      `window.__menuEvents = [];
       const o = window.__ORVANE__;
       for (const name of ["menu:close-tab", "menu:print", "menu:select-all"]) {
         o.listen(name, (p) => window.__menuEvents.push([name, p]));
       }`,
    );
    await new Promise((r) => setTimeout(r, 300));
    for (const [key, event] of cases) {
      await pressCtrl(key);
      const deadline = Date.now() + 5_000;
      let got: Array<[string, unknown]> = [];
      while (Date.now() < deadline) {
        got = await app.session.execute<Array<[string, unknown]>>("return window.__menuEvents");
        if (got.length > 0) break;
        await new Promise((r) => setTimeout(r, 100));
      }
      expect(got, `Ctrl+${key.toUpperCase()}`).toEqual([[event, null]]);
      await app.session.execute("window.__menuEvents = []");
    }
  });

  it("prints the calling window's page and sends print://finished once it has printed", async () => {
    const marker = "ORVANE print probe 7f3a";
    const result = await inPage<Record<string, unknown>>(
      app.session,
      `const o = window.__ORVANE__;
       const probe = document.createElement("p");
       probe.id = "print-probe";
       probe.textContent = ${JSON.stringify(marker)};
       document.body.prepend(probe);
       let finished = 0;
       const finishedOnce = new Promise((resolve) => o.listen("print://finished", (p) => { finished++; resolve(p); }));
       const answer = await o.invoke("print_main_window");
       const payload = await Promise.race([finishedOnce, new Promise((r) => setTimeout(() => r("timeout"), 20000))]);
       return { answer, payload, finished };`,
    );
    expect(result).toEqual({ answer: null, payload: null, finished: 1 });
    expect(existsSync(pdf)).toBe(true);
    const text = execFileSync("pdftotext", [pdf, "-"], { encoding: "utf8" });
    expect(text).toContain(marker);
  });

  it("turns start at login on and off as an autostart entry that starts this executable hidden", async () => {
    const entry = join(app.env.XDG_CONFIG_HOME, "autostart", "ORVANE.desktop");
    const steps = await inPage<unknown[]>(
      app.session,
      `const o = window.__ORVANE__;
       const steps = [await o.invoke("is_autostart_enabled")];
       steps.push(await o.invoke("set_autostart", { enabled: true }), await o.invoke("is_autostart_enabled"));
       return steps;`,
    );
    expect(steps).toEqual([false, null, true]);
    expect(readFileSync(entry, "utf8")).toContain(`\nExec=${exe} --autostart-hidden\n`);
    const off = await inPage<unknown[]>(
      app.session,
      `const o = window.__ORVANE__;
       return [await o.invoke("set_autostart", { enabled: false }), await o.invoke("is_autostart_enabled")];`,
    );
    expect(off).toEqual([null, false]);
    expect(existsSync(entry)).toBe(false);
  });

  it("sends schedule://tick to the page once per configured period", async () => {
    const ticks = await inPage<Array<{ at: number; payload: unknown }>>(
      app.session,
      `const ticks = [];
       const off = await window.__ORVANE__.listen("schedule://tick", (payload) => ticks.push({ at: performance.now(), payload }));
       await new Promise((r) => { const t = setInterval(() => { if (ticks.length >= 2) { clearInterval(t); r(); } }, 50); });
       await off();
       return ticks;`,
    );
    expect(ticks.map((t) => t.payload)).toEqual([null, null]);
    const gap = ticks[1].at - ticks[0].at;
    expect(gap).toBeGreaterThan(1200);
    expect(gap).toBeLessThan(3000);
  });

  it("hides the main window when it is closed, keeping the process and its page", async () => {
    expect(await app.session.execute("return document.visibilityState")).toBe("visible");
    await app.session.execute("window.__kept = 'still here'; window.close()");
    const deadline = Date.now() + 5_000;
    let state = "visible";
    while (Date.now() < deadline && state !== "hidden") {
      state = await app.session.execute<string>("return document.visibilityState");
      await new Promise((r) => setTimeout(r, 100));
    }
    expect(state).toBe("hidden");
    const after = await inPage<Record<string, unknown>>(
      app.session,
      `return { kept: window.__kept, answer: await window.__ORVANE__.invoke("set_ui_lang", { lang: "ja" }) };`,
    );
    expect(after).toEqual({ kept: "still here", answer: null });
  });
});

describe("printing through the print dialog", () => {
  const app = useApp();

  it("answers at once while the dialog is open, and a cancelled dialog still sends print://finished once", async () => {
    await app.session.execute(
      `const o = window.__ORVANE__;
       window.__finished = 0;
       window.__answer = "pending";
       o.listen("print://finished", (p) => { if (p === null) window.__finished++; });
       setTimeout(() => o.invoke("print_main_window").then((v) => (window.__answer = v), (e) => (window.__answer = String(e))), 200);`,
    );
    const waitFor = async <T>(script: string, want: T, ms: number): Promise<T> => {
      const deadline = Date.now() + ms;
      let got = await app.session.execute<T>(script);
      while (got !== want && Date.now() < deadline) {
        await new Promise((r) => setTimeout(r, 100));
        got = await app.session.execute<T>(script);
      }
      return got;
    };
    expect(await waitFor("return window.__answer", null, 5_000)).toBeNull();
    await new Promise((r) => setTimeout(r, 1_500)); // the dialog is up
    expect(await app.session.execute("return window.__finished")).toBe(0);
    const rect = await app.session.windowRect();
    execFileSync(xkey, [String(Math.round(rect.x + rect.width / 2)), String(Math.round(rect.y + rect.height / 2)), "Escape"]);
    expect(await waitFor("return window.__finished", 1, 5_000)).toBe(1);
    await new Promise((r) => setTimeout(r, 500));
    expect(await app.session.execute("return window.__finished")).toBe(1);
  });
});
