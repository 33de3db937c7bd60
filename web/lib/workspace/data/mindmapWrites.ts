// Listeners of mind-map writes: told of every ".xmind" file written through the workspace data
// operations, in registration order.

export interface MindmapSheet {
  id: string;
  title: string;
}

export interface MindmapWrite {
  root: string;
  relPath: string;
  base64: string;
  sheet?: MindmapSheet;
}

type Listener = (write: MindmapWrite) => void;
const listeners: Listener[] = [];

/** Registers a listener; the function returned removes it. */
export function onMindmapWrite(listener: Listener): () => void {
  listeners.push(listener);
  return () => {
    const i = listeners.indexOf(listener);
    if (i >= 0) listeners.splice(i, 1);
  };
}

/** Calls every listener with `write`; a listener's exception is ignored. */
export function announceMindmapWrite(write: MindmapWrite): void {
  for (const l of [...listeners]) {
    try {
      l(write);
    } catch {
      // one listener's failure does not stop the others
    }
  }
}
