// The unified mind map in a page over a folder of many maps, timed: from opening to the union
// laid out, fitted and painted, and from one edit to its single file written after the union's
// wait. (No JSX: see menu-shortcuts.ts.)
import { QueryClientProvider } from "@tanstack/react-query";
import { createElement } from "react";
import { createRoot } from "react-dom/client";

import { UnionMindmap } from "@/components/mindmap";
import { createQueryClient } from "@/lib/client";
import { composeUnion, onMindmapWrite, packXmind, readUnionSources, trackMindmapFiles, UNION_SAVE_DELAY_MS, unpackXmind } from "@/lib/mindmap";
import { getWorkspaceApi } from "@/lib/workspace";

// as the mind maps register it in the window
trackMindmapFiles();

import { bigMap } from "./mindmap";

/** Writes `maps` maps of `topics` topics each into the folder. */
export async function seedMaps(root: string, maps: number, topics: number): Promise<void> {
  const base64 = await packXmind(bigMap(topics));
  const api = getWorkspaceApi(root);
  await Promise.all(Array.from({ length: maps }, (_, i) => api.writeBinaryFile(`maps/map-${String(i).padStart(3, "0")}.xmind`, base64)));
}

export interface UnionTimes {
  /** Opening to the union's first sheet measured, fitted and painted. */
  openMs: number;
  /** Apart, afterwards: reading and unpacking the sources; composing, packing and unpacking the union. */
  readMs: number;
  composeMs: number;
  sheets: number;
  /** An edit to its file written, less the union's wait. */
  writeMs: number;
  /** The files that edit wrote. */
  written: string[];
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

export async function timeUnion(root: string): Promise<UnionTimes> {
  document.getElementById("union")?.remove();
  const host = document.createElement("div");
  host.id = "union";
  document.body.append(host);
  const view = createRoot(host);
  const written: string[] = [];
  let lastWrite = 0;
  const off = onMindmapWrite((w) => {
    written.push(w.relPath);
    lastWrite = performance.now();
  });
  try {
    const t0 = performance.now();
    view.render(
      createElement(QueryClientProvider, { client: createQueryClient() }, createElement(UnionMindmap, { roots: [root], onClose: () => {} })),
    );
    const world = () => host.querySelector<HTMLElement>(".orv-mm__world");
    while (!world() || world()!.style.transform === "translate(0px, 0px) scale(1)") await new Promise((r) => requestAnimationFrame(r));
    await frame();
    const openMs = performance.now() - t0;
    const sheets = host.querySelectorAll(".orv-mm__sheets [role='tab']").length;

    const stage = host.querySelector<HTMLElement>(".orv-mm__stage")!;
    host
      .querySelectorAll<HTMLElement>(".orv-mm__node:not(.orv-mm__node--root)")[3]
      .dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 }));
    await frame();
    const t1 = performance.now();
    stage.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true }));
    while (written.length === 0) await new Promise((r) => setTimeout(r, 2));
    const writeMs = lastWrite - t1 - UNION_SAVE_DELAY_MS;
    // anything more that edit wrote
    await new Promise((r) => setTimeout(r, UNION_SAVE_DELAY_MS + 300));
    // afterwards, apart (the page's code warm by now): where the opening's time goes
    let t = performance.now();
    const sources = await readUnionSources(createQueryClient(), [root]);
    const readMs = performance.now() - t;
    t = performance.now();
    await unpackXmind(await packXmind(composeUnion(sources)));
    const composeMs = performance.now() - t;
    return { openMs, readMs, composeMs, sheets, writeMs, written: [...written] };
  } finally {
    off();
    view.unmount();
  }
}
