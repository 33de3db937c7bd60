import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";

import { cleanHtmlForPrint, nativePrint, printDocument, printPlanOf, PRINT_TIMEOUT_MS, type PrintableDocument } from "./index";

let printSpy: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  printSpy = vi.spyOn(window, "print").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.__ORVANE__;
  document.body.innerHTML = "";
  document.head.innerHTML = "";
});

/** Lets the promise chains of the flow run without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("native print", () => {
  it("off the desktop shows the browser's print dialog", async () => {
    await expect(nativePrint()).resolves.toBe("browser");
    expect(printSpy).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["the event after 30 s", 30_000, "finished"],
    ["no event: the time limit", PRINT_TIMEOUT_MS, "timeout"],
  ] as const)("on the desktop completes on %s", async (_, at, outcome) => {
    const fake = installFakeShell();
    let done: string | null = null;
    void nativePrint().then((o) => (done = o));
    await settle();
    // subscribed first, then asked the shell to print
    expect(fake.calls.map((c) => c.cmd)).toEqual(["print_main_window"]);
    await vi.advanceTimersByTimeAsync(at - 1);
    expect(done).toBeNull();
    if (outcome === "finished") fake.emit("print://finished", null);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(outcome);
    expect(fake.unlistened).toEqual(["print://finished"]);
    expect(printSpy).not.toHaveBeenCalled();
    fake.emit("print://finished", null); // a late event changes nothing
  });

  it("falls back to the browser dialog when print_main_window fails, and unsubscribes", async () => {
    const fake = installFakeShell(async () => {
      throw "no printer";
    });
    await expect(nativePrint()).resolves.toBe("browser");
    expect(printSpy).toHaveBeenCalledTimes(1);
    expect(fake.unlistened).toEqual(["print://finished"]);
  });

  it("falls back when the subscription fails, without calling the command", async () => {
    const fake = installFakeShell();
    fake.shell.listen = () => Promise.reject(new Error("no channel"));
    await expect(nativePrint()).resolves.toBe("browser");
    expect(fake.calls).toEqual([]);
  });
});

describe("print plan", () => {
  const note = (extra: Partial<Extract<PrintableDocument, { kind: "note" }>> = {}): PrintableDocument => ({
    kind: "note",
    body: "saved",
    mode: "preview",
    ...extra,
  });
  const file = (kind: string, loaded = true, text?: string): PrintableDocument => ({ kind, name: "page.html", loaded, text }) as PrintableDocument;

  it.each([
    ["nothing focused", null, null],
    ["a note in preview: its saved body", note({ editorMarkdown: () => "draft" }), { kind: "markdown", markdown: "saved" }],
    ["a note in edit mode: the editor's Markdown", note({ mode: "edit", editorMarkdown: () => "draft" }), { kind: "markdown", markdown: "draft" }],
    ["a note not loaded", note({ body: null }), null],
    ["an unlocked sealed note", note({ sealed: { unlocked: true } }), { kind: "markdown", markdown: "saved" }],
    ["a locked sealed note: the window", note({ sealed: { unlocked: false }, body: "cipher" }), { kind: "window" }],
    ["an image", file("image"), { kind: "window" }],
    ["code not loaded", file("code", false), null],
    ["a PDF", file("pdf"), null],
    ["an HTML file", file("html", true, "<p>x</p>"), { kind: "html", text: "<p>x</p>", name: "page.html", previewUrl: null }],
    ["an HTML file without its text", file("html", true), null],
  ])("%s", (_, doc, plan) => {
    expect(printPlanOf(doc)).toEqual(plan);
  });
});

describe("printing a note", () => {
  it("renders off-screen, prints 250 ms later on the desktop, and removes everything when print://finished arrives", async () => {
    const fake = installFakeShell();
    document.body.innerHTML = `<div class="orv-print-surface"></div>`;
    const surface = document.querySelector(".orv-print-surface")!;
    let done: unknown = null;
    void printDocument({ kind: "note", body: "# Title\n\n- a\n- b", mode: "preview" }).then((o) => (done = o));
    await settle();
    const view = document.querySelector(".orv-print-markdown");
    expect(view?.querySelector("h1")?.textContent).toBe("Title");
    expect(surface.classList.contains("orv-print-surface--printing-markdown")).toBe(true);
    expect(fake.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(250);
    expect(fake.calls.map((c) => c.cmd)).toEqual(["print_main_window"]);
    expect(document.querySelector(".orv-print-markdown")).not.toBeNull();
    fake.emit("print://finished", null);
    await settle();
    expect(done).toBe("finished");
    expect(document.querySelector(".orv-print-markdown")).toBeNull();
    expect(document.querySelector("style[data-orv-print]")).toBeNull();
    expect(surface.classList.contains("orv-print-surface--printing-markdown")).toBe(false);
  });

  it("leaves a document that is not printable alone", async () => {
    const fake = installFakeShell();
    await expect(printDocument({ kind: "pdf", name: "a.pdf", loaded: true })).resolves.toBeNull();
    expect(fake.calls).toEqual([]);
  });
});

describe("printing an HTML file", () => {
  it("cleans the copy: no scripts, frames, handlers, refresh or forms; the preview base; a title; the print style", () => {
    const out = cleanHtmlForPrint(
      `<html><head><base href="https://old/"><meta http-equiv="Refresh" content="0;url=x"><meta charset="utf-8">
       <script>alert(1)</script></head>
       <body onload="x()"><form action="/post" class="f"><input name="q"><b ONCLICK="y()">bold</b></form>
       <iframe src="a"></iframe><object></object><embed src="b"><img src="i.png" onerror="z()"></body></html>`,
      { name: "page.html", previewUrl: "orvpreview://localhost/abc/page.html" },
    );
    const doc = new DOMParser().parseFromString(out, "text/html");
    expect(doc.querySelectorAll("script, iframe, object, embed, form, meta[http-equiv]").length).toBe(0);
    expect(doc.querySelector("meta[charset]")).not.toBeNull();
    expect(Array.from(doc.querySelectorAll("base")).map((b) => b.getAttribute("href"))).toEqual(["orvpreview://localhost/abc/page.html"]);
    expect(doc.title).toBe("page.html");
    expect(doc.querySelector("div.f > b")?.textContent).toBe("bold");
    expect(doc.querySelector("div.f > input")).not.toBeNull();
    expect(out).not.toMatch(/\son[a-z]+=/i);
    expect(doc.querySelector("style:last-of-type")?.textContent).toContain("@page { margin: 16mm; }");
  });

  it("keeps an existing title and base when there is no preview address", () => {
    const out = cleanHtmlForPrint(`<title>Mine</title><base href="https://keep/">`, { name: "x.html" });
    const doc = new DOMParser().parseFromString(out, "text/html");
    expect(doc.title).toBe("Mine");
    expect(doc.querySelector("base")?.getAttribute("href")).toBe("https://keep/");
  });

  it("prints through a hidden sandboxed frame that is removed when the desktop reports the end", async () => {
    const fake = installFakeShell();
    let done: unknown = null;
    void printDocument({ kind: "html", name: "p.html", loaded: true, text: "<p>hi</p>" }).then((o) => (done = o));
    await settle();
    const frame = document.querySelector("iframe")!;
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin allow-modals");
    expect(frame.style.left).toBe("-10000px");
    await vi.advanceTimersByTimeAsync(2_000); // no fonts signal: 2 s at most
    expect(frame.classList.contains("orv-print-html-frame")).toBe(true);
    expect(frame.style.height).toBe("900px");
    await settle();
    expect(fake.calls.map((c) => c.cmd)).toEqual(["print_main_window"]);
    await vi.advanceTimersByTimeAsync(90_000); // the dialog may stay open past a minute
    expect(document.querySelector("iframe")).not.toBeNull();
    fake.emit("print://finished", null);
    await settle();
    expect(done).toBe("finished");
    expect(document.querySelector("iframe")).toBeNull();
    expect(document.querySelector("style[data-orv-print]")).toBeNull();
  });
});
