// The runtime's line: a status dot, what the runtime is doing, the install button and a link to
// the uv installer or the mlx-vlm project.
import { openOutsideLink, projectPage } from "@/lib/client";
import { type TFunction, useI18n } from "@/lib/i18n";
import type { ProvisionProgress, RuntimeStatus } from "@/lib/models";

export function runtimeCaption(
  t: TFunction,
  runtime: RuntimeStatus | null,
  provision: ProvisionProgress | null,
): string {
  if (provision?.state === "installing") return provision.message || t("mlx.runtime.installing");
  if (provision?.state === "error") return t("mlx.runtime.installError", { error: provision.error ?? "" });
  if (runtime?.provisioned) return t("mlx.runtime.provisioned");
  // the back end's own notice is Korean; the line beside it links the installer
  if (runtime && !runtime.uvAvailable) return t("mlx.runtime.noUv");
  return t("mlx.runtime.notInstalled");
}

export function RuntimeLine({
  desktop,
  runtime,
  provision,
  onInstall,
}: {
  desktop: boolean;
  runtime: RuntimeStatus | null;
  provision: ProvisionProgress | null;
  onInstall(): void;
}) {
  const { t } = useI18n();
  const dot = runtime?.provisioned ? "ok" : runtime?.uvAvailable ? "idle" : "off";
  const installing = provision?.state === "installing";
  const noUv = runtime != null && !runtime.uvAvailable;
  const link = noUv ? projectPage("uv") : projectPage("mlx-vlm");
  return (
    <p className="orv-settings__line orv-models__runtime">
      <span className={`orv-settings__dot orv-models__dot--${dot}`} aria-hidden="true" />{" "}
      <span className="orv-models__caption">{runtimeCaption(t, runtime, provision)}</span>{" "}
      {desktop && runtime && !runtime.provisioned && runtime.uvAvailable && (
        <button type="button" className="orv-settings__btn" disabled={installing} onClick={onInstall}>
          {installing && <span className="orv-models__spinner" aria-hidden="true" />}
          {t("mlx.runtime.install")}
        </button>
      )}{" "}
      {link && (
        <a className="orv-settings__link" href={link} target="_blank" rel="noreferrer" onClick={(e) => (e.preventDefault(), void openOutsideLink(link))}>
          {noUv ? t("mlx.runtime.installUv") : "mlx-vlm"}
        </a>
      )}
    </p>
  );
}
