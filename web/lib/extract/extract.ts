// Plain text from a workspace file of any common document kind, for the features that read
// documents as text. Pure computation in the page: the caller reads the file and hands over its
// contents and name. It never fails: a file that cannot be read gives "" and a console warning.
import { base64ToBytes } from "@/lib/workspace";

import { finishText, MAX_TEXT } from "./finish";
import { hwpText } from "./hwp";
import { docxText, hwpxText, pptxText, xlsxText } from "./office";
import { pdfText } from "./pdf";

export type TextRoute = (bytes: Uint8Array) => Promise<string>;
type Route = TextRoute;

// the routes of kinds whose readers live with their own subsystems, by extension
const registered = new Map<string, Route>();

/**
 * Adds the route of files of extension `ext` (lower case, without its "."), for a kind whose
 * reader lives with its own subsystem; answers the function that takes it out again.
 */
export function registerTextRoute(ext: string, route: TextRoute): () => void {
  registered.set(ext, route);
  return () => {
    if (registered.get(ext) === route) registered.delete(ext);
  };
}

const utf8 = new TextDecoder("utf-8");

/** The route of a file name's extension (the text after its last ".", lower case). */
function routeOf(name: string): Route {
  const dot = name.lastIndexOf(".");
  const ext = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  switch (ext) {
    case "pdf":
      // no more pages than the finished text keeps
      return (bytes) => pdfText(bytes, MAX_TEXT);
    case "docx":
      return docxText;
    case "pptx":
      return pptxText;
    case "xlsx":
    case "xlsm":
      return xlsxText;
    case "hwpx":
      return hwpxText;
    case "hwp":
      return hwpText;
    default:
      return registered.get(ext) ?? (async (b) => utf8.decode(b));
  }
}

/** The text of a file's bytes; "" (and a console warning) when it cannot be read. */
export async function extractTextFromBytes(bytes: Uint8Array, name: string): Promise<string> {
  try {
    return finishText(await routeOf(name)(bytes));
  } catch (error) {
    console.warn(`[docs] "${name}" 텍스트 추출 실패 — 건너뜁니다:`, error);
    return "";
  }
}

/** The text of a file's Base64 contents; "" (and a console warning) when it cannot be read. */
export async function extractText(base64: string, name: string): Promise<string> {
  let bytes: Uint8Array;
  try {
    bytes = base64ToBytes(base64);
  } catch (error) {
    console.warn(`[docs] "${name}" 텍스트 추출 실패 — 건너뜁니다:`, error);
    return "";
  }
  return extractTextFromBytes(bytes, name);
}
