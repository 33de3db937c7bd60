// @vitest-environment node
import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";

import { translator } from "@/lib/i18n";

import { applyTint, sheetColor } from "./colors";
import { scanSheet } from "./sheetXml";
import { largeSheetNote, readWorkbook, rowGroups, sheetCaps, type SheetCell } from "./workbook";

const t = translator("en");

async function book(fill: (wb: ExcelJS.Workbook) => void): Promise<Uint8Array> {
  const wb = new ExcelJS.Workbook();
  fill(wb);
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

const texts = (row: SheetCell[]) => row.map((c) => c.text);

describe("how much of a sheet is shown", () => {
  it.each([
    [1000, 300, 390, 256],
    [100_000, 10, 10_000, 10],
    [50_000, 2, 20_000, 2],
    [5, 3, 5, 3],
    [3, 16_384, 3, 256],
    [0, 0, 0, 0],
  ])("%i rows × %i columns: %i × %i", (rows, cols, shownRows, shownCols) => {
    expect(sheetCaps(rows, cols)).toEqual({ shownRows, shownCols });
  });

  it("a 300 × 1,000 sheet shows 256 columns of 390 rows, with the large-sheet note; a merge across the cut is clipped", async () => {
    const bytes = await book((wb) => {
      wb.addWorksheet("Small").addRow(["only"]);
      const ws = wb.addWorksheet("Big");
      for (let r = 1; r <= 1000; r++) ws.addRow(Array.from({ length: 300 }, (_, c) => r * 1000 + c + 1));
      ws.mergeCells("B389:C392");
    });
    const { sheets } = await readWorkbook(bytes);
    expect(sheets.map((s) => s.name)).toEqual(["Small", "Big"]);
    const big = sheets[1];
    expect([big.rows, big.cols, big.shownRows, big.shownCols, big.cut]).toEqual([1000, 300, 390, 256, true]);
    const rows = big.rowsAt(0, 10_000);
    expect(rows).toHaveLength(390);
    expect(rows[0]).toHaveLength(256);
    expect(rows[0][255].text).toBe("1256");
    expect(rows[389].slice(0, 2).map((c) => c.text)).toEqual(["390001", "390004"]);
    expect(rows[388][1]).toMatchObject({ col: 2, colSpan: 2, rowSpan: 2 });
    expect(largeSheetNote(t, sheets)).toBe("Large sheet (1000×300) — showing the first 390 rows × 256 columns.");
    expect(largeSheetNote(t, [sheets[0]])).toBeNull();
  }, 30_000);

  it("the note names the last sheet that was cut", async () => {
    const bytes = await book((wb) => {
      wb.addWorksheet("A").getCell(30_000, 1).value = 1;
      wb.addWorksheet("B").getCell(25_000, 1).value = 1;
      wb.addWorksheet("C").getCell(3, 3).value = 1;
    });
    const { sheets } = await readWorkbook(bytes);
    expect(largeSheetNote(t, sheets)).toBe("Large sheet (25000×1) — showing the first 20000 rows × 1 columns.");
  });
});

describe("cells", () => {
  it("merged ranges span from their top-left cell and the cells they cover are left out", async () => {
    const bytes = await book((wb) => {
      const ws = wb.addWorksheet("M");
      ws.addRows([
        ["a", "b", "c", "d"],
        ["e", "f", "g", "h"],
        ["i", "j", "k", "l"],
      ]);
      ws.mergeCells("A1:C2");
      ws.mergeCells("D2:D3");
    });
    const rows = (await readWorkbook(bytes)).sheets[0].rowsAt(0, 3);
    expect(rows.map((r) => r.map((c) => [c.text, c.colSpan ?? 1, c.rowSpan ?? 1]))).toEqual([
      [
        ["a", 3, 2],
        ["d", 1, 1],
      ],
      [["h", 1, 2]],
      [
        ["i", 1, 1],
        ["j", 1, 1],
        ["k", 1, 1],
      ],
    ]);
  });

  it("numbers with a number format are shown formatted, other cells as their text", async () => {
    const values: Array<[ExcelJS.CellValue, string | undefined, string]> = [
      [0.256, "0.0%", "25.6%"],
      [1234.5, "#,##0.00", "1,234.50"],
      [-3, "0.00;(0.00)", "(3.00)"],
      [new Date(Date.UTC(2024, 2, 5)), "yyyy-mm-dd", "2024-03-05"],
      [45356.75, "h:mm AM/PM", "6:00 PM"],
      [3.5, undefined, "3.5"],
      [{ formula: "1+1", result: 2 }, "0.00", "2.00"],
      ["plain text", "0.00", "plain text"],
      [{ richText: [{ text: "ri" }, { text: "ch", font: { bold: true } }] }, undefined, "rich"],
      [{ text: "site", hyperlink: "https://example.com" }, undefined, "site"],
      [null, "0.00", ""],
    ];
    const bytes = await book((wb) => {
      const ws = wb.addWorksheet("F");
      values.forEach(([value, fmt], i) => {
        const cell = ws.getCell(i + 1, 1);
        cell.value = value;
        if (fmt) cell.numFmt = fmt;
      });
      ws.getCell(values.length, 2).value = "end";
    });
    const rows = (await readWorkbook(bytes)).sheets[0].rowsAt(0, values.length);
    expect(rows.map((r) => r[0].text)).toEqual(values.map((v) => v[2]));
  });

  it("styles: solid fills, bold, italic, underline and strike-through, font colours, alignments", async () => {
    const bytes = await book((wb) => {
      const ws = wb.addWorksheet("S");
      const cells: Array<Partial<ExcelJS.Style>> = [
        { fill: { type: "pattern", pattern: "solid", fgColor: { theme: 4, tint: 0.3999755851924192 } as unknown as ExcelJS.Color } },
        { fill: { type: "pattern", pattern: "darkGray", fgColor: { argb: "FFFF0000" } } },
        { font: { bold: true, italic: true, color: { argb: "FF00B050" } } },
        { font: { underline: true, strike: true, color: { indexed: 10 } as unknown as ExcelJS.Color } },
        { alignment: { horizontal: "centerContinuous", vertical: "middle" } },
        { alignment: { horizontal: "distributed", vertical: "top" } },
        { alignment: { horizontal: "fill" } },
      ];
      cells.forEach((style, i) => {
        const cell = ws.getCell(1, i + 1);
        cell.value = i;
        cell.style = style;
      });
    });
    const row = (await readWorkbook(bytes)).sheets[0].rowsAt(0, 1)[0];
    // cells without a font of their own have the workbook's default font (theme colour 1, black)
    const black = { color: "#000000" };
    // (numbers without an alignment of their own are shown to the right)
    const right = { textAlign: "right" };
    expect(row.map((c) => c.style ?? null)).toEqual([
      { backgroundColor: "#8FAADC", ...black, ...right },
      { ...black, ...right },
      { fontWeight: 600, fontStyle: "italic", color: "#00B050", ...right },
      { textDecoration: "underline line-through", color: "#FF0000", ...right },
      { textAlign: "center", verticalAlign: "middle", ...black },
      { textAlign: "justify", verticalAlign: "top", ...black },
      { textAlign: "left", ...black },
    ]);
  });
});

describe("rows cut into slices for display", () => {
  const rows = (n: number, spans: Record<number, number> = {}): SheetCell[][] =>
    Array.from({ length: n }, (_, i) => [{ col: 1, text: "", ...(spans[i] ? { rowSpan: spans[i] } : {}) }]);
  it.each([
    [
      "no merges",
      rows(1200),
      [
        [0, 500],
        [500, 1000],
        [1000, 1200],
      ],
    ],
    [
      "a merge across a slice's end moves the end below it",
      rows(1200, { 499: 3 }),
      [
        [0, 502],
        [502, 1002],
        [1002, 1200],
      ],
    ],
    [
      "a merge ending right at the end keeps it",
      rows(1000, { 498: 2 }),
      [
        [0, 500],
        [500, 1000],
      ],
    ],
    ["fewer rows than a slice", rows(3), [[0, 3]]],
    ["none", rows(0), []],
  ])("%s", (_, given, groups) => {
    expect(rowGroups(given, 500)).toEqual(groups);
  });
});

describe("colours", () => {
  it.each([
    [{ argb: "FF1F4E78" }, "#1F4E78"],
    [{ argb: "1F4E78" }, "#1F4E78"],
    [{ theme: 0 }, "#FFFFFF"],
    [{ theme: 4 }, "#4472C4"],
    [{ theme: 0, tint: -0.499984740745262 }, "#808080"],
    [{ theme: 1, tint: 0.499984740745262 }, "#7F7F7F"],
    [{ theme: 2, tint: -0.0999786370433668 }, "#D0CECE"],
    [{ theme: 11 }, "#954F72"],
    [{ theme: 12 }, undefined],
    [{ indexed: 8 }, "#000000"],
    [{ indexed: 22 }, "#C0C0C0"],
    [{ indexed: 63 }, "#333333"],
    [{ indexed: 64 }, undefined],
    [{ argb: "not a colour" }, undefined],
  ])("%o → %s", (color, css) => {
    expect(sheetColor(color)).toBe(css);
  });

  it("a tint darkens below 0 and lightens above, on the lightness alone", () => {
    expect(applyTint("FF0000", -0.5)).toBe("800000");
    expect(applyTint("FF0000", 0.5)).toBe("FF8080");
    expect(applyTint("808080", 1)).toBe("FFFFFF");
  });
});

describe("reading a worksheet's XML", () => {
  it("counts rows and columns with prefixed names, rows and cells without addresses, rich text inside cells", () => {
    const xml =
      '<x:worksheet xmlns:x="main"><x:cols><x:col min="1" max="40"/></x:cols><x:sheetData>' +
      '<x:row r="2"><x:c r="A2"><x:v>1</x:v></x:c><x:c r="D2" t="inlineStr"><x:is><x:r><x:rPr><x:color rgb="FF0000"/></x:rPr><x:t>a</x:t></x:r></x:is></x:c></x:row>' +
      "<x:row><x:c><x:v>1</x:v></x:c><x:c/><x:c/><x:c/><x:c/><x:c/></x:row>" +
      '<x:row r="9"/>' +
      '</x:sheetData><x:mergeCells count="1"><x:mergeCell ref="A2:B3"/></x:mergeCells><x:pageMargins left="0.7"/></x:worksheet>';
    const scan = scanSheet(xml);
    expect([scan.rows, scan.cols]).toEqual([9, 6]);
    expect(scan.merges).toEqual([{ top: 2, left: 1, bottom: 3, right: 2 }]);
    expect(scan.cut(2)).toBe(
      '<x:worksheet xmlns:x="main"><x:cols><x:col min="1" max="40"/></x:cols><x:sheetData>' +
        '<x:row r="2"><x:c r="A2"><x:v>1</x:v></x:c><x:c r="D2" t="inlineStr"><x:is><x:r><x:rPr><x:color rgb="FF0000"/></x:rPr><x:t>a</x:t></x:r></x:is></x:c></x:row>' +
        '</x:sheetData><x:pageMargins left="0.7"/></x:worksheet>',
    );
    expect(scanSheet("<worksheet><sheetData/></worksheet>")).toMatchObject({ rows: 0, cols: 0, merges: [] });
  });

  it("contents that are no zip workbook are refused", async () => {
    await expect(readWorkbook(new TextEncoder().encode("a,b\n1,2\n"))).rejects.toThrow();
    // a legacy .xls starts with the compound-file signature
    await expect(readWorkbook(new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]))).rejects.toThrow();
  });
});
