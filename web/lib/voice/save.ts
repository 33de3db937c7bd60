// Saving a finished recording into the workspace: the audio file in the chosen folder, and the
// note that links it beside it (or in "Voice" when that folder is hidden).
import type { QueryClient } from "@tanstack/react-query";

import { saveNote, writeFile, writeTextFile } from "@/lib/workspace";

import { audioStem, minutesPath, recordingPath, transcriptNotePath, voiceNoteBody, voiceStamp } from "./paths";

export interface SavedRecording {
  audioPath: string;
  notePath: string;
}

export async function saveRecording(
  queryClient: QueryClient,
  root: string,
  recording: { base64: string; ext: string; location: string },
  now = new Date(),
): Promise<SavedRecording> {
  const audioPath = recordingPath(recording.location, voiceStamp(now), recording.ext);
  await writeFile(queryClient, root, { relPath: audioPath, base64: recording.base64 });
  const notePath = transcriptNotePath(audioPath);
  const iso = now.toISOString();
  await saveNote(queryClient, root, {
    relPath: notePath,
    meta: { id: crypto.randomUUID(), title: audioStem(notePath), created: iso, updated: iso },
    markdownBody: voiceNoteBody(audioPath),
    blocks: null,
  });
  return { audioPath, notePath };
}

/** Writes the minutes document of an audio file (replacing one there); answers its path. */
export async function saveMinutes(queryClient: QueryClient, root: string, audioPath: string, html: string): Promise<string> {
  const path = minutesPath(audioPath);
  await writeTextFile(queryClient, root, { relPath: path, content: html });
  return path;
}
