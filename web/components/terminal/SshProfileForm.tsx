"use client";

import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { badWord, canSubmit, EMPTY_FORM, formOf, passkeySupported, passwordRequired, type SshForm, type SshProfile } from "@/lib/terminal";

export interface SshProfileFormProps {
  editing: SshProfile | null;
  onSave(form: SshForm): Promise<void>;
  onCancel(): void;
}

function KeyBox({ keyPath }: { keyPath: string }) {
  const { t } = useI18n();
  const command = `ssh-add ${keyPath}`;
  const config = "AddKeysToAgent yes";
  const copy = (text: string) => void navigator.clipboard?.writeText(text).catch(() => {});
  return (
    <div className="orv-ssh-modal__keybox">
      <div className="orv-ssh-modal__keytitle">{t("ssh.keychain.title")}</div>
      <p>
        {t("ssh.keychain.desc.before")}
        <strong>{t("ssh.keychain.macOS")}</strong>
        {t("ssh.keychain.desc.after")}
      </p>
      <code>{command}</code>
      <button type="button" onClick={() => copy(command)}>
        {t("ssh.copy.command")}
      </button>
      <p>{t("ssh.keychain.applyHint")} ~/.ssh/config</p>
      <code>{config}</code>
      <button type="button" onClick={() => copy(config)}>
        {t("ssh.copy.config")}
      </button>
    </div>
  );
}

/** The new or edited connection. */
export function SshProfileForm({ editing, onSave, onCancel }: SshProfileFormProps) {
  const { t } = useI18n();
  const [form, setForm] = useState<SshForm>(editing ? formOf(editing) : EMPTY_FORM);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const field = (k: keyof SshForm) => ({ value: form[k], onChange: (e: { target: { value: string } }) => setForm({ ...form, [k]: e.target.value }) });
  const passkeys = passkeySupported();
  const bad = badWord(form);
  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      await onSave(form);
    } catch {
      setError(t("ssh.save.error"));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="orv-ssh-modal__form"
      onSubmit={(e) => {
        e.preventDefault();
        if (canSubmit(form, editing, busy)) void submit();
      }}
    >
      <h3>{editing ? t("ssh.form.editTitle") : t("ssh.form.newTitle")}</h3>
      <label>
        {t("ssh.field.name")}
        <input name="name" placeholder={t("ssh.field.name.placeholder")} {...field("name")} />
      </label>
      <label>
        {t("ssh.field.host")}
        <input name="host" placeholder="server.example.org" aria-invalid={bad === "host" ? "true" : undefined} {...field("host")} />
      </label>
      <label>
        {t("ssh.field.port")}
        <input name="port" inputMode="numeric" {...field("port")} />
      </label>
      <label>
        {t("ssh.field.user")}
        <input name="user" aria-invalid={bad === "user" ? "true" : undefined} {...field("user")} />
      </label>
      <div role="radiogroup" aria-label={t("ssh.auth.methodAria")} className="orv-ssh-modal__seg">
        {(["key", "password", "fido2"] as const).map((a) => (
          <button key={a} type="button" role="radio" aria-checked={form.auth === a} onClick={() => setForm({ ...form, auth: a })}>
            {t(a === "key" ? "ssh.auth.key" : a === "password" ? "ssh.auth.password" : "ssh.auth.securityKey")}
          </button>
        ))}
      </div>
      {form.auth !== "password" ? (
        <>
          <label>
            {t(form.auth === "fido2" ? "ssh.field.securityKeyPath" : "ssh.field.keyPath")}
            <input name="keyPath" placeholder="~/.ssh/id_ed25519" {...field("keyPath")} />
          </label>
          {form.auth === "key" && form.keyPath.trim() && <KeyBox keyPath={form.keyPath.trim()} />}
        </>
      ) : (
        <>
          <label>
            {t("ssh.field.password")}
            <input
              name="password"
              type="password"
              autoComplete="off"
              placeholder={passwordRequired(form, editing) ? "" : t("ssh.password.keep")}
              {...field("password")}
            />
          </label>
          <div role="radiogroup" aria-label={t("ssh.protect.aria")} className="orv-ssh-modal__seg">
            <span>{t("ssh.protectWith")}</span>
            <button
              type="button"
              role="radio"
              aria-checked={form.secretStore === "keychain"}
              onClick={() => setForm({ ...form, secretStore: "keychain" })}
            >
              {t("ssh.protect.keychain")}
            </button>
            <button
              type="button"
              role="radio"
              aria-checked={form.secretStore === "passkey"}
              disabled={!passkeys}
              title={passkeys ? undefined : t("ssh.passkey.unavailable")}
              onClick={() => setForm({ ...form, secretStore: "passkey" })}
            >
              {t("ssh.protect.passkey")}
            </button>
          </div>
          <p className="orv-ssh-modal__hint">
            {!passkeys ? t("ssh.passkey.unavailable") : form.secretStore === "passkey" ? t("ssh.hint.passkey") : t("ssh.hint.keychain")}
          </p>
          {!passkeys && <p className="orv-ssh-modal__hint">{t("ssh.hint.keychain")}</p>}
        </>
      )}
      {error && (
        <p className="orv-ssh-modal__error" role="alert">
          {error}
        </p>
      )}
      <div className="orv-ssh-modal__actions">
        <button type="button" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button type="submit" className="orv-ssh-modal__save" disabled={!canSubmit(form, editing, busy)}>
          {t("common.save")}
        </button>
      </div>
    </form>
  );
}
