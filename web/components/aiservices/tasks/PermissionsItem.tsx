"use client";
// The status bar's chip of the task runs' permission prompts: how many wait, and the list of them
// with the tool each run wants to use, where it runs and what it would touch, to allow or deny.
import { useSyncExternalStore } from "react";

import { answerPermission, pendingPermissions, subscribePermissions, type PermissionPrompt } from "@/lib/agents";
import { useI18n } from "@/lib/i18n";
import type { StatusChipProps, StatusItem } from "@/lib/workspace";

import "./permissions.css";

const NONE: readonly PermissionPrompt[] = [];

export function usePermissionPrompts(): readonly PermissionPrompt[] {
  return useSyncExternalStore(subscribePermissions, pendingPermissions, () => NONE);
}

function PermissionsChip({ data, popover }: StatusChipProps<readonly PermissionPrompt[]>) {
  const { t } = useI18n();
  const label = t("statusbar.permissions.aria", { count: data.length });
  return (
    <>
      <button
        type="button"
        className="orv-statusbar__chip orv-taskperm__chip"
        aria-label={label}
        title={label}
        aria-pressed={popover.open}
        onClick={popover.toggle}
      >
        <span aria-hidden="true">🔐</span> {data.length}
      </button>
      {popover.open ? (
        <>
          <div className="orv-statusbar__backdrop" onClick={popover.close} aria-hidden="true" />
          <div className="orv-taskperm" role="dialog" aria-label={t("statusbar.permissions.title")}>
            <div className="orv-taskperm__head">{t("statusbar.permissions.title")}</div>
            {data.length === 0 ? <div className="orv-taskperm__empty">{t("statusbar.permissions.empty")}</div> : null}
            <ul className="orv-taskperm__list">
              {data.map((p) => (
                <li key={p.id} className="orv-taskperm__item" data-prompt={p.id}>
                  <span className="orv-taskperm__title">{p.title}</span>
                  <span>
                    {t("statusbar.permissions.wants")} <strong>{p.toolName}</strong>
                  </span>
                  {p.detail ? <span className="orv-taskperm__detail">{p.detail}</span> : null}
                  <span className="orv-taskperm__detail">{p.cwd}</span>
                  <span className="orv-taskperm__actions">
                    <button type="button" className="orv-taskperm__deny" onClick={() => answerPermission(p.id, false)}>
                      {t("settings.privacy.deny")}
                    </button>
                    <button type="button" className="orv-taskperm__allow" onClick={() => answerPermission(p.id, true)}>
                      {t("settings.privacy.allow")}
                    </button>
                  </span>
                </li>
              ))}
            </ul>
          </div>
        </>
      ) : null}
    </>
  );
}

/** Shown while any prompt waits, on the desktop (where task runs ask). */
export const permissionsItem: StatusItem<readonly PermissionPrompt[]> = {
  id: "agents.task-permissions",
  side: "end",
  order: 35,
  useData: () => {
    const prompts = usePermissionPrompts();
    return prompts.length > 0 ? prompts : null;
  },
  Chip: PermissionsChip,
};
