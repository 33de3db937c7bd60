// @vitest-environment node
import { deflateRawSync } from "node:zlib";

import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { craftZip, deflatedZeros } from "@/lib/viewers/testing";
import { openZip, storedZip, ZIP_BUDGET, ZipBudgetError, ZipReadError } from "./zip";

const MB = 1024 * 1024;
const text = (b: Uint8Array | undefined) => new TextDecoder().decode(b);

describe("opening a zip within the budget", () => {
  it("reads every file of an archive JSZip wrote (stored and deflated), folders left out", async () => {
    const zip = new JSZip();
    zip.file("a.txt", "alpha");
    zip.file("deep/b.xml", "<b>" + "x".repeat(10_000) + "</b>", { compression: "DEFLATE" });
    const files = await openZip(await zip.generateAsync({ type: "uint8array" }));
    expect([...files.keys()].sort()).toEqual(["a.txt", "deep/b.xml"]);
    expect(text(files.get("a.txt"))).toBe("alpha");
    expect(text(files.get("deep/b.xml"))).toHaveLength(10_007);
    // what the readers are handed instead reads back the same
    const again = await JSZip.loadAsync(await storedZip(files));
    expect(await again.file("deep/b.xml")!.async("string")).toBe(text(files.get("deep/b.xml")));
  });

  it("refuses what is no zip archive, or entries it can't inflate", async () => {
    await expect(openZip(new TextEncoder().encode("ID;PWXL;N;E\r\n"))).rejects.toBeInstanceOf(ZipReadError);
    await expect(openZip(new Uint8Array([0x50, 0x4b, 3, 4, 0, 0]))).rejects.toBeInstanceOf(ZipReadError);
    const garbled = craftZip([{ name: "x.xml", data: new Uint8Array([0xff, 0xff, 0xff, 0xff]), method: 8, size: 100 }]);
    await expect(openZip(garbled)).rejects.toBeInstanceOf(ZipReadError);
    const bzip2 = craftZip([{ name: "x.xml", data: new Uint8Array(4), method: 12 as 8 }]);
    await expect(openZip(bzip2)).rejects.toThrow(/compression method 12/);
  });

  // Crafted archives: each is refused with a budget error, the declared ones before anything is inflated.
  const tiny = deflateRawSync(Buffer.from("tiny"));
  it.each([
    [
      "more entries than allowed",
      () => craftZip(Array.from({ length: ZIP_BUDGET.entries + 1 }, (_, i) => ({ name: `f${i}`, data: new Uint8Array(1) }))),
    ],
    ["one entry declared over the per-entry limit", () => craftZip([{ name: "big.xml", data: tiny, method: 8, size: ZIP_BUDGET.entryBytes + 1 }])],
    ["entries declared over the total together", () => craftZip([1, 2, 3].map((i) => ({ name: `p${i}.xml`, data: tiny, method: 8, size: 90 * MB })))],
  ])("declared: %s", async (_, make) => {
    await expect(openZip(make())).rejects.toBeInstanceOf(ZipBudgetError);
  });

  it("stops inflating an entry that declares 1 kB and inflates to 256 MB", async () => {
    const bomb = craftZip([{ name: "xl/worksheets/sheet1.xml", data: await deflatedZeros(256 * MB), method: 8, size: 1024 }]);
    expect(bomb.length).toBeLessThan(MB);
    const started = performance.now();
    await expect(openZip(bomb)).rejects.toThrow(/inflates past its declared 1024 bytes/);
    // stopped at the first slice, not after 256 MB
    expect(performance.now() - started).toBeLessThan(1000);
  });

  it("a stored entry longer than it declares is refused", async () => {
    await expect(openZip(craftZip([{ name: "a", data: new Uint8Array(64), size: 8 }]))).rejects.toBeInstanceOf(ZipBudgetError);
  });
});
