import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { reactRoot } from "@/components/testing";
import type { ViewerData, ViewerEntry } from "@/lib/viewers";
import { bytesToBase64, fileKindOf, mimeOf } from "@/lib/workspace";

import { FileViewer, type FileViewerProps } from "./FileViewer";

const made: Array<{ url: string; type: string }> = [];
const revoked: string[] = [];

beforeEach(() => {
  made.length = 0;
  revoked.length = 0;
  // jsdom makes no object URLs: these record what the viewers make and revoke
  URL.createObjectURL = (blob: Blob) => {
    const url = `blob:test/${made.length + 1}`;
    made.push({ url, type: blob.type });
    return url;
  };
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
});

const view = reactRoot();
const render = view.render;
const $ = <T extends Element = HTMLElement>(sel: string) => view.host.querySelector<T>(sel);

const entryOf = (relPath: string): ViewerEntry => {
  const name = relPath.slice(relPath.lastIndexOf("/") + 1);
  return { relPath, name, kind: fileKindOf(name), mime: mimeOf(name) };
};
const dataOf = (text: string, mime = "application/octet-stream"): ViewerData => ({ base64: bytesToBase64(new TextEncoder().encode(text)), mime });

/** Renders the viewer of `relPath` and waits for its kind's bundle. */
async function show(relPath: string, text: string, props: Partial<FileViewerProps> = {}) {
  await render(<FileViewer entry={entryOf(relPath)} root="/ws" data={dataOf(text)} {...props} />);
  await act(async () => {
    await vi.dynamicImportSettled();
  });
}

describe("the file viewer", () => {
  it.each([
    ["clip.webm", "audio", "audio.orv-fv__audio", "audio/webm"],
    ["song.mp3", "audio", "audio.orv-fv__audio", "audio/mpeg"],
    ["movie.mkv", "video", "video.orv-fv__video", "video/mp4"],
    ["logo.svg", "image", "img.orv-fv__img", "image/svg+xml"],
  ])("shows %s as %s on an object URL of its type", async (name, kind, selector, type) => {
    await show(`media/${name}`, "bytes");
    expect($(".orv-fv")?.getAttribute("data-print-kind")).toBe(kind);
    const el = $<HTMLMediaElement | HTMLImageElement>(selector)!;
    expect(el.getAttribute("src")).toBe(made[0].url);
    expect(made.map((m) => m.type)).toEqual([type]);
    if (kind === "image") expect(el.getAttribute("alt")).toBe(name);
    if (kind === "audio") expect($(".orv-fv__medianame")?.textContent).toBe(name);
    if (kind !== "image") expect(el.hasAttribute("controls")).toBe(true);
    view.unmount();
    expect(revoked).toEqual([made[0].url]);
  });

  it.each([["report.hwp"], ["doc.hwpx"], ["archive.zip"]])("offers %s for download only", async (name) => {
    await show(name, "contents");
    expect($(".orv-fv__body")?.textContent).toBe("No in-app preview for this file type.\u2913 Download");
    const link = $<HTMLAnchorElement>("a.orv-fv__download")!;
    expect([link.getAttribute("href"), link.getAttribute("download")]).toEqual([made[0].url, name]);
    expect(view.host.querySelectorAll("img, audio, video, iframe, table")).toHaveLength(0);
  });

  it("says the preview loads while there is no data, and while a kind's bundle loads", async () => {
    await render(<FileViewer entry={entryOf("a.png")} root="/ws" data={null} />);
    expect($(".orv-fv__body")?.textContent).toBe("Loading preview…");
    await render(<FileViewer entry={entryOf("a.png")} root="/ws" data={dataOf("x")} loading />);
    expect($(".orv-fv__body")?.textContent).toBe("Loading preview…");
  });

  it("shows a link file's page in the web frame, and an unreadable one's error", async () => {
    await show("Links/site.lnk", '{"url":"www.example.com/a"}');
    expect($(".orv-fv__weburl")?.textContent).toBe("https://www.example.com/a");
    expect($("iframe.orv-fv__frame")?.getAttribute("title")).toBe("example.com");
    await show("Links/old.lnk", '{"url":"ftp://files.example/x"}');
    expect($('[role="alert"]')?.textContent).toContain("This link file can't be read (invalid .lnk format).");
    expect($("iframe")).toBeNull();
  });

  it("keeps a hidden print copy of code and text, headed by the file name", async () => {
    await show("src/a.ts", "const a = 1;\n");
    expect($("article.orv-fv__print-source h1")?.textContent).toBe("a.ts");
    expect($("article.orv-fv__print-source pre code")?.textContent).toBe("const a = 1;\n");
    await show("pic.png", "x");
    expect($("article.orv-fv__print-source")).toBeNull();
  });
});

describe("a text file's title", () => {
  const field = () => $<HTMLInputElement>("input.orv-fv__title")!;
  async function type(text: string) {
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(field(), text);
      field().dispatchEvent(new Event("input", { bubbles: true }));
    });
  }
  const key = (k: string) => act(async () => void field().dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true })));
  const leave = () => act(async () => field().blur());

  async function showTitle(onRenameTitle: (t: string) => Promise<boolean> | boolean) {
    await show("Docs/log.txt", "text", { title: "log", onRenameTitle });
    act(() => field().focus());
  }

  it("is labelled, and shown for text files only", async () => {
    await showTitle(() => true);
    expect([field().value, field().placeholder, field().getAttribute("aria-label")]).toEqual(["log", "Untitled", "File title"]);
    await show("src/a.ts", "x", { title: "a" });
    expect($("input.orv-fv__title")).toBeNull();
  });

  it.each([
    ["a new title renames on leaving", "Week 2", null, true, ["Week 2"], "Week 2"],
    ["a refused rename puts the old title back", "Taken", null, false, ["Taken"], "log"],
    ["a blank title puts the old one back", "   ", null, true, [], "log"],
    ["an unchanged title does nothing", "log", null, true, [], "log"],
    ["Enter leaves the field and renames", "Plan", "Enter", true, ["Plan"], "Plan"],
    ["Escape takes back the typing and leaves", "Plan", "Escape", true, [], "log"],
  ])("%s", async (_case, text, press, answer, calls, shown) => {
    const rename = vi.fn(async (_title: string) => answer);
    await showTitle(rename);
    await type(text);
    if (press) await key(press);
    else await leave();
    expect(document.activeElement).not.toBe(field());
    expect(rename.mock.calls.map((c) => c[0])).toEqual(calls);
    expect(field().value).toBe(shown);
  });
});
