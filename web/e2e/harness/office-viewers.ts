// Mounts the workbook, Word and presentation viewers in a real page over a file's contents, given
// or read through the page's workspace back end (the local bridge when one is connected), and
// times a workbook from opening to its first painted table. (No JSX: see menu-shortcuts.ts.)
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { DocxViewer, PptxViewer, XlsxViewer } from "@/components/viewers/office/testing";
import type { ViewerData, ViewerEntry } from "@/lib/viewers";
import { bridgeWorkspaceApi, fileKindOf, mimeOf } from "@/lib/workspace";

const VIEWERS = { xlsx: XlsxViewer, docx: DocxViewer, pptx: PptxViewer } as const;

let root: Root | null = null;

function host(): HTMLElement {
  let el = document.getElementById("viewer");
  if (!el) {
    el = document.createElement("div");
    el.id = "viewer";
    el.style.cssText = "height:100vh;display:flex;flex-direction:column";
    document.body.append(el);
  }
  return el;
}

/** Shows `data` as the file `relPath` in the viewer of its kind (replacing what was shown). */
export function show(relPath: string, data: ViewerData): void {
  const name = relPath.split("/").pop()!;
  const kind = fileKindOf(name);
  const Viewer = VIEWERS[kind as keyof typeof VIEWERS];
  if (!Viewer) throw new Error(`no office viewer for ${name}`);
  const entry: ViewerEntry = { relPath, name, kind };
  root ??= createRoot(host());
  flushSync(() => root!.render(createElement(Viewer, { key: `${relPath}:${Date.now()}`, entry, root: "", data, text: "", editable: false })));
}

/** Shows the file `relPath` of the bridge root `workspace`, read through the bridge. */
export async function open(workspace: string, relPath: string): Promise<void> {
  const data = await bridgeWorkspaceApi(workspace).readFileData(relPath);
  show(relPath, { base64: data.base64, mime: data.mime || mimeOf(relPath) });
}

export interface Timing {
  /** Open called → the file's contents in the page. */
  readMs: number;
  /** Open called → the first frame painted with the table's rows. */
  firstTableMs: number;
  /** Open called → every shown row painted (the whole sheet read). */
  allRowsMs: number;
  rowsOut: number;
}

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));

/** Opens a workbook through the bridge and times it (see `Timing`). */
export async function timeWorkbook(workspace: string, relPath: string): Promise<Timing> {
  const el = host();
  const t0 = performance.now();
  const data = await bridgeWorkspaceApi(workspace).readFileData(relPath);
  const readMs = performance.now() - t0;
  const table = new Promise<void>((resolve) => {
    const seen = () => el.querySelector("table.orv-fv__table--xlsx tr");
    const observer = new MutationObserver(() => {
      if (seen()) {
        observer.disconnect();
        resolve();
      }
    });
    observer.observe(el, { childList: true, subtree: true });
  });
  show(relPath, { base64: data.base64, mime: data.mime });
  await table;
  const firstTableMs = (await frame()) - t0;
  for (;;) {
    const t = el.querySelector(".orv-fv__sheetrows")!;
    const out = Number(t.getAttribute("data-rows-out")) >= Number(t.getAttribute("aria-rowcount"));
    if (out && t.getAttribute("aria-busy") !== "true") break;
    await frame();
  }
  const allRowsMs = (await frame()) - t0;
  return { readMs, firstTableMs, allRowsMs, rowsOut: el.querySelectorAll(".orv-fv__sheetrows tr").length };
}
