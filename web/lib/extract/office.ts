// Word documents, presentations, workbooks and HWPX documents: zip archives of XML parts, read
// with JSZip. Each part read is inflated up to PART_LIMIT bytes and cut there, so a crafted file
// cannot fill the page.
import type JSZip from "jszip";

import { openArchive, readEntryText } from "@/lib/zip";

import { attribute, elements, elementTexts, numberedParts, splitAt } from "./xml";

/** The most bytes one XML part is inflated to. */
export const PART_LIMIT = 32 * 1024 * 1024;

async function part(zip: JSZip, name: string): Promise<string | null> {
  const entry = zip.file(name);
  return entry ? readEntryText(entry, PART_LIMIT, "cut") : null;
}

const nonEmpty = (list: string[]) => list.filter((s) => s !== "");

/** The paragraphs of XML split at `p`: each one's `t` texts joined, trimmed, the empty ones dropped. */
function paragraphs(xml: string): string[] {
  return nonEmpty(splitAt(xml, "p").map((p) => elementTexts(p, "t").join("").trim()));
}

export async function docxText(bytes: Uint8Array): Promise<string> {
  const xml = await part(await openArchive(bytes), "word/document.xml");
  return xml == null ? "" : paragraphs(xml).join("\n");
}

export async function pptxText(bytes: Uint8Array): Promise<string> {
  const zip = await openArchive(bytes);
  const slides: string[] = [];
  for (const name of numberedParts(Object.keys(zip.files), /^ppt\/slides\/slide\d+\.xml$/)) {
    const xml = (await part(zip, name)) ?? "";
    slides.push(nonEmpty(elementTexts(xml, "t").map((t) => t.trim())).join(" "));
  }
  return nonEmpty(slides).join("\n\n");
}

export async function xlsxText(bytes: Uint8Array): Promise<string> {
  const zip = await openArchive(bytes);
  const shared = elements((await part(zip, "xl/sharedStrings.xml")) ?? "", "si").map((si) => elementTexts(si.inner, "t").join(""));
  const sheets: string[] = [];
  for (const name of numberedParts(Object.keys(zip.files), /^xl\/worksheets\/sheet\d+\.xml$/)) {
    const xml = (await part(zip, name)) ?? "";
    const rows = elements(xml, "row").map((row) =>
      nonEmpty(
        elements(row.inner, "c").map((c) => {
          const type = attribute(c.attrs, "t");
          const v = elementTexts(c.inner, "v")[0];
          if (type === "s") return (shared[Number(v)] ?? "").trim();
          if (type === "inlineStr") return elementTexts(c.inner, "t").join("").trim();
          return (v ?? "").trim();
        }),
      ).join("\t"),
    );
    sheets.push(nonEmpty(rows).join("\n"));
  }
  return nonEmpty(sheets).join("\n\n");
}

export async function hwpxText(bytes: Uint8Array): Promise<string> {
  const zip = await openArchive(bytes);
  const out: string[] = [];
  for (const name of numberedParts(Object.keys(zip.files), /^contents\/section\d+\.xml$/i)) out.push(...paragraphs((await part(zip, name)) ?? ""));
  return out.join("\n");
}
