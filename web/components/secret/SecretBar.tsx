"use client";
// Above the editor of an unlocked secret note: its state, "Lock", the passkey action ("Remove
// passkey" when it has one, else "Add passkey" where the window offers passkeys) and "Remove
// encryption". Every button waits while an operation runs; a failure becomes a notice.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { showNotice, type DocRef } from "@/lib/workspace";

import { addPasskey, lockNote, passkeysAvailable, removeEncryption, removePasskey, useUnlockEntry } from "../../lib/secret";
import "./secret.css";

export interface SecretBarProps {
  docRef: DocRef;
  /** Saves what the editor holds unsaved (the lock waits for it). */
  flush(): Promise<void>;
}

export function SecretBar({ docRef, flush }: SecretBarProps) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const entry = useUnlockEntry(docRef.root, docRef.relPath);
  const [busy, setBusy] = useState(false);
  const { root, relPath } = docRef;
  const run = (work: () => Promise<void>, confirmKey?: string) => {
    if (confirmKey && !window.confirm(t(confirmKey))) return;
    setBusy(true);
    work()
      .catch((e: unknown) => showNotice(errorText(e)))
      .finally(() => setBusy(false));
  };
  const hasPasskey = entry?.envelope.passkey != null;
  return (
    <div className="orv-secret-bar" role="toolbar" aria-label={t("secret.bar.status")}>
      <span className="orv-secret-bar__status">{`\u{1F513} ${t("secret.bar.status")}`}</span>
      <span className="orv-secret-bar__actions">
        <button
          type="button"
          className="orv-secret__button orv-secret-bar__lock"
          disabled={busy}
          onClick={() => run(() => lockNote(root, relPath, flush))}
        >
          {t("secret.bar.lock")}
        </button>
        {hasPasskey ? (
          <button
            type="button"
            className="orv-secret__button orv-secret-bar__passkey"
            disabled={busy}
            onClick={() => run(() => removePasskey(queryClient, root, relPath), "secret.bar.confirmRemovePasskey")}
          >
            {t("secret.bar.removePasskey")}
          </button>
        ) : (
          passkeysAvailable() && (
            <button
              type="button"
              className="orv-secret__button orv-secret-bar__passkey"
              disabled={busy}
              onClick={() =>
                run(async () => {
                  await flush();
                  await addPasskey(queryClient, root, relPath);
                })
              }
            >
              {t("secret.bar.addPasskey")}
            </button>
          )
        )}
        <button
          type="button"
          className="orv-secret__button orv-secret-bar__plain"
          disabled={busy}
          onClick={() =>
            run(async () => {
              await flush();
              await removeEncryption(queryClient, root, relPath);
            }, "secret.bar.confirmRemoveEncryption")
          }
        >
          {t("secret.bar.removeEncryption")}
        </button>
      </span>
    </div>
  );
}
