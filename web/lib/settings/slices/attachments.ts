// The attachment folders: where the editor puts pasted and dropped files (the default one) and
// where links and the viewers' embeds look for them. The editor registers the slice and its
// section; the viewers read it too, so it lives here rather than in the editor.
import { normalizeFolderName, unique, type SettingsSlice } from "../slice";

export interface AttachmentSettings {
  attachmentFolders?: string[];
  defaultAttachmentFolder?: string;
}

export const DEFAULT_ATTACHMENT_FOLDERS = ["_files", ".files"] as const;

function folderList(v: unknown): string[] {
  return Array.isArray(v) ? unique(v.map(normalizeFolderName).filter((n): n is string => n != null)) : [];
}

export const attachmentSettings: SettingsSlice<AttachmentSettings, Required<AttachmentSettings>> = {
  id: "attachments",
  keys: ["attachmentFolders", "defaultAttachmentFolder"],
  normalize(src) {
    const out: AttachmentSettings = {};
    const folders = folderList(src.attachmentFolders);
    if (folders.length) out.attachmentFolders = folders;
    const effective = folders.length ? folders : [...DEFAULT_ATTACHMENT_FOLDERS];
    const defaultFolder = normalizeFolderName(src.defaultAttachmentFolder);
    if (defaultFolder && effective.includes(defaultFolder)) out.defaultAttachmentFolder = defaultFolder;
    return out;
  },
  effective(s) {
    const attachmentFolders = s.attachmentFolders ?? [...DEFAULT_ATTACHMENT_FOLDERS];
    return { attachmentFolders, defaultAttachmentFolder: s.defaultAttachmentFolder ?? attachmentFolders[0] };
  },
};
