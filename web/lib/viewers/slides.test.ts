import { describe, expect, it } from "vitest";

import { bytesToBase64 } from "@/lib/workspace";

import { readPresentation } from "./slides";
import { craftZip, deflatedZeros, fakePng, IMAGE_REL, pptxFixture } from "./testing";
import { ZipBudgetError } from "@/lib/zip";

describe("presentation slides", () => {
  it("come in their number order (slide10 after slide2) with their non-blank paragraphs, runs joined", async () => {
    const bytes = await pptxFixture([
      { n: 10, paragraphs: [["Ten"]] },
      { n: 2, paragraphs: [["Two, ", "in ", "runs"], ["   "], [], ["Second & last"]] },
      { n: 1, paragraphs: [["One"]] },
    ]);
    const slides = await readPresentation(bytes);
    expect(slides.map((s) => s.paragraphs)).toEqual([["One"], ["Two, in runs", "Second & last"], ["Ten"]]);
  });

  it("show the pictures their relationships name, as data URLs, in relationship order", async () => {
    const [png1, png2] = [fakePng("first"), fakePng("second")];
    const bytes = await pptxFixture(
      [
        {
          n: 1,
          paragraphs: [["Pictures"]],
          rels: [
            [IMAGE_REL, "../media/image2.png"],
            ["http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout", "../slideLayouts/slideLayout1.xml"],
            ["HTTP://EXAMPLE.COM/RELATIONSHIPS/IMAGE", "../media/image1.jpeg"],
            [IMAGE_REL, "../media/missing.png"],
          ],
        },
        { n: 2, paragraphs: [["None"]] },
      ],
      { "image1.jpeg": png1, "image2.png": png2 },
    );
    const slides = await readPresentation(bytes);
    expect(slides.map((s) => s.images)).toEqual([
      [`data:image/png;base64,${bytesToBase64(png2)}`, `data:image/jpeg;base64,${bytesToBase64(png1)}`],
      [],
    ]);
  });

  it("a presentation without slide parts has none; a crafted one is refused within the budget", async () => {
    expect(await readPresentation(await pptxFixture([]))).toEqual([]);
    const bomb = craftZip([{ name: "ppt/slides/slide1.xml", data: await deflatedZeros(64 * 1024 * 1024), method: 8, size: 2048 }]);
    await expect(readPresentation(bomb)).rejects.toBeInstanceOf(ZipBudgetError);
  });
});
