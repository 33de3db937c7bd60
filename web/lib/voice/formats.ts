// The recording's formats: which the recorder is asked for, the file extension of a type, and
// the audio format a speech model is told.

/** The types asked of the recorder, in order, with their extensions. */
export const RECORDING_TYPES: ReadonlyArray<{ type: string; ext: string }> = [
  { type: "audio/mp4;codecs=mp4a.40.2", ext: "m4a" },
  { type: "audio/mp4", ext: "m4a" },
  { type: "audio/aac", ext: "m4a" },
  { type: "audio/ogg;codecs=opus", ext: "ogg" },
  { type: "audio/ogg", ext: "ogg" },
];

/** The extension of a recording's type; `fallback` when the type names none we know. */
export function extensionForType(type: string, fallback: string): string {
  const t = type.toLowerCase();
  if (t.includes("mp4") || t.includes("m4a") || t.includes("aac")) return "m4a";
  if (t.includes("ogg")) return "ogg";
  if (t.includes("mpeg") || t.includes("mp3")) return "mp3";
  if (t.includes("wav")) return "wav";
  if (t.includes("webm")) return "webm";
  return fallback;
}

/** The "input_audio" format of a type. */
export function inputAudioFormat(type: string): string {
  const t = type.toLowerCase();
  if (t.includes("webm")) return "webm";
  if (t.includes("ogg")) return "ogg";
  if (t.includes("mp4") || t.includes("m4a") || t.includes("aac")) return "m4a";
  if (t.includes("wav")) return "wav";
  if (t.includes("mpeg") || t.includes("mp3")) return "mp3";
  return "webm";
}
