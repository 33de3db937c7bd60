import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ProbeServer } from "./probe-server";
import { inPage, useApp } from "./webdriver";

describe("the command channel", () => {
  const probes = new ProbeServer();
  beforeAll(() => probes.start());
  afterAll(() => probes.stop());
  const app = useApp();

  it("answers commands and their errors, each call with its own answer", async () => {
    const out = await inPage<Record<string, unknown>>(
      app.session,
      `const o = window.__ORVANE__;
       const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e }));
       const r = {
         label: o.label,
         set: await settle(o.invoke("set_ui_lang", { lang: "ko" })),
         caseDiffers: await settle(o.invoke("set_UI_lang", { lang: "ko" })),
         missing: await settle(o.invoke("set_ui_lang")),
         wrongType: await settle(o.invoke("set_ui_lang", { lang: 3 })),
         acl: await settle(o.invoke("plugin:window|close", {})),
         facility: await settle(o.invoke("plugin:app|version", {})),
       };
       const names = Array.from({ length: 40 }, (_, i) => "no_such_" + i);
       r.concurrent = await Promise.all(names.map((n) => settle(o.invoke(n, {}))));
       return r;`,
    );
    expect(out).toMatchObject({
      label: "main",
      set: { ok: null },
      caseDiffers: { err: "Command set_UI_lang not found" },
      missing: { err: "invalid args `lang` for command `set_ui_lang`: command set_ui_lang missing required key lang" },
      acl: { err: "Command plugin:window|close not allowed by ACL" },
      facility: { ok: "0.1.1" },
    });
    expect(String((out.wrongType as { err: string }).err)).toMatch(/^invalid args `lang` for command `set_ui_lang`: /);
    expect(out.concurrent).toEqual(Array.from({ length: 40 }, (_, i) => ({ err: `Command no_such_${i} not found` })));
  });

  it("gives an iframe of another origin no channel", async () => {
    await inPage(
      app.session,
      `const f = document.createElement("iframe");
       f.src = ${JSON.stringify(probes.url("iframe"))};
       document.body.appendChild(f);
       return true;`,
    );
    const report = await probes.waitFor("iframe");
    expect(report).toMatchObject({ iface: "undefined", handler: "undefined", topIface: "blocked", forged: "blocked" });
  });

  it("gives an in-app web window no channel", async () => {
    const created = await inPage(
      app.session,
      `return await window.__ORVANE__.invoke("plugin:webview|create_webview_window",
         { options: { label: "web-probe", url: ${JSON.stringify(probes.url("web"))}, title: "probe" } });`,
    );
    expect(created).toBeNull();
    const report = await probes.waitFor("web");
    expect(report).toMatchObject({ iface: "undefined", handler: "undefined" });
  });

  it("delivers events to listeners, and island events only to the island window", async () => {
    const got = await inPage<Array<[string, unknown]>>(
      app.session,
      `const o = window.__ORVANE__;
       const got = [];
       const offs = [
         await o.listen("island://status", (p) => got.push(["island://status", p])),
         await o.listen("schedule://tick", (p) => got.push(["schedule://tick", p])),
       ];
       await o.invoke("plugin:event|emit", { event: "island://status", payload: { tasks: [] } });
       await o.invoke("plugin:event|emit", { event: "schedule://tick", payload: null });
       await o.invoke("plugin:event|emit", { event: "print://finished", payload: 1 });
       await new Promise((r) => setTimeout(r, 300));
       await offs[1]();
       await o.invoke("plugin:event|emit", { event: "schedule://tick", payload: "after" });
       await new Promise((r) => setTimeout(r, 300));
       return got;`,
    );
    expect(got).toEqual([["schedule://tick", null]]);
  });
  it("hands a large streamed answer to the page in pieces, every character whole", async () => {
    // about 13 MB of text, three-byte and four-byte characters falling across the pieces' ends
    const root = mkdtempSync(join(tmpdir(), "orvane-channel-"));
    const texts: Record<string, string> = {};
    for (let i = 0; i < 12; i++) {
      const unit = i % 2 ? "한국어 노트 😀 " : `note ${i} ${"x".repeat(i)} é `;
      texts[`n${i}.md`] = unit.repeat(Math.ceil(1_100_000 / unit.length)) + `end ${i}`;
      writeFileSync(join(root, `n${i}.md`), texts[`n${i}.md`]);
    }
    try {
      // each text's SHA-256 comes back (the texts themselves would make WebDriver's answer slow)
      const out = await inPage<{ got: Record<string, string>; again: unknown }>(
        app.session,
        `const o = window.__ORVANE__;
         const notes = await o.invoke("workspace_scan", { root: ${JSON.stringify(root)} });
         const got = {};
         for (const n of notes) {
           const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(n.text));
           got[n.relPath] = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
         }
         // a small streamed answer still comes whole, and the channel goes on answering
         const again = await o.invoke("set_ui_lang", { lang: "en" });
         return { got, again };`,
      );
      expect(Object.keys(out.got).sort()).toEqual(Object.keys(texts).sort());
      for (const [name, text] of Object.entries(texts)) expect(out.got[name], name).toBe(createHash("sha256").update(text).digest("hex"));
      expect(out.again).toBeNull();
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });

  it("delivers a terminal session's output to a page listener whole, and its exit", async () => {
    const out = await inPage<Record<string, unknown>>(
      app.session,
      `const o = window.__ORVANE__;
       let text = "", events = 0;
       const exited = new Promise((resolve) => o.listen("terminal://exit", (p) => p.id === "desk" && resolve(p)));
       await o.listen("terminal://output", (p) => {
         if (p.id !== "desk") return;
         text += p.data;
         events += 1;
         // A listener that takes its time holds the stream back rather than losing any of it.
         if (events % 4 === 0) return new Promise((r) => setTimeout(r, 5));
       });
       const made = await o.invoke("terminal_create", {
         id: "desk", shell: "/bin/sh", cols: 80, rows: 24,
         args: ["-c", "read line; echo \\"got $line\\"; head -c 6000000 /dev/zero | tr '\\\\0' a; printf '\\\\342\\\\202\\\\254end'"],
       });
       await o.invoke("terminal_write", { id: "desk", data: "hi\\n" });
       const exit = await exited;
       const missing = await o.invoke("terminal_write", { id: "desk", data: "x" }).then(() => "wrote", (e) => e);
       return { pid: typeof made.pid, replay: made.replay, exit, size: text.length, events,
                head: text.slice(0, 16), tail: text.slice(-4), as: /^[a]+$/.test(text.slice(16, -4)), missing };`,
    );
    expect(out).toMatchObject({
      pid: "number",
      replay: null,
      exit: { id: "desk", code: 0 },
      head: "hi\r\ngot hi\r\naaaa",
      tail: "\u20acend",
      as: true,
      missing: "no such terminal session: desk",
    });
    expect(out.size).toBe("hi\r\ngot hi\r\n".length + 6_000_000 + 4);
    // Consecutive chunks waiting for the page go to it joined: fewer events than 4,096-byte reads.
    // How many wait depends on how busy the window's main loop is (about 800 under load, 1,100 on
    // a quiet machine), so the bound is the number of reads itself.
    expect(out.events as number).toBeLessThan(6_000_000 / 4096);
  });
});
