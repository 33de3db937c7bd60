"use client";

import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { INVALID_LINK_URL } from "@/lib/workspace/data";

export interface LinkDialogProps {
  /** "sidebar.addLink", "sidebar.editLink" or "folder.newLink". */
  titleKey: string;
  initialUrl?: string;
  initialTitle?: string;
  /** Rejects (or answers false) when the address is refused: the dialog stays open. */
  onSubmit(url: string, title: string): Promise<void | boolean> | void | boolean;
  onClose(): void;
}

/** The link dialog: an address and an optional title; Enter submits, Escape cancels. */
export function LinkDialog({ titleKey, initialUrl = "", initialTitle = "", onSubmit, onClose }: LinkDialogProps) {
  const { t } = useI18n();
  const [url, setUrl] = useState(initialUrl);
  const [title, setTitle] = useState(initialTitle);
  const [error, setError] = useState<string | null>(null);
  const submit = async () => {
    if (url.trim() === "") return;
    try {
      const ok = await onSubmit(url, title);
      if (ok === false) setError(INVALID_LINK_URL);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    }
  };
  return (
    <div className="orv-linkdlg-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        className="orv-linkdlg"
        role="dialog"
        aria-label={t(titleKey)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Enter") {
            e.preventDefault();
            void submit();
          } else if (e.key === "Escape") onClose();
        }}
      >
        <div className="orv-linkdlg__title">{t(titleKey)}</div>
        <input className="orv-linkdlg__url" autoFocus placeholder="https://…" value={url} onChange={(e) => setUrl(e.target.value)} />
        <label className="orv-linkdlg__label">
          {t("sidebar.link.titleOptional")}
          <input
            className="orv-linkdlg__name"
            placeholder={t("sidebar.link.titlePlaceholder")}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
          />
        </label>
        {error && <div className="orv-linkdlg__error">{error}</div>}
        <div className="orv-linkdlg__actions">
          <button type="button" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="orv-linkdlg__ok" disabled={url.trim() === ""} onClick={() => void submit()}>
            {t("common.save")}
          </button>
        </div>
      </div>
    </div>
  );
}
