"use client";
// The share dialog: publish a note, an HTML file, a PDF, a file or a folder as a web page, or
// update or unpublish its share. A secret note is never published: its dialog offers only to
// take an earlier page down.
import { useEffect, useState } from "react";

import { encodeBundle, formatSize, getShare, markShared, clearShared, passwordChoice, publish, publishFile, publishFolder, unpublish, update, type ShareDialogRequest, type ShareRecord } from "@/lib/shares";
import { useI18n } from "@/lib/i18n";
import { openOutsideLink } from "@/lib/client";

import { useEscapeClose } from "@/components/shared";
import { copyText } from "@/components/workspace";
import { shareErrorText } from "./shareErrors";
import { useShareSource } from "./useShareSource";

function describe(t: ReturnType<typeof useI18n>["t"], kind: ShareDialogRequest["kind"]): string {
  if (kind === "folder") return t("share.desc.folder");
  if (kind === "pdf") return t("share.desc.binary", { kind: "PDF" });
  if (kind === "file") return t("share.desc.binary", { kind: t("share.kind.file") });
  if (kind === "html") return t("share.desc.html");
  return t("share.desc.markdown");
}

function Published({ url, hasPassword }: { url: string; hasPassword: boolean }) {
  const { t } = useI18n();
  const [copied, setCopied] = useState(false);
  return (
    <div className="orv-sharedlg__published">
      <p>{t(hasPassword ? "share.desc.withPassword" : "share.desc.public")}</p>
      <input className="orv-sharedlg__url" readOnly value={url} onFocus={(e) => e.currentTarget.select()} aria-label="URL" />
      <button
        type="button"
        onClick={(e) => {
          const input = e.currentTarget.previousElementSibling as HTMLInputElement;
          copyText(url).then(
            () => {
              setCopied(true);
              setTimeout(() => setCopied(false), 1500);
            },
            () => input.select(),
          );
        }}
      >
        {t(copied ? "share.copied" : "share.copy")}
      </button>
      <button type="button" onClick={() => void openOutsideLink(url)}>
        {t("share.openInBrowser")}
      </button>
    </div>
  );
}

