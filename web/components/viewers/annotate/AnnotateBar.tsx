"use client";
// The bar above a document in an annotate mode: the hint, or the last error, and "Done".
import { useI18n } from "@/lib/i18n";

import "./annotate.css";

export function AnnotateBar({ error, onExit, sticky = false }: { error: string; onExit?: () => void; sticky?: boolean }) {
  const { t } = useI18n();
  const cls = ["orv-fv__annotatebar", sticky ? "orv-fv__annotatebar--sticky" : "", error ? "orv-fv__annotatebar--err" : ""].filter(Boolean).join(" ");
  return (
    <div className={cls} role={error ? "alert" : undefined}>
      <span className="orv-fv__annotatebar-text">{error || t("file.annotate.hint")}</span>
      {onExit && (
        <button
          type="button"
          className="orv-fv__annotatebar-done"
          aria-label={t("file.annotate.exitAria")}
          title={t("file.annotate.exitAria")}
          onClick={onExit}
        >
          {t("file.annotate.exit")}
        </button>
      )}
    </div>
  );
}
