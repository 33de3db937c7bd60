"use client";
// One card of the share manager: a preview loaded when the card comes within 160 px of view,
// the share's badges, name, source, address and category, and its actions.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";

import { NotePreview } from "@/components/shared";
import { openOutsideLink } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { entryKind, type AnyShare, type LocalStatus } from "@/lib/shares";
import { getWorkspaceApi } from "@/lib/workspace";
import { fileKindOf } from "@/lib/workspace";
import { decodeBase64Text } from "@/lib/workspace";

import { copyText } from "@/components/workspace";

const KIND_LABEL = { markdown: "share.kind.markdown", html: "HTML", pdf: "PDF", file: "share.kind.file", folder: "share.kind.folder" } as const;
const BASE_WIDTH = { html: 900, pdf: 620, doc: 360 } as const;

type Preview = { type: "html" | "pdf" | "image"; src?: string; html?: string } | { type: "note" | "text"; text: string } | null;

async function loadPreview(e: AnyShare): Promise<Preview> {
  const kind = entryKind(e);
  if (kind === "folder") return null;
  const api = getWorkspaceApi(e.root);
  if (kind === "markdown") return { type: "note", text: (await api.readNote(e.relPath)).markdownBody };
  const fk = fileKindOf(e.relPath);
  if (kind === "html") {
    const src = await api.previewFileUrl(e.relPath).catch(() => null);
    return src ? { type: "html", src } : { type: "html", html: decodeBase64Text((await api.readFileData(e.relPath)).base64) };
  }
  if (kind === "pdf" || fk === "image") {
    const src = await api.previewFileUrl(e.relPath);
    return src ? { type: kind === "pdf" ? "pdf" : "image", src } : null;
  }
  if (fk === "text" || fk === "code") return { type: "text", text: decodeBase64Text((await api.readFileData(e.relPath)).base64).slice(0, 1200) };
  return null;
}

function PreviewBox({ entry }: { entry: AnyShare }) {
  const box = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const [scale, setScale] = useState(1);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    if (typeof IntersectionObserver === "undefined") return setNear(true);
    const io = new IntersectionObserver((es) => es.some((x) => x.isIntersecting) && setNear(true), { rootMargin: "160px" });
    io.observe(el);
    return () => io.disconnect();
  }, []);
  const preview = useQuery({ queryKey: ["share-preview", entry.shareId], queryFn: () => loadPreview(entry), enabled: near, retry: false });
  const p = preview.data;
  const base = p?.type === "html" ? BASE_WIDTH.html : p?.type === "pdf" ? BASE_WIDTH.pdf : BASE_WIDTH.doc;
  useEffect(() => {
    const w = box.current?.clientWidth ?? 0;
    if (w > 0) setScale(w / base);
  }, [base, p]);
  return (
    <div ref={box} className="orv-sharecard__preview">
      {p && (
        <div className="orv-sharecard__canvas" style={{ width: base, transform: `scale(${scale})`, transformOrigin: "0 0" }}>
          {p.type === "html" ? (
            <iframe sandbox="" title="preview" src={p.src} srcDoc={p.html} />
          ) : p.type === "pdf" ? (
            <iframe title="preview" src={p.src} />
          ) : p.type === "image" ? (
            <img alt="" src={p.src} />
          ) : p.type === "note" ? (
            <NotePreview body={p.text} />
          ) : p.type === "text" ? (
            <pre>{p.text}</pre>
          ) : null}
        </div>
      )}
    </div>
  );
}

interface Props {
  entry: AnyShare;
  status: LocalStatus | undefined;
  views: number | null | undefined;
  onReveal(): void;
  onDelete(): Promise<void>;
}

export function ShareCard({ entry, status, views, onReveal, onDelete }: Props) {
  const { t } = useI18n();
  const [error, setError] = useState<string | null>(null);
  const kind = entryKind(entry);
  const name = entry.name || entry.fileName || entry.relPath.split("/").filter(Boolean).pop() || t("share.untitled");
  const workspace = entry.workspaceRoot.split("/").filter(Boolean).pop() ?? entry.workspaceRoot;
  const label = KIND_LABEL[kind];
  return (
    <article className="orv-sharecard" data-share-id={entry.shareId}>
      <PreviewBox entry={entry} />
      <div className="orv-sharecard__meta">
        {status === "missing" && <span className="orv-sharecard__badge orv-sharecard__badge--missing">{t("share.local.missing")}</span>}
        {entry.hasPassword && <span className="orv-sharecard__lock" title={t("share.passwordProtected")} aria-label={t("share.passwordProtected")} />}
        <span className="orv-sharecard__kind">{label.startsWith("share.") ? t(label) : label}</span>
        <strong className="orv-sharecard__name">{name}</strong>
        <span className="orv-sharecard__source">
          {workspace} · {entry.relPath}
        </span>
        <span className="orv-sharecard__url">{entry.url}</span>
        {entry.category && <span className="orv-sharecard__category">{entry.category}</span>}
      </div>
      <div className="orv-sharecard__actions">
        <button type="button" onClick={() => void copyText(entry.url).catch(() => {})}>
          {t("share.copyLink")}
        </button>
        <button type="button" onClick={() => void openOutsideLink(entry.url)}>
          {t("share.openInBrowser")}
        </button>
        {status === "available" && (
          <button type="button" className="orv-sharecard__reveal" onClick={onReveal}>
            {t("share.revealInExplorer")}
          </button>
        )}
        <span className="orv-sharecard__views">{views === undefined ? "…" : views === null ? "—" : t("share.views", { count: views })}</span>
        <button
          type="button"
          className="orv-sharecard__delete"
          aria-label={t("share.delete.aria")}
          onClick={() => onDelete().catch((e: unknown) => setError(e instanceof Error && e.message ? e.message : t("share.delete.failed")))}
        >
          {t("share.delete")}
        </button>
      </div>
      {error && (
        <p className="orv-sharecard__error" role="alert">
          {error}
        </p>
      )}
    </article>
  );
}
