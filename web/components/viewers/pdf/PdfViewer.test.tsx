// The viewer around pdf.js (pdf.js itself is replaced): "Loading PDF…" until the document is
// open, the pages then; a document opened for contents that were replaced meanwhile is never
// shown and is let go; a file pdf.js can't open gets the download; closing lets the document go.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { FileParts, ViewerData } from "@/lib/viewers";

import { PdfViewer } from "./PdfViewer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface FakeTask {
  base64?: string;
  parts?: FileParts;
  promise: Promise<unknown>;
  open: (doc: unknown) => void;
  fail: (e: Error) => void;
  destroy: ReturnType<typeof vi.fn>;
  onPassword?: () => void;
}
const tasks: FakeTask[] = [];
const shown: { box: HTMLElement; doc: unknown; cleanup: ReturnType<typeof vi.fn> }[] = [];

vi.mock("./load", () => ({
  openPdf: (source: { base64: string } | { parts: FileParts }) => {
    let open!: (doc: unknown) => void;
    let fail!: (e: Error) => void;
    const promise = new Promise((resolve, reject) => ((open = resolve), (fail = reject)));
    const task: FakeTask = { ...source, promise, open, fail, destroy: vi.fn(async () => {}) };
    tasks.push(task);
    return task;
  },
}));
vi.mock("./pages", () => ({
  showPages: (box: HTMLElement, doc: unknown) => {
    const cleanup = vi.fn();
    shown.push({ box, doc, cleanup });
    return cleanup;
  },
}));

const entry = { relPath: "docs/Report.pdf", name: "Report.pdf", kind: "pdf" as const };
const data = (base64: string): ViewerData => ({ base64, mime: "application/pdf" });
const doc = (name: string) => ({ name, getPage: async () => ({ page: 1, of: name }) });

let container: HTMLDivElement;
let root: Root;
const render = (d: ViewerData, parts?: FileParts) =>
  act(() => root.render(<PdfViewer entry={entry} root="/w" data={d} parts={parts} text="" editable={false} />));

beforeEach(() => {
  tasks.length = 0;
  shown.length = 0;
  URL.createObjectURL = vi.fn(() => "blob:orvane/1");
  URL.revokeObjectURL = vi.fn();
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe("the PDF viewer", () => {
  it("says Loading PDF… until the document is open, then shows its pages and lets it go on closing", async () => {
    await render(data("QUJD"));
    expect(container.textContent).toBe("Loading PDF…");
    expect(container.querySelector(".orv-fv__pdf")).toBeNull();

    const report = doc("report");
    await act(async () => tasks[0].open(report));
    const box = container.querySelector(".orv-fv__pdf");
    expect(box?.getAttribute("aria-label")).toBe("PDF preview");
    expect(shown).toEqual([{ box, doc: report, cleanup: expect.any(Function) }]);

    act(() => root.unmount());
    expect(shown[0].cleanup).toHaveBeenCalledOnce();
    expect(tasks[0].destroy).toHaveBeenCalledOnce();
    root = createRoot(container);
  });

  it("never shows a document opened for contents that were replaced meanwhile", async () => {
    await render(data("T0xE"));
    await render(data("TkVX"));
    expect(tasks.map((t) => t.base64)).toEqual(["T0xE", "TkVX"]);
    expect(tasks[0].destroy).toHaveBeenCalledOnce();

    await act(async () => tasks[0].open(doc("old")));
    expect(shown).toEqual([]);
    expect(container.textContent).toBe("Loading PDF…");

    const fresh = doc("new");
    await act(async () => tasks[1].open(fresh));
    expect(shown.map((s) => s.doc)).toEqual([fresh]);
    expect(tasks[1].destroy).not.toHaveBeenCalled();
  });

  it.each([
    ["a damaged file", (t: FakeTask) => t.fail(new Error("Invalid PDF structure."))],
    ["a file protected by a password", (t: FakeTask) => t.onPassword?.()],
  ])("offers %s for download under its name", async (_, refuse) => {
    await render(data("JVBERi0="));
    await act(async () => refuse(tasks[0]));
    expect(container.querySelector(".orv-fv__pdf")).toBeNull();
    expect(container.querySelector("p")?.textContent).toBe("No in-app preview for this file type.");
    const link = container.querySelector("a.orv-fv__download")!;
    expect([link.textContent, link.getAttribute("download"), link.getAttribute("href")]).toEqual(["⤓ Download", "Report.pdf", "blob:orvane/1"]);
    act(() => root.unmount());
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:orvane/1");
    root = createRoot(container);
  });

  it("opens a file read by parts through them, and reads it whole only to offer it for download", async () => {
    const parts = { read: vi.fn(), whole: vi.fn(async () => data("JVBERi0=")) };
    await render(data(""), parts);
    expect(tasks.map((t) => t.parts)).toEqual([parts]);
    expect(parts.whole).not.toHaveBeenCalled();
    await act(async () => tasks[0].fail(new Error("Invalid PDF structure.")));
    expect(parts.whole).toHaveBeenCalledOnce();
    const link = container.querySelector("a.orv-fv__download")!;
    expect([link.getAttribute("download"), link.getAttribute("href")]).toEqual(["Report.pdf", "blob:orvane/1"]);
    expect(URL.createObjectURL).toHaveBeenCalledOnce();
  });
});
