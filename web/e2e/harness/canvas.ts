// Mounts the canvas viewer in a page over one workspace file, as the file viewer hosts it: the
// file's text read through the workspace API, each save written back through it and the file read
// again, as the host refreshes its data after its own writes. (No JSX: see menu-shortcuts.ts.)
import { createElement } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

import { CanvasFile } from "@/components/viewers/canvas/testing";
import { decodeText, type ViewerEntry } from "@/lib/viewers";
import { getWorkspaceApi } from "@/lib/workspace";

export interface Mounted {
  /** Writes finished so far. */
  saves(): number;
  /** The last dirty state reported, null before any. */
  dirty(): boolean | null;
}

export async function mount(root: string, relPath: string): Promise<Mounted> {
  const api = getWorkspaceApi(root);
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; inset: 0;";
  document.body.appendChild(host);
  const view = createRoot(host);
  const entry: ViewerEntry = { relPath, name: relPath.split("/").pop() ?? relPath, kind: "canvas" };
  let saves = 0;
  let dirty: boolean | null = null;

  const show = async () => {
    const data = await api.readFileData(relPath);
    const props = {
      entry,
      root,
      data: { base64: data.base64, mime: data.mime },
      text: decodeText(data.base64),
      editable: true,
      onSaveText: async (text: string) => {
        await api.writeTextFile(relPath, text);
        saves++;
        await show();
      },
      onDirtyChange: (d: boolean) => void (dirty = d),
    };
    flushSync(() => view.render(createElement(CanvasFile, props)));
  };
  await show();
  return { saves: () => saves, dirty: () => dirty };
}
