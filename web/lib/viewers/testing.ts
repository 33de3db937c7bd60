// Test fixtures for the office viewers, built in the test (no sample files): zip archives written
// by hand with chosen declared sizes, a deflate stream of zeros (a "zip bomb" payload), and small
// Word documents and presentations.
import { once } from "node:events";
import { createDeflateRaw } from "node:zlib";

import JSZip from "jszip";

export interface CraftedEntry {
  name: string;
  /** The entry's bytes as stored (already deflated for method 8). */
  data: Uint8Array;
  method?: 0 | 8;
  /** The uncompressed size the archive declares (the data's length by default). */
  size?: number;
}

/** A zip archive of `entries` exactly as given (sizes as declared, CRCs left 0). */
export function craftZip(entries: CraftedEntry[]): Uint8Array {
  const enc = new TextEncoder();
  const locals: Uint8Array[] = [];
  const centrals: Uint8Array[] = [];
  let offset = 0;
  for (const e of entries) {
    const name = enc.encode(e.name);
    const method = e.method ?? 0;
    const size = e.size ?? e.data.length;
    const local = new Uint8Array(30 + name.length + e.data.length);
    const lv = new DataView(local.buffer);
    lv.setUint32(0, 0x04034b50, true);
    lv.setUint16(4, 20, true);
    lv.setUint16(8, method, true);
    lv.setUint32(18, e.data.length, true);
    lv.setUint32(22, size, true);
    lv.setUint16(26, name.length, true);
    local.set(name, 30);
    local.set(e.data, 30 + name.length);
    const central = new Uint8Array(46 + name.length);
    const cv = new DataView(central.buffer);
    cv.setUint32(0, 0x02014b50, true);
    cv.setUint16(4, 20, true);
    cv.setUint16(6, 20, true);
    cv.setUint16(10, method, true);
    cv.setUint32(20, e.data.length, true);
    cv.setUint32(24, size, true);
    cv.setUint16(28, name.length, true);
    cv.setUint32(42, offset, true);
    central.set(name, 46);
    locals.push(local);
    centrals.push(central);
    offset += local.length;
  }
  const dirSize = centrals.reduce((n, c) => n + c.length, 0);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, entries.length, true);
  ev.setUint16(10, entries.length, true);
  ev.setUint32(12, dirSize, true);
  ev.setUint32(16, offset, true);
  const out = new Uint8Array(offset + dirSize + 22);
  let at = 0;
  for (const part of [...locals, ...centrals, end]) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/** A raw deflate stream that inflates to `size` zero bytes (made without holding them). */
export async function deflatedZeros(size: number): Promise<Uint8Array> {
  const deflate = createDeflateRaw({ level: 9 });
  const chunks: Buffer[] = [];
  deflate.on("data", (c: Buffer) => chunks.push(c));
  const zeros = Buffer.alloc(1 << 20);
  for (let left = size; left > 0; left -= zeros.length) {
    if (!deflate.write(left >= zeros.length ? zeros : zeros.subarray(0, left))) await once(deflate, "drain");
  }
  deflate.end();
  await once(deflate, "end");
  return new Uint8Array(Buffer.concat(chunks));
}

const escapeXml = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/"/g, "&quot;");

const W =
  'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';
const REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

export interface DocxLink {
  id: string;
  target: string;
}

/** A Word document whose body is `body` (WordprocessingML inside w:body), with external `links`. */
export async function docxFixture(body: string, links: DocxLink[] = []): Promise<Uint8Array> {
  const zip = new JSZip();
  zip.file(
    "[Content_Types].xml",
    '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>' +
      '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  );
  zip.file(
    "_rels/.rels",
    `<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${REL}/officeDocument" Target="word/document.xml"/></Relationships>`,
  );
  zip.file("word/document.xml", `<?xml version="1.0" encoding="UTF-8"?><w:document ${W}><w:body>${body}</w:body></w:document>`);
  zip.file(
    "word/_rels/document.xml.rels",
    '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
      links.map((l) => `<Relationship Id="${l.id}" Type="${REL}/hyperlink" Target="${escapeXml(l.target)}" TargetMode="External"/>`).join("") +
      "</Relationships>",
  );
  return zip.generateAsync({ type: "uint8array", compression: "DEFLATE" });
}

/** A paragraph of plain text. */
export const wPara = (text: string) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
/** A paragraph holding one external hyperlink (relationship `id`). */
export const wLink = (id: string, text: string) => `<w:p><w:hyperlink r:id="${id}"><w:r><w:t>${text}</w:t></w:r></w:hyperlink></w:p>`;

export interface SlideFixture {
  /** The slide's number in its part name (ppt/slides/slide<N>.xml). */
  n: number;
  /** Paragraphs, each a list of runs. */
  paragraphs: string[][];
  /** Relationships: [type, target]. */
  rels?: Array<[string, string]>;
}

const A = "http://schemas.openxmlformats.org/drawingml/2006/main";
const P = "http://schemas.openxmlformats.org/presentationml/2006/main";
export const IMAGE_REL = `${REL}/image`;

/** A presentation whose parts are written in the order given, with `media` under ppt/media/. */
export async function pptxFixture(slides: SlideFixture[], media: Record<string, Uint8Array> = {}): Promise<Uint8Array> {
  const zip = new JSZip();
  zip.file("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>');
  for (const s of slides) {
    const paras = s.paragraphs
      .map((runs) => `<a:p>${runs.map((t) => `<a:r><a:rPr lang="en-US"/><a:t>${escapeXml(t)}</a:t></a:r>`).join("")}</a:p>`)
      .join("");
    zip.file(
      `ppt/slides/slide${s.n}.xml`,
      `<?xml version="1.0"?><p:sld xmlns:a="${A}" xmlns:p="${P}"><p:cSld><p:spTree><p:sp><p:txBody><a:bodyPr/>${paras}</p:txBody></p:sp></p:spTree></p:cSld></p:sld>`,
    );
    if (s.rels) {
      zip.file(
        `ppt/slides/_rels/slide${s.n}.xml.rels`,
        '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
          s.rels.map(([type, target], i) => `<Relationship Id="rId${i + 1}" Type="${type}" Target="${target}"/>`).join("") +
          "</Relationships>",
      );
    }
  }
  for (const [name, bytes] of Object.entries(media)) zip.file(`ppt/media/${name}`, bytes);
  return zip.generateAsync({ type: "uint8array", compression: "DEFLATE" });
}

/** The 8-byte PNG signature followed by `tag`: enough to tell pictures apart by their data URL. */
export function fakePng(tag: string): Uint8Array {
  return new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...new TextEncoder().encode(tag)]);
}
