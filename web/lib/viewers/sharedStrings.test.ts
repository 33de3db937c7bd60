// @vitest-environment node
import { describe, expect, it } from "vitest";

import { keepUsedStrings } from "./sharedStrings";

const table = (...strings: string[]) => `<?xml version="1.0"?><sst xmlns="main" count="9" uniqueCount="9">${strings.join("")}</sst>`;
const si = (text: string) => `<si><t>${text}</t></si>`;

describe("shared strings cut to those some rows use", () => {
  it("keeps the strings the cells refer to, in the order of first use, and renumbers the references", () => {
    const sheets = [
      '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>3</v></c><c r="B1" s="2" t=\'s\'><v> 1 </v></c><c r="C1"><v>3</v></c></row>' +
        '<row r="2"><c r="A2" t="s"><v>3</v></c><c r="B2" t="inlineStr"><is><t>4</t></is></c><c r="C2" t="s"/><c r="D2" t="s"><v>12</v></c></row></sheetData></worksheet>',
      '<x:worksheet xmlns:x="main"><x:sheetData><x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>',
    ];
    const rich = "<si><r><rPr><b/></rPr><t>bo</t></r><r><t>ld</t></r></si>";
    const kept = keepUsedStrings(sheets, table(si("zero"), rich, si("two"), "<si/>", si("four")));
    expect(kept).toEqual({
      table: `<?xml version="1.0"?><sst xmlns="main" count="9" uniqueCount="9"><si/>${rich}${si("zero")}</sst>`,
      sheets: [
        '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2" t=\'s\'><v>1</v></c><c r="C1"><v>3</v></c></row>' +
          // (a reference past the table's end stays past the new one's)
          '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="inlineStr"><is><t>4</t></is></c><c r="C2" t="s"/><c r="D2" t="s"><v>15</v></c></row></sheetData></worksheet>',
        '<x:worksheet xmlns:x="main"><x:sheetData><x:row><x:c t="s"><x:v>2</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c></x:row></x:sheetData></x:worksheet>',
      ],
    });
  });

  it.each([
    [
      "a prefixed table",
      '<x:sst xmlns:x="main"><x:si><x:t>a</x:t></x:si><x:si><x:t>b</x:t></x:si></x:sst>',
      '<x:sst xmlns:x="main"><x:si><x:t>b</x:t></x:si></x:sst>',
    ],
    ["an empty table", '<sst xmlns="main"/>', '<sst xmlns="main"></sst>'],
  ])("%s", (_, given, cut) => {
    const sheet = '<worksheet><sheetData><row><c t="s"><v>1</v></c></row></sheetData></worksheet>';
    expect(keepUsedStrings([sheet], given)?.table).toBe(cut);
  });

  it("a table that can't be read as one is left to the reader", () => {
    expect(keepUsedStrings(["<worksheet><sheetData/></worksheet>"], "<other/>")).toBeNull();
  });
});
