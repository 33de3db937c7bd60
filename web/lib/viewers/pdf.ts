// The PDF viewer's rules (pdf.js itself lives in the view): where pdf.js's run-time files are
// served from, a file's contents as bytes (whole, or just the part pdf.js asks for), the scale
// pages are shown at and the size of the canvas a page is drawn into.
import { base64Size, base64ToBytes } from "@/lib/workspace";

import type { FileParts } from "./types";

/** Folder of the static export that holds pdf.js's worker and data files (see scripts/pdf-assets.mjs). */
export const PDF_ASSET_DIR = "/pdfjs/";

export interface PdfAssets {
  /** The worker the viewer runs pdf.js in. */
  workerSrc: string;
  /** The worker text extraction runs pdf.js in. */
  textWorkerSrc: string;
  cMapUrl: string;
  standardFontDataUrl: string;
  wasmUrl: string;
  iccUrl: string;
}

/** pdf.js's run-time files on the application's own origin (`base`: the page's address). */
export function pdfAssets(base: string): PdfAssets {
  const at = (path: string) => new URL(PDF_ASSET_DIR + path, base).href;
  return {
    workerSrc: at("pdf.viewer-worker.mjs"),
    textWorkerSrc: at("pdf.text-worker.mjs"),
    cMapUrl: at("cmaps/"),
    standardFontDataUrl: at("standard_fonts/"),
    wasmUrl: at("wasm/"),
    iccUrl: at("iccs/"),
  };
}

/**
 * Whether pdf.js's worker should hand pictures over as drawn bitmaps (its OffscreenCanvas) rather
 * than as pixels for the page to draw: not in WebKit (the desktop's web view), where making the
 * bitmap of a 3000 × 2000 picture in the worker takes more than a second, twice the time of
 * drawing its pixels in the page; Chromium and Firefox make it as fast either way.
 */
export function bitmapsInWorker(userAgent: string): boolean {
  const webkit = /AppleWebKit\//.test(userAgent) && !/(Chrome|Chromium|CriOS|Edg|OPR)\//.test(userAgent);
  return !webkit;
}

/** The bytes of Base64 contents. */
export const pdfBytes = base64ToBytes;

/**
 * Whether `base64` can be read a part at a time: strict Base64 (as every workspace back end
 * writes it), where byte 3k begins at character 4k. Checked by its length, which any stray
 * character would most likely break; a part that still fails to decode fails the read.
 */
export function readableByParts(base64: string): boolean {
  return base64.length % 4 === 0;
}

/** Bytes [begin, end) of strict Base64 contents, decoding only the characters that hold them. */
export function base64Range(base64: string, begin: number, end: number): Uint8Array {
  const size = base64Size(base64);
  const from = Math.floor(Math.max(0, begin) / 3);
  const to = Math.ceil(Math.min(size, end) / 3);
  if (to <= from) return new Uint8Array(0);
  const bytes = pdfBytes(base64.slice(from * 4, to * 4));
  const start = Math.max(0, begin) - from * 3;
  const stop = Math.min(size, end) - from * 3;
  return start === 0 && stop === bytes.length ? bytes : bytes.slice(start, stop);
}

/**
 * Bytes [begin, end) of a file read by parts, asked again from where a shorter answer stopped;
 * fails when the file ends before `end` or its size is no longer `size` (it changed meanwhile).
 */
export async function readSpan(parts: FileParts, size: number, begin: number, end: number): Promise<Uint8Array> {
  const out = new Uint8Array(end - begin);
  for (let at = begin; at < end; ) {
    const got = await parts.read(at, end);
    if (got.size !== size) throw new Error("the file changed while it was read");
    if (got.bytes.length === 0) throw new Error("the file ended before the part asked for");
    if (at === begin && got.bytes.length === end - begin) return got.bytes;
    out.set(got.bytes.subarray(0, end - at), at - begin);
    at += got.bytes.length;
  }
  return out;
}

/**
 * Bytes [begin, end) of a file read by parts as readSpan reads them, a long span in pieces of
 * `piece` bytes, `ahead` of them asked at a time (the storage prepares one while the page takes
 * the one before); no further piece is asked once `stopped()` (the document was let go), so a
 * large picture of a closed file is not read on.
 */
export async function readPieces(
  parts: FileParts,
  size: number,
  begin: number,
  end: number,
  { piece, ahead = 2, stopped = () => false }: { piece: number; ahead?: number; stopped?: () => boolean },
): Promise<Uint8Array> {
  if (end - begin <= piece) return readSpan(parts, size, begin, end);
  const out = new Uint8Array(end - begin);
  let next = begin;
  const reader = async () => {
    while (next < end) {
      if (stopped()) throw new Error("the document was let go while it was read");
      const at = next;
      next = Math.min(end, at + piece);
      out.set(await readSpan(parts, size, at, next), at - begin);
    }
  };
  await Promise.all(Array.from({ length: ahead }, reader));
  return out;
}

/** Space around and between pages, in CSS pixels. */
export const PAGE_GAP = 12;
/** CSS pixels per PDF unit at "100 %" (96 ÷ 72). */
export const CSS_PER_PDF_UNIT = 96 / 72;
/** The scale range a page is shown at: fitted to the pane's width, no larger than 125 %. */
export const MIN_SCALE = 0.25;
export const MAX_SCALE = 1.25 * CSS_PER_PDF_UNIT;

/**
 * CSS pixels per PDF unit for pages `pageWidth` units wide in a pane `boxWidth` CSS pixels wide:
 * the width less the gaps on both sides, within [MIN_SCALE, MAX_SCALE]; MAX_SCALE before layout.
 */
export function pageScale(pageWidth: number, boxWidth: number): number {
  if (!(pageWidth > 0) || !(boxWidth > 0)) return MAX_SCALE;
  const fit = (boxWidth - 2 * PAGE_GAP) / pageWidth;
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, fit));
}

/** The most pixels one page's canvas holds (pdf.js's own limit is 2^25). */
export const MAX_CANVAS_PIXELS = 2 ** 24;

export interface CanvasSize {
  width: number;
  height: number;
  /** Canvas pixels per CSS pixel. */
  ratio: number;
}

/**
 * The canvas for a page `cssWidth` × `cssHeight` CSS pixels on a screen of `pixelRatio`: sharp
 * (pixelRatio pixels per CSS pixel) unless that exceeds `maxPixels`, then as sharp as fits.
 */
export function canvasSize(cssWidth: number, cssHeight: number, pixelRatio: number, maxPixels = MAX_CANVAS_PIXELS): CanvasSize {
  let ratio = pixelRatio > 0 ? pixelRatio : 1;
  const area = cssWidth * cssHeight;
  if (area * ratio * ratio > maxPixels) ratio = Math.sqrt(maxPixels / area);
  return { width: Math.max(1, Math.floor(cssWidth * ratio)), height: Math.max(1, Math.floor(cssHeight * ratio)), ratio };
}
