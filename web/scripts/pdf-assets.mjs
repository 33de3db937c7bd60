// Places what pdf.js loads at run time into public/pdfjs/, so the static export serves it from the
// application's own origin: the worker module, the character maps of CJK fonts, the standard fonts
// (Symbol and ZapfDingbats, drawn from data), the image decoders' WebAssembly and the CMYK colour
// profile; beside them the workers the viewer (pdf.viewer-worker.mjs) and text extraction
// (pdf.text-worker.mjs) run pdf.js in. Run by next.config.ts before every build; copies only what
// changed.
//
//   node scripts/pdf-assets.mjs
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const from = join(web, "node_modules", "pdfjs-dist");
const to = join(web, "public", "pdfjs");

/** What is copied: [source under pdfjs-dist, target under public/pdfjs, files to leave out]. */
const PARTS = [
  ["cmaps", "cmaps"],
  ["standard_fonts", "standard_fonts"],
  // Without WebAssembly pdf.js shows JPEG 2000 pictures blank rather than run the 450 kB fallback.
  ["wasm", "wasm", ["openjpeg_nowasm_fallback.js"]],
  ["iccs", "iccs"],
];

/**
 * The text extraction's worker: pdf.js's own, with the decompression stream hidden, so that the
 * small content streams of pages are inflated by pdf.js's own inflater in one step rather than
 * each through a stream of its own (two to three times the time of reading a page's text).
 */
const TEXT_WORKER = `// pdf.js's worker for text extraction (see scripts/pdf-assets.mjs).
import "./pdf.worker.min.mjs";

globalThis.DecompressionStream = undefined;
`;

/**
 * The viewer's worker: pdf.js's own, able to read streams with for await where the engine can't
 * (WebKit, the desktop's web view): pdf.js inflates large streams (pictures) with the engine's
 * decompression stream read that way, and without it fell back to its own, slower inflater.
 */
const VIEWER_WORKER = `// pdf.js's worker for the PDF viewer (see scripts/pdf-assets.mjs).
import "./pdf.worker.min.mjs";

if (typeof ReadableStream === "function" && !ReadableStream.prototype[Symbol.asyncIterator]) {
  ReadableStream.prototype[Symbol.asyncIterator] = async function* () {
    const reader = this.getReader();
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) return;
        yield value;
      }
    } finally {
      reader.releaseLock();
    }
  };
}
`;

/**
 * A ranged file's bytes in the worker: pdf.js keeps a zero-filled buffer of the file's whole
 * length and writes each part in as it arrives. WebKit fills a large typed array at once (150 to
 * 210 ms for a 50 MB file, before page 1 can start); the memory of a WebAssembly.Memory is mapped
 * from the system and its pages are only touched as parts land, and it is an ordinary ArrayBuffer
 * to everything that reads it (a resizable buffer is not: decompression streams and text
 * decoders refuse views of one). Where it can't be had, the plain array as before.
 */
const FILE_BYTES = `function __orvaneFileBytes(length) {
  try {
    const memory = new WebAssembly.Memory({ initial: Math.max(1, Math.ceil(length / 65536)) });
    return new Uint8Array(memory.buffer, 0, length);
  } catch {
    return new Uint8Array(length);
  }
}
`;

const CHUNKED_ALLOCATION = /(class ChunkedStream extends Stream\{[^{}]*constructor\((\w+),\w+,\w+\)\{super\()new Uint8Array\(\2\)/g;

/** pdf.js's worker with the ranged file's buffer taken from `__orvaneFileBytes`. */
export function patchWorker(source) {
  const found = source.match(CHUNKED_ALLOCATION)?.length ?? 0;
  if (found !== 1) {
    throw new Error(`pdf.js worker: expected one ChunkedStream buffer allocation, found ${found} (pdfjs-dist changed?)`);
  }
  return `${source.replace(CHUNKED_ALLOCATION, "$1__orvaneFileBytes($2)")}\n${FILE_BYTES}`;
}

function writeIfChanged(dst, text) {
  if (existsSync(dst) && readFileSync(dst, "utf8") === text) return 0;
  mkdirSync(dirname(dst), { recursive: true });
  writeFileSync(dst, text);
  return 1;
}

function copyIfChanged(src, dst) {
  const s = statSync(src);
  if (existsSync(dst)) {
    const d = statSync(dst);
    if (d.size === s.size && d.mtimeMs >= s.mtimeMs) return 0;
  }
  mkdirSync(dirname(dst), { recursive: true });
  copyFileSync(src, dst);
  return 1;
}

/** Copies the parts; answers how many files were written. */
export function copyPdfAssets() {
  let written = 0;
  for (const [src, dst, skip = []] of PARTS) {
    const source = join(from, src);
    if (!statSync(source).isDirectory()) {
      written += copyIfChanged(source, join(to, dst));
      continue;
    }
    for (const name of readdirSync(source)) {
      if (!skip.includes(name)) written += copyIfChanged(join(source, name), join(to, dst, name));
    }
  }
  const worker = patchWorker(readFileSync(join(from, "build", "pdf.worker.min.mjs"), "utf8"));
  written += writeIfChanged(join(to, "pdf.worker.min.mjs"), worker);
  written += writeIfChanged(join(to, "pdf.viewer-worker.mjs"), VIEWER_WORKER);
  written += writeIfChanged(join(to, "pdf.text-worker.mjs"), TEXT_WORKER);
  return written;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  console.log(`pdf.js assets: ${copyPdfAssets()} files written to public/pdfjs`);
}
