// The documents the page and desktop extraction cases read: two PDFs, an HWP document with
// compressed sections, an encrypted one, a presentation, a workbook and a mind map, each with
// the text it must give.
import { buildPdf } from "./pdf-fixture.mjs";
import { hwpFile, zipFile } from "../lib/extract/testing";

export interface ExtractCase {
  name: string;
  base64: string;
  expected: string;
}

const b64 = (bytes: Uint8Array) => Buffer.from(bytes).toString("base64");

export async function extractCases(): Promise<ExtractCase[]> {
  const slide = (t: string) => `<p:sld><a:p><a:r><a:t>${t}</a:t></a:r></a:p></p:sld>`;
  return [
    {
      name: "Report.pdf",
      base64: b64(buildPdf({ pages: [{ lines: ["Quarterly report", "Revenue grew"] }, { lines: [] }, { lines: ["Page three"] }] })),
      expected: "Quarterly report Revenue grew\n\nPage three",
    },
    // long enough to be shared between two of pdf.js's workers: every page once, in order
    {
      name: "Long.pdf",
      base64: b64(buildPdf({ pages: Array.from({ length: 120 }, (_, i) => ({ lines: i % 7 === 3 ? [] : [`Page ${i + 1}`] })) })),
      expected: Array.from({ length: 120 }, (_, i) => (i % 7 === 3 ? "" : `Page ${i + 1}`))
        .filter(Boolean)
        .join("\n\n"),
    },
    {
      name: "보고서.hwp",
      base64: b64(hwpFile({ sections: [["첫 문단", "둘째\t문단"], ["다음 구역"]], compressed: true })),
      expected: "첫 문단\n\n둘째\t문단\n\n다음 구역",
    },
    {
      name: "Deck.pptx",
      base64: b64(await zipFile({ "ppt/slides/slide10.xml": slide("ten"), "ppt/slides/slide2.xml": slide("two") })),
      expected: "two\n\nten",
    },
    {
      name: "Book.xlsx",
      base64: b64(
        await zipFile({
          "xl/sharedStrings.xml": "<sst><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si><si><t>d</t></si></sst>",
          "xl/worksheets/sheet1.xml":
            '<worksheet><sheetData><row><c t="s"><v>3</v></c><c t="s"><v>7</v></c><c><v>5</v></c></row></sheetData></worksheet>',
        }),
      ),
      expected: "d\t5",
    },
  ];
}

/** An encrypted HWP document: empty text and one warning. */
export const encryptedHwp = () => b64(hwpFile({ sections: [["secret"]], encrypted: true }));
