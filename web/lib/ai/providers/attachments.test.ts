// @vitest-environment node
// The attachment rules: kinds by MIME type and extension, the refusals, what is kept, media types.
import { describe, expect, it } from "vitest";

import { attachmentKind, MAX_TEXT_CHARS, mediaType, readAttachment, refusalOf } from "./attachments";

describe("attachment kinds", () => {
  it.each([
    ["application/json", "a.bin", "text"],
    ["image/svg+xml", "a.svg", "text"],
    [" IMAGE/PNG ", "a", "image"],
    ["", "photo.JPEG", "image"],
    ["application/octet-stream", "photo.png", "binary"],
    ["application/pdf", "a", "pdf"],
    ["", "doc.pdf", "pdf"],
    ["application/octet-stream", "doc.pdf", "binary"],
    ["text/x-anything", "a", "text"],
    ["application/octet-stream", "main.rs", "text"],
    ["", "Makefile", "binary"],
    ["application/zip", "a.zip", "binary"],
  ])("%j %j → %s", (mime, name, kind) => expect(attachmentKind(mime, name)).toBe(kind));
});

describe("refusals", () => {
  it.each([
    ["binary", 1, 0, { reason: "unsupported" }],
    ["image", 5_242_880, 0, null],
    ["image", 5_242_881, 0, { reason: "too-large", limit: 5_242_880 }],
    ["pdf", 8_388_608, 0, null],
    ["text", 8_388_609, 0, { reason: "too-large", limit: 8_388_608 }],
    ["text", 10, 7, null],
    ["text", 10, 8, { reason: "too-many", limit: 8 }],
  ] as const)("%s of %i bytes after %i → %j", (kind, size, count, refusal) => expect(refusalOf(kind, size, count)).toEqual(refusal));
});

const file = (name: string, type: string, bytes: Uint8Array | (() => never)) => ({
  name,
  type,
  size: typeof bytes === "function" ? 1 : bytes.length,
  arrayBuffer: async () =>
    typeof bytes === "function" ? bytes() : (bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) as ArrayBuffer),
});

describe("reading a file", () => {
  it("keeps a text cut to 60,000 characters with the mark, an image as Base64, and refuses an unreadable file", async () => {
    const long = new TextEncoder().encode("é".repeat(MAX_TEXT_CHARS + 5));
    const text = await readAttachment(file("a.txt", "", long), 0, "t1");
    expect("attachment" in text && text.attachment.text).toBe("é".repeat(MAX_TEXT_CHARS) + "\n…(truncated)");
    const image = await readAttachment(file("a.png", "image/png", new Uint8Array([1, 2, 3])), 0, "i1");
    expect(image).toEqual({ attachment: { id: "i1", name: "a.png", kind: "image", mimeType: "image/png", size: 3, dataBase64: "AQID" } });
    const broken = await readAttachment(
      file("a.md", "", () => {
        throw new Error("gone");
      }),
      0,
      "b1",
    );
    expect(broken).toEqual({ refused: { reason: "unsupported" } });
  });
});

describe("media types", () => {
  it.each([
    ["pdf", "application/octet-stream", "a.pdf", "application/pdf"],
    ["image", "image/webp", "a.png", "image/webp"],
    ["image", "image/heic", "a.JPG", "image/jpeg"],
    ["image", "", "a.gif", "image/gif"],
    ["image", "", "a", "image/png"],
  ] as const)("%s %j %j → %s", (kind, mimeType, name, type) => expect(mediaType({ kind, mimeType, name })).toBe(type));
});
