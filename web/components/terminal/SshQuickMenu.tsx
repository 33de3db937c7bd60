"use client";

import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { clampMenu } from "@/components/workspace";
import { useI18n } from "@/lib/i18n";
import { quickConnectAddress, type AnchorRect, type SshProfile } from "@/lib/terminal";

export interface SshQuickMenuProps {
  profiles: SshProfile[];
  anchor: AnchorRect;
  onConnect(profile: SshProfile): void;
  onManage(): void;
  onClose(): void;
}

/** The saved servers beside the rail's SSH button: one opens its terminal at once; the last entry opens the dialog. */
export function SshQuickMenu({ profiles, anchor, onConnect, onManage, onClose }: SshQuickMenuProps) {
  const { t } = useI18n();
  const ref = useRef<HTMLDivElement | null>(null);
  const x = anchor.right + 6;
  const [pos, setPos] = useState(() => clampMenu(x, anchor.top, 0, 0));

  useLayoutEffect(() => {
    const r = ref.current?.getBoundingClientRect();
    if (r && r.width > 0 && r.height > 0) setPos(clampMenu(x, anchor.top, r.width, r.height));
  }, [x, anchor.top, profiles.length]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <>
      <div className="orv-sshq__backdrop" onMouseDown={onClose} />
      <div ref={ref} className="orv-sshq" role="menu" aria-label={t("ssh.quick.aria")} style={{ left: pos.left, top: pos.top }}>
        <div className="orv-sshq__head">{t("ssh.quick.head")}</div>
        {profiles.length === 0 && <div className="orv-sshq__empty">{t("ssh.quick.empty")}</div>}
        {profiles.map((p) => (
          <button key={p.id} type="button" role="menuitem" className="orv-sshq__item" data-profile={p.id} onClick={() => onConnect(p)}>
            <span className="orv-sshq__name">{p.name}</span>
            <span className="orv-sshq__where">{quickConnectAddress(p)}</span>
          </button>
        ))}
        <div className="orv-sshq__sep" role="separator" />
        <button type="button" role="menuitem" className="orv-sshq__manage" onClick={onManage}>
          {t("ssh.quick.manage")}
        </button>
      </div>
    </>
  );
}
