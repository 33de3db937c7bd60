// The local model server's row: its state, the start or stop button, its message and hint.
import { HtmlHint } from "@/components/settings";
import { useI18n } from "@/lib/i18n";
import type { ModelManager } from "@/lib/models";
import type { MlxConfig } from "@/lib/settings";

export function ServerRow({ desktop, settings, manager }: { desktop: boolean; settings: MlxConfig; manager: ModelManager }) {
  const { t } = useI18n();
  const { server } = manager;
  const active = server.state === "running" || server.state === "starting";
  const dot = server.state === "running" ? "ok" : server.state === "error" ? "off" : "idle";
  const title = !desktop ? t("mlx.server.desktopOnly") : !settings.selectedModel ? t("mlx.server.selectFirst") : undefined;
  return (
    <div className="orv-models__server" data-state={server.state}>
      <p className="orv-settings__line">
        <span className={`orv-settings__dot orv-models__dot--${dot}`} aria-hidden="true" />{" "}
        <span className="orv-models__server-state">
          {t("mlx.server.label", { state: t(`mlx.state.${server.state}`) })}
          {server.model ? ` · ${server.model}` : ""}
        </span>{" "}
        {active ? (
          <button type="button" className="orv-settings__btn" onClick={() => void manager.stopServer()}>
            {t("mlx.server.stop")}
          </button>
        ) : (
          <button
            type="button"
            className="orv-settings__btn"
            disabled={!desktop || !settings.selectedModel}
            title={title}
            onClick={() => void manager.startServer(settings)}
          >
            {t("mlx.server.start")}
          </button>
        )}
      </p>
      {server.message && <p className="orv-settings__hint orv-models__server-message">{server.message}</p>}
      {server.state === "running" && <HtmlHint html={t("mlx.server.runningHint")} />}
    </div>
  );
}