export function ShareDialog({ request, onClose }: { request: ShareDialogRequest; onClose(): void }) {
  const { t } = useI18n();
  useEscapeClose(onClose);
  const { mainRoot, root, relPath, kind, name } = request;
  const ref = { root, relPath };
  const [entry, setEntry] = useState(() => getShare(mainRoot, ref));
  const source = useShareSource(root, relPath, kind);
  const [title, setTitle] = useState("");
  const [category, setCategory] = useState(entry?.category ?? "");
  const [content, setContent] = useState("");
  const [on, setOn] = useState(entry?.hasPassword ?? false);
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState<null | "publish" | "update" | "unpublish">(null);
  const [error, setError] = useState<string | null>(null);
  const data = source.data;
  useEffect(() => {
    if (!data) return;
    setTitle((v) => v || entry?.name || data.title);
    setContent(data.text);
  }, [data]); // eslint-disable-line react-hooks/exhaustive-deps
  const secret = data?.secret === true;
  const updating = entry != null;

  const record = (r: ShareRecord) => {
    markShared(mainRoot, ref, { shareId: r.id, url: r.url, hasPassword: r.hasPassword, category: category.trim() || null, kind, fileName: data?.file?.name }, name);
    setEntry(getShare(mainRoot, ref));
    setPassword("");
  };

  const run = async (what: "publish" | "update") => {
    if (!data || secret) return;
    const choice = passwordChoice(on, password, entry?.hasPassword ?? false, what === "update");
    if ("error" in choice) return setError(t(choice.error));
    const pw = "keep" in choice ? undefined : choice.send;
    const cat = category.trim() || null;
    const finalTitle = title.trim() || t("share.untitled");
    if ((kind === "pdf" || kind === "file") && !data.file) return setError(t("share.err.noFile"));
    if (kind === "folder" && (data.files?.length ?? 0) === 0) return setError(t("share.folder.empty"));
    if ((kind === "markdown" || kind === "html") && content.trim() === "") return setError(t("share.err.emptyContent"));
    setError(null);
    setBusy(what);
    try {
      if (what === "update" && entry) {
        const markdown = kind === "folder" ? encodeBundle(data.files ?? []) : kind === "markdown" || kind === "html" ? content : undefined;
        record(await update({ id: entry.shareId, kind, title: finalTitle, category: cat, markdown, ...(pw === undefined ? {} : { password: pw }) }));
      } else if (kind === "pdf" || kind === "file") {
        const f = data.file!;
        record(await publishFile({ title: finalTitle, kind, fileName: f.name, mimeType: f.mime, base64: f.base64, category: cat, password: pw ?? null }));
      } else if (kind === "folder") {
        record(await publishFolder({ title: finalTitle, files: data.files ?? [], category: cat, password: pw ?? null }));
      } else {
        record(await publish({ title: finalTitle, kind, markdown: content, category: cat, password: pw ?? null }));
      }
    } catch (e) {
      setError(shareErrorText(t, e));
    } finally {
      setBusy(null);
    }
  };

  const takeDown = async () => {
    if (!entry) return;
    setBusy("unpublish");
    try {
      await unpublish(entry.shareId);
      clearShared(mainRoot, ref);
      onClose();
    } catch (e) {
      setError(shareErrorText(t, e));
      setBusy(null);
    }
  };

  return (
    <div className="orv-sharedlg__backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="orv-sharedlg" role="dialog" aria-modal="true" aria-label={t("share.toWeb")}>
        <h2 className="orv-sharedlg__title">{t("share.toWeb")}</h2>
        {entry ? <Published url={entry.url} hasPassword={entry.hasPassword} /> : !secret && <p className="orv-sharedlg__desc">{describe(t, kind)}</p>}
        {data?.file && (
          <p className="orv-sharedlg__file">
            {data.file.name} · {formatSize(data.file.size)}
          </p>
        )}
        {kind === "folder" && data?.files && <p className="orv-sharedlg__file">{t("share.folder.noteCount", { count: data.files.length })}</p>}
        {source.isError && <p className="orv-sharedlg__error">{shareErrorText(t, source.error)}</p>}
        {!secret && (
          <>
            <label className="orv-sharedlg__field">
              <span>{t("share.field.title")}</span>
              <input value={title} placeholder={t("share.field.titlePlaceholder")} onChange={(e) => setTitle(e.target.value)} />
            </label>
            <label className="orv-sharedlg__field">
              <span>{t("share.field.category")}</span>
              <input value={category} placeholder={t("share.field.categoryPlaceholder")} onChange={(e) => setCategory(e.target.value)} />
            </label>
            {kind === "markdown" && (
              <label className="orv-sharedlg__field">
                <span>{t("share.field.content")}</span>
                <textarea rows={7} value={content} onChange={(e) => setContent(e.target.value)} />
              </label>
            )}
            {kind === "html" && (
              <p className="orv-sharedlg__notice">
                {t("share.notice.html.before")}
                <em>{t("share.notice.html.em")}</em>
                {t("share.notice.html.after")}
              </p>
            )}
            {kind === "pdf" && <p className="orv-sharedlg__notice">{t("share.notice.pdf")}</p>}
            {kind === "file" && <p className="orv-sharedlg__notice">{t("share.notice.file")}</p>}
            <label className="orv-sharedlg__switch">
              <input type="checkbox" role="switch" checked={on} onChange={(e) => setOn(e.target.checked)} />
              <span>{t("share.requirePassword")}</span>
            </label>
            {on && (
              <input
                type="password"
                className="orv-sharedlg__password"
                value={password}
                placeholder={t(entry?.hasPassword ? "share.password.changePlaceholder" : "share.password.setPlaceholder")}
                onChange={(e) => setPassword(e.target.value)}
              />
            )}
            {entry?.hasPassword && !on && <p className="orv-sharedlg__hint">{t("share.password.removalHint")}</p>}
          </>
        )}
        {error && (
          <p className="orv-sharedlg__error" role="alert">
            {error}
          </p>
        )}
        <div className="orv-sharedlg__buttons">
          <button type="button" onClick={onClose}>
            {t("common.close")}
          </button>
          {entry && (
            <button type="button" className="orv-sharedlg__unpublish" disabled={busy != null} onClick={() => void takeDown()}>
              {t(busy === "unpublish" ? "share.unpublishing" : "share.unpublish")}
            </button>
          )}
          {!secret && (
            <button type="button" className="orv-sharedlg__primary" disabled={busy != null || !data} onClick={() => void run(updating ? "update" : "publish")}>
              {updating ? t(busy === "update" ? "share.saving" : "share.update") : t(busy === "publish" ? "share.publishing" : "share.createLink")}
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
