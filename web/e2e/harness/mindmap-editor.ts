// Mounts the mind-map editor in a page over one workspace file, as the file viewer hosts it: the
// file read through the workspace API, each save written back through it and the file read again,
// as the host refreshes its data after its own writes. (No JSX: see menu-shortcuts.ts.)
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";

import { MindmapEditor } from "@/components/mindmap";
import { type MindmapDocument, packXmind } from "@/lib/mindmap";
import { getWorkspaceApi } from "@/lib/workspace";

import { bigMap } from "./mindmap";

export interface Mounted {
  /** Writes finished so far. */
  saves(): number;
  /** The last dirty state reported, null before any. */
  dirty(): boolean | null;
  /** The sheets each save named. */
  sheets(): string[];
  unmount(): void;
}

/** Writes a map made by the codec. */
export async function seed(root: string, relPath: string, doc: MindmapDocument): Promise<void> {
  await getWorkspaceApi(root).writeBinaryFile(relPath, await packXmind(doc));
}

let view: Root | null = null;

export async function mount(root: string, relPath: string): Promise<Mounted> {
  const api = getWorkspaceApi(root);
  view?.unmount();
  document.getElementById("mm-host")?.remove();
  const host = document.createElement("div");
  host.id = "mm-host";
  host.style.cssText = "position: fixed; inset: 0;";
  document.body.appendChild(host);
  const mounted = createRoot(host);
  view = mounted;
  let saves = 0;
  let dirty: boolean | null = null;
  const sheets: string[] = [];

  const show = async () => {
    const data = await api.readFileData(relPath);
    const props = {
      base64: data.base64,
      editable: true,
      onSaveBinary: async (base64: string, sheet: { id: string; title: string }) => {
        await api.writeBinaryFile(relPath, base64);
        saves++;
        sheets.push(sheet.id);
        await show();
      },
      onDirtyChange: (d: boolean) => void (dirty = d),
    };
    flushSync(() => mounted.render(createElement(MindmapEditor, props)));
  };
  await show();
  return { saves: () => saves, dirty: () => dirty, sheets: () => [...sheets], unmount: () => mounted.unmount() };
}

const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));

export interface MindmapTimes {
  /** Open (the file read) to the map laid out on measured sizes, fitted and painted. */
  openMs: number;
  /** Of which reading the file through the bridge. */
  readMs: number;
  topics: number;
  /** The first edit: Tab on a topic to the next frame laid out with the new topic (its callbacks, style and layout). */
  editMs: number;
  /** Tab to the change's pack handed to the host. */
  handMs: number;
  /** The same for the second and third edits (the slower of the two): the page's code is warm then. */
  warmEditMs: number;
  warmHandMs: number;
}

/** Opens a map of `topics` topics written first as `relPath` and times the opening and one edit. */
export async function timeMindmap(root: string, relPath: string, topics: number): Promise<MindmapTimes> {
  const api = getWorkspaceApi(root);
  await seed(root, relPath, bigMap(topics));
  view?.unmount();
  document.getElementById("mm-host")?.remove();
  const host = document.createElement("div");
  host.id = "mm-host";
  host.style.cssText = "position: fixed; inset: 0;";
  document.body.appendChild(host);
  const mounted = createRoot(host);
  view = mounted;
  let handed = 0;

  const t0 = performance.now();
  const data = await api.readFileData(relPath);
  const readMs = performance.now() - t0;
  flushSync(() =>
    mounted.render(
      createElement(MindmapEditor, {
        base64: data.base64,
        editable: true,
        onSaveBinary: () => void (handed = performance.now()),
      }),
    ),
  );
  // laid out once every topic is measured: the fit moves the world away from where it starts
  const world = () => host.querySelector<HTMLElement>(".orv-mm__world");
  while (!world() || world()!.style.transform === "translate(0px, 0px) scale(1)") await new Promise((r) => requestAnimationFrame(r));
  await frame();
  const openMs = performance.now() - t0;
  const shown = host.querySelectorAll(".orv-mm__node").length;

  // a profiler may start here, to see the edits alone
  await (window as { beforeMindmapEdit?: () => Promise<void> }).beforeMindmapEdit?.();
  const stage = host.querySelector<HTMLElement>(".orv-mm__stage")!;
  const edits: number[] = [];
  const hands: number[] = [];
  for (let i = 0; i < 3; i++) {
    const nodes = host.querySelectorAll<HTMLElement>(".orv-mm__node:not(.orv-mm__node--root)");
    nodes[Math.min(nodes.length - 1, 10 + i * 7)].dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, button: 0 }));
    await frame();
    handed = 0;
    const t1 = performance.now();
    stage.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true }));
    // the next frame's work: its callbacks, then its style and layout (forced here; painting follows)
    edits.push(
      await new Promise<number>((r) =>
        requestAnimationFrame(() => {
          void stage.offsetWidth;
          r(performance.now() - t1);
        }),
      ),
    );
    while (!handed) await new Promise((r) => setTimeout(r, 5));
    hands.push(handed - t1);
    host.querySelector("textarea")?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    await frame();
  }
  if (host.querySelectorAll(".orv-mm__node").length < shown + 1) throw new Error("the edits did not add topics");
  const [editMs, ...warmEdits] = edits;
  const [handMs, ...warmHands] = hands;
  const warmEditMs = Math.max(...warmEdits);
  const warmHandMs = Math.max(...warmHands);
  return { openMs, readMs, topics: shown, editMs, handMs, warmEditMs, warmHandMs };
}
