// The front end's one zip reader, which never trusts what an archive says it inflates to. Imports
// nothing of the front end.
// - Whole archives (the office documents: workbooks, Word documents, presentations) open within a
//   fixed budget: the archive's own directory is read first, and too many entries, or declared
//   sizes over the budget, refuse the file before anything is inflated. Each entry is then inflated
//   as a stream that stops as soon as it yields more than it declared, so a file that lies about
//   its sizes is refused too instead of filling the page's memory. The readers (ExcelJS, mammoth,
//   JSZip) are only ever given what was inflated here.
// - Single entries (mind maps, the text of office files) are read through JSZip, each inflated as
//   a stream that stops at a byte limit of the caller's, so a small crafted file cannot fill the page.
import type JSZip from "jszip";

export type { JSZip };

export interface ZipBudget {
  /** Most entries an archive may have. */
  entries: number;
  /** Most bytes one entry may inflate to. */
  entryBytes: number;
  /** Most bytes all entries together may inflate to. */
  totalBytes: number;
}

const MB = 1024 * 1024;
export const ZIP_BUDGET: ZipBudget = { entries: 10_000, entryBytes: 100 * MB, totalBytes: 200 * MB };

/** The file is not a zip archive this reader can open (or is damaged). */
export class ZipReadError extends Error {}
/** The archive would inflate past the budget. */
export class ZipBudgetError extends Error {}

export interface ZipEntry {
  name: string;
  method: number;
  flags: number;
  compressedSize: number;
  /** As the archive declares it. */
  size: number;
  /** Where the entry's local header starts. */
  offset: number;
}

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const MAX32 = 0xffffffff;

/** Whether the contents start like a zip archive ("PK"). */
export function isZip(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b;
}

function u64(view: DataView, at: number): number {
  return view.getUint32(at + 4, true) * 2 ** 32 + view.getUint32(at, true);
}

/** The archive's entries as its central directory lists them (folders included). */
export function readZipDirectory(bytes: Uint8Array, budget: ZipBudget = ZIP_BUDGET): ZipEntry[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const fail = (why: string): never => {
    throw new ZipReadError(why);
  };
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 0xffff); i--) {
    if (view.getUint32(i, true) === EOCD) {
      end = i;
      break;
    }
  }
  if (end < 0) fail("no end of central directory");
  let count = view.getUint16(end + 10, true);
  let dirSize = view.getUint32(end + 12, true);
  let dirOffset = view.getUint32(end + 16, true);
  let dirEnd = end;
  if (count === 0xffff || dirSize === MAX32 || dirOffset === MAX32) {
    const locator = end - 20;
    if (locator < 0 || view.getUint32(locator, true) !== ZIP64_LOCATOR) fail("no zip64 locator");
    const at = u64(view, locator + 8);
    if (at + 56 > bytes.length || view.getUint32(at, true) !== ZIP64_EOCD) fail("no zip64 end of central directory");
    count = u64(view, at + 32);
    dirSize = u64(view, at + 40);
    dirOffset = u64(view, at + 48);
    dirEnd = at;
  }
  if (count > budget.entries) throw new ZipBudgetError(`${count} entries`);
  // Data prepended to the archive (a self-extracting stub) shifts every offset by its length.
  const shift = dirEnd - (dirOffset + dirSize);
  if (shift < 0) fail("central directory overlaps its end");
  let at = dirOffset + shift;
  const entries: ZipEntry[] = [];
  let declared = 0;
  const names = new TextDecoder("utf-8");
  for (let n = 0; n < count; n++) {
    if (at + 46 > bytes.length || view.getUint32(at, true) !== CENTRAL) fail("damaged central directory");
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    let compressedSize = view.getUint32(at + 20, true);
    let size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    let offset = view.getUint32(at + 42, true);
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    // zip64 sizes and offset, in this order, for the fields that hold the 32-bit mark
    for (let x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength; ) {
      const id = view.getUint16(x, true);
      const length = view.getUint16(x + 2, true);
      if (id === 0x0001) {
        let f = x + 4;
        if (size === MAX32) ((size = u64(view, f)), (f += 8));
        if (compressedSize === MAX32) ((compressedSize = u64(view, f)), (f += 8));
        if (offset === MAX32) offset = u64(view, f);
      }
      x += 4 + length;
    }
    if (size > budget.entryBytes) throw new ZipBudgetError(`${name}: ${size} bytes`);
    declared += size;
    if (declared > budget.totalBytes) throw new ZipBudgetError(`${declared} bytes in all`);
    entries.push({ name, method, flags, compressedSize, size, offset: offset + shift });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

/** Compressed bytes handed to the inflater at a time: one step yields at most about 16 MB. */
const INPUT_SLICE = 16 * 1024;

async function inflate(data: Uint8Array, size: number, name: string): Promise<Uint8Array> {
  const out = new Uint8Array(size);
  const stream = new DecompressionStream("deflate-raw");
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let stopped = false;
  // The input goes in slice by slice, each after the output before it was read.
  const feeding = (async () => {
    for (let at = 0; at < data.length && !stopped; at += INPUT_SLICE)
      await writer.write(data.subarray(at, at + INPUT_SLICE) as Uint8Array<ArrayBuffer>);
    if (!stopped) await writer.close();
  })();
  feeding.catch(() => {});
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (length + value.length > size) throw new ZipBudgetError(`${name} inflates past its declared ${size} bytes`);
      out.set(value, length);
      length += value.length;
    }
    await feeding;
  } catch (err) {
    stopped = true;
    void reader.cancel().catch(() => {});
    void writer.abort().catch(() => {});
    throw err;
  }
  return length === size ? out : out.subarray(0, length);
}

