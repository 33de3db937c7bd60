// The notice shown where a personal-data view lacks access: title and description by status, and
// the one button the status allows (ask, or open Settings › Privacy).
import { useI18n } from "@/lib/i18n";
import { permissionNoticeText, type PermissionFeature, type PermissionStatus } from "@/lib/permissions";

import "./permissions.css";

export interface PermissionNoticeProps {
  feature: PermissionFeature;
  status: PermissionStatus;
  onRequest?(): void;
  onOpenSettings?(): void;
  variant?: "panel" | "banner";
}

function FeatureIcon({ feature }: { feature: PermissionFeature }) {
  return (
    <svg className="orv-perm__icon" viewBox="0 0 20 20" width="28" height="28" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
      {feature === "calendar" ? (
        <>
          <rect x="3" y="4.5" width="14" height="12" rx="2" />
          <path d="M3 8.5h14M7 3v3M13 3v3" />
        </>
      ) : (
        <>
          <circle cx="10" cy="7.5" r="3" />
          <path d="M4.5 16.5c.8-3 3-4.5 5.5-4.5s4.7 1.5 5.5 4.5" />
        </>
      )}
    </svg>
  );
}

function LockIcon() {
  return (
    <svg className="orv-perm__icon" viewBox="0 0 20 20" width="16" height="16" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
      <rect x="4.5" y="9" width="11" height="8" rx="1.5" />
      <path d="M7 9V6.5a3 3 0 0 1 6 0V9" />
    </svg>
  );
}

export function PermissionNotice({ feature, status, onRequest, onOpenSettings, variant = "panel" }: PermissionNoticeProps) {
  const { t } = useI18n();
  const text = permissionNoticeText(status);
  const name = t(`permission.feature.${feature}`);
  return (
    <div className={`orv-perm orv-perm--${variant}`} role="status" data-status={status}>
      {variant === "panel" ? <FeatureIcon feature={feature} /> : <LockIcon />}
      <div className="orv-perm__text">
        <div className="orv-perm__title">{t(text.titleKey)}</div>
        <div className="orv-perm__desc">{t(text.descKey, { feature: name })}</div>
      </div>
      {text.action === "request" ? (
        <button type="button" className="orv-perm__button" onClick={() => onRequest?.()}>
          {t("permission.request")}
        </button>
      ) : text.action === "openSettings" ? (
        <button type="button" className="orv-perm__button" onClick={() => onOpenSettings?.()}>
          {t("permission.openSettings")}
        </button>
      ) : null}
    </div>
  );
}
