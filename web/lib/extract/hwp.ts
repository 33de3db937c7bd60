// Binary Hangul documents (HWP 5.0): a compound file (the published Compound File Binary format)
// read by our own reader, then the body text sections walked as HWP records. Every length and
// sector number read from the file is checked against the file before it is used.

export const HWP_NOT_CFB = "CFB 서명이 아닙니다 (OLE 복합 문서 아님)";
export const HWP_BAD_SECTOR = "CFB 섹터 크기 비정상";
export const HWP_NO_HEADER = "HWP: FileHeader 스트림이 없습니다";
export const HWP_BAD_SIGNATURE = "HWP: 서명이 일치하지 않습니다";
export const HWP_ENCRYPTED = "HWP: 암호화된 문서는 지원하지 않습니다";
export const HWP_NO_INFLATE = "이 환경에서는 HWP 압축 해제를 지원하지 않습니다 (DecompressionStream 없음)";

/** The most bytes one section is inflated to; past it the section is cut. */
export const SECTION_LIMIT = 64 * 1024 * 1024;

const SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const END = 0xfffffffa;

/** The streams of a compound file, by name. */
export function readCompoundFile(bytes: Uint8Array): Map<string, Uint8Array> {
  if (bytes.length < 512 || SIGNATURE.some((b, i) => bytes[i] !== b)) throw new Error(HWP_NOT_CFB);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (at: number) => view.getUint16(at, true);
  const u32 = (at: number) => view.getUint32(at, true);
  // 2^v as a number: a shift would wrap at 32 and let a huge exponent pass as a small size
  const sectorSize = 2 ** u16(30);
  const miniSize = 2 ** u16(32);
  if (sectorSize < 128 || sectorSize > 1_048_576 || miniSize < 1 || miniSize > sectorSize) throw new Error(HWP_BAD_SECTOR);
  const sectors = Math.max(0, Math.ceil(bytes.length / sectorSize) - 1);
  const perSector = sectorSize / 4;
  const sectorAt = (n: number) => (n + 1) * sectorSize;
  const validSector = (n: number) => n <= END && n < sectors;

  // the FAT: its sectors listed by the header's 109 entries and the DIFAT chain
  const fatSectors: number[] = [];
  const addDifat = (n: number) => {
    if (n > END) return false;
    fatSectors.push(n);
    return true;
  };
  let listing = true;
  for (let i = 0; i < 109 && listing; i++) listing = addDifat(u32(76 + 4 * i));
  let difat = u32(68);
  for (let k = 0; listing && k < Math.min(u32(72), sectors) && validSector(difat); k++) {
    const at = sectorAt(difat);
    for (let i = 0; i < perSector - 1 && listing; i++) listing = addDifat(u32(at + 4 * i));
    difat = u32(at + 4 * (perSector - 1));
  }
  const fat: number[] = [];
  for (const s of fatSectors) {
    if (!validSector(s)) continue;
    const at = sectorAt(s);
    for (let i = 0; i < perSector; i++) fat.push(u32(at + 4 * i));
  }

  const chain = (start: number): number[] => {
    const out: number[] = [];
    for (let n = start, steps = 0; n <= END && n < fat.length && validSector(n) && steps <= sectors; steps++) {
      out.push(n);
      n = fat[n];
    }
    return out;
  };
  const readChain = (start: number): Uint8Array => {
    const list = chain(start);
    const out = new Uint8Array(list.length * sectorSize);
    list.forEach((n, i) => out.set(bytes.subarray(sectorAt(n), sectorAt(n) + sectorSize), i * sectorSize));
    return out;
  };

  const dir = readChain(u32(48));
  const dirView = new DataView(dir.buffer, dir.byteOffset, dir.byteLength);
  const cutoff = u32(56);
  const miniFatBytes = readChain(u32(60));
  const miniFatView = new DataView(miniFatBytes.buffer, miniFatBytes.byteOffset, miniFatBytes.byteLength);
  const miniFat = Math.floor(miniFatBytes.length / 4);
  const miniFatAt = (i: number) => miniFatView.getUint32(i * 4, true);
  let miniStream: Uint8Array = new Uint8Array(0);
  const entries: Array<{ name: string; start: number; size: number }> = [];
  for (let at = 0; at + 128 <= dir.length; at += 128) {
    const type = dir[at + 66];
    if (type !== 1 && type !== 2 && type !== 5) continue;
    const nameLength = dirView.getUint16(at + 64, true);
    if (nameLength < 2) continue;
    let name = "";
    for (let i = 0; i + 1 < Math.min(nameLength, 62); i += 2) {
      const unit = dirView.getUint16(at + i, true);
      if (unit !== 0) name += String.fromCharCode(unit);
    }
    const start = dirView.getUint32(at + 116, true);
    const size = dirView.getUint32(at + 120, true);
    if (type === 5) miniStream = readChain(start);
    else if (type === 2) entries.push({ name, start, size });
  }

  const streams = new Map<string, Uint8Array>();
  for (const e of entries) {
    if (e.size === 0 || e.start > END) continue;
    let data: Uint8Array;
    if (e.size < cutoff) {
      const parts: number[] = [];
      for (let n = e.start, steps = 0; n <= END && n < miniFat && steps <= miniFat; steps++) {
        parts.push(n);
        n = miniFatAt(n);
      }
      data = new Uint8Array(parts.length * miniSize);
      parts.forEach((n, i) => data.set(miniStream.subarray(n * miniSize, (n + 1) * miniSize), i * miniSize));
    } else {
      data = readChain(e.start);
    }
    streams.set(e.name, data.subarray(0, Math.min(e.size, data.length)));
  }
  return streams;
}

