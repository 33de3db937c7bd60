// @vitest-environment node
import { fileURLToPath } from "node:url";

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { buildPdf } from "@/e2e/pdf-fixture.mjs";
import { contributeMindmapText, packXmind } from "@/lib/mindmap";

import { extractText, extractTextFromBytes, finishText } from ".";
import { readCompoundFile } from "./hwp";
import { pdfText } from "./pdf";
import { compoundFile, hwpFile, zipFile } from "./testing";

// mind maps read as the window reads them, through the route their subsystem registers
let unregister = () => {};
beforeAll(() => void (unregister = contributeMindmapText()));
afterAll(() => unregister());

// pdf.js in Node: the legacy build with its worker run in this thread
vi.mock("@/lib/viewers/pdfjs", async () => {
  const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
  pdfjs.GlobalWorkerOptions.workerSrc = fileURLToPath(new URL("../../node_modules/pdfjs-dist/legacy/build/pdf.worker.mjs", import.meta.url));
  return { pdfjs, startPdfWorker: () => undefined, stopPdfWorker: () => undefined, takeTextWorkers: () => [], releaseTextWorkers: () => undefined };
});

const text = (s: string) => new TextEncoder().encode(s);
let warnings: unknown[][];

beforeEach(() => {
  warnings = [];
  vi.spyOn(console, "warn").mockImplementation((...args: unknown[]) => void warnings.push(args));
});
afterEach(() => vi.restoreAllMocks());

describe("text files and the common finish", () => {
  it.each([
    ["a.md", "# T\r\n\r\n\r\n\r\nbody\rend  ", "# T\n\nbody\nend"],
    ["notes.TXT", "  x\n\n\n\ny  ", "x\n\ny"],
    ["README", "no extension", "no extension"],
    ["bad.txt", "\u00ff", "ÿ"],
  ])("%s", async (name, content, expected) => {
    expect(await extractTextFromBytes(text(content), name)).toBe(expected);
  });

  it("cuts every text at 200,000 characters", async () => {
    expect((await extractText(btoa("x".repeat(300_000)), "long.txt")).length).toBe(200_000);
  });
});

describe("office documents", () => {
  it("reads slides in slide-number order (2 before 10)", async () => {
    const slide = (t: string) => `<p:sld><a:p><a:r><a:t> ${t} </a:t></a:r><a:r><a:t>more</a:t></a:r></a:p></p:sld>`;
    const file = await zipFile({
      "ppt/slides/slide10.xml": slide("ten"),
      "ppt/slides/slide2.xml": slide("two"),
      "ppt/slides/_rels/slide2.xml.rels": "<x/>",
    });
    expect(await extractTextFromBytes(file, "deck.pptx")).toBe("two more\n\nten more");
  });

  it("takes the fourth shared string for index 3 and drops a cell whose index is past the table", async () => {
    const shared = `<sst>${["zero", "one", "two", "three"].map((s) => `<si><t>${s}</t></si>`).join("")}<si><r><t>ri</t></r><r><t>ch</t></r></si></sst>`;
    const sheet = `<worksheet><sheetData>
      <row r="1"><c r="A1" t="s"><v>3</v></c><c r="B1" t="s"><v>99</v></c><c r="C1" s="2"/><c r="D1"><v>42</v></c></row>
      <row r="2"><c r="A2" t="inlineStr"><is><t>in&amp;line</t></is></c><c r="B2" t="s"><v>4</v></c></row>
      <row r="3"><c r="A3" t="s"><v>99</v></c></row>
    </sheetData></worksheet>`;
    const file = await zipFile({ "xl/sharedStrings.xml": shared, "xl/worksheets/sheet1.xml": sheet, "xl/worksheets/sheet2.xml": "<worksheet/>" });
    expect(await extractTextFromBytes(file, "book.xlsm")).toBe("three\t42\nin&line\trich");
  });

  it("splits a Word document at paragraphs, never at paragraph properties or proofing marks", async () => {
    const doc = `<w:document><w:body>
      <w:p><w:pPr><w:pStyle w:val="T"/></w:pPr><w:r><w:t>Ti</w:t></w:r><w:proofErr w:type="spellStart"/><w:r><w:t xml:space="preserve">tle &#x1F600;&#1114112;&lt;</w:t></w:r></w:p>
      <w:p/><w:p><w:r><w:t>Second</w:t></w:r></w:p>
    </w:body></w:document>`;
    expect(await extractTextFromBytes(await zipFile({ "word/document.xml": doc }), "a.docx")).toBe("Title 😀<\nSecond");
    expect(await extractTextFromBytes(await zipFile({ "other.xml": "<x/>" }), "b.docx")).toBe("");
  });

  it("reads HWPX sections in number order", async () => {
    const section = (t: string) => `<hs:sec><hp:p id="1"><hp:run><hp:t>${t}</hp:t></hp:run></hp:p></hs:sec>`;
    const file = await zipFile({
      "Contents/section10.xml": section("ten"),
      "Contents/Section2.xml": section("two"),
      "Contents/header.xml": section("no"),
    });
    expect(await extractTextFromBytes(file, "a.hwpx")).toBe("two\nten");
  });

  it("cuts a part that inflates past its limit instead of inflating it whole", async () => {
    const huge = `<w:document><w:body><w:p><w:r><w:t>start</w:t></w:r></w:p>${"<w:p><w:r><w:t>x</w:t></w:r></w:p>".repeat(1_200_000)}`;
    const out = await extractTextFromBytes(await zipFile({ "word/document.xml": huge }), "big.docx");
    expect(out.startsWith("start\nx\nx")).toBe(true);
    expect(out.length).toBe(200_000);
  }, 30_000);

  it("gives a damaged archive as empty text with one warning", async () => {
    expect(await extractTextFromBytes(text("PK\u0003\u0004 broken"), "bad.pptx")).toBe("");
    expect(warnings).toHaveLength(1);
    expect(warnings[0][0]).toBe('[docs] "bad.pptx" 텍스트 추출 실패 — 건너뜁니다:');
  });
});