/**
 * Every file of the archive (folders left out) inflated, by name; throws `ZipBudgetError` past the
 * budget and `ZipReadError` for what is not a readable zip (encrypted entries, unknown methods).
 */
export async function openZip(bytes: Uint8Array, budget: ZipBudget = ZIP_BUDGET): Promise<Map<string, Uint8Array>> {
  if (!isZip(bytes)) throw new ZipReadError("not a zip archive");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const files = new Map<string, Uint8Array>();
  for (const e of readZipDirectory(bytes, budget)) {
    if (e.name.endsWith("/")) continue;
    if (e.flags & 1) throw new ZipReadError(`${e.name} is encrypted`);
    if (e.offset + 30 > bytes.length || view.getUint32(e.offset, true) !== LOCAL) throw new ZipReadError(`${e.name}: no local header`);
    const start = e.offset + 30 + view.getUint16(e.offset + 26, true) + view.getUint16(e.offset + 28, true);
    if (start + e.compressedSize > bytes.length) throw new ZipReadError(`${e.name} runs past the end`);
    const data = bytes.subarray(start, start + e.compressedSize);
    let content: Uint8Array;
    if (e.method === 0) {
      if (e.compressedSize > e.size) throw new ZipBudgetError(`${e.name} is longer than declared`);
      content = data;
    } else if (e.method === 8) {
      try {
        content = await inflate(data, e.size, e.name);
      } catch (err) {
        if (err instanceof ZipBudgetError) throw err;
        throw new ZipReadError(`${e.name}: ${err instanceof Error ? err.message : String(err)}`);
      }
    } else {
      throw new ZipReadError(`${e.name}: compression method ${e.method}`);
    }
    files.set(e.name, content);
  }
  return files;
}

/** A JSZip archive holding `files` as they are (nothing left to inflate). JSZip loads with the first call. */
export async function toJSZip(files: Map<string, Uint8Array>): Promise<JSZip> {
  const JSZipClass = await loadJSZip();
  const zip = new JSZipClass();
  for (const [name, content] of files) zip.file(name, content, { binary: true, createFolders: false });
  return zip;
}

/** `files` as a zip archive of stored (uncompressed) entries, for readers that take archive bytes. */
export async function storedZip(files: Map<string, Uint8Array>): Promise<ArrayBuffer> {
  return (await toJSZip(files)).generateAsync({ type: "arraybuffer", compression: "STORE" });
}

// ---- single entries ----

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
