// The text of a mind map for the features that read documents as text: every sheet's title, then
// its topics in pre-order, each with its title, its memo and its labels.
import { registerTextRoute } from "@/lib/extract";
import { openArchive, readEntryText } from "@/lib/zip";

import { CONTENT, CONTENT_LIMIT, readContent } from "./codec";
import { walkTopics } from "./model";

export async function mindmapText(bytes: Uint8Array): Promise<string> {
  const entry = (await openArchive(bytes)).file(CONTENT);
  if (!entry) return "";
  const lines: string[] = [];
  const add = (text: string | undefined) => {
    const t = text?.trim() ?? "";
    if (t !== "") lines.push(t);
  };
  for (const sheet of readContent(await readEntryText(entry, CONTENT_LIMIT))) {
    add(sheet.title);
    for (const topic of walkTopics(sheet.root)) {
      add(topic.title);
      add(topic.note);
      if (topic.labels?.length) lines.push(topic.labels.join(" "));
    }
  }
  return lines.join("\n");
}

/** Lets the text extraction read ".xmind" files; answers the function that takes that out again. */
export function contributeMindmapText(): () => void {
  return registerTextRoute("xmind", mindmapText);
}
