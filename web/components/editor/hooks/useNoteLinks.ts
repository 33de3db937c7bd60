// What a note's links lead to, for its editor: following a wiki link (the note or file it names,
// else a new draft), the "[" menu's link targets, image embeds in the workspace's attachment
// folders, audio files and link previews. Names that leave the workspace resolve to nothing.
import { useCallback, useMemo } from "react";

import { unfurl } from "@/lib/links";
import { attachmentSettings } from "@/lib/editor/attachmentSettings";
import { audioMinutesAction } from "@/lib/editor/audioMinutes";
import { useSettingsSlice } from "@/lib/settings";
import { folderOf, joinInside, useFollowLink, useLinkResolvers, useLinkTargets } from "@/lib/workspace";

import type { EditorProps } from "../types";

type NoteLinks = Pick<EditorProps, "linkTargets" | "onFollowLink" | "unfurl" | "resolveEmbed" | "resolveAttachment" | "onAudioMinutes">;

export function useNoteLinks(mainRoot: string, root: string, relPath: string): NoteLinks {
  const [attachments] = useSettingsSlice(mainRoot, attachmentSettings);
  const links = useLinkResolvers(root, attachments.attachmentFolders);
  const onFollowLink = useFollowLink(root);
  const linkTargets = useLinkTargets(root);
  // an audio link read as a workspace path, as the host answers it, and, when nothing is there,
  // beside the note (where the editor writes the links of pasted files)
  const resolveAttachment = useCallback(
    async (href: string) => {
      const found = await links.resolveAttachment(href);
      if (found) return found;
      const folder = folderOf(relPath);
      if (folder === "" || /^[/\\]/.test(href)) return null;
      const beside = joinInside(folder, href);
      return beside != null && beside.startsWith(`${folder}/`) ? links.resolveAttachment(beside) : null;
    },
    [links, relPath],
  );
  // the minutes action of audio players, when a feature provides one
  const minutes = audioMinutesAction();
  const onAudioMinutes = useMemo(() => (minutes ? (href: string) => minutes({ root, notePath: relPath, href }) : undefined), [minutes, root, relPath]);
  return { linkTargets, onFollowLink, unfurl, resolveEmbed: links.resolveEmbed, resolveAttachment, onAudioMinutes };
}
