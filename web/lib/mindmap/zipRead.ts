// Reading entries of a zip archive with JSZip without trusting what they inflate to: each entry is
// inflated as a stream that stops at a byte limit, so a small crafted file cannot fill the page.
import type JSZip from "jszip";

export type { JSZip };

/** An entry inflated past its limit. */
export class EntryTooLarge extends Error {}

let jszip: Promise<typeof JSZip> | null = null;

/** JSZip, loaded with the first call. */
export function loadJSZip(): Promise<typeof JSZip> {
  jszip ??= import("jszip").then((mod) => (mod as typeof mod & { default?: typeof JSZip }).default ?? (mod as unknown as typeof JSZip));
  return jszip;
}

/** Opens archive bytes (the central directory only; nothing is inflated yet). */
export async function openArchive(bytes: Uint8Array): Promise<JSZip> {
  const JSZipClass = await loadJSZip();
  return JSZipClass.loadAsync(bytes, { createFolders: false });
}

interface StreamHelper {
  on(event: "data", cb: (chunk: Uint8Array) => void): StreamHelper;
  on(event: "end", cb: () => void): StreamHelper;
  on(event: "error", cb: (e: unknown) => void): StreamHelper;
  resume(): StreamHelper;
  pause(): StreamHelper;
}

/**
 * The inflated bytes of `entry`, at most `limit` of them. Past the limit the entry is cut there
 * (`cut`) or the read fails with `EntryTooLarge`.
 */
export function readEntry(entry: JSZip.JSZipObject, limit: number, past: "cut" | "fail" = "fail"): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const chunks: Uint8Array[] = [];
    let length = 0;
    let settled = false;
    const finish = () => {
      const out = new Uint8Array(length);
      let at = 0;
      for (const c of chunks) {
        out.set(c, at);
        at += c.length;
      }
      return out;
    };
    const stream = (entry as unknown as { internalStream(type: string): StreamHelper }).internalStream("uint8array");
    stream
      .on("data", (chunk) => {
        if (settled) return;
        if (length + chunk.length > limit) {
          settled = true;
          stream.pause();
          if (past === "fail") reject(new EntryTooLarge(`${entry.name} inflates past ${limit} bytes`));
          else {
            chunks.push(chunk.subarray(0, limit - length));
            length = limit;
            resolve(finish());
          }
          return;
        }
        chunks.push(chunk);
        length += chunk.length;
      })
      .on("error", (e) => {
        if (settled) return;
        settled = true;
        reject(e instanceof Error ? e : new Error(String(e)));
      })
      .on("end", () => {
        if (settled) return;
        settled = true;
        resolve(finish());
      })
      .resume();
  });
}

const utf8 = new TextDecoder("utf-8");

/** `readEntry` decoded as UTF-8. */
export async function readEntryText(entry: JSZip.JSZipObject, limit: number, past: "cut" | "fail" = "fail"): Promise<string> {
  return utf8.decode(await readEntry(entry, limit, past));
}
