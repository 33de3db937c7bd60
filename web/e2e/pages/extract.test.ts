// Text extraction in headless Chromium, on the export's own origin: pdf.js in its worker loaded
// from the export, HWP sections inflated by the page's raw DEFLATE stream, office archives read
// with JSZip; an encrypted HWP document gives "" and one console warning.
import { expect, test } from "@playwright/test";

import { bundle } from "../bundle";
import { encryptedHwp, extractCases } from "../extract-fixtures";

type Harness = typeof import("../harness/extract");
declare global {
  interface Window {
    ExtractHarness: Harness;
  }
}

let script: string;

test.beforeAll(async () => {
  script = await bundle("e2e/harness/extract.ts", "ExtractHarness");
});

test("every route gives its text in the page; pdf.js runs in its own worker", async ({ page }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto("/");
  await page.addScriptTag({ content: script });
  for (const c of await extractCases()) {
    expect(await page.evaluate(({ base64, name }) => window.ExtractHarness.extractText(base64, name), c), c.name).toBe(c.expected);
  }
  expect(await page.evaluate(() => window.ExtractHarness.platform())).toEqual({ pdfWorkerThread: true, deflateRaw: true });
  const encrypted = await page.evaluate(
    (base64) => window.ExtractHarness.withWarnings(() => window.ExtractHarness.extractText(base64, "잠금.hwp")),
    encryptedHwp(),
  );
  expect(encrypted.result).toBe("");
  expect(encrypted.warnings).toHaveLength(1);
  expect(encrypted.warnings[0]).toContain('[docs] "잠금.hwp" 텍스트 추출 실패 — 건너뜁니다: Error: HWP: 암호화된 문서는 지원하지 않습니다');
  expect(errors).toEqual([]);
});
