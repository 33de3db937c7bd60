// The chat's attachments: reading the user's files under the attachment rules, and where a CLI
// agent finds them in its working folder.
import { normalizeRoot } from "@/lib/paths";

import { readAttachment, type AttachableFile } from "../providers/attachments";
import type { ChatAttachment } from "../types";
import type { AttachmentRejection } from "./types";

let counter = 0;
const attachmentId = () => `att-${Date.now().toString(36)}-${(counter++).toString(36)}`;

/** Reads `files` for a message that already holds `count` attachments. */
export async function readAttachments(
  files: readonly AttachableFile[],
  count: number,
): Promise<{ attachments: ChatAttachment[]; rejected: AttachmentRejection[] }> {
  const attachments: ChatAttachment[] = [];
  const rejected: AttachmentRejection[] = [];
  for (const file of files) {
    const read = await readAttachment(file, count + attachments.length, attachmentId());
    if ("attachment" in read) attachments.push(read.attachment);
    else if (read.refused.reason === "too-large") rejected.push({ name: file.name, reason: "too-large", maxBytes: read.refused.limit });
    else rejected.push({ name: file.name, reason: read.refused.reason });
  }
  return { attachments, rejected };
}

/** 32-bit FNV-1a over the code points of `text`, in base 36. */
export function fnv1a36(text: string): string {
  let hash = 0x811c9dc5;
  for (const ch of text) {
    hash ^= ch.codePointAt(0)!;
    hash = Math.imul(hash, 0x1000193) >>> 0;
  }
  return (hash >>> 0).toString(36);
}

/** The folder name of a workspace's chat files: its id cleaned, else one made from its main root. */
export function attachmentWorkspaceId(mainRoot: string, workspaceId?: string): string {
  const cleaned = (workspaceId ?? "").replace(/[^A-Za-z0-9._-]/g, "-").slice(0, 80);
  return cleaned !== "" ? cleaned : `workspace-${fnv1a36(normalizeRoot(mainRoot))}`;
}

/** A file name safe as a path segment ("attachment" when nothing is left). */
export function attachmentFileName(name: string): string {
  // eslint-disable-next-line no-control-regex
  const cleaned = name.replace(/[/\\\u0000-\u001f\u007f]/g, "");
  return cleaned === "" ? "attachment" : cleaned;
}

/** Where a CLI run finds attachment `index` of a message sent at `ms`, relative to the working root. */
export function attachmentPath(mainRoot: string, workspaceId: string | undefined, ms: number, index: number, name: string): string {
  return `.orvane/workspaces/${attachmentWorkspaceId(mainRoot, workspaceId)}/tmp/chat/${ms}-${index}-${attachmentFileName(name)}`;
}
