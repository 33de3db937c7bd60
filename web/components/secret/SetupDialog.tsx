"use client";
// "Convert to Secret Note": the password twice (each with its eye), the warning that a forgotten
// password loses the contents, "Cancel" and "Convert to Secret Note". Too short or different
// entries are refused here; a conversion error shows its message. A click outside closes the
// dialog unless a conversion runs.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { PasswordField } from "@/components/shared";
import { errorText } from "@/lib/client";
import { useI18n } from "@/lib/i18n";

import { closeSecretSetup, convertToSecret, setupPasswordError, useSecretSetup, type SetupRequest } from "../../lib/secret";
import "./secret.css";

function SetupDialog({ request }: { request: SetupRequest }) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const ready = !busy && password !== "" && confirm !== "";

  const submit = async () => {
    if (!ready) return;
    const local = setupPasswordError(password, confirm);
    if (local) return setError(t(local));
    setBusy(true);
    try {
      await convertToSecret(queryClient, request.root, request.relPath, password);
      closeSecretSetup();
      request.onConverted?.();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  const field = (value: string, set: (v: string) => void, labelKey: string, placeholderKey: string, autoFocus: boolean) => (
    <label className="orv-secret-setup__field">
      <span>{t(labelKey)}</span>
      <PasswordField
        value={value}
        placeholder={t(placeholderKey)}
        autoComplete="new-password"
        autoFocus={autoFocus}
        showLabel={t("secret.setup.showPassword")}
        hideLabel={t("secret.setup.hidePassword")}
        onChange={(e) => {
          set(e.target.value);
          setError(null);
        }}
      />
    </label>
  );

  return (
    <div className="orv-modal" onMouseDown={(e) => e.target === e.currentTarget && !busy && closeSecretSetup()}>
      <form
        className="orv-secret-setup"
        role="dialog"
        aria-modal="true"
        aria-label={t("secret.setup.ariaLabel")}
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <h2 className="orv-secret-setup__title">{t("secret.setup.title")}</h2>
        <p className="orv-secret-setup__name">{request.name}</p>
        {field(password, setPassword, "secret.setup.password", "secret.setup.passwordPlaceholder", true)}
        {field(confirm, setConfirm, "secret.setup.confirmPassword", "secret.setup.confirmPlaceholder", false)}
        {error && (
          <p className="orv-secret-setup__error" role="alert">
            {error}
          </p>
        )}
        <p className="orv-secret-setup__warn">{t("secret.setup.warn")}</p>
        <div className="orv-secret-setup__buttons">
          <button type="button" className="orv-secret__button" disabled={busy} onClick={closeSecretSetup}>
            {t("common.cancel")}
          </button>
          <button type="submit" className="orv-secret__button orv-secret__button--primary" disabled={!ready}>
            {t("secret.setup.title")}
          </button>
        </div>
      </form>
    </div>
  );
}

/** The body panel that shows the set-up dialog while a conversion is asked for. */
export function SecretSetupHost() {
  const request = useSecretSetup();
  return request ? <SetupDialog key={`${request.root}\u0000${request.relPath}`} request={request} /> : null;
}
