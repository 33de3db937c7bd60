"use client";
// The composer: the rejection note, the attachment chips, the text box, the attach button with
// its hidden file input, the profile picker and the send / stop button.
import { useRef } from "react";

import { MAX_ATTACHMENTS } from "@/lib/ai";
import { sizeLabel } from "@/lib/aiservices/chat/links";
import { useI18n } from "@/lib/i18n";

import { AttachmentThumbs } from "./ChatMessages";
import type { Composer } from "./useComposer";

export interface PickerProfile {
  id: string;
  name: string;
  model: string;
  providerLabel: string;
}

export interface ChatComposerProps {
  composer: Composer;
  busy: boolean;
  global: boolean;
  profiles: readonly PickerProfile[];
  selectedId: string;
  onSelectProfile?: (id: string) => void;
  onStop(): void;
}

function RejectionNote({ composer }: { composer: Composer }) {
  const { t } = useI18n();
  if (composer.rejected.length === 0) return null;
  const lines: string[] = [];
  let tooMany = false;
  for (const r of composer.rejected) {
    if (r.reason === "too-many") {
      if (!tooMany) lines.push(t("chat.attach.tooMany", { max: MAX_ATTACHMENTS }));
      tooMany = true;
    } else if (r.reason === "too-large") lines.push(t("chat.attach.tooLarge", { name: r.name, max: Math.round((r.maxBytes ?? 0) / 1_048_576) }));
    else lines.push(t("chat.attach.unsupported", { name: r.name }));
  }
  return (
    <div className="orv-chat__reject" role="status">
      {lines.map((l, i) => (
        <div key={i}>{l}</div>
      ))}
      <button type="button" className="orv-chat__rejectClose" aria-label={t("common.close")} onClick={composer.dismissRejected}>
        ×
      </button>
    </div>
  );
}

function ProfilePicker({ profiles, selectedId, onSelectProfile }: Pick<ChatComposerProps, "profiles" | "selectedId" | "onSelectProfile">) {
  const { t } = useI18n();
  if (profiles.length > 1)
    return (
      <select className="orv-chat__profile" aria-label={t("chat.profile.aria")} value={selectedId} onChange={(e) => onSelectProfile?.(e.target.value)}>
        {profiles.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name.trim() || t("chat.profile.unnamed")}
          </option>
        ))}
      </select>
    );
  const only = profiles[0];
  if (!only) return null;
  return (
    <span className="orv-chat__profile orv-chat__profile--one" aria-label={t("chat.profile.aria")}>
      {only.name.trim() || only.providerLabel}
      {only.model ? ` · ${only.model}` : ""}
    </span>
  );
}

export function ChatComposer({ composer, busy, global, profiles, selectedId, onSelectProfile, onStop }: ChatComposerProps) {
  const { t } = useI18n();
  const input = useRef<HTMLInputElement>(null);
  return (
    <div className="orv-chat__composer">
      <RejectionNote composer={composer} />
      {composer.attachments.length > 0 ? (
        <div className="orv-chat__chips">
          {composer.attachments.map((a) => (
            <span key={a.id} className="orv-chat__chip">
              <AttachmentThumbs attachments={[{ ...a, name: "" }]} />
              <span className="orv-chat__chipName">{a.name}</span> <span className="orv-chat__chipSize">{sizeLabel(a.size)}</span>
              <button type="button" aria-label={t("chat.attach.remove")} onClick={() => composer.remove(a.id)}>
                ×
              </button>
            </span>
          ))}
        </div>
      ) : null}
      <textarea
        className="orv-chat__input"
        value={composer.text}
        placeholder={t(global ? "chat.global.composer.placeholder" : "chat.composer.placeholder")}
        onChange={(e) => composer.setText(e.target.value)}
        onKeyDown={composer.onKeyDown}
        onPaste={composer.onPaste}
        rows={3}
      />
      <div className="orv-chat__bar">
        <button type="button" className="orv-chat__attach" aria-label={t("chat.attach")} title={t("chat.attach")} onClick={() => input.current?.click()}>
          📎
        </button>
        <input
          ref={input}
          type="file"
          multiple
          hidden
          onChange={(e) => {
            void composer.addFiles([...(e.target.files ?? [])]);
            e.target.value = "";
          }}
        />
        <ProfilePicker profiles={profiles} selectedId={selectedId} onSelectProfile={onSelectProfile} />
        {busy ? (
          <button type="button" className="orv-chat__stop" onClick={onStop}>
            {t("chat.stop")}
          </button>
        ) : (
          <button type="button" className="orv-chat__send" disabled={!composer.canSend} onClick={composer.submit}>
            {t("chat.send")}
          </button>
        )}
      </div>
    </div>
  );
}
