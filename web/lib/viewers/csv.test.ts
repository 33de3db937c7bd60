import { describe, expect, it } from "vitest";

import { delimiterOf, parseDelimited, tableOf } from "./csv";

describe("delimited text", () => {
  it.each([
    [
      "plain rows",
      "a,b\n1,2",
      ",",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    [
      "a final line feed adds no row",
      "a,b\n1,2\n",
      ",",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    [
      "CR LF line ends leave no stray characters",
      "a,b\r\n1,2\r\n",
      ",",
      [
        ["a", "b"],
        ["1", "2"],
      ],
    ],
    [
      "a doubled quote in a quoted field is one quote",
      'name,said\nAnn,"She said ""hi"""\n',
      ",",
      [
        ["name", "said"],
        ["Ann", 'She said "hi"'],
      ],
    ],
    [
      "a quoted field spans lines",
      'a,b\n"line one\nline two",x\n',
      ",",
      [
        ["a", "b"],
        ["line one\nline two", "x"],
      ],
    ],
    ["a delimiter inside quotes is text", '"1,5",2', ",", [["1,5", "2"]]],
    ["a quote opens a section anywhere in a field", 'ab"c,d"e,f', ",", [["abc,de", "f"]]],
    ["empty fields are kept", ",,\n", ",", [["", "", ""]]],
    ["an empty quoted field is a field", '""', ",", [[""]]],
    ["an empty line in the middle is a row", "a\n\nb", ",", [["a"], [""], ["b"]]],
    [
      "tabs for tab-separated text",
      "a\tb,c\n1\t2",
      "\t",
      [
        ["a", "b,c"],
        ["1", "2"],
      ],
    ],
    ["an empty file has no rows", "", ",", []],
  ])("%s", (_case, text, delimiter, rows) => {
    expect(parseDelimited(text, delimiter)).toEqual(rows);
  });

  it("is tab-separated for .tsv files only", () => {
    expect([delimiterOf("a.tsv"), delimiterOf("Data/B.TSV"), delimiterOf("a.csv"), delimiterOf("tsv")]).toEqual(["\t", "\t", ",", ","]);
  });

  it("makes a table as wide as its widest row, the first row its header", () => {
    expect(tableOf([["a", "b"], ["1"], ["1", "2", "3"]])).toEqual({
      header: ["a", "b", ""],
      rows: [
        ["1", "", ""],
        ["1", "2", "3"],
      ],
    });
    expect(tableOf([])).toBeNull();
  });
});
