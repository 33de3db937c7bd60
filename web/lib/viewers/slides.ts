// Presentations (.pptx) read for a text-and-pictures preview: the slides in their number order, each
// slide's non-blank paragraphs and the pictures its relationships point at, as data URLs.
import type JSZip from "jszip";

import { bytesToBase64, mimeOf } from "@/lib/workspace";

import { openZip, toJSZip } from "@/lib/zip";

export interface Slide {
  paragraphs: string[];
  /** Data URLs, in the order the slide's relationships list them. */
  images: string[];
}

const DRAWING = "http://schemas.openxmlformats.org/drawingml/2006/main";
const PACKAGE_RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
const SLIDE = /^ppt\/slides\/slide(\d+)\.xml$/;

function parseXml(text: string, part: string): Document {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  if (doc.getElementsByTagName("parsererror").length) throw new Error(`${part} is not well-formed XML`);
  return doc;
}

/** The text of each paragraph (its runs joined) that is not blank. */
export function slideParagraphs(xml: string): string[] {
  const doc = parseXml(xml, "slide");
  const out: string[] = [];
  for (const p of Array.from(doc.getElementsByTagNameNS(DRAWING, "p"))) {
    const text = Array.from(p.getElementsByTagNameNS(DRAWING, "t"))
      .map((t) => t.textContent ?? "")
      .join("");
    if (text.trim()) out.push(text);
  }
  return out;
}

/** The media parts ("ppt/media/…") a slide's relationships part names as pictures. */
export function slidePictureParts(relsXml: string): string[] {
  const doc = parseXml(relsXml, "slide relationships");
  const parts: string[] = [];
  for (const rel of Array.from(doc.getElementsByTagNameNS(PACKAGE_RELS, "Relationship"))) {
    if (!/image/i.test(rel.getAttribute("Type") ?? "")) continue;
    const target = rel.getAttribute("Target") ?? "";
    const name = target.split("/").pop();
    if (name) parts.push(`ppt/media/${name}`);
  }
  return parts;
}

const EXTRA_MIME: Record<string, string> = { tif: "image/tiff", tiff: "image/tiff", emf: "image/emf", wmf: "image/wmf" };

function pictureMime(part: string): string {
  const ext = part.slice(part.lastIndexOf(".") + 1).toLowerCase();
  return EXTRA_MIME[ext] ?? mimeOf(part);
}

/** The slides of an opened presentation archive, ordered by their number. */
export async function extractSlides(zip: JSZip): Promise<Slide[]> {
  const parts = Object.keys(zip.files)
    .map((name) => ({ name, n: SLIDE.exec(name)?.[1] }))
    .filter((p): p is { name: string; n: string } => p.n !== undefined)
    .sort((a, b) => Number(a.n) - Number(b.n));
  const slides: Slide[] = [];
  for (const { name, n } of parts) {
    const paragraphs = slideParagraphs(await zip.file(name)!.async("string"));
    const rels = zip.file(`ppt/slides/_rels/slide${n}.xml.rels`);
    const images: string[] = [];
    if (rels) {
      for (const part of slidePictureParts(await rels.async("string"))) {
        const file = zip.file(part);
        if (file) images.push(`data:${pictureMime(part)};base64,${bytesToBase64(await file.async("uint8array"))}`);
      }
    }
    slides.push({ paragraphs, images });
  }
  return slides;
}

/** Reads a presentation's contents (within the zip budget); throws when they can't be read. */
export async function readPresentation(bytes: Uint8Array): Promise<Slide[]> {
  return extractSlides(await toJSZip(await openZip(bytes)));
}
