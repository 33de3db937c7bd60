// The editor's settings slice, the attachment folders (kept with the settings, which the viewers
// read it from too); the editor registers it with its section.
export { attachmentSettings, DEFAULT_ATTACHMENT_FOLDERS, type AttachmentSettings } from "@/lib/settings";
