// The type a viewer gives the blob of a file's contents.
import { mimeOf } from "@/lib/workspace";

import type { ViewerData, ViewerEntry } from "./types";

const UNKNOWN = "application/octet-stream";

/** The file's MIME type: the listing's, else the storage's, else the one its name tells; unknown types count last. */
export function fileMime(entry: ViewerEntry, data: ViewerData | null): string {
  for (const mime of [entry.mime, data?.mime]) if (mime && mime !== UNKNOWN) return mime;
  return mimeOf(entry.name);
}

/** Audio and video play as their own type when it is one of theirs, else as WebM audio or MP4 video. */
export function mediaType(mime: string, media: "audio" | "video"): string {
  if (mime.startsWith(`${media}/`)) return mime;
  return media === "audio" ? "audio/webm" : "video/mp4";
}
