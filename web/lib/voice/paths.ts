// Where voice notes and their minutes go, and the note that links a recording.

const lastSlash = (p: string) => p.lastIndexOf("/");

/** The file name of a workspace path. */
export const fileNameOf = (path: string) => path.slice(lastSlash(path) + 1);

/** The file name without its extension; a name whose only dot is its first character keeps it. */
export function audioStem(path: string): string {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The folder the transcript note and the minutes of an audio file go to: beside it, else "Voice". */
export function companionFolder(audioPath: string): string {
  const cut = lastSlash(audioPath);
  const folder = cut < 0 ? "" : audioPath.slice(0, cut);
  return folder === "" || folder.split("/").some((s) => s.startsWith(".")) ? "Voice" : folder;
}

export const transcriptNotePath = (audioPath: string) => `${companionFolder(audioPath)}/${audioStem(audioPath)}.md`;
export const minutesPath = (audioPath: string) => `${companionFolder(audioPath)}/${audioStem(audioPath)}-회의록.html`;

/** A path as a Markdown link target: space, "(", ")" and "%" percent-encoded. */
export const linkTarget = (path: string) => path.replace(/[ ()%]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0")}`);

/** The voice note's Markdown: the link to the recording, then the transcript and the minutes when given. */
export function voiceNoteBody(audioPath: string, transcript?: string, minutes?: string): string {
  const lines = [`🎙 [${fileNameOf(audioPath)}](${linkTarget(audioPath)})`];
  if (transcript != null && transcript.trim() !== "") lines.push("", "## 전사 (Transcript)", "", transcript.trim());
  if (minutes != null && minutes.trim() !== "") lines.push("", "## 회의록", "", minutes.trim());
  return `${lines.join("\n")}\n`;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** The local date and time as "YYYYMMDD-HHMMSS". */
export const voiceStamp = (d: Date) =>
  `${String(d.getFullYear()).padStart(4, "0")}${pad(d.getMonth() + 1)}${pad(d.getDate())}-${pad(d.getHours())}${pad(d.getMinutes())}${pad(d.getSeconds())}`;

/** The folder a location names: surrounding spaces and slashes removed, "Daily" when nothing is left. */
export const saveFolder = (location: string) => location.trim().replace(/^\/+|\/+$/g, "") || "Daily";

export const recordingPath = (location: string, stamp: string, ext: string) => `${saveFolder(location)}/voice-${stamp}.${ext}`;

/** The save locations offered: "Daily", then the folders that are not hidden, in the locale's order. */
export function saveLocations(folders: readonly string[], locale?: string): string[] {
  const shown = folders.filter((f) => f !== "" && f !== "Daily" && !f.split("/").some((s) => s.startsWith(".")));
  return ["Daily", ...[...new Set(shown)].sort((a, b) => a.localeCompare(b, locale))];
}

/** A link's target read back as a path: each segment percent-decoded (a bad escape kept as written). */
export function decodeLinkPath(href: string): string {
  return href
    .split("/")
    .map((s) => {
      try {
        return decodeURIComponent(s);
      } catch {
        return s;
      }
    })
    .join("/");
}
