"use client";

import { useSyncExternalStore } from "react";

import { useI18n } from "@/lib/i18n";
import { type Toast, currentToasts, dismissToast, subscribeToasts } from "@/lib/workspace/store/toasts";

const none: readonly Toast[] = [];

export interface ToastsProps {
  /** The decisions and inbox toasts wait while the agent hub is open; the inbox toast also while the focus view is. */
  agentHubOpen: boolean;
  focusOpen: boolean;
}

function content(toast: Toast, t: ReturnType<typeof useI18n>["t"]): { className: string; title: string; sub?: string; icon?: string } {
  switch (toast.kind) {
    case "notice":
      return { className: "orv-notice-toast", title: toast.message, icon: toast.icon ?? "ℹ" };
    case "decisions":
      return { className: "orv-dec-toast", title: t("decisions.toast.title", { count: toast.count }), sub: t("decisions.toast.sub") };
    case "review":
      return { className: "orv-review-toast", title: t("review.done.toast.title"), sub: toast.subject || t("review.done.toast.sub") };
    case "inbox":
      return { className: "orv-inbox-toast", title: t("inbox.toast.title", { count: toast.count }), sub: t("inbox.toast.sub") };
  }
}

/** The toasts at the window's bottom; each dismisses itself after its kind's time. */
export function Toasts({ agentHubOpen, focusOpen }: ToastsProps) {
  const { t } = useI18n();
  const toasts = useSyncExternalStore(subscribeToasts, currentToasts, () => none);
  const shown = toasts.filter((x) => !((x.kind === "decisions" && agentHubOpen) || (x.kind === "inbox" && (agentHubOpen || focusOpen))));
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
            <div className="orv-toast__text">
              <div className="orv-toast__title">{c.title}</div>
              {c.sub && <div className="orv-toast__sub">{c.sub}</div>}
            </div>
            <button type="button" className="orv-toast__close" aria-label={t("common.close")} onClick={() => dismissToast(toast.id)}>
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}
