"use client";
// A locked secret note: its name, the password field and "Unlock", and, when the note has a
// passkey and the window offers passkeys, "Unlock with passkey". Errors stay until another note
// is opened (the view is made anew for each note).
import { useState } from "react";

import { PasswordField } from "@/components/shared";
import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { useNote, type DocRef } from "@/lib/workspace";

import { parseEnvelope, passkeysAvailable, unlockWithPasskey, unlockWithPassword } from "../../lib/secret";
import "./secret.css";

export function UnlockView({ docRef, name }: { docRef: DocRef; name: string }) {
  const { t } = useI18n();
  const note = useNote(docRef.root, docRef.relPath).data;
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const withPasskey = passkeysAvailable() && note != null && parseEnvelope(note.markdownBody)?.passkey != null;

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  const submit = () => {
    if (busy || password === "") return;
    void run(() => unlockWithPassword(docRef.root, docRef.relPath, password));
  };

  return (
    <article className="orv-doc orv-doc--note orv-secret-unlock">
      <h1 className="orv-secret-unlock__title">{name}</h1>
      <p className="orv-secret-unlock__caption">{t("secret.unlock.caption")}</p>
      <form
        className="orv-secret-unlock__form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <PasswordField
          className="orv-secret-unlock__password"
          aria-label={t("secret.unlock.password")}
          placeholder={t("secret.unlock.password")}
          autoComplete="current-password"
          autoFocus
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        <button type="submit" className="orv-secret__button orv-secret__button--primary" disabled={busy || password === ""}>
          {t("secret.unlock.unlock")}
        </button>
      </form>
      {error && (
        <p className="orv-secret-unlock__error" role="alert">
          {error}
        </p>
      )}
      {withPasskey && (
        <>
          <div className="orv-secret-unlock__or">{t("secret.unlock.or")}</div>
          <button
            type="button"
            className="orv-secret__button orv-secret-unlock__passkey"
            disabled={busy}
            onClick={() => void run(() => unlockWithPasskey(docRef.root, docRef.relPath))}
          >
            {t("secret.unlock.withPasskey")}
          </button>
        </>
      )}
    </article>
  );
}
