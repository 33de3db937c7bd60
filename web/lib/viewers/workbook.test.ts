// @vitest-environment node
import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";

import { translator } from "@/lib/i18n";

import { applyTint, sheetColor } from "./colors";
import { scanSheet, sheetHead } from "./sheetXml";
import { largeSheetNote, readWorkbook, rowGroups, sheetCaps, type SheetCell, type WorkbookView } from "./workbook";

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

  const rowsXml = (rows: number[], cell = (r: number) => `<c r="A${r}"><v>${r}</v></c>`) =>
    rows.map((r) => `<row r="${r}">${cell(r)}</row>`).join("");
  const sheet = (rows: string, after = "") =>
    `<worksheet xmlns="main"><cols><col min="1" max="3" width="20"/></cols><sheetData>${rows}</sheetData>${after}<pageMargins left="0.7"/></worksheet>`;
  const merges = '<mergeCells count="2"><mergeCell ref="A1:B2"/><mergeCell ref="C4000:D4001"/></mergeCells>';
  // (long enough that only the start is decoded at first, with text of two to four bytes a character)
  const long = sheet(
    rowsXml(
      Array.from({ length: 4000 }, (_, i) => i + 1),
      (r) => `<c r="A${r}" t="inlineStr"><is><t>é漢😀 ${r}</t></is></c><c r="${r % 7 ? "B" : "E"}${r}"><v>1</v></c>`,
    ),
    merges,
  );
  it.each([
    ["rows past the count", sheet(rowsXml([1, 2, 3, 4, 5])), 3, 3, 1, false],
    ["no rows past it", sheet(rowsXml([1, 2, 3])), 3, 3, 1, true],
    ["a sparse sheet", sheet(rowsXml([1, 2, 50_000]), merges), 100, 2, 1, false],
    ["no rows", "<worksheet><sheetData/></worksheet>", 100, 0, 0, true],
    [
      "prefixed names, rows without numbers",
      '<x:worksheet xmlns:x="main"><x:sheetData><x:row><x:c><x:v>1</x:v></x:c><x:c/><x:c/></x:row><x:row/><x:row><x:c r="B3"/></x:row></x:sheetData>' +
        '<x:mergeCells><x:mergeCell ref="A1:A2"/></x:mergeCells></x:worksheet>',
      2,
      2,
      3,
      false,
    ],
    ["the first rows of a long sheet", long, 100, 100, 5, false],
    ["more rows than fit in the first bytes read", long, 2500, 2500, 5, false],
    ["all rows of a long sheet", long, 5000, 4000, 5, true],
  ])("a sheet's first rows: %s", (_, xml, count, rows, cols, complete) => {
    const head = sheetHead(new TextEncoder().encode(xml), count);
    const scan = scanSheet(xml);
    expect(head).toEqual({ xml: scan.cut(count), rows, cols, merges: scan.merges, complete });
  });

  it("contents that are no zip workbook are refused", async () => {
    await expect(readWorkbook(new TextEncoder().encode("a,b\n1,2\n"))).rejects.toThrow();
    // a legacy .xls starts with the compound-file signature
    await expect(readWorkbook(new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]))).rejects.toThrow();
  });
});

describe("the first rows, shown before the whole workbook is read", () => {
  async function firstAndWhole(bytes: Uint8Array): Promise<{ first: WorkbookView | null; whole: WorkbookView }> {
    let first: WorkbookView | null = null;
    const whole = await readWorkbook(bytes, { firstRows: 100, onFirstRows: (view) => (first = view) });
    return { first, whole };
  }

  it("are the whole model's first rows: text, styles, merged spans, in every sheet", async () => {
    const bytes = await book((wb) => {
      const ws = wb.addWorksheet("Orders");
      ws.getColumn(2).width = 30;
      ws.getCell("A1").value = "Orders";
      ws.getCell("A1").font = { bold: true, color: { argb: "FF1F4E78" } };
      ws.mergeCells("A1:C1");
      for (let r = 2; r <= 250; r++) {
        ws.getCell(r, 1).value = r % 3 ? `name ${r % 40}` : { richText: [{ text: "ri" }, { text: `ch ${r}`, font: { italic: true } }] };
        ws.getCell(r, 2).value = new Date(Date.UTC(2024, 0, r));
        ws.getCell(r, 2).numFmt = "yyyy-mm-dd";
        ws.getCell(r, 3).value = r * 1.5;
        ws.getCell(r, 3).numFmt = "#,##0.00";
        ws.getCell(r, 3).fill = { type: "pattern", pattern: "solid", fgColor: { theme: 4, tint: 0.4 } as unknown as ExcelJS.Color };
        ws.getCell(r, 4).value = `only in row ${r}`;
      }
      ws.mergeCells("D99:D102");
      ws.getCell(240, 6).value = "wider later";
      // a second sheet whose strings come late in the shared table
      wb.addWorksheet("Late").addRows([
        ["only in row 249", "only in row 250"],
        ["name 7", 3],
      ]);
    });
    const { first, whole } = await firstAndWhole(bytes);
    expect(first).not.toBeNull();
    const [orders, late] = first!.sheets;
    expect(orders).toMatchObject({ name: "Orders", partial: true, cut: false, shownRows: 100, shownCols: 4 });
    expect(whole.sheets[0]).toMatchObject({ rows: 250, cols: 6, shownRows: 250, shownCols: 6 });
    expect(whole.sheets[0].partial).toBeUndefined();
    // the whole sheet has columns the first rows don't reach (those cells are empty), and a merge
    // reaching past the first rows ends with them
    const shown = whole.sheets[0]
      .rowsAt(0, 100)
      .map((row, i) =>
        row
          .filter((c) => c.col <= 4)
          .map(({ rowSpan, ...c }) => (rowSpan && Math.min(rowSpan, 100 - i) > 1 ? { ...c, rowSpan: Math.min(rowSpan, 100 - i) } : c)),
      );
    expect(orders.rowsAt(0, 100)).toEqual(shown);
    expect(orders.rowsAt(0, 1)[0][0]).toMatchObject({ text: "Orders", colSpan: 3, style: { fontWeight: 600, color: "#1F4E78" } });
    expect(orders.rowsAt(98, 99)[0][3]).toMatchObject({ text: "only in row 99", rowSpan: 2 });
    expect(whole.sheets[0].rowsAt(98, 99)[0][3]).toMatchObject({ text: "only in row 99", rowSpan: 4 });
    expect(orders.widths).toEqual(whole.sheets[0].widths.slice(0, 4));
    expect(late.rowsAt(0, 2)).toEqual(whole.sheets[1].rowsAt(0, 2));
    expect(late.rowsAt(0, 2).map(texts)).toEqual([
      ["only in row 249", "only in row 250"],
      ["name 7", "3"],
    ]);
  });

  it("a workbook with no more rows is read once, as a whole", async () => {
    const bytes = await book((wb) => {
      const ws = wb.addWorksheet("Small");
      for (let r = 1; r <= 100; r++) ws.addRow([`row ${r}`, r]);
      ws.mergeCells("A1:B1");
    });
    const { first, whole } = await firstAndWhole(bytes);
    expect(first).toBeNull();
    const plain = await readWorkbook(bytes);
    expect(whole.sheets[0].partial).toBeUndefined();
    expect(whole.sheets[0].rowsAt(0, 100)).toEqual(plain.sheets[0].rowsAt(0, 100));
    expect([whole.sheets[0].rows, whole.sheets[0].cols, whole.sheets[0].cut]).toEqual([100, 2, false]);
  });
});