/** Raw DEFLATE inflated through the web view's decompression stream, cut at `limit`; output before an error is kept. */
export async function inflateRaw(data: Uint8Array, limit = SECTION_LIMIT): Promise<Uint8Array> {
  if (typeof DecompressionStream === "undefined") throw new Error(HWP_NO_INFLATE);
  const stream = new DecompressionStream("deflate-raw");
  const writer = stream.writable.getWriter();
  writer.write(data as Uint8Array<ArrayBuffer>).catch(() => {});
  writer.close().catch(() => {});
  const reader = stream.readable.getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const take = Math.min(value.length, limit - length);
      chunks.push(value.subarray(0, take));
      length += take;
      if (length >= limit) {
        void reader.cancel().catch(() => {});
        break;
      }
    }
  } catch (e) {
    if (length === 0) throw e;
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const c of chunks as Uint8Array[]) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}

const PARA_TEXT = 67;
const WIDE_CONTROLS = new Set([1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23]);

function paragraphText(data: Uint8Array, from: number, to: number): string {
  let text = "";
  for (let i = from; i + 1 < to; ) {
    const unit = data[i] | (data[i + 1] << 8);
    if (unit >= 32) {
      text += String.fromCharCode(unit);
      i += 2;
    } else if (WIDE_CONTROLS.has(unit)) {
      if (unit === 9) text += "\t";
      i += 16;
    } else {
      if (unit === 10 || unit === 13) text += "\n";
      i += 2;
    }
  }
  return text;
}

/** The paragraph texts of a section's records, the blank ones left out. */
export function sectionParagraphs(data: Uint8Array): string[] {
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const out: string[] = [];
  for (let at = 0; at + 4 <= data.length; ) {
    const header = view.getUint32(at, true);
    const tag = header & 0x3ff;
    let size = header >>> 20;
    at += 4;
    if (size === 4095) {
      if (at + 4 > data.length) break;
      size = view.getUint32(at, true);
      at += 4;
    }
    if (at + size > data.length) break;
    if (tag === PARA_TEXT) {
      const text = paragraphText(data, at, at + size);
      if (text.trim() !== "") out.push(text);
    }
    at += size;
  }
  return out;
}

function utf16(data: Uint8Array): string {
  let s = "";
  for (let i = 0; i + 1 < data.length; i += 2) {
    const unit = data[i] | (data[i + 1] << 8);
    if (unit !== 0) s += String.fromCharCode(unit);
  }
  return s;
}

export async function hwpText(bytes: Uint8Array): Promise<string> {
  const streams = readCompoundFile(bytes);
  const header = streams.get("FileHeader");
  if (!header || header.length < 40) throw new Error(HWP_NO_HEADER);
  if (!String.fromCharCode(...header.subarray(0, 17)).startsWith("HWP Document File")) throw new Error(HWP_BAD_SIGNATURE);
  const flags = new DataView(header.buffer, header.byteOffset, header.byteLength).getUint32(36, true);
  if (flags & 2) throw new Error(HWP_ENCRYPTED);
  const compressed = (flags & 1) !== 0;
  const sections = [...streams.keys()].filter((n) => /^Section\d+$/.test(n)).sort((a, b) => Number(a.slice(7)) - Number(b.slice(7)));
  const texts: string[] = [];
  for (const name of sections) {
    try {
      const raw = streams.get(name)!;
      texts.push(...sectionParagraphs(compressed ? await inflateRaw(raw) : raw));
    } catch (e) {
      if (e instanceof Error && e.message === HWP_NO_INFLATE) throw e;
      // a damaged section is skipped
    }
  }
  const text = texts.join("\n").trim();
  if (text !== "") return text;
  const preview = streams.get("PrvText");
  return preview ? utf16(preview).trim() : "";
}
