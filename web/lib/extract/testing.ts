// Documents built in tests: compound files and HWP documents made here byte by byte, office and
// HWPX archives made with JSZip. Runs in Node (Vitest, Playwright's test process, benchmarks).
import { deflateRawSync } from "node:zlib";

import JSZip from "jszip";

const SECTOR = 512;
const MINI = 64;
const CUTOFF = 4096;
const FREE = 0xffffffff;
const END_OF_CHAIN = 0xfffffffe;
const FAT_SECTOR = 0xfffffffd;

export interface CfbStream {
  name: string;
  data: Uint8Array;
}

/**
 * A compound file (version 3, 512-byte sectors) of the streams: those under 4,096 bytes in the
 * mini stream, the others in sectors of their own. `patch` may change the header afterwards.
 */
export function compoundFile(streams: readonly CfbStream[], patch?: (header: DataView) => void): Uint8Array {
  const small = streams.filter((s) => s.data.length < CUTOFF);
  const big = streams.filter((s) => s.data.length >= CUTOFF);
  const sectorsOf = (n: number, size: number) => Math.ceil(n / size);
  // the mini stream and its FAT
  const miniStarts: number[] = [];
  let miniCount = 0;
  for (const s of small) {
    miniStarts.push(miniCount);
    miniCount += sectorsOf(s.data.length, MINI);
  }
  const miniStream = new Uint8Array(miniCount * MINI);
  const miniFat = new Uint32Array(Math.max(1, sectorsOf(miniCount * 4, SECTOR) * (SECTOR / 4))).fill(FREE);
  small.forEach((s, i) => {
    miniStream.set(s.data, miniStarts[i] * MINI);
    const n = sectorsOf(s.data.length, MINI);
    for (let k = 0; k < n; k++) miniFat[miniStarts[i] + k] = k === n - 1 ? END_OF_CHAIN : miniStarts[i] + k + 1;
  });
  const entries = 1 + streams.length;
  const dirSectors = sectorsOf(entries * 128, SECTOR);
  const miniFatSectors = miniCount > 0 ? sectorsOf(miniCount * 4, SECTOR) : 0;
  const miniStreamSectors = sectorsOf(miniStream.length, SECTOR);
  const bigSectors = big.map((s) => sectorsOf(s.data.length, SECTOR));
  const others = dirSectors + miniFatSectors + miniStreamSectors + bigSectors.reduce((a, b) => a + b, 0);
  let fatSectors = 1;
  while (fatSectors * (SECTOR / 4) < fatSectors + others) fatSectors++;
  const total = fatSectors + others;
  const fat = new Uint32Array(fatSectors * (SECTOR / 4)).fill(FREE);
  const file = new Uint8Array((total + 1) * SECTOR);
  const view = new DataView(file.buffer);
  let next = 0;
  const place = (count: number, data?: Uint8Array): number => {
    if (count === 0) return END_OF_CHAIN;
    const start = next;
    for (let k = 0; k < count; k++) fat[start + k] = k === count - 1 ? END_OF_CHAIN : start + k + 1;
    if (data) file.set(data.subarray(0, count * SECTOR), (start + 1) * SECTOR);
    next += count;
    return start;
  };
  for (let k = 0; k < fatSectors; k++) fat[next++] = FAT_SECTOR;
  const dir = new Uint8Array(dirSectors * SECTOR);
  const dirStart = place(dirSectors);
  const miniFatStart = place(miniFatSectors, new Uint8Array(miniFat.buffer));
  const miniStreamStart = place(miniStreamSectors, miniStream);
  const bigStarts = big.map((s, i) => place(bigSectors[i], s.data));
  const dirView = new DataView(dir.buffer);
  const entry = (i: number, name: string, type: number, start: number, size: number) => {
    const at = i * 128;
    for (let k = 0; k < name.length; k++) dirView.setUint16(at + 2 * k, name.charCodeAt(k), true);
    dirView.setUint16(at + 64, (name.length + 1) * 2, true);
    dir[at + 66] = type;
    dir[at + 67] = 1;
    dirView.setUint32(at + 68, FREE, true);
    dirView.setUint32(at + 72, i > 0 && i < entries - 1 ? i + 1 : FREE, true);
    dirView.setUint32(at + 76, i === 0 && entries > 1 ? 1 : FREE, true);
    dirView.setUint32(at + 116, start, true);
    dirView.setUint32(at + 120, size, true);
  };
  entry(0, "Root Entry", 5, miniStreamStart, miniStream.length);
  streams.forEach((s, i) => {
    const smallAt = small.indexOf(s);
    entry(i + 1, s.name, 2, smallAt >= 0 ? miniStarts[smallAt] : bigStarts[big.indexOf(s)], s.data.length);
  });
  file.set(dir, (dirStart + 1) * SECTOR);
  for (let k = 0; k < fatSectors; k++) file.set(new Uint8Array(fat.buffer, k * SECTOR, SECTOR), (k + 1) * SECTOR);
  [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1].forEach((b, i) => (file[i] = b));
  view.setUint16(24, 0x3e, true);
  view.setUint16(26, 3, true);
  view.setUint16(28, 0xfffe, true);
  view.setUint16(30, 9, true);
  view.setUint16(32, 6, true);
  view.setUint32(44, fatSectors, true);
  view.setUint32(48, dirStart, true);
  view.setUint32(56, CUTOFF, true);
  view.setUint32(60, miniFatSectors > 0 ? miniFatStart : END_OF_CHAIN, true);
  view.setUint32(64, miniFatSectors, true);
  view.setUint32(68, END_OF_CHAIN, true);
  view.setUint32(72, 0, true);
  for (let i = 0; i < 109; i++) view.setUint32(76 + 4 * i, i < fatSectors ? i : FREE, true);
  patch?.(view);
  return file;
}

