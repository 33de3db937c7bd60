import { describe, expect, it } from "vitest";

import { bytesToBase64 } from "@/lib/workspace";

import {
  base64Range,
  bitmapsInWorker,
  canvasSize,
  MAX_CANVAS_PIXELS,
  MAX_SCALE,
  MIN_SCALE,
  pageScale,
  pdfAssets,
  pdfBytes,
  readableByParts,
  readPieces,
  readSpan,
} from "./pdf";

describe("the scale pages are shown at", () => {
  it.each([
    ["a Letter page in a pane just wide enough for it at 125 %", 612, 612 * MAX_SCALE + 24, MAX_SCALE],
    ["a wide pane keeps pages at 125 %", 612, 3000, MAX_SCALE],
    ["a narrower pane fits the page in its width less the gaps", 612, 636, 1],
    ["a very narrow pane stops at the smallest scale", 612, 60, MIN_SCALE],
    ["a pane not laid out yet (width 0) shows pages at 125 %", 612, 0, MAX_SCALE],
    ["a page without a width does the same", 0, 800, MAX_SCALE],
  ])("%s", (_, page, box, scale) => {
    expect(pageScale(page, box)).toBeCloseTo(scale, 6);
  });
});

describe("the canvas a page is drawn into", () => {
  it.each([
    ["one pixel a CSS pixel on an ordinary screen", [816, 1056, 1], { width: 816, height: 1056, ratio: 1 }],
    ["two on a high-density screen", [816, 1056, 2], { width: 1632, height: 2112, ratio: 2 }],
    ["fractional sizes round down", [816.7, 1056.9, 1.5], { width: 1225, height: 1585, ratio: 1.5 }],
    ["an unknown ratio counts as 1", [100, 100, 0], { width: 100, height: 100, ratio: 1 }],
  ] as const)("%s", (_, [w, h, r], size) => {
    expect(canvasSize(w, h, r)).toEqual(size);
  });

  it("stays within the pixel limit for a huge page, keeping its shape", () => {
    const size = canvasSize(10_000, 5_000, 2);
    expect(size.width * size.height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
    expect(size.width * size.height).toBeGreaterThan(MAX_CANVAS_PIXELS * 0.99);
    expect(size.width / size.height).toBeCloseTo(2, 2);
  });
});

describe("pdf.js's files", () => {
  it("come from the application's own origin, on the desktop's scheme as in a browser", () => {
    expect(pdfAssets("orvane://localhost/index.html")).toEqual({
      workerSrc: "orvane://localhost/pdfjs/pdf.viewer-worker.mjs",
      textWorkerSrc: "orvane://localhost/pdfjs/pdf.text-worker.mjs",
      cMapUrl: "orvane://localhost/pdfjs/cmaps/",
      standardFontDataUrl: "orvane://localhost/pdfjs/standard_fonts/",
      wasmUrl: "orvane://localhost/pdfjs/wasm/",
      iccUrl: "orvane://localhost/pdfjs/iccs/",
    });
    expect(pdfAssets("http://127.0.0.1:4310/some/page").workerSrc).toBe("http://127.0.0.1:4310/pdfjs/pdf.viewer-worker.mjs");
  });
});

describe("where pictures are made into bitmaps", () => {
  it.each([
    [
      "WebKitGTK, the desktop's web view",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Safari/605.1.15",
      false,
    ],
    ["Safari", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.2 Safari/605.1.15", false],
    ["Chromium", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 Safari/537.36", true],
    ["headless Chromium", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/140.0.0.0 Safari/537.36", true],
    ["Edge", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0.0.0 Safari/537.36 Edg/140.0.0.0", true],
    ["Firefox", "Mozilla/5.0 (X11; Linux x86_64; rv:140.0) Gecko/20100101 Firefox/140.0", true],
  ])("%s", (_, userAgent, inWorker) => {
    expect(bitmapsInWorker(userAgent)).toBe(inWorker);
  });
});

describe("a file's contents as bytes", () => {
  it("reads Base64 back to the same bytes, every byte value included", () => {
    const bytes = new Uint8Array(1027).map((_, i) => (i * 7) % 256);
    expect(pdfBytes(bytesToBase64(bytes))).toEqual(bytes);
    expect(pdfBytes("")).toEqual(new Uint8Array(0));
  });
});

describe("a part of a file's contents", () => {
  const bytes = new Uint8Array(100).map((_, i) => (i * 37 + 11) % 256);
  const base64 = bytesToBase64(bytes);

  it.each([
    ["from the start", 0, 10],
    ["starting inside a group of three bytes", 4, 17],
    ["ending inside one", 3, 8],
    ["a single byte", 50, 51],
    ["running to the last byte", 97, 100],
    ["asked past the end", 90, 200],
    ["the whole", 0, 100],
  ])("is decoded alone: %s", (_, begin, end) => {
    expect(base64Range(base64, begin, end)).toEqual(bytes.slice(begin, end));
  });

  it("is empty when nothing is asked for, or only what lies past the end", () => {
    expect(base64Range(base64, 40, 40)).toEqual(new Uint8Array(0));
    expect(base64Range(base64, 120, 130)).toEqual(new Uint8Array(0));
  });

  it("is read a part at a time only from strict Base64", () => {
    expect(readableByParts(base64)).toBe(true);
    expect(readableByParts(base64.slice(0, 60) + "\n" + base64.slice(60))).toBe(false);
  });
});

describe("a part of a file read by parts", () => {
  const file = Uint8Array.from({ length: 100 }, (_, i) => i);
  /** Storage that answers at most `most` bytes a call, telling the size `size`. */
  const storage = (most: number, size = file.length) => ({
    read: async (begin: number, end: number) => ({ bytes: file.slice(begin, Math.min(end, begin + most)), size }),
    whole: async () => ({ base64: "", mime: "" }),
  });

  it("asks again from where a shorter answer stopped", async () => {
    expect(await readSpan(storage(1000), 100, 10, 20)).toEqual(file.slice(10, 20));
    expect(await readSpan(storage(3), 100, 10, 20)).toEqual(file.slice(10, 20));
    expect(await readSpan(storage(3), 100, 99, 100)).toEqual(file.slice(99));
  });

  it.each([
    ["the file grew since it was opened", storage(1000, 101), 100, 0, 10, "the file changed while it was read"],
    ["the file ends before the part", storage(1000, 120), 120, 90, 120, "the file ended before the part asked for"],
  ])("fails when %s", async (_, parts, size, begin, end, message) => {
    await expect(readSpan(parts, size, begin, end)).rejects.toThrow(message);
  });

  it("reads a long span in pieces, two asked at a time, each from where it starts", async () => {
    const asked: Array<[number, number]> = [];
    const parts = { ...storage(7), read: async (b: number, e: number) => (asked.push([b, e]), storage(7).read(b, e)) };
    expect(await readPieces(parts, 100, 5, 95, { piece: 20 })).toEqual(file.slice(5, 95));
    expect(asked.slice(0, 2)).toEqual([
      [5, 25],
      [25, 45],
    ]);
    expect(await readPieces(parts, 100, 5, 20, { piece: 20 })).toEqual(file.slice(5, 20));
  });

  it("asks for no more pieces once the document is let go", async () => {
    let reads = 0;
    let stop = false;
    const parts = { ...storage(1000), read: async (b: number, e: number) => (++reads === 2 && (stop = true), storage(1000).read(b, e)) };
    await expect(readPieces(parts, 100, 0, 100, { piece: 10, stopped: () => stop })).rejects.toThrow("let go");
    expect(reads).toBe(2);
  });
});
