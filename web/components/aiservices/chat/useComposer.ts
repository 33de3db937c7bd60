// The composer's input handling: the text, the attached files (read under the attachment rules,
// refusals kept for the note), paste and drop (only when the panel is configured), and Enter,
// which sends unless Shift is held or an input method is composing.
import { useCallback, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent } from "react";

import { readAttachments, type AttachmentRejection, type ChatAttachment } from "@/lib/ai";

export interface Composer {
  text: string;
  setText(text: string): void;
  attachments: ChatAttachment[];
  rejected: AttachmentRejection[];
  dismissRejected(): void;
  addFiles(files: readonly File[]): Promise<void>;
  remove(id: string): void;
  canSend: boolean;
  submit(): void;
  onKeyDown(e: KeyboardEvent<HTMLTextAreaElement>): void;
  onPaste(e: ClipboardEvent<HTMLTextAreaElement>): void;
  onDragOver(e: DragEvent): void;
  onDrop(e: DragEvent): void;
}

export function useComposer(configured: boolean, busy: boolean, send: (text: string, attachments: ChatAttachment[]) => void): Composer {
  const [text, setText] = useState("");
  const [attachments, setAttachments] = useState<ChatAttachment[]>([]);
  const [rejected, setRejected] = useState<AttachmentRejection[]>([]);

  const addFiles = useCallback(
    async (files: readonly File[]) => {
      if (files.length === 0) return;
      const read = await readAttachments(files, attachments.length);
      setAttachments((now) => [...now, ...read.attachments]);
      setRejected(read.rejected);
    },
    [attachments.length],
  );

  const canSend = !busy && (text.trim() !== "" || attachments.length > 0);
  const submit = () => {
    if (!canSend) return;
    send(text, attachments);
    setText("");
    setAttachments([]);
    setRejected([]);
  };

  return {
    text,
    setText,
    attachments,
    rejected,
    dismissRejected: () => setRejected([]),
    addFiles,
    remove: (id) => setAttachments((now) => now.filter((a) => a.id !== id)),
    canSend,
    submit,
    onKeyDown(e) {
      if (e.key !== "Enter" || e.shiftKey || e.nativeEvent.isComposing || e.keyCode === 229) return;
      e.preventDefault();
      submit();
    },
    onPaste(e) {
      const files = [...(e.clipboardData?.files ?? [])];
      if (!configured || files.length === 0) return;
      e.preventDefault();
      void addFiles(files);
    },
    onDragOver(e) {
      if (configured && e.dataTransfer?.types.includes("Files")) e.preventDefault();
    },
    onDrop(e) {
      if (!configured) return;
      const files = [...(e.dataTransfer?.files ?? [])];
      if (files.length === 0) return;
      e.preventDefault();
      void addFiles(files);
    },
  };
}