describe("HWP documents", () => {
  it("reads plain and compressed sections in order, with tabs and breaks", async () => {
    const plain = hwpFile({ sections: [["첫 문단\t끝", "  "], ["둘째"]] });
    expect(await extractTextFromBytes(plain, "a.hwp")).toBe("첫 문단\t끝\n\n둘째");
    const long = Array.from({ length: 400 }, (_, i) => `문단 ${i}`);
    const compressed = hwpFile({ sections: [long], compressed: true });
    expect(readCompoundFile(compressed).get("Section0")!.length).toBeGreaterThan(0);
    expect((await extractTextFromBytes(compressed, "b.hwp")).split("\n\n")).toEqual(long);
  });

  it("falls back to the preview text when the body holds none", async () => {
    expect(await extractTextFromBytes(hwpFile({ sections: [[" "]], preview: " 미리보기 " }), "p.hwp")).toBe("미리보기");
  });

  it.each([
    ["an encrypted document", hwpFile({ sections: [["secret"]], encrypted: true }), "HWP: 암호화된 문서는 지원하지 않습니다"],
    ["not a compound file", new Uint8Array(600), "CFB 서명이 아닙니다 (OLE 복합 문서 아님)"],
    // 2^39 wraps to 128 in 32-bit arithmetic
    ["a sector shift that wraps around", hwpFile({ sections: [["x"]], patch: (h) => h.setUint16(30, 39, true) }), "CFB 섹터 크기 비정상"],
    ["no FileHeader", compoundFile([{ name: "Other", data: new Uint8Array(100) }]), "HWP: FileHeader 스트림이 없습니다"],
    ["another signature", compoundFile([{ name: "FileHeader", data: new Uint8Array(256).fill(65) }]), "HWP: 서명이 일치하지 않습니다"],
  ])("%s gives empty text and one warning", async (_, file, message) => {
    expect(await extractTextFromBytes(file, "x.hwp")).toBe("");
    expect(warnings).toHaveLength(1);
    expect(String(warnings[0][1])).toContain(message);
  });

  it("ends a DIFAT chain that loops at the file's sector count", async () => {
    const looping = hwpFile({
      sections: [["kept"]],
      patch: (h) => {
        // a DIFAT chain of 2^32 - 1 sectors, its first one pointing back to itself
        h.setUint32(68, 0, true);
        h.setUint32(72, 0xffffffff, true);
      },
    });
    const started = Date.now();
    await extractTextFromBytes(looping, "loop.hwp");
    expect(Date.now() - started).toBeLessThan(2_000);
  });
});

describe("PDF and mind maps", () => {
  it("reads at most 500 pages of a 600-page PDF", async () => {
    const pdf = buildPdf({ pages: Array.from({ length: 600 }, (_, i) => ({ lines: [`Page ${i + 1}`, "of  text"] })) });
    const out = await extractTextFromBytes(new Uint8Array(pdf), "long.pdf");
    const pages = out.split("\n\n");
    expect(pages).toHaveLength(500);
    expect(pages[0]).toBe("Page 1 of text");
    expect(pages[499]).toBe("Page 500 of text");
  }, 60_000);

  it("stops reading pages once the text kept is fixed, keeping the same text", async () => {
    const pages = Array.from({ length: 40 }, (_, i) => ({ lines: i === 2 ? [] : [`Page ${i + 1}`, "x".repeat(30 + i)] }));
    const pdf = new Uint8Array(buildPdf({ pages }));
    const all = finishText(await pdfText(pdf));
    // where each page's text ends in the finished text (page 3 is empty and has none)
    const ends: number[] = [];
    for (const page of all.split("\n\n")) ends.push((ends.length ? ends[ends.length - 1] + 2 : 0) + page.length);
    for (const wanted of [1, ...[0, 19].flatMap((p) => [0, 1, 2, 3].map((k) => ends[p] + k))]) {
      const part = await pdfText(pdf, wanted);
      expect(finishText(part).slice(0, wanted)).toBe(all.slice(0, wanted));
      expect(part.split("\n\n").length).toBeLessThan(39);
    }
  }, 60_000);

  it("gives a file pdf.js can't open as empty text", async () => {
    expect(await extractTextFromBytes(text("%PDF-1.7\nnot really"), "broken.pdf")).toBe("");
    expect(warnings).toHaveLength(1);
  });

  it("reads a mind map's sheets and topics with their memos and labels", async () => {
    const base64 = await packXmind({
      sheets: [
        {
          id: "s",
          title: " Plan ",
          structure: "map",
          relationships: [],
          extra: {},
          root: {
            id: "r",
            title: "Root",
            children: [{ id: "a", title: "A", note: " memo ", labels: ["x", "y"], children: [{ id: "b", title: "  ", children: [] }] }],
          },
        },
      ],
      activeSheetId: "s",
    });
    expect(await extractText(base64, "m.xmind")).toBe("Plan\nRoot\nA\nmemo\nx y");
    expect(await extractTextFromBytes(await zipFile({ "content.xml": "<x/>" }), "old.xmind")).toBe("");
  });
});
