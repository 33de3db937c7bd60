// The files a user message carries: which kind a file is (by MIME type and extension), what is
// refused (binary files, files over the limits, more than 8 at once), how a file is kept (text cut
// to 60,000 characters, images and PDFs as Base64), and how the clients write them for a model
// (text blocks after the message, media types, data URLs). The chat applies the same rules.
import type { ChatAttachment, ChatMessage } from "../types";

export type AttachmentKind = ChatAttachment["kind"];

export const MAX_IMAGE_BYTES = 5_242_880;
export const MAX_FILE_BYTES = 8_388_608;
export const MAX_ATTACHMENTS = 8;
export const MAX_TEXT_CHARS = 60_000;
export const TRUNCATED_MARK = "\n…(truncated)";

const TEXT_MIME = new Set([
  "application/json",
  "application/xml",
  "application/x-yaml",
  "application/yaml",
  "application/javascript",
  "application/typescript",
  "application/x-sh",
  "application/sql",
  "image/svg+xml",
]);
const IMAGE_MIME = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);
const IMAGE_EXT = new Set(["png", "jpg", "jpeg", "gif", "webp"]);
const TEXT_EXT = new Set(
  (
    "md markdown txt csv tsv log json jsonl yaml yml xml html htm svg css scss less js jsx ts tsx mjs cjs py rb go rs java kt swift c h cpp hpp cs " +
    "php sh zsh bash fish sql toml ini cfg conf env properties gradle tex rtfd org rst adoc mermaid graphql prisma vue svelte canvas"
  ).split(" "),
);

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

/** The kind of a file from its MIME type (when it has one) and the extension of its name. */
export function attachmentKind(mimeType: string, name: string): AttachmentKind {
  const mime = mimeType.trim().toLowerCase();
  const ext = extensionOf(name);
  if (TEXT_MIME.has(mime)) return "text";
  if (IMAGE_MIME.has(mime) || (mime === "" && IMAGE_EXT.has(ext))) return "image";
  if (mime === "application/pdf" || (mime === "" && ext === "pdf")) return "pdf";
  if (mime.startsWith("text/") || TEXT_EXT.has(ext)) return "text";
  return "binary";
}

export type Refusal = { reason: "unsupported" } | { reason: "too-large"; limit: number } | { reason: "too-many"; limit: number };

/**
 * Whether a file of `size` bytes may join a message that already has `count` attachments: null
 * when it may, else why not.
 */
export function refusalOf(kind: AttachmentKind, size: number, count: number): Refusal | null {
  if (kind === "binary") return { reason: "unsupported" };
  const limit = kind === "image" ? MAX_IMAGE_BYTES : MAX_FILE_BYTES;
  if (size > limit) return { reason: "too-large", limit };
  if (count >= MAX_ATTACHMENTS) return { reason: "too-many", limit: MAX_ATTACHMENTS };
  return null;
}

/** A text file's text as it is kept: cut to 60,000 characters, marked when cut. */
export function keptText(text: string): string {
  return text.length > MAX_TEXT_CHARS ? text.slice(0, MAX_TEXT_CHARS) + TRUNCATED_MARK : text;
}

function base64Of(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

/** What a file to attach must offer: its name, MIME type, size and bytes (a `File` does). */
export interface AttachableFile {
  name: string;
  type: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/**
 * The attachment of a file for a message that already has `count`, or the refusal. A file that
 * cannot be read is refused as "unsupported".
 */
export async function readAttachment(
  file: AttachableFile,
  count: number,
  id: string,
): Promise<{ attachment: ChatAttachment } | { refused: Refusal }> {
  const kind = attachmentKind(file.type, file.name);
  const refused = refusalOf(kind, file.size, count);
  if (refused) return { refused };
  const base = { id, name: file.name, kind, mimeType: file.type, size: file.size };
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (kind === "text") return { attachment: { ...base, text: keptText(new TextDecoder().decode(bytes)) } };
    return { attachment: { ...base, dataBase64: base64Of(bytes) } };
  } catch {
    return { refused: { reason: "unsupported" } };
  }
}

/** The media type an image or PDF is sent with. */
export function mediaType(attachment: Pick<ChatAttachment, "kind" | "mimeType" | "name">): string {
  if (attachment.kind === "pdf") return "application/pdf";
  const mime = attachment.mimeType.trim().toLowerCase();
  if (IMAGE_MIME.has(mime)) return mime;
  const ext = extensionOf(attachment.name);
  if (ext === "jpg" || ext === "jpeg") return "image/jpeg";
  if (IMAGE_EXT.has(ext)) return `image/${ext}`;
  return "image/png";
}

export const dataUrl = (attachment: ChatAttachment): string => `data:${mediaType(attachment)};base64,${attachment.dataBase64 ?? ""}`;

/** The images and PDFs of a message that carry data (what goes as media parts). */
export function mediaOf(message: ChatMessage, withPdf = true): ChatAttachment[] {
  return (message.attachments ?? []).filter((a) => a.dataBase64 && (a.kind === "image" || (withPdf && a.kind === "pdf")));
}

function block(attachment: ChatAttachment): string | null {
  if (attachment.kind === "text") return `Attached file "${attachment.name}":\n\`\`\`\n${attachment.text ?? ""}\n\`\`\``;
  if (attachment.kind === "binary")
    return `[Attached file "${attachment.name}" (${attachment.mimeType || "unknown type"}, ${attachment.size} bytes) — content could not be included: unsupported format]`;
  return null;
}

/**
 * A user message's text for the model: its content, then (after a blank line) a block per text
 * or binary attachment, blank lines between. With `pdfLines`, a PDF the provider cannot read is
 * named on a line of its own.
 */
export function messageText(message: ChatMessage, pdfLines = false): string {
  const attachments = message.attachments ?? [];
  const blocks = attachments.map(block).filter((b): b is string => b != null);
  let text = [message.content, ...blocks].filter((t, i) => i > 0 || t !== "").join("\n\n");
  if (pdfLines) {
    const lines = attachments.filter((a) => a.kind === "pdf").map((a) => `[Attached PDF "${a.name}" — this provider cannot read PDF input]`);
    if (lines.length) text = text === "" ? lines.join("\n") : `${text}\n\n${lines.join("\n")}`;
  }
  return text;
}
