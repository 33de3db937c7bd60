// @vitest-environment node
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { patchWorker } from "../../scripts/pdf-assets.mjs";

const shipped = readFileSync(join(__dirname, "..", "..", "node_modules", "pdfjs-dist", "build", "pdf.worker.min.mjs"), "utf8");

describe("the viewer's pdf.js worker", () => {
  const patched = patchWorker(shipped);

  it("takes the ranged file's buffer from the lazily mapped memory, in that one place", () => {
    expect(patched.match(/__orvaneFileBytes\(/g)).toHaveLength(2); // the call and the helper
    expect(patched).toMatch(/class ChunkedStream extends Stream\{[^{}]*constructor\((\w+),\w+,\w+\)\{super\(__orvaneFileBytes\(\1\),0,\1,null\)/);
    expect(patched.startsWith(shipped.slice(0, 200))).toBe(true); // the licence notice stays on top
  });

  it("refuses a worker it does not know rather than ship it unpatched", () => {
    expect(() => patchWorker("class ChunkedStream extends Stream{}")).toThrow(/found 0/);
    const twice = shipped + shipped.match(/class ChunkedStream extends Stream\{[^{}]*constructor\(\w+,\w+,\w+\)\{super\(new Uint8Array\(\w+\)/)![0];
    expect(() => patchWorker(twice)).toThrow(/found 2/);
  });

  it("gives a zero-filled view of exactly the file's length that decompression and text decoding accept", async () => {
    const fileBytes = new Function(`${patched.slice(patched.lastIndexOf("function __orvaneFileBytes"))}; return __orvaneFileBytes;`)() as (
      n: number,
    ) => Uint8Array<ArrayBuffer>;
    for (const length of [0, 1, 65536, 65537, 3_000_001]) {
      const bytes = fileBytes(length);
      expect(bytes.length).toBe(length);
      expect(bytes.byteOffset).toBe(0);
      expect(bytes.every((b) => b === 0)).toBe(true);
    }
    const packed = new Uint8Array(await new Response(new Blob(["stream text"]).stream().pipeThrough(new CompressionStream("deflate"))).arrayBuffer());
    const bytes = fileBytes(200_000);
    bytes.set(packed, 70_000);
    const writer = new DecompressionStream("deflate");
    const w = writer.writable.getWriter();
    void w.write(bytes.subarray(70_000, 70_000 + packed.length));
    void w.close();
    expect(await new Response(writer.readable).text()).toBe("stream text");
    expect(new TextDecoder().decode(bytes.subarray(0, 3))).toBe("\0\0\0");
  });
});
