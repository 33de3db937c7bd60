// The PDF viewer inside the real application under Xvfb: a PDF read through the command channel
// paints its first page with pdf.js running in a module worker loaded from the application's own
// scheme, with the page's text in the text layer. The viewer is mounted by a bundled harness. The
// text extraction runs in the same web view: pdf.js in that worker, HWP sections through the web
// view's raw DEFLATE stream.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { bundle } from "../bundle";
import { encryptedHwp, extractCases } from "../extract-fixtures";
import { buildPdf, noisyPicture } from "../pdf-fixture.mjs";
import { inPage, useApp } from "./webdriver";

describe("the PDF viewer on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-pdf-"));
  writeFileSync(
    join(folder, "Report.pdf"),
    buildPdf({
      pages: [{ lines: ["Quarterly report (draft)", "Revenue grew by 12 percent."], image: 0 }, { lines: ["Page 2 holds the word marmalade."] }],
      images: [noisyPicture(240, 120)],
    }),
  );
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  beforeAll(async () => {
    const code = await bundle("e2e/harness/pdf-viewer.ts", "PdfHarness");
    // the viewer's styles come with its bundle in the application; the harness bundle leaves them out
    const css = readFileSync(fileURLToPath(new URL("../../components/viewers/pdf/pdf.css", import.meta.url)), "utf8");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s);
       const st = document.createElement("style"); st.textContent = arguments[1]; document.head.appendChild(st);
       return true;`,
      [code, css],
    );
  });

  it("paints the first page, drawn in pdf.js's own worker, with its text over it", async () => {
    const timing = await inPage<{ readMs: number; paintMs: number; thrown?: string }>(
      app.session,
      `return await window.PdfHarness.open(${JSON.stringify(folder)}, "Report.pdf");`,
    );
    expect(timing.thrown).toBeUndefined();
    const ink = await inPage<{ width: number; height: number; inked: number }>(app.session, `return window.PdfHarness.inked(1);`);
    expect(ink.width).toBeGreaterThan(500);
    // the text and the picture are there: far more than a blank page's pixels are inked
    expect(ink.inked).toBeGreaterThan(5000);
    expect(await inPage<boolean>(app.session, `return window.PdfHarness.workerThread();`)).toBe(true);
    const text = await inPage<string>(
      app.session,
      `for (let i = 0; i < 100; i++) {
         const t = document.querySelector('.orv-fv__pdf-page[data-page="1"] .textLayer')?.textContent ?? "";
         if (t.includes("percent")) return t;
         await new Promise((r) => setTimeout(r, 50));
       }
       return "";`,
    );
    expect(text).toContain("Quarterly report (draft)");
    expect(text).toContain("Revenue grew by 12 percent.");
  });

  it("extracts the text of PDF, HWP and office files in the web view", async () => {
    const code = await bundle("e2e/harness/extract.ts", "ExtractHarness");
    await app.session.execute(
      `const s = document.createElement("script"); s.textContent = arguments[0]; document.head.appendChild(s); return true;`,
      [code],
    );
    for (const c of await extractCases()) {
      const got = await inPage<{ result: string; warnings: string[] }>(
        app.session,
        `return await window.ExtractHarness.withWarnings(() => window.ExtractHarness.extractText(${JSON.stringify(c.base64)}, ${JSON.stringify(c.name)}));`,
      );
      expect(got, `${c.name}: ${got.warnings.join(" | ")}`).toEqual({ result: c.expected, warnings: [] });
    }
    expect(await inPage(app.session, `return window.ExtractHarness.platform();`)).toEqual({ pdfWorkerThread: true, deflateRaw: true });
    const encrypted = await inPage<{ result: string; warnings: string[] }>(
      app.session,
      `return await window.ExtractHarness.withWarnings(() => window.ExtractHarness.extractText(${JSON.stringify(encryptedHwp())}, "x.hwp"));`,
    );
    expect(encrypted.result).toBe("");
    expect(encrypted.warnings).toHaveLength(1);
  });
});