function record(tag: number, data: Uint8Array): Uint8Array {
  const big = data.length >= 4095;
  const out = new Uint8Array((big ? 8 : 4) + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, (tag & 0x3ff) | ((big ? 4095 : data.length) << 20), true);
  if (big) view.setUint32(4, data.length, true);
  out.set(data, big ? 8 : 4);
  return out;
}

const utf16le = (text: string) => {
  const out = new Uint8Array(text.length * 2);
  for (let i = 0; i < text.length; i++) new DataView(out.buffer).setUint16(2 * i, text.charCodeAt(i), true);
  return out;
};

const concat = (parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};

/** A paragraph text record's units: the text, where "\u0009" stands for a tab control (eight units). */
function paraText(text: string): Uint8Array {
  const units: number[] = [];
  for (const ch of text) {
    if (ch === "\t") units.push(9, 0, 0, 0, 0, 0, 0, 9);
    else units.push(ch.charCodeAt(0));
  }
  units.push(13);
  return new Uint8Array(new Uint16Array(units).buffer);
}

export interface HwpOptions {
  /** Each section's paragraphs. */
  sections: string[][];
  compressed?: boolean;
  encrypted?: boolean;
  preview?: string;
  patch?: (header: DataView) => void;
}

/** An HWP 5.0 document: FileHeader, BodyText sections of paragraph records and an optional PrvText. */
export function hwpFile(options: HwpOptions): Uint8Array {
  const header = new Uint8Array(256);
  header.set(new TextEncoder().encode("HWP Document File"));
  new DataView(header.buffer).setUint32(32, 0x05000300, true);
  new DataView(header.buffer).setUint32(36, (options.compressed ? 1 : 0) | (options.encrypted ? 2 : 0), true);
  const streams: CfbStream[] = [{ name: "FileHeader", data: header }];
  options.sections.forEach((paras, i) => {
    const records = concat(paras.flatMap((p) => [record(66, new Uint8Array(22)), record(67, paraText(p))]));
    streams.push({ name: `Section${i}`, data: options.compressed ? new Uint8Array(deflateRawSync(records)) : records });
  });
  if (options.preview !== undefined) streams.push({ name: "PrvText", data: utf16le(options.preview) });
  return compoundFile(streams, options.patch);
}

/** A zip archive of the given parts. */
export async function zipFile(parts: Record<string, string | Uint8Array>): Promise<Uint8Array> {
  const zip = new JSZip();
  for (const [name, content] of Object.entries(parts)) zip.file(name, content);
  return zip.generateAsync({ type: "uint8array", compression: "DEFLATE", compressionOptions: { level: 1 } });
}
