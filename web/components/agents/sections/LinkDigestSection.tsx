"use client";
// "Link digest": the collected links grouped into videos and web pages, each with its status, the
// number of notes it came from and its actions; the run button with the phase of a run going, and
// the time of the last one; while the digest is off, a pointer to its settings.
import { useCallback, useState, useSyncExternalStore } from "react";

import { digestSettings, focusHost, hubHost, useLinkDigest, type LinkItem } from "@/lib/agents";
import { openOutsideLink, subscribeStoreChange } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { getWorkspaceApi, openDocument } from "@/lib/workspace";

import type { SectionProps } from "../AgentHub";
import { closeHub, setNotice } from "../hubState";
import { Rich } from "../Rich";
import { analysedText } from "../inbox/format";
import { SectionHead } from "./SectionHead";

const PHASE_KEYS = {
  scan: "agentscreen.links.phase.scan",
  preview: "agentscreen.links.phase.preview",
  analyze: "agentscreen.links.phase.analyze",
  write: "agentscreen.links.phase.other",
} as const;

const settingsText = (root: string) => {
  try {
    return localStorage.getItem(`orvane:workspace-settings:${root}`) ?? "";
  } catch {
    return "";
  }
};

/** The digest's settings, read again whenever the workspace's settings change. */
function useDigestSettings(root: string) {
  const subscribe = useCallback((l: () => void) => subscribeStoreChange("orvane:settings-changed", root, l), [root]);
  const text = useSyncExternalStore(
    subscribe,
    () => settingsText(root),
    () => "",
  );
  void text;
  return digestSettings(root);
}

function LinkRow({ root, link, analyzing, view }: { root: string; link: LinkItem; analyzing: boolean; view: ReturnType<typeof useLinkDigest> }) {
  const { t } = useI18n();
  const [error, setError] = useState("");
  const analyze = async () => {
    setError("");
    const out = await view.analyzeOne(link.id);
    if (out.kind === "no-profile") (focusHost()?.openSettings ?? hubHost()?.openSettings)?.();
    else if (out.kind === "cli-browser") setNotice(t("workspace.linkDigest.cliNoAnalyze"));
    else if (out.kind === "failed") setError(out.error);
  };
  const status =
    link.status === "analyzed"
      ? t("agentscreen.links.analyzed")
      : link.status === "failed"
        ? link.error || t("agentscreen.links.failed")
        : t("agentscreen.links.collected");
  return (
    <li className="orv-hub__card orv-links__item" data-testid="link-item" data-status={link.status} data-url={link.url}>
      {link.image ? <img className="orv-links__thumb" src={link.image} alt="" loading="lazy" referrerPolicy="no-referrer" /> : null}
      <div className="orv-links__main">
        <div className="orv-hub__card-title">{link.title}</div>
        <div className="orv-hub__card-detail">
          {link.siteName ? `${link.siteName} · ` : ""}
          <span className={`orv-links__status orv-links__status--${link.status}`}>{analyzing ? t("agentscreen.links.analyzing") : status}</span>
          {" · "}
          {t("agentscreen.links.notes", { count: link.sourceNotes.length })}
        </div>
        {link.description ? <div className="orv-hub__card-detail">{link.description}</div> : null}
        {error ? (
          <div className="orv-hub__card-detail" role="alert">
            {error}
          </div>
        ) : null}
        <div className="orv-hub__actions">
          {link.htmlRelPath ? (
            <button
              type="button"
              className="orv-hub__link"
              onClick={() => {
                closeHub();
                openDocument({ root, relPath: link.htmlRelPath! });
              }}
            >
              {t("agentscreen.links.openHtml")}
            </button>
          ) : null}
          <button type="button" className="orv-hub__link" onClick={() => void openOutsideLink(link.url)}>
            {t("agentscreen.links.openOriginal")}
          </button>
          {link.htmlRelPath ? (
            <button
              type="button"
              className="orv-hub__link"
              onClick={() =>
                void getWorkspaceApi(root)
                  .revealPath(link.htmlRelPath!)
                  .catch(() => setNotice(t("workspace.reveal.missing")))
              }
            >
              {t("agentscreen.links.openSource")}
            </button>
          ) : null}
          {analyzing ? (
            <button type="button" className="orv-hub__link" onClick={() => view.cancelOne(link.id)}>
              {t("agentscreen.links.cancelAnalyze")}
            </button>
          ) : (
            <button type="button" className="orv-hub__link" onClick={() => void analyze()}>
              {link.status === "analyzed" ? t("agentscreen.links.reanalyze") : t("agentscreen.links.analyzeOne")}
            </button>
          )}
          <button type="button" className="orv-hub__link orv-hub__btn--danger" onClick={() => view.removeLink(link.id)}>
            {t("agentscreen.links.removeFromList")}
          </button>
        </div>
      </div>
    </li>
  );
}

export function LinkDigestSection({ root }: SectionProps) {
  const { t } = useI18n();
  const settings = useDigestSettings(root);
  const view = useLinkDigest(root);
  const title = t("agentscreen.links.title");
  if (!settings.enabled)
    return (
      <div className="orv-links" data-testid="link-digest">
        <SectionHead title={title} sub={t("agentscreen.links.sub")} />
        <div className="orv-hub__empty">
          <p>{t("agentscreen.links.off")}</p>
          <p>{t("agentscreen.links.offHint")}</p>
          <button type="button" className="orv-hub__btn" onClick={() => focusHost()?.openSettings?.("automation")}>
            {t("agentscreen.links.openSettings")}
          </button>
        </div>
      </div>
    );
  const runLabel = settings.analyze ? t("agentscreen.links.collectAnalyze") : t("agentscreen.links.collect");
  const groups: Array<[string, LinkItem["kind"]]> = [
    ["agentscreen.links.group.youtube", "youtube"],
    ["agentscreen.links.group.web", "web"],
  ];
  const progress = view.progress;
  return (
    <div className="orv-links" data-testid="link-digest">
      <SectionHead title={title} sub={t("agentscreen.links.sub")}>
        {view.running ? (
          <button type="button" className="orv-hub__btn" onClick={view.stop}>
            {t("agentscreen.links.stop")}
          </button>
        ) : (
          <button type="button" className="orv-hub__btn orv-hub__btn--primary" onClick={() => void view.run()}>
            {runLabel}
          </button>
        )}
      </SectionHead>
      {progress ? (
        <div className="orv-hub__sub" role="status" data-testid="link-progress">
          {t(PHASE_KEYS[progress.phase])}
          {progress.total > 0 ? ` ${progress.done}/${progress.total}` : ""}
        </div>
      ) : view.lastScanAt ? (
        <div className="orv-hub__sub">{t("agentscreen.links.lastRun", { when: analysedText(t, view.lastScanAt) })}</div>
      ) : null}
      {view.links.length === 0 ? (
        <div className="orv-hub__empty">
          <Rich text={t("agentscreen.links.empty", { suffix: settings.analyze ? t("agentscreen.links.empty.analyzeSuffix") : "" })} />
        </div>
      ) : (
        groups.map(([label, kind]) => {
          const links = view.links.filter((l) => l.kind === kind);
          if (links.length === 0) return null;
          return (
            <section key={kind} className="orv-links__group" data-kind={kind}>
              <h3 className="orv-hub__group-label">
                {t(label)} · {links.length}
              </h3>
              <ul className="orv-links__list">
                {links.map((l) => (
                  <LinkRow key={l.id} root={root} link={l} analyzing={view.analyzingIds.includes(l.id)} view={view} />
                ))}
              </ul>
            </section>
          );
        })
      )}
    </div>
  );
}
