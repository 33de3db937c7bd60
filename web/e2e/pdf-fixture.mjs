// Writes small and large PDF files for the viewer's tests and benchmark: pages of text in
// Helvetica (content streams deflated), optionally with pictures (RGB, deflated), with a correct
// cross-reference table, so every PDF reader opens them without repair.
import { deflateSync } from "node:zlib";

/** A string as a PDF literal string. */
const literal = (text) => `(${text.replace(/[\\()]/g, (c) => `\\${c}`)})`;

/**
 * A PDF of `pages` (each {lines, image?}: its lines of text from the top, and the index of a
 * picture drawn below them across the text width) over `images` (each {width, height, rgb}: the
 * raw samples, 3 bytes a pixel); pages are `size` [width, height] points (US Letter by default).
 */
export function buildPdf({ pages, images = [], size = [612, 792] }) {
  const [pw, ph] = size;
  const objects = []; // [number, header, stream?]
  let next = 1;
  const reserve = () => next++;
  const catalog = reserve();
  const pagesId = reserve();
  const font = reserve();
  objects.push([font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]);
  const imageIds = images.map((img) => {
    const id = reserve();
    const data = deflateSync(img.rgb, { level: 1 });
    objects.push([
      id,
      `<< /Type /XObject /Subtype /Image /Width ${img.width} /Height ${img.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length ${data.length} >>`,
      data,
    ]);
    return id;
  });
  const kids = pages.map((page) => {
    const id = reserve();
    const contents = reserve();
    let ops = `BT /F1 14 Tf 18 TL 72 ${ph - 72} Td\n`;
    for (const line of page.lines) ops += `${literal(line)} Tj T*\n`;
    ops += "ET\n";
    let resources = `/Font << /F1 ${font} 0 R >>`;
    if (page.image != null) {
      const img = images[page.image];
      const w = pw - 144;
      const h = (w * img.height) / img.width;
      const y = Math.max(36, ph - 72 - 18 * (page.lines.length + 1) - h);
      ops += `q ${w} 0 0 ${h.toFixed(2)} 72 ${y.toFixed(2)} cm /Im${page.image} Do Q\n`;
      resources += ` /XObject << /Im${page.image} ${imageIds[page.image]} 0 R >>`;
    }
    const data = deflateSync(Buffer.from(ops, "latin1"));
    objects.push([contents, `<< /Length ${data.length} /Filter /FlateDecode >>`, data]);
    objects.push([
      id,
      `<< /Type /Page /Parent ${pagesId} 0 R /MediaBox [0 0 ${pw} ${ph}] /Resources << ${resources} >> /Contents ${contents} 0 R >>`,
    ]);
    return id;
  });
  objects.push([pagesId, `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`]);
  objects.push([catalog, `<< /Type /Catalog /Pages ${pagesId} 0 R >>`]);
  objects.sort((a, b) => a[0] - b[0]);

  const chunks = [Buffer.from("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let offset = chunks[0].length;
  const offsets = [];
  for (const [id, header, stream] of objects) {
    offsets[id] = offset;
    const parts = stream
      ? [Buffer.from(`${id} 0 obj\n${header}\nstream\n`, "latin1"), stream, Buffer.from("\nendstream\nendobj\n", "latin1")]
      : [Buffer.from(`${id} 0 obj\n${header}\nendobj\n`, "latin1")];
    for (const p of parts) {
      chunks.push(p);
      offset += p.length;
    }
  }
  let xref = `xref\n0 ${next}\n0000000000 65535 f \n`;
  for (let id = 1; id < next; id++) xref += `${String(offsets[id]).padStart(10, "0")} 00000 n \n`;
  xref += `trailer\n<< /Size ${next} /Root ${catalog} 0 R >>\nstartxref\n${offset}\n%%EOF\n`;
  chunks.push(Buffer.from(xref, "latin1"));
  return Buffer.concat(chunks);
}

/**
 * A picture `width` × `height` of colour gradients with noise in one channel: a deflated stream
 * about a third of its raw size, as photographs and scans are.
 */
export function noisyPicture(width, height, seed = 1) {
  const rgb = Buffer.alloc(width * height * 3);
  let s = seed >>> 0 || 1;
  for (let y = 0, i = 0; y < height; y++) {
    const g = (y * 255) / height;
    for (let x = 0; x < width; x++, i += 3) {
      s ^= s << 13;
      s ^= s >>> 17;
      s ^= s << 5;
      rgb[i] = (x * 255) / width;
      rgb[i + 1] = g;
      rgb[i + 2] = s & 0xff;
    }
  }
  return { width, height, rgb };
}
