// Text extraction in a real page (headless Chromium, the desktop's web view): over contents given
// as Base64, or over a workspace file read through the page's own back end. Reports whether the
// page has what the routes lean on (pdf.js in a worker of its own, raw DEFLATE decompression).
import { extractText, pdfText } from "@/lib/extract";
import { contributeMindmapText } from "@/lib/mindmap";
import { base64ToBytes, getWorkspaceApi } from "@/lib/workspace";

// mind maps read as the window reads them, through the route their subsystem registers
contributeMindmapText();

export { extractText };

/** The PDF route alone over every page (to 500), not stopping where the finished text is cut: its length. */
export async function pdfTextAllPages(base64: string): Promise<number> {
  return (await pdfText(base64ToBytes(base64))).length;
}

/** The text of `relPath` of `root`, read through the workspace API as any caller would. */
export async function extractFile(root: string, relPath: string): Promise<string> {
  const data = await getWorkspaceApi(root).readFileData(relPath);
  return extractText(data.base64, data.name);
}

/** The console warnings written while `run` ran, with its result. */
export async function withWarnings<T>(run: () => Promise<T>): Promise<{ result: T; warnings: string[] }> {
  const warnings: string[] = [];
  const original = console.warn;
  console.warn = (...args: unknown[]) => void warnings.push(args.map(String).join(" "));
  try {
    return { result: await run(), warnings };
  } finally {
    console.warn = original;
  }
}

/** Whether pdf.js runs in a worker thread of its own (not pdf.js's stand-in on the page's thread), and the page can inflate raw DEFLATE. */
export function platform(): { pdfWorkerThread: boolean; deflateRaw: boolean } {
  let deflateRaw = false;
  try {
    new DecompressionStream("deflate-raw");
    deflateRaw = true;
  } catch {
    // not supported
  }
  return { pdfWorkerThread: !(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker, deflateRaw };
}
