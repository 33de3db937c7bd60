// Reads a file's contents once per contents: loading, then the value or a failure (kept quiet: each
// viewer shows its own failure text). A reader may show a first value before its last (a workbook's
// first rows before the whole of it).
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

import { base64ToBytes } from "@/lib/workspace";

export type FileRead<T> = { status: "loading" } | { status: "error" } | { status: "ready"; value: T };

const LOADING = { status: "loading" } as const;

/** Reads `bytes`; may hand `early` values to show before the one it answers. */
export type FileReader<T> = (bytes: Uint8Array, early: (value: T) => void) => Promise<T>;

export function useFileRead<T>(base64: string, read: FileReader<T>): FileRead<T> {
  const [state, setState] = useState<{ base64: string; read: FileRead<T> }>({ base64, read: LOADING });
  useEffect(() => {
    let live = true;
    let started = false;
    const ready = (value: T) => live && setState({ base64, read: { status: "ready", value } });
    // an early value is on the page when the reader goes on, so it is painted before the rest is read
    const early = (value: T) => flushSync(() => ready(value));
    const start = () => {
      if (started || !live) return;
      started = true;
      Promise.resolve()
        .then(() => read(base64ToBytes(base64), early))
        .then(ready, () => live && setState({ base64, read: { status: "error" } }));
    };
    // after the next frame, so the loading text is painted before the reading takes the thread
    // (or soon in any case: a page out of view has no frames)
    const frame = requestAnimationFrame(() => setTimeout(start, 0));
    const fallback = setTimeout(start, 200);
    return () => {
      live = false;
      cancelAnimationFrame(frame);
      clearTimeout(fallback);
    };
  }, [base64, read]);
  return state.base64 === base64 ? state.read : LOADING;
}
