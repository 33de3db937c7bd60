"use client";

import { useSyncExternalStore } from "react";

import { type I18n, useI18n } from "@/lib/i18n";
import { type Toast, currentToasts, dismissToast, subscribeToasts } from "@/lib/workspace/store/toasts";

const none: readonly Toast[] = [];

function content(toast: Toast, t: I18n["t"]): { className: string; title: string; sub?: string; icon?: string; onOpen?: () => void } {
  if (toast.kind === "inbox")
    return {
      className: "orv-inbox-toast",
      title: t("inbox.toast.title", { count: toast.count }),
      sub: t("inbox.toast.sub"),
      icon: "✦",
      onOpen: toast.onOpen,
    };
  if (toast.kind === "open") return { className: "orv-inbox-toast", title: toast.title, sub: toast.sub, icon: toast.icon, onOpen: toast.onOpen };
  return { className: "orv-notice-toast", title: toast.message, icon: toast.icon ?? "ℹ" };
}

/** The toasts at the window's bottom; each dismisses itself after its kind's time. */
export function Toasts() {
  const { t } = useI18n();
  const shown = useSyncExternalStore(subscribeToasts, currentToasts, () => none);
  if (shown.length === 0) return null;
  return (
    <div className="orv-toasts">
      {shown.map((toast) => {
        const c = content(toast, t);
        return (
          <div key={toast.id} className={`orv-toast ${c.className}`} role="status">
            {c.icon && (
              <span className="orv-toast__icon" aria-hidden="true">
                {c.icon}
              </span>
            )}
            {c.onOpen ? (
              <button
                type="button"
                className="orv-toast__text orv-toast__open"
                onClick={() => {
                  dismissToast(toast.id);
                  c.onOpen?.();
                }}
              >
                <div className="orv-toast__title">{c.title}</div>
                {c.sub && <div className="orv-toast__sub">{c.sub}</div>}
              </button>
            ) : (
              <div className="orv-toast__text">
                <div className="orv-toast__title">{c.title}</div>
                {c.sub && <div className="orv-toast__sub">{c.sub}</div>}
              </div>
            )}
            <button type="button" className="orv-toast__close" aria-label={t("common.close")} onClick={() => dismissToast(toast.id)}>
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}
