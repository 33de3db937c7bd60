"use client";

import { useCallback, useEffect, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { passkeySupported, registerVault, saveProfile, sshProfiles, terminalClient, type SshForm, type SshProfile } from "@/lib/terminal";

import { SshProfileForm } from "./SshProfileForm";
import { useSshProfiles } from "./useSshProfiles";
import { TrashIcon } from "@/components/shared";

export interface SshConnectModalProps {
  open: boolean;
  onClose(): void;
  onConnect(profile: SshProfile): void;
}

const isPassword = (p: SshProfile) => p.auth === "password";
const authDesc = (p: SshProfile) =>
  p.auth === "password"
    ? p.secretStore === "passkey"
      ? "ssh.authDesc.passwordPasskey"
      : "ssh.authDesc.password"
    : p.auth === "fido2"
      ? "ssh.authDesc.securityKey"
      : "ssh.authDesc.key";

/** The saved SSH connections: connect, edit, delete, or add one. */
export function SshConnectModal({ open, onClose, onConnect }: SshConnectModalProps) {
  const { t } = useI18n();
  const profiles = useSshProfiles();
  const [editing, setEditing] = useState<SshProfile | "new" | null>(null);
  const [noSecret, setNoSecret] = useState<Set<string>>(new Set());
  const [noticeFor, setNoticeFor] = useState<string | null>(null);

  // which password profiles have no password to hand to ssh
  useEffect(() => {
    if (!open) return;
    let live = true;
    void Promise.all(
      profiles.filter(isPassword).map(async (p) => {
        if (p.secretStore === "passkey") return p.vault ? null : p.id;
        const has = await terminalClient.hasSshSecret(p.id).catch(() => false);
        return has ? null : p.id;
      }),
    ).then((ids) => live && setNoSecret(new Set(ids.filter((i): i is string => i != null))));
    return () => {
      live = false;
    };
  }, [open, profiles]);

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, onClose]);

  const connect = useCallback(
    (p: SshProfile) => {
      // A profile without its password says so once; a second Connect opens ssh, which asks itself.
      if (noSecret.has(p.id) && noticeFor !== p.id) return setNoticeFor(p.id);
      setNoticeFor(null);
      onConnect(p);
    },
    [noSecret, noticeFor, onConnect],
  );

  const remove = (p: SshProfile) => {
    if (isPassword(p) && (p.secretStore ?? "keychain") === "keychain") void terminalClient.deleteSshSecret(p.id).catch(() => {});
    sshProfiles.remove(p.id);
  };

  const save = async (form: SshForm) => {
    const current = editing === "new" ? null : editing;
    await saveProfile(form, current, {
      setSecret: (id, pw) => terminalClient.setSshSecret(id, pw),
      deleteSecret: (id) => terminalClient.deleteSshSecret(id),
      registerVault: (name, pw) => (passkeySupported() ? registerVault(name, pw) : Promise.reject(new Error(t("ssh.passkey.unavailable")))),
      write: (p, isNew) => (isNew ? void sshProfiles.add(p) : sshProfiles.update(p.id, p)),
    });
    setEditing(null);
  };

  if (!open) return null;
  return (
    <div
      className="orv-ssh-modal"
      role="dialog"
      aria-modal="true"
      aria-label={t("ssh.modal.aria")}
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div className="orv-ssh-modal__panel">
        <div className="orv-ssh-modal__head">
          <h2>{t("ssh.modal.title")}</h2>
          <button type="button" aria-label={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        {editing ? (
          <SshProfileForm editing={editing === "new" ? null : editing} onSave={save} onCancel={() => setEditing(null)} />
        ) : (
          <>
            <ul className="orv-ssh-modal__list">
              {profiles.map((p) => (
                <li key={p.id} className="orv-ssh-modal__row">
                  <span className="orv-ssh-modal__name">{p.name}</span>
                  <span className="orv-ssh-modal__where">
                    {p.user}@{p.host}:{p.port} · {t(authDesc(p))}
                  </span>
                  {noSecret.has(p.id) && (
                    <span className="orv-ssh-modal__badge" title={t("ssh.badge.noSecret.title")}>
                      {t("ssh.badge.noSecret")}
                    </span>
                  )}
                  <button type="button" className="orv-ssh-modal__connect" onClick={() => connect(p)}>
                    {t("ssh.connect")}
                  </button>
                  <button type="button" aria-label={t("ssh.edit.aria", { name: p.name })} onClick={() => setEditing(p)}>
                    ✎
                  </button>
                  <button type="button" aria-label={t("ssh.delete.aria", { name: p.name })} onClick={() => remove(p)}>
                    <TrashIcon />
                  </button>
                  {noticeFor === p.id && <p className="orv-ssh-modal__notice">{t("ssh.connect.noSecret")}</p>}
                </li>
              ))}
            </ul>
            <button type="button" className="orv-ssh-modal__new" onClick={() => setEditing("new")}>
              + {t("ssh.form.newTitle")}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
